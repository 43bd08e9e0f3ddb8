#include "CameraRow.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

namespace mrv::recording {

namespace {

// A number of a row, `fallback` when the column is empty or no number.
std::int32_t numberOr(const QVariant& v, std::int32_t fallback)
{
    bool ok = false;
    const std::int32_t n = v.toString().trimmed().toInt(&ok);
    return ok ? n : fallback;
}

} // namespace

CameraRow ReadCameraRow(const QString& connection, std::int32_t camera)
{
    CameraRow row;
    QSqlQuery q(QSqlDatabase::database(connection, false));
    q.prepare(QStringLiteral("select ip, port, rtspport, usr, pwd, num, flags, brnd, mdl from ref where cod = ?"));
    q.addBindValue(camera);
    if (!q.exec() || !q.next())
        return row;
    row.found = true;
    row.host = q.value(0).toString().trimmed();
    // The column is 16 bits wide: ports above 32767 come back negative.
    row.port = static_cast<std::uint16_t>(numberOr(q.value(1), 80));
    row.rtspPort = numberOr(q.value(2), 554);
    row.user = q.value(3).toString();
    row.password = q.value(4).toString();
    row.num = static_cast<std::uint8_t>(numberOr(q.value(5), 1));
    row.flags = static_cast<std::uint8_t>(numberOr(q.value(6), 0));
    row.make = q.value(7).toString().trimmed();
    row.model = q.value(8).toString();
    q.finish();
    if (row.host.startsWith(QStringLiteral("ONVIF("))) {
        // An ONVIF device is reached at the address its discovery noted.
        q.prepare(QStringLiteral("select addr, port from onvifdevices where uuid = ?"));
        q.addBindValue(row.host.mid(6, row.host.size() - 7).toUpper());
        row.host.clear();
        if (q.exec() && q.next()) {
            row.host = q.value(0).toString().trimmed();
            row.port = numberOr(q.value(1), row.port);
        }
        q.finish();
    }
    if (row.make.toUpper() == QLatin1String("MORVANE")) {
        // The suite's own encoders keep their driver options as a position row.
        q.prepare(QStringLiteral("select nm, x, y, z from refpos where ccam = ?"));
        q.addBindValue(camera);
        if (q.exec() && q.next())
            row.extraOptions = QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                           q.value(3).toString()}
                                   .join(QLatin1Char('|'));
    }
    return row;
}

} // namespace mrv::recording
