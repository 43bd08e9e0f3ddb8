/*
 * Decodes the service's binary alarm message into an AlarmEntry and converts OLE dates to and from
 * QDateTime and display text. Both conversions count milliseconds from the same epoch, so a time
 * survives the round trip to the millisecond.
 */
#include "varneth/AlarmMessage.h"

#include "mrv/platform/Text.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mrv::varneth {
namespace {

// Copies the bytes because fields lie at unaligned offsets such as 55. The caller must ensure that
// the whole value lies within the buffer.
template <typename T>
T readAt(const std::vector<std::uint8_t>& b, std::size_t at)
{
    T v{};
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

const QDateTime& oleEpoch()
{
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    return epoch;
}

} // namespace

ParsedMessage ParseAlarmMessage(const std::vector<std::uint8_t>& bytes)
{
    ParsedMessage out;
    out.isLong = bytes.size() > kShortMessage;
    std::vector<std::uint8_t> b = bytes;
    // Padding first keeps every fixed offset below inside the buffer, even for an empty message.
    // One of 89 bytes already counts as long and grows to 538.
    b.resize(out.isLong ? std::max(bytes.size(), kLongMessage) : kShortMessage, 0);
    // The long text is 450 bytes wider, so each field after it moves by that much: the time is at
    // 60 or 510.
    const std::size_t d = out.isLong ? 450 : 0;
    AlarmEntry& e = out.entry;
    e.id = readAt<std::int32_t>(b, 0);
    e.sensor = b[4];
    const char* text = reinterpret_cast<const char*>(b.data() + 5);
    const std::size_t width = 50 + d;
    // The text may fill its whole width with no terminating zero.
    const std::size_t len = ::strnlen(text, width);
    e.description = QString::fromStdString(mrv::platform::cp1252ToUtf8(std::string_view(text, len)));
    e.logPosition = readAt<std::int32_t>(b, 55 + d);
    std::uint8_t flags = b[59 + d];
    // Flags of 3 become 1 with deviceAlarm set.
    if (flags & 2) {
        flags = static_cast<std::uint8_t>(flags - 2);
        e.deviceAlarm = 1;
    }
    e.flags = flags;
    e.alarmTime = readAt<double>(b, 60 + d);
    e.acknowledged = false;
    return out;
}

QDateTime FromOleDate(double days)
{
    if (!std::isfinite(days))
        return QDateTime();
    return oleEpoch().addMSecs(static_cast<qint64>(std::llround(days * 86400000.0)));
}

QString ShortDateFormat()
{
    QString f = QLocale().dateFormat(QLocale::ShortFormat);
    // Guarded because replacing inside "yyyy" would double it; "dd.MM.yy" becomes "dd.MM.yyyy".
    if (!f.contains(QStringLiteral("yyyy")))
        f.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return f;
}

QString ShortDate(const QDate& d) { return QLocale().toString(d, ShortDateFormat()); }

QString GeneralDate(double ole)
{
    if (ole == 0)
        return QString();
    const QDateTime t = FromOleDate(ole);
    const QLocale l;
    QString timeFormat = l.timeFormat(QLocale::LongFormat);
    // Drops the time zone mark of the long format; trimmed() below removes the blank it leaves.
    timeFormat.remove(QLatin1Char('t'));
    if (t.time() == QTime(0, 0))
        return ShortDate(t.date());
    const QString time = l.toString(t.time(), timeFormat.trimmed());
    return std::floor(ole) == 0 ? time : ShortDate(t.date()) + QLatin1Char(' ') + time;
}

// An invalid time gives 0, which GeneralDate shows as empty text.
double ToOleDate(const QDateTime& t)
{
    return static_cast<double>(oleEpoch().msecsTo(t.toLocalTime())) / 86400000.0;
}

} // namespace mrv::varneth
