#include "views/VrData.h"

#include "liveviewer/ViewerStream.h"
#include "mrvclient/CameraTables.h"
#include "mrvclient/modCamPresets.h"
#include "mrvlogin/UserState.h"

#include "Quillon/C_Cam.h"
#include "camera/C_DBCam.h"
#include "camera/WriteTransaction.h"
#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "records/UserPrivileges.h"

#include <QLoggingCategory>

#include <stdexcept>

Q_LOGGING_CATEGORY(lcViews, "mrv.views")

namespace mrv::client {

using mrv::brennix::C_Rcd;
using mrv::brennix::Sql;

namespace {

// A value that cannot be held by the field it goes into ends the reading of
// the row, as any other unreadable row does.
struct BadValue : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An integer value of a column: a number, or a text that reads as one.
std::optional<qint64> integer(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    bool ok = false;
    const QString text = v.toString().trimmed();
    const qint64 n = text.toLongLong(&ok);
    if (ok)
        return n;
    const double d = text.toDouble(&ok);
    if (ok && d >= -9.2e18 && d <= 9.2e18)
        return static_cast<qint64>(d < 0 ? d - 0.5 : d + 0.5);
    return std::nullopt;
}

std::uint8_t byteOf(const QVariant& v, const char* what)
{
    const auto n = integer(v);
    if (!n || *n < 0 || *n > 255)
        throw BadValue(std::string(what) + " is not a byte");
    return static_cast<std::uint8_t>(*n);
}

QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// A 16-bit port column: a stored -1 is 65535 (the column is signed), a value
// that reads as no number gives the fallback.
std::int32_t port16(const QVariant& v, std::int32_t fallback)
{
    const auto n = integer(v);
    if (!n)
        return fallback;
    if (*n < -32768 || *n > 65535)
        throw BadValue("port out of range");
    return static_cast<std::int32_t>(static_cast<std::uint16_t>(*n & 0xFFFF));
}

QString currentUser(const QString& given)
{
    if (!given.isEmpty())
        return given;
    return mrv::login::g_UserName;
}

// The two live-view rights of a camera.
constexpr std::int32_t kLiveRights = 0x400000 | 0x10000000;

} // namespace

// ---------------------------------------------------------------------------
// Layout rows.

QList<VrLayout> ReadLayouts(mrv::brennix::C_DBConnection& db)
{
    QList<VrLayout> out;
    C_Rcd rcd;
    if (rcd.OpenRcd(Sql("select cod,nm from rgnm"), db, 3) == 0) {
        for (; !rcd.RECEOF(); rcd.MoveNext()) {
            const auto cod = integer(rcd.Values(0));
            if (cod)
                out.append({static_cast<std::int32_t>(*cod), text(rcd.Values(1))});
        }
    }
    rcd.CloseRcd();
    return out;
}

QList<VrRegion> ReadRegions(mrv::brennix::C_DBConnection& db, std::int32_t cod)
{
    QList<VrRegion> out;
    C_Rcd rcd;
    if (rcd.OpenRcd(Sql("select idx,l,t,r,b from rgns where cod=? order by idx") << cod, db, 3) == 0) {
        for (; !rcd.RECEOF(); rcd.MoveNext()) {
            VrRegion region;
            region.idx = static_cast<std::int16_t>(rcd.Values(0).toInt());
            region.l = rcd.Values(1).toFloat();
            region.t = rcd.Values(2).toFloat();
            region.r = rcd.Values(3).toFloat();
            region.b = rcd.Values(4).toFloat();
            out.append(region);
        }
    }
    rcd.CloseRcd();
    return out;
}

std::int32_t NextId(mrv::brennix::C_DBConnection& db, const QString& table)
{
    static const QStringList known{QStringLiteral("vr"), QStringLiteral("grpvr"), QStringLiteral("rgnm")};
    if (!known.contains(table))
        return -1;
    C_Rcd rcd;
    std::int32_t id = -1;
    if (rcd.OpenRcd(Sql(QStringLiteral("select max(cod) from ") + table), db, 3) == 0) {
        id = 0;
        if (!rcd.RECEOF())
            if (const auto highest = integer(rcd.Values(0)))
                id = static_cast<std::int32_t>(*highest + 1);
    }
    rcd.CloseRcd();
    return id;
}

std::optional<std::int32_t> WriteWithNextId(
    mrv::brennix::C_DBConnection& db, const QString& table, std::int32_t highest,
    const std::function<void(mrv::brennix::WriteTransaction&, std::int32_t)>& write, QString* error)
{
    mrv::brennix::WriteTransaction t(db);
    if (!t.begin()) {
        *error = t.error();
        return std::nullopt;
    }
    const std::int32_t id = NextId(db, table);
    if (id < 0 || id > highest) {
        *error = id < 0 ? db.lastError() : QStringLiteral("no free id (the last is %1)").arg(highest);
        t.rollback();
        return std::nullopt;
    }
    write(t, id);
    if (!t.commit()) {
        *error = t.error();
        t.rollback();
        return std::nullopt;
    }
    return id;
}

// ---------------------------------------------------------------------------
// Interval texts.

namespace VrInterval {

namespace {
std::optional<std::int64_t> numberPart(const QString& text)
{
    bool ok = false;
    const qint64 n = text.left(text.size() - 1).trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}
} // namespace

std::optional<std::int64_t> Seconds(const QString& text)
{
    const QString t = text.trimmed();
    const auto n = t.isEmpty() ? std::nullopt : numberPart(t);
    if (!n)
        return 5;
    switch (t.back().toUpper().unicode()) {
    case 'S': return *n;
    case 'M': return *n * 60;
    case 'H': return *n * 3600;
    default: return std::nullopt;
    }
}

Unit UnitOf(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return Unit::Seconds;
    switch (t.back().toUpper().unicode()) {
    case 'M': return Unit::Minutes;
    case 'H': return Unit::Hours;
    default: return Unit::Seconds;
    }
}

std::optional<int> Number(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const auto n = numberPart(t);
    if (!n || *n < INT_MIN || *n > INT_MAX)
        return 20;
    return static_cast<int>(*n);
}

QString Text(int number, Unit unit)
{
    static const char letters[] = {'S', 'M', 'H'};
    return QString::number(number) + QLatin1Char(letters[static_cast<int>(unit)]);
}

} // namespace VrInterval

// ---------------------------------------------------------------------------
// Loading a view.

ViewLoad::ViewLoad(mrv::brennix::C_DBConnection& db) : db_(db) {}

bool ViewLoad::LoadViewRow(std::int16_t cod)
{
    Cod = cod;
    C_Rcd rcd;
    bool found = false;
    if (rcd.OpenRcd(Sql("select nm,rgn,tm,rs from vr where cod=?") << static_cast<int>(cod), db_, 3) == 0 &&
        !rcd.RECEOF()) {
        const auto rgn = integer(rcd.Values(1));
        Rgn = (rgn && *rgn >= 0 && *rgn <= 255) ? static_cast<std::uint8_t>(*rgn) : 0;
        Nm = text(rcd.Values(0));
        Tm = text(rcd.Values(2));
        found = true;
    }
    rcd.CloseRcd();
    return found;
}

bool ViewLoad::LoadViewCameras(std::int16_t cod)
{
    Cod = cod;
    Cams.clear();
    skipped = 0;
    lastError.clear();
    const std::int16_t ver = version > 0 ? version : mrv::brennix::CGlobal::version();
    const bool profiles = ver >= 70;
    const bool hasRtsp = ver >= 60;
    const QString settings = profiles ? QStringLiteral("cxprofiles") : QStringLiteral("vrcam");
    QString select = QStringLiteral("select vrcam.ccam,vrcam.tm,%1.qu,%1.fs,ref.nm,ref.brnd,ref.mdl,ref.usr,ref.pwd,"
                                    "ref.port,ref.ip,ref.num,%1.comp,%1.stream,ref.flags")
                         .arg(settings);
    if (hasRtsp)
        select += QStringLiteral(",ref.rtspport");
    if (profiles)
        select += QStringLiteral(",cxprofiles.dispatch from vrcam,ref,cxprofiles where vrcam.ccam>=0 and "
                                 "vrcam.cvr=? and ref.cod=vrcam.ccam and cxprofiles.camid=vrcam.ccam and "
                                 "cxprofiles.id=vrcam.profileid order by vrcam.tm");
    else
        select += QStringLiteral(" from vrcam,ref where vrcam.ccam>=0 and vrcam.cvr=? and ref.cod=vrcam.ccam "
                                 "order by vrcam.tm");

    const QString who = currentUser(user);
    const bool root = mrv::login::IsRootUser(who);
    const ViewerStream::Remote& remote = ViewerStream::remote();

    C_Rcd rcd;
    bool ok = false;
    try {
        const std::int32_t opened = rcd.OpenRcd(Sql(select) << static_cast<int>(cod), db_, 3);
        if (opened != 0 || rcd.RECEOF()) {
            lastError = opened != 0 ? rcd.lastError() : QStringLiteral("the view has no cameras");
            rcd.CloseRcd();
            return false;
        }
        mrv::brennix::C_DBCam record;
        record.setDBConn(&db_);
        for (; !rcd.RECEOF(); rcd.MoveNext()) {
            const auto camId = integer(rcd.Values(0));
            if (!camId || *camId < -32768 || *camId > 32767)
                throw BadValue("camera id");
            record.LoadCamera(static_cast<std::int16_t>(*camId));
            if (!root) {
                // A camera without a rights entry for this user is one the
                // user may not watch: it alone is left out.
                const auto item = record.UserPrivCll().find(QStringLiteral("k") + who);
                if (!item || (item->priv & kLiveRights) != kLiveRights) {
                    ++skipped;
                    continue;
                }
            }

            VrCam cam;
            cam.CamId = static_cast<std::int16_t>(*camId);
            const QString brand = text(rcd.Values(5)).toUpper();
            auto driver = modICCTools::NewCam(brand);
            driver->setRemoteMode(remote.mode);
            driver->setRemoteIP(remote.ip);
            driver->setRemotePort(remote.port);
            driver->setRemotePwd(remote.password);
            driver->setRemotePortProxy(remote.portProxy);
            driver->setUseProxy(remote.useProxy);
            driver->setModel(text(rcd.Values(6)));
            driver->LoadCfgFromDb();
            driver->setip(text(rcd.Values(10)));
            driver->setPort(port16(rcd.Values(9), 80));
            std::int32_t rtsp = 554;
            if (hasRtsp) {
                if (const auto n = integer(rcd.Values(15))) {
                    if (*n < INT32_MIN || *n > INT32_MAX)
                        throw BadValue("RTSP port out of range");
                    rtsp = static_cast<std::int32_t>(static_cast<std::uint16_t>(*n & 0xFFFF));
                }
            }
            driver->setRTSPPort(rtsp);
            driver->setUsr(text(rcd.Values(7)));
            driver->setPwd(text(rcd.Values(8)));
            const std::uint8_t num = byteOf(rcd.Values(11), "channel");
            driver->setnm(num);
            cam.Nm = text(rcd.Values(4));
            cam.ExtraOptions = record.ExtraOptions;
            driver->setExtraOptions(record.ExtraOptions);

            cam.Stream = byteOf(rcd.Values(13), "stream code");
            const std::uint8_t kind = cam.Stream & 0x0F;
            const int high = cam.Stream >> 4;
            const auto flags = integer(rcd.Values(14));
            const std::uint8_t tv = (flags && (*flags & 2)) ? 1 : 0;
            const std::uint8_t qu = byteOf(rcd.Values(2), "resolution");
            const std::uint8_t fs = byteOf(rcd.Values(3), "frame rate");
            const std::uint8_t comp = byteOf(rcd.Values(12), "compression");
            auto channelWithEncoder = [&] {
                const int channel = num + high * 16;
                if (channel > 255)
                    throw BadValue("channel out of range");
                return static_cast<std::uint8_t>(channel);
            };
            const QString autoSense = QStringLiteral("auto-sense");
            switch (kind) {
            case 0:
                cam.Url = driver->MJPEGConnectionString(channelWithEncoder(), qu, fs, comp, tv);
                cam.MediaType = QStringLiteral("mjpeg-unicast");
                break;
            case 1:
            case 2:
                cam.Url = driver->MPEG2ConnectionString(num, kind == 1);
                cam.MediaType = kind == 1 ? QStringLiteral("mpeg2-unicast") : QStringLiteral("mpeg2-multicast");
                break;
            case 3:
            case 4:
                cam.Url = driver->MPEG4ConnectionString(channelWithEncoder(), kind == 3, qu, fs, comp, tv);
                cam.MediaType = autoSense;
                break;
            case 5:
            case 6:
                cam.Url = driver->H264ConnectionString(channelWithEncoder(), kind == 5, qu, fs, comp, tv, 0, 0);
                cam.MediaType = autoSense;
                break;
            case 7:
            case 8:
                cam.Url = driver->MxPEGConnectionString(num, qu, fs, comp, tv);
                cam.MediaType = autoSense;
                break;
            default: break; // no address for these kinds here
            }

            cam.Num = num;
            cam.Ip = driver->ip();
            cam.Port = driver->Port();
            cam.RTSPPort = driver->RTSPPort();
            cam.Usr = driver->Usr();
            cam.Pwd = driver->Pwd();
            cam.Model = driver->Model();
            cam.Brand = brand;
            if (profiles)
                cam.Dispatch = text(rcd.Values(16)) == QLatin1String("1");
            cam.ImageProc = record.ImageProc;
            cam.EQUProc = record.EQUProc;
            cam.equLevel = record.equLevel;
            cam.NivelProc = record.NivelProc;
            cam.BlackPoint = record.BlackPoint;
            cam.WhitePoint = record.WhitePoint;
            cam.Gamma = record.Gamma;

            if (record.PresetMode) {
                // The camera keeps its presets itself; a failed request
                // leaves it without view presets and loading goes on.
                try {
                    if (listPresets) {
                        listPresets(record, *driver);
                    } else {
                        modCamPresets::PresetQuery query;
                        query.remoteMode = remote.mode;
                        query.relayAddress = ViewerStream::RelayFor(cam.Dispatch);
                        const auto table = modCamPresets::LoadPresets(record, *driver, query);
                        modCamPresets::AddToPositions(table, record.positionsCll());
                    }
                } catch (const std::exception& e) {
                    qCWarning(lcViews) << "camera" << cam.CamId << "preset list:" << e.what();
                }
                if (unloadPending && unloadPending()) {
                    rcd.CloseRcd();
                    return false;
                }
            }
            for (const auto& position : record.positionsCll()) {
                if (!position || !position->vr)
                    continue;
                VrPreset preset;
                preset.X = position->X;
                preset.y = position->y;
                preset.z = position->z;
                preset.nKey = position->nKey;
                preset.nPos = position->nPos;
                if (record.PresetMode)
                    preset.Nm = position->Nm;
                cam.Presets.append(preset);
            }
            cam.PresetCount = static_cast<std::int16_t>(cam.Presets.size());
            EntryCount = static_cast<std::int16_t>(EntryCount + (cam.PresetCount > 1 ? cam.PresetCount : 1));
            Cams.append(std::move(cam));
        }
        ok = true;
    } catch (const std::exception& e) {
        lastError = QString::fromUtf8(e.what());
        qCWarning(lcViews) << "view" << cod << "cameras:" << lastError;
        ok = false;
    }
    rcd.CloseRcd();
    return ok;
}

void ViewLoad::LoadLayoutCells()
{
    Cells.clear();
    C_Rcd rcd;
    if (rcd.OpenRcd(Sql("select l,t,r,b from rgns where cod=? order by idx") << static_cast<int>(Rgn), db_, 3) ==
        0) {
        for (; !rcd.RECEOF() && Cells.size() < 256; rcd.MoveNext()) {
            VrCell cell;
            cell.l = rcd.Values(0).toFloat();
            cell.t = rcd.Values(1).toFloat();
            cell.r = rcd.Values(2).toFloat();
            cell.b = rcd.Values(3).toFloat();
            cell.Ctl = static_cast<std::uint8_t>(Cells.size());
            Cells.append(cell);
        }
    }
    rcd.CloseRcd();
}

} // namespace mrv::client
