/*
 * Lists a camera's profiles in a pop-up, and turns a chosen one into the media type and URL of the
 * stream to play. The pop-up signals a number, where 0 means the camera's own settings and 1
 * upwards is a position in the record's profile collection. SwitchCxProfile reads its index the
 * same way, writes the profile's values into the record in memory and then builds the URL from
 * that record. Local and remote mode use separate fields of the record throughout.
 */
#include "liveviewer/frmCxProfiles.h"

#include "mrvlang/mdl_ml.h"
#include "mrvwindows/IconTable.h"

#include "camera/C_DBCam.h"
#include "database/CGlobal.h"
#include "database/C_DBConnection.h"

#include "Quillon/C_Cam.h"

#include <QListWidget>

namespace mrv::client {

frmCxProfiles::frmCxProfiles(QWidget* parent) : PopupPickList(parent) {}

void frmCxProfiles::DBCam(mrv::brennix::C_DBCam* record, std::int32_t ownSettingsText)
{
    if (!record)
        return;
    m_DBCam = record;
    clearEntries();
    const QIcon icon = mrv::windows::IconTable::icon(QStringLiteral("resolution"));
    const bool ownEntry = mrv::brennix::CGlobal::version() < 70;
    if (ownEntry)
        addEntry(mrv::lang::mdl_ml::GetTextOrEnglish(ownSettingsText), icon, QStringLiteral("0"));
    auto& profiles = record->CxProfilesCll();
    // The stored value is the position, not a database key, so the collection must keep its order
    // until the choice has been applied.
    for (int i = 1; i <= profiles.Count(); ++i)
        addEntry(profiles.Item(i)->Nm, icon, QString::number(i));
    resize(width(), profiles.Count() * kRowHeight + (ownEntry ? 21 : 4));
}

void frmCxProfiles::picked(QListWidgetItem* entry)
{
    // Set before the signal goes out, so a slot that asks for the chosen text already gets the new
    // one.
    chosen_ = entry->text();
    emit CxProfileClick(static_cast<std::int16_t>(entry->data(Qt::UserRole).toString().toInt()));
}

// An index beyond the last profile matches neither branch: the record stays as it is and the URL
// is rebuilt from the current stream.
CxProfileStream SwitchCxProfile(mrv::brennix::C_DBCam& record, mrv::quillon::C_Cam& cam, std::int16_t index,
                                bool remoteMode, const CxProfileStream& current)
{
    using namespace mrv::brennix;
    CxProfileStream out = current;
    out.restart = false;
    out.mediaType.clear();
    out.mediaUrl.clear();
    bool newStream = false;
    std::uint8_t streamType = 0;
    if (index < 1) {
        // A failed read goes on with what the record then holds.
        record.LoadCamera(record.DbCamId);
        out.resolution = remoteMode ? record.RmtQu : record.Qu;
    } else if (index <= record.CxProfilesCll().Count()) {
        const C_CxProfile& p = *record.CxProfilesCll().Item(index);
        // Only values whose flag is set replace the record's; the others keep what the record
        // already holds.
        if (p.Flags & CPFStreamType) {
            (remoteMode ? record.Rmtstream : record.stream) = p.StreamType;
            streamType = p.StreamType;
            newStream = true;
        }
        if (p.Flags & CPFResolution) {
            (remoteMode ? record.RmtQu : record.Qu) = p.Resolution;
            out.resolution = p.Resolution;
        }
        if (p.Flags & CPFFrameRate)
            (remoteMode ? record.Rmtfs : record.fs) = p.FrameRate;
        if (p.Flags & CPFCompression)
            (remoteMode ? record.Rmtcomp : record.comp) = p.Compression;
    }
    // The stream type packs two numbers into one byte: 0x23 gives coder 2 and kind 3. Without a
    // new stream type both stay as they were in current.
    if (newStream) {
        out.coder = streamType >> 4;
        out.kind = streamType & 0x0F;
    }
    // The coder goes back into the high four bits: coder 2 with num 5 gives 37. The two parts stay
    // apart only while num is below 16.
    const std::uint8_t channel = static_cast<std::uint8_t>(out.coder * 16 + record.num);
    const std::uint8_t num = record.num;
    const std::uint8_t res = out.resolution;
    const std::uint8_t fs = remoteMode ? record.Rmtfs : record.fs;
    const std::uint8_t comp = remoteMode ? record.Rmtcomp : record.comp;
    const std::uint8_t tv = (record.Flags & 2) ? 1 : 0;
    const QString autoSense = QStringLiteral("auto-sense");
    auto& c = cam;
    out.restart = true;
    switch (out.kind) {
    case 0:
        out.mediaType = QStringLiteral("mjpeg-unicast");
        out.mediaUrl = c.MJPEGConnectionString(channel, res, fs, comp, tv);
        break;
    case 1:
        out.mediaType = QStringLiteral("mpeg2-unicast");
        out.mediaUrl = c.MPEG2ConnectionString(num, true);
        break;
    case 2:
        out.mediaType = QStringLiteral("mpeg2-multicast");
        out.mediaUrl = c.MPEG2ConnectionString(num, false);
        break;
    case 3:
        out.mediaType = autoSense;
        out.mediaUrl = c.MPEG4ConnectionString(channel, true, res, fs, comp, tv);
        break;
    case 4:
        // Multicast streams are shared: always the local frame rate and
        // compression.
        out.mediaType = autoSense;
        out.mediaUrl = c.MPEG4ConnectionString(channel, false, res, record.fs, record.comp, tv);
        break;
    case 5:
    case 6:
        out.mediaType = autoSense;
        // Kinds 5 and 6 differ only in this flag, true for 5 and false for 6.
        out.mediaUrl = c.H264ConnectionString(channel, out.kind == 5, res, fs, comp, tv, 0, 0);
        break;
    case 7:
    case 8:
        out.mediaType = autoSense;
        out.mediaUrl = c.MxPEGConnectionString(num, res, fs, comp, tv);
        break;
    // An unknown kind leaves both strings empty and asks for no restart, though the record may
    // already carry the profile's values.
    default:
        out.restart = false;
        break;
    }
    return out;
}

void RenameDefaultProfiles(mrv::brennix::C_DBConnection& connection, const QString& name)
{
    using mrv::brennix::Sql;
    const QString trimmed = name.trimmed();
    // A negative result ends the work here, so ivprofiles is renamed only after cxprofiles went
    // through.
    if (connection.Execute(Sql("update cxprofiles set nm=? where nm='##DEFAULT##'") << trimmed) < 0)
        return;
    connection.Execute(Sql("update ivprofiles set confname=? where confname='##DEFAULT##'") << trimmed);
}

} // namespace mrv::client
