/*
 * Renders events as SRT subtitle text and packs a text into a GAB2 chunk. The two steps do not
 * call each other, so the caller hands the finished text on. Both parts of the chunk pass through
 * Windows-1252: the body stays in it, the stream name is widened from it to UTF-16.
 */
#include "avi/AviSubtitles.h"

#include "avi/mAVIDecs.h"

#include "mrv/platform/Text.h"

namespace mrv::avi {

namespace {

constexpr std::int64_t kTicksPerMs = 10000;
constexpr std::int64_t kShownMs = 2000;

QString timeOfDay(std::int64_t ms)
{
    const std::int64_t s = ms < 0 ? 0 : ms / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg((s / 3600) % 24, 2, 10, QLatin1Char('0'))
        .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QByteArray cp1252(const QString& text)
{
    return QByteArray::fromStdString(mrv::platform::utf8ToCp1252(text.toStdString()));
}

} // namespace

QString BuildSubtitleText(const QList<RecordingEvent>& events, std::int64_t firstFrameUtc)
{
    // The first frame's time to the whole second below it.
    const std::int64_t secondTicks = 1000 * kTicksPerMs;
    // C++ gives a negative remainder for a negative time, so the second modulo makes it positive
    // and the result still rounds down: -1 tick becomes -10000000, not 0.
    std::int64_t first = firstFrameUtc - ((firstFrameUtc % secondTicks) + secondTicks) % secondTicks;
    QString out;
    for (qsizetype i = 0; i < events.size(); ++i) {
        const std::int64_t d = (events[i].EventTime - first) / kTicksPerMs;
        if (events[i].EventTime - first <= 0)
            continue;
        out += QString::number(i + 1) + QStringLiteral("\r\n");
        // An event 1500 ms in would start at -500 ms; timeOfDay clamps that to 00:00:00, and the
        // end, 3500 ms, is cut to 00:00:03.
        out += timeOfDay(d - kShownMs) + QStringLiteral(",000 --> ") + timeOfDay(d + kShownMs) +
               QStringLiteral(",000\r\n");
        out += events[i].EventText.trimmed() + QStringLiteral("\r\n\r\n");
    }
    return out;
}

QByteArray StringToUnicodeBytes(const QString& text)
{
    const QString back = QString::fromStdString(mrv::platform::cp1252ToUtf8(cp1252(text).toStdString()));
    QByteArray out;
    for (QChar c : back)
        putU16(out, c.unicode());
    return out;
}

QByteArray BuildGab2(const QString& text)
{
    // The two zero bytes end the UTF-16 name and count in its size: 9 characters give 20 bytes.
    const QByteArray name = StringToUnicodeBytes(QStringLiteral("Text Tags")) + QByteArray(2, '\0');
    const QByteArray body = cp1252(text);
    QByteArray out("GAB2");
    out.append('\0');
    putU16(out, 2);
    putU32(out, static_cast<std::uint32_t>(name.size()));
    out += name;
    putU16(out, 4);
    putU32(out, static_cast<std::uint32_t>(body.size()));
    out += body;
    return out;
}

} // namespace mrv::avi
