// What a camera's alarm clip store says, apart from its requests: the clip
// list, the local name of a listed clip, and the row of a clip's index and
// first frame. Kept apart from the import so that its fuzz entry links it
// alone.
#include "downloads/ClipImporter.h"

#include "mrv/platform/FileTime.h"

#include <QDate>
#include <QRegularExpression>
#include <QtEndian>

#include <cmath>

namespace mrv::player {
namespace {

constexpr int kIndexEntry = 22;

std::optional<double> entryDate(const QByteArray& digits)
{
    static const QRegularExpression form(QStringLiteral("^\\d{14}$"));
    const QString text = QString::fromLatin1(digits);
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDate d(text.mid(0, 4).toInt(), text.mid(4, 2).toInt(), text.mid(6, 2).toInt());
    const int h = text.mid(8, 2).toInt(), m = text.mid(10, 2).toInt(), s = text.mid(12, 2).toInt();
    if (!d.isValid() || h > 23 || m > 59 || s > 59)
        return std::nullopt;
    return mrv::platform::toOleDate({d.year(), d.month(), d.day(), h, m, s, 0});
}

std::int64_t secondsOf(double oleDate)
{
    return std::llround(oleDate * 86400.0);
}

} // namespace

QStringList ClipImporter::ClipNames(const QByteArray& list, bool* closed)
{
    QList<QByteArray> lines = list.split('\n');
    const QByteArray tail = lines.takeLast(); // after the last line feed: no clip
    if (closed)
        *closed = !list.isEmpty() && tail.count(' ') == tail.size();
    QStringList names;
    // A line is taken as it stands (a carriage return belongs to it); one
    // of blanks only is no clip.
    for (const QByteArray& line : lines)
        if (line.count(' ') != line.size())
            names << QString::fromLatin1(line);
    return names;
}

std::optional<QString> ClipImporter::LocalClipName(const QString& listed)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]+$"));
    QString name = listed;
    name.remove(QStringLiteral("stored/"));
    if (!plain.match(name).hasMatch() || name == QLatin1String(".") || name == QLatin1String(".."))
        return std::nullopt;
    return name;
}

qint32 ClipImporter::FirstFrameLength(const QByteArray& index)
{
    return index.size() >= kIndexEntry ? qFromLittleEndian<qint32>(index.constData() + 4) : -1;
}

std::optional<AlarmClip> ClipImporter::ParseClip(const QByteArray& entries, const QByteArray& data)
{
    const qsizetype count = entries.size() / kIndexEntry;
    if (count < 1)
        return std::nullopt;
    const auto first = entryDate(entries.mid(8, 14));
    const auto last = entryDate(entries.mid((count - 1) * kIndexEntry + 8, 14));
    if (!first || !last || *last < *first)
        return std::nullopt;
    const qint32 length = FirstFrameLength(entries);
    if (length < 0 || data.size() < length)
        return std::nullopt;
    const QByteArray frame = data.left(length);

    AlarmClip clip;
    clip.start = *first;
    clip.end = *last;
    clip.frames = static_cast<std::int32_t>(count);
    clip.wm = frame.endsWith(QByteArray("\xFF\xD9", 2)) ? 0 : 1;
    const std::int64_t span = secondsOf(*last) - secondsOf(*first);
    const std::int64_t hours = span / 3600, minutes = span % 3600 / 60, seconds = span % 60;
    if (hours > 32767)
        return std::nullopt;
    clip.duration = static_cast<std::int32_t>(hours * 65536 + minutes * 256 + seconds);
    const double rate = clip.duration == 0 ? 1.0 : double(count) / double(span);
    clip.fr = rate >= 1 ? QStringLiteral("%1s").arg(std::floor(rate + 0.5))
                        : QStringLiteral("%1m").arg(std::floor(rate * 60 + 0.5));
    return clip;
}

} // namespace mrv::player
