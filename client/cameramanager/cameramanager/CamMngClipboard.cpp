// The camera manager's own clipboard (copy, cut and paste of cameras,
// devices and views) and the records its lists hand over in a drag.
#include "cameramanager/CamMngCommands.h"
#include "cameramanager/CamMngDetail.h"

#include "mrvclient/modDragDrop.h"

#include "camera/WriteTransaction.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/CGlobal.h"

#include <QCoreApplication>
#include <QHash>
#include <QMimeData>
#include <QSet>
#include <QStringConverter>
#include <QtEndian>

#include <cstring>
#include <utility>

namespace mrv::client::cammng {

using detail::KindName;
using detail::Log;
using detail::Refuse;
using detail::Text;
using mrv::brennix::C_Rcd;
using mrv::brennix::CGlobal;
using mrv::brennix::Sql;
using mrv::brennix::WriteTransaction;

namespace {

// Matches by position, so names has to run parallel to codes. A code held twice gets its first
// name; an unknown code, or one beyond the end of names, gives an empty string. With codes {4, 9}
// and names {"Gate", "Yard"}, code 9 gives "Yard" and code 5 an empty string.
QString nameOf(const QList<std::int16_t>& codes, const QStringList& names, std::int16_t code)
{
    const qsizetype i = codes.indexOf(code);
    return i >= 0 && i < names.size() ? names.at(i) : QString();
}

// Codes of the rows that a query's first column names.
QSet<int> codesOf(C_DBConnection& connection, const Sql& query, bool* ok)
{
    QSet<int> codes;
    C_Rcd rcd;
    // A failed read sets ok to false and success leaves it alone, so one flag can collect several
    // reads. The empty set returned here looks just like a query without rows, so the caller has
    // to test the flag before it commits.
    if (rcd.OpenRcd(query, connection, 3) != 0) {
        *ok = false;
        return codes;
    }
    for (; !rcd.RECEOF(); rcd.MoveNext())
        codes.insert(rcd.Values(0).toInt());
    rcd.CloseRcd();
    return codes;
}

using Entry = std::pair<std::int32_t, QString>;

} // namespace

// Takes down codes and names only: a cut removes nothing here, that happens in PasteItems once an
// item is placed. The right is tested before the clipboard is cleared, so a refused user keeps the
// earlier contents.
bool CopyItems(Clipboard& clip, const User& user, const Hooks& hooks, const QList<ListItem>& selected,
               std::int16_t curGrp, const QString& groupText, bool cut)
{
    if (!user.mayEdit()) {
        Refuse(hooks, 5067, Text(363));
        return false;
    }
    clip.clear();
    for (const ListItem& item : selected) {
        // Code and name are appended as a pair, because PasteItems later finds the name by the
        // index of its code. An item with a view's image goes into neither list.
        if (IsDeviceImage(item.image)) {
            clip.devs << item.code;
            clip.devNames << item.text;
        } else if (IsCameraImage(item.image)) {
            clip.cams << item.code;
            clip.camNames << item.text;
        }
    }
    // The source decides at paste time where the cameras' settings are read: below 0 from the
    // cameras' own records, otherwise from their rows in that view. It is also the view that a cut
    // empties.
    clip.srcGrp = curGrp;
    clip.srcName = groupText;
    clip.cut = cut;
    return true;
}

// There is no cut for views: the flag is set to false, and PasteViews only adds rows. Code and
// trimmed name share an index, which PasteViews relies on for its log entries.
bool CopyViews(Clipboard& clip, const User& user, const Hooks& hooks, const QList<ListItem>& selected,
               std::int16_t srcSalvo)
{
    if (!user.mayEdit()) {
        Refuse(hooks, 5067, Text(363));
        return false;
    }
    clip.clear();
    for (const ListItem& item : selected)
        if (IsViewImage(item.image)) {
            clip.vrs << item.code;
            clip.vrNames << item.text.trimmed();
        }
    clip.srcSalvo = srcSalvo;
    clip.cut = false;
    return true;
}

// Inserts and the removals of a cut share one transaction, so a failed statement leaves both views
// as they were. Log entries are collected on the way and handed over only after the commit, so the
// log names no item that was rolled back.
std::int16_t PasteItems(C_DBConnection& connection, const Clipboard& clip, const User& user, const Hooks& hooks,
                        std::int16_t target, const QString& targetName)
{
    if (!user.mayEdit()) {
        Refuse(hooks, 5067, Text(365));
        return -1;
    }
    if (!clip.canPasteItems(target))
        return -1;
    // Pasting changes the view: the user's right on that view, read now.
    if (!HasRight(connection, user, ObjectKind::View, target, kPropertiesRight)) {
        Refuse(hooks, 5067, Text(365));
        return -1;
    }
    const int T = target;
    const int S = clip.srcGrp;
    const bool profiles = CGlobal::version() >= 70;
    // A cut made under "General" (source below 0) acts as a copy, since there is no view row to
    // take out.
    const bool takeOut = clip.cut && S >= 0;
    QList<Entry> entries; // written once the paste is committed

    WriteTransaction t(connection);
    if (!t.begin())
        return -1;
    bool readOk = true;
    // Never a second row for an object already in the view.
    QSet<int> inTarget = codesOf(connection, Sql("select ccam from vrcam where cvr=?") << T, &readOk);

    if (!clip.cams.isEmpty()) {
        // The rows the cameras bring along, from where they were copied: a
        // camera deleted meanwhile (or, from "General", without its default
        // profile) has none and is not placed.
        const auto fromView = [&clip, S](const QString& head) {
            Sql sql(head + detail::Placeholders(clip.cams.size()));
            // Values bind in the order of the placeholders in the text: the view for cvr=? first,
            // then one value per camera.
            sql << S;
            for (const std::int16_t cam : clip.cams)
                sql << static_cast<int>(cam);
            return sql;
        };
        // The query depends on the origin and the schema. Before version 70 the settings stand in
        // the camera's or the view's own row; from 70 on they come from cxprofiles. Each variant
        // returns the camera code in column 0 and the settings in columns 1 to 4; only the view
        // query from version 70 on adds the profile id as column 5.
        Sql source;
        if (S < 0 && !profiles)
            source = detail::InList(QStringLiteral("select cod,qu,fs,comp,stream from ref where cod in "), clip.cams);
        else if (S < 0)
            source = detail::InList(
                QStringLiteral("select ref.cod,cxprofiles.qu,cxprofiles.fs,cxprofiles.comp,cxprofiles.stream "
                               "from ref,cxprofiles where cxprofiles.id=0 and cxprofiles.camid=ref.cod "
                               "and ref.cod in "),
                clip.cams);
        else if (!profiles)
            source = fromView(QStringLiteral("select ccam,qu,fs,comp,stream from vrcam where cvr=? and ccam in "));
        else
            source = fromView(
                QStringLiteral("select ccam,cxprofiles.qu,cxprofiles.fs,cxprofiles.comp,cxprofiles.stream,profileid "
                               "from vrcam,cxprofiles where cvr=? and cxprofiles.id=vrcam.profileid "
                               "and cxprofiles.camid=vrcam.ccam and ccam in "));
        QHash<int, QList<QVariant>> rows;
        C_Rcd rcd;
        if (rcd.OpenRcd(source, connection, 3) != 0) {
            readOk = false;
        } else {
            for (; !rcd.RECEOF(); rcd.MoveNext()) {
                QList<QVariant> row;
                // The limit has to agree with the query chosen above, as only one variant has a
                // sixth column.
                for (int f = 0; f < (profiles && S >= 0 ? 6 : 5); ++f)
                    row << rcd.Values(f);
                rows.insert(row.at(0).toInt(), row);
            }
            rcd.CloseRcd();
        }
        C_Rcd top;
        int position = 1;
        // Devices are inserted without tm, so the maximum is null for a view that is empty or
        // holds only devices, and numbering starts at 1. With a highest position of 4 the first
        // pasted camera gets 5.
        if (top.OpenRcd(Sql("select max(tm) from vrcam where cvr=?") << T, connection, 3) == 0 && !top.RECEOF() &&
            !top.Values(0).isNull())
            position = top.Values(0).toInt() + 1;
        top.CloseRcd();

        // In the order they were copied.
        for (const std::int16_t cam : clip.cams) {
            const auto it = rows.constFind(cam);
            // inTarget grows with each insert, so a code that stands twice in the clipboard is
            // still placed once.
            if (it == rows.constEnd() || inTarget.contains(cam))
                continue;
            const QList<QVariant>& row = *it;
            // From version 70 on the new row points to a profile: 0 for a camera from "General",
            // otherwise the one it had in the source view. Before that, the settings themselves
            // are copied into the row.
            if (profiles)
                t.exec(Sql("insert into vrcam (cvr,ccam,tm,profileid) values (?,?,?,?)")
                       << T << static_cast<int>(cam) << position << (S < 0 ? 0 : row.at(5).toInt()));
            else
                t.exec(Sql("insert into vrcam (cvr,ccam,qu,fs,comp,stream,tm) values (?,?,?,?,?,?,?)")
                       << T << static_cast<int>(cam) << row.at(1) << row.at(2) << row.at(3) << row.at(4) << position);
            inTarget.insert(cam);
            const QString name = nameOf(clip.cams, clip.camNames, cam);
            entries << Entry(5057, Text(144) + QLatin1Char('\t') + name + QLatin1Char('\t') + Text(640) +
                                       QLatin1Char('\t') + targetName);
            // A cut camera leaves its view only once it is in the new one.
            if (takeOut && detail::RemoveCamFromViewIn(t, connection, static_cast<std::int16_t>(S), cam))
                entries << Entry(5059, Text(144) + QLatin1Char('\t') + name + QLatin1Char('\t') + Text(640) +
                                           QLatin1Char('\t') + clip.srcName);
            // Advances only for a placed camera, so skipped ones leave no gap. If 5 is the next
            // position and cameras 7, 9 and 12 were copied with 9 already in the view, 7 gets 5
            // and 12 gets 6.
            ++position;
        }
    }

    if (!clip.devs.isEmpty()) {
        // Devices bring no settings along, so their row in netzemb is all that has to exist still.
        const QSet<int> existing =
            codesOf(connection, detail::InList(QStringLiteral("select cod from netzemb where cod in "), clip.devs),
                    &readOk);
        for (const std::int16_t dev : clip.devs) {
            // vrcam keeps a device in the camera column as -code - 1, which sets it apart from
            // camera codes from 0 up: device 0 becomes -1, device 5 becomes -6. inTarget holds
            // these stored values, so it is asked for placed, not for dev.
            const int placed = -static_cast<int>(dev) - 1;
            if (!existing.contains(dev) || inTarget.contains(placed))
                continue;
            t.exec(Sql("insert into vrcam (cvr,ccam) values (?,?)") << T << placed);
            inTarget.insert(placed);
            const QString name = nameOf(clip.devs, clip.devNames, dev);
            entries << Entry(5057, KindName(ObjectKind::Device) + QLatin1Char('\t') + name + QLatin1Char('\t') +
                                       Text(640) + QLatin1Char('\t') + targetName);
            if (takeOut && detail::RemoveDevFromViewIn(t, connection, static_cast<std::int16_t>(S), dev))
                entries << Entry(5059, KindName(ObjectKind::Device) + QLatin1Char('\t') + name + QLatin1Char('\t') +
                                           Text(640) + QLatin1Char('\t') + clip.srcName);
        }
    }

    // If the target's rows could not be read, inTarget was empty and could not stop second rows. A
    // failed read therefore fails the whole transaction, including inserts already made.
    if (!readOk)
        t.fail(QStringLiteral("the rows to paste could not be read"));
    if (!t.commit())
        return -1;
    for (const Entry& e : entries)
        Log(hooks, e.first, e.second);
    if (hooks.refill)
        hooks.refill();
    return 0;
}

// Works in the same order as PasteItems, but a salvo row consists of just the two codes, so
// nothing is read from the source, and the salvo the views were copied from keeps them.
std::int16_t PasteViews(C_DBConnection& connection, const Clipboard& clip, const User& user, const Hooks& hooks,
                        std::int16_t salvo, const QString& salvoName)
{
    if (!user.mayEdit()) {
        Refuse(hooks, 5067, Text(365));
        return -1;
    }
    if (!clip.canPasteViews(salvo) || salvo < 0)
        return -1;
    if (!HasRight(connection, user, ObjectKind::Salvo, salvo, kPropertiesRight)) {
        Refuse(hooks, 5067, Text(365));
        return -1;
    }
    QList<Entry> entries;
    WriteTransaction t(connection);
    if (!t.begin())
        return -1;
    bool readOk = true;
    QSet<int> inSalvo = codesOf(connection, Sql("select codvr from objgrpvr where codgrp=?") << salvo, &readOk);
    const QSet<int> existing =
        codesOf(connection, detail::InList(QStringLiteral("select cod from vr where cod in "), clip.vrs), &readOk);
    // Runs by index because vrNames is parallel to vrs; value(i) gives an empty name where the
    // list is shorter.
    for (qsizetype i = 0; i < clip.vrs.size(); ++i) {
        const int view = clip.vrs.at(i);
        if (!existing.contains(view) || inSalvo.contains(view))
            continue;
        t.exec(Sql("insert into objgrpvr (codgrp,codvr) values (?,?)") << static_cast<int>(salvo) << view);
        inSalvo.insert(view);
        entries << Entry(5057, Text(640) + QLatin1Char('\t') + clip.vrNames.value(i) + QLatin1Char('\t') +
                                   KindName(ObjectKind::Salvo) + QLatin1Char('\t') + salvoName);
    }
    if (!readOk)
        t.fail(QStringLiteral("the salvo could not be read"));
    if (!t.commit())
        return -1;
    for (const Entry& e : entries)
        Log(hooks, e.first, e.second);
    if (hooks.refill)
        hooks.refill();
    return 0;
}

// ---------------------------------------------------------------------------
// Drag records

QByteArray DragRecord(DragKind kind, std::uint32_t processId, std::int16_t code, const QString& name)
{
    // Layout: bytes 0 to 3 process id, 4 and 5 code, 6 to 261 name. The zero fill covers what
    // follows, up to the size that tells the two kinds apart.
    QByteArray record(kind == DragKind::Camera ? kCameraRecordSize : kViewRecordSize, '\0');
    qToLittleEndian<std::uint32_t>(processId, record.data());
    qToLittleEndian<std::int16_t>(code, record.data() + 4);
    // Whether Qt knows this encoding by name depends on how it was built, so Latin-1 stands in.
    // The two differ only in the range 0x80 to 0x9F; the euro sign, for one, has no Latin-1 code.
    QStringEncoder encoder("windows-1252");
    QByteArray text = encoder.isValid() ? QByteArray(encoder.encode(name)) : name.toLatin1();
    // Cut after encoding, because the field is measured in bytes. Cutting and padding make the
    // text exactly 256 bytes, which the copy below relies on.
    text = text.left(kRecordNameSize);
    text.append(QByteArray(kRecordNameSize - text.size(), ' '));
    std::memcpy(record.data() + 6, text.constData(), kRecordNameSize);
    return record;
}

std::optional<DragRecordFields> ReadDragRecord(DragKind kind, const QByteArray& bytes)
{
    // The exact size is tested first, so the fixed offsets read below are within the array.
    if (bytes.size() != (kind == DragKind::Camera ? kCameraRecordSize : kViewRecordSize))
        return std::nullopt;
    DragRecordFields fields;
    // The step through an unsigned byte prevents sign extension: 0x80 as a negative char would
    // widen to 0xFFFFFF80 and overwrite the higher bytes when combined.
    const auto byte = [&bytes](int i) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes.at(i))); };
    fields.processId = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
    // Put together unsigned and then turned into the signed code: bytes FE FF make 0xFFFE, which
    // is -2.
    fields.code = static_cast<std::int16_t>(static_cast<std::uint16_t>(byte(4) | byte(5) << 8));
    QByteArray text = bytes.mid(6, kRecordNameSize);
    // Zeros are removed as well as the blanks DragRecord writes, so a name padded with zeros reads
    // the same. Blanks that belonged to the end of the name are lost too.
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\0'))
        text.chop(1);
    QStringDecoder decoder("windows-1252");
    fields.name = decoder.isValid() ? QString(decoder.decode(text)) : QString::fromLatin1(text);
    return fields;
}

QMimeData* DragData(DragKind kind, const ListItem& item)
{
    // Registration comes before the format names are asked for below.
    mrv::client::modDragDrop::RegisterDragFormats();
    // Created without a parent, so it belongs to the caller until it is handed on, for example to
    // a QDrag, which takes ownership.
    auto* data = new QMimeData;
    const QString format = kind == DragKind::Camera ? mrv::client::modDragDrop::CameraFormat()
                                                    : mrv::client::modDragDrop::ViewFormat();
    data->setData(format, DragRecord(kind, static_cast<std::uint32_t>(QCoreApplication::applicationPid()),
                                     item.code, item.text));
    data->setText(item.text);
    return data;
}

} // namespace mrv::client::cammng
