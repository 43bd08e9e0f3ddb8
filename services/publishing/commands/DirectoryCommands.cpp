// Commands 1024 to 1027: the cameras and recordings of this machine for
// outside clients of the channel, and the correction of a camera's address.
// Unlike the other commands these take their payload as it arrives and answer
// unscrambled. Lists are records separated by SOH with fields separated by
// NUL; 1024 and 1025 answer "NONE" for an empty list. Every value from the
// request reaches the database bound, and the stream addresses of 1024 never
// carry the cameras' credentials.
#include "Commands.h"
#include "ServiceContext.h"

#include "channel/RemoteChannel.h"
#include "database/C_Rcd.h"
#include "database/DateValue.h"
#include "database/Sql.h"
#include "recording/TimeHelpers.h"

#include "CHawkridge.h"
#include "Quillon/C_Cam.h"

#include <QLocale>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace mrv::lindqvar {
namespace {

using mrv::brennix::C_Rcd;
using mrv::brennix::Sql;
using mrv::brennix::toAnsi;

constexpr char kSOH = '\x01';
constexpr char kNUL = '\0';

QByteArray listOrNone(QByteArray text)
{
    if (text.endsWith(kSOH))
        text.chop(1);
    return text.size() < 2 ? QByteArrayLiteral("NONE") : text;
}

// The stream address of one camera as its driver builds it, without user
// and password.
QString streamAddress(const C_Rcd& row, mrv::hawkridge::CHawkridge& models)
{
    const QString brand = row["brnd"].toString();
    mrv::quillon::C_Cam camera;
    camera.setBrand(brand);
    models.setBrand(brand.toStdString());
    models.setModel(row["mdl"].toString().toStdString());
    models.LoadProperties();
    const auto num = static_cast<std::uint8_t>(row["num"].toInt());
    camera.setip(row["ip"].toString());
    camera.setPort(row["rtspport"].toInt());
    camera.setnum(num);
    const std::uint8_t channel = models.Encoders() < 2 ? 0 : static_cast<std::uint8_t>(num + 16);
    QString address = camera.MPEG4ConnectionString(channel, true, 255, 25, 50, 0);
    address.replace(QStringLiteral("rhttp://"), QStringLiteral("rtsp://"));
    return address;
}

void handleCameraStreams(ServiceContext& context, const Request&, Reply& reply)
{
    C_Rcd rows;
    if (rows.OpenRcd(Sql("select nm,brnd,mdl,ip,rtspport,num from ref where cod>=0"), context.db()) != 0)
        return;
    mrv::hawkridge::CHawkridge models;
    QByteArray text;
    for (; !rows.RECEOF(); rows.MoveNext())
        text += toAnsi(rows["nm"].toString()) + kNUL + toAnsi(streamAddress(rows, models)) + kSOH;
    reply.data = listOrNone(text);
}

// A recording's start: negative day numbers are UTC moments.
QString startText(double inittime)
{
    const double local = inittime < 0 ? mrv::brennix::modTimeZones::UTCToLocal(std::fabs(inittime)) : inittime;
    const QDateTime moment = mrv::brennix::fromDayNumber(local);
    const QLocale locale = QLocale::system();
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t')); // a day number has no zone
    return locale.toString(moment.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           moment.time().toString(timeFormat.trimmed());
}

void handleRecordingList(ServiceContext& context, const Request& request, Reply& reply)
{
    if (request.payload.size() < 8)
        return;
    char fields[8];
    std::memcpy(fields, request.payload.constData(), sizeof fields);
    const std::int32_t id = qFromLittleEndian<qint32>(fields);
    const std::int32_t count = qFromLittleEndian<qint32>(fields + 4);
    const char* columns = "select ref.nm,recs.id,recs.inittime,recs.rectype from ref,recs where ref.cod=recs.camid";
    Sql query(count == 0 ? QStringLiteral("%1 and recs.id=? limit 1").arg(QLatin1String(columns))
                         : QStringLiteral("%1 order by abs(recs.inittime) desc limit ?").arg(QLatin1String(columns)));
    if (count == 0)
        query << id;
    else
        query << (count < 0 ? -1 : count); // a negative count lists every one
    C_Rcd rows;
    if (rows.OpenRcd(query, context.db()) != 0)
        return;
    QByteArray text;
    for (; !rows.RECEOF(); rows.MoveNext()) {
        text += QByteArray::number(rows["id"].toLongLong()) + kNUL + toAnsi(rows["nm"].toString()) + kNUL +
                toAnsi(startText(rows["inittime"].toDouble())) + kNUL + QByteArray::number(rows["rectype"].toInt()) +
                kSOH;
    }
    reply.data = listOrNone(text);
}

void handleSetCameraIP(ServiceContext& context, const Request& request, Reply& reply)
{
    if (request.payload.size() < 10)
        return;
    // The camera key is the hardware address in the low six bytes of a
    // double, as the camera record stores it.
    unsigned char keyBytes[8] = {};
    std::memcpy(keyBytes, request.payload.constData(), 6);
    double key = 0;
    std::memcpy(&key, keyBytes, sizeof key);
    const auto byte = [&](int i) { return static_cast<int>(static_cast<unsigned char>(request.payload[6 + i])); };
    const QString ip = QStringLiteral("%1.%2.%3.%4").arg(byte(0)).arg(byte(1)).arg(byte(2)).arg(byte(3));
    Sql update("update ref set ip=? where refid=?");
    update << ip << key;
    if (context.db().Execute(update) != 0)
        return;
    reply.data = QByteArrayLiteral("OK");
}

void handleCameraNames(ServiceContext& context, const Request&, Reply& reply)
{
    C_Rcd rows;
    if (rows.OpenRcd(Sql("select cod,nm from ref where cod>=0"), context.db()) != 0)
        return;
    QByteArray text;
    for (; !rows.RECEOF(); rows.MoveNext())
        text += QByteArray::number(rows["cod"].toInt()) + kNUL + toAnsi(rows["nm"].toString()) + kSOH;
    if (text.size() > 1)
        text.chop(1);
    reply.data = text;
}

const CommandRegistrar directoryCommands{{
    {1024, FileMark::Clear, &handleCameraStreams},
    {1025, FileMark::Clear, &handleRecordingList},
    {1026, FileMark::Clear, &handleSetCameraIP},
    {1027, FileMark::Clear, &handleCameraNames},
}};

} // namespace
} // namespace mrv::lindqvar
