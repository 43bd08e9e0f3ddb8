#include "mrvuserlog/UserLogFile.h"

#include "channel/RemoteChannel.h"
#include "database/DateValue.h"
#include "util/LittleEndian.h"

#include "mrv/platform/InstallationFolder.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace mrv::userlog {
namespace {

double readDouble(const QByteArray& in)
{
    const auto bits = mrv::brennix::le::get<std::uint64_t>(in, 0);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

QString UserLogEntry::textUtf8() const { return mrv::brennix::fromAnsi(text); }

QStringList UserLogEntry::fields() const { return textUtf8().split(QLatin1Char('\t')); }

int DaysInMonth(int year, int month) { return QDate(year, month, 1).daysInMonth(); }

QString MonthFileName(const QDate& date) { return date.toString(QStringLiteral("yyyyMM")); }

QString LogFolder() { return QString::fromStdString(mrv::platform::InstallationFolder::logDir().string()); }

QString MonthFilePath(const QDate& date) { return LogFolder() + QLatin1Char('/') + MonthFileName(date); }

QString MutexName(const QString& monthFileName) { return QStringLiteral("Global\\UserLogMtx") + monthFileName; }

QByteArray encodeEntry(double time, std::int32_t storedId, const QByteArray& text)
{
    QByteArray out;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &time, sizeof bits);
    mrv::brennix::le::put<std::uint64_t>(out, bits);
    mrv::brennix::le::put<std::int32_t>(out, storedId);
    out.append(static_cast<char>(static_cast<std::uint8_t>(std::min<qsizetype>(text.size(), kMaxTextBytes))));
    out.append(text.left(kMaxTextBytes));
    return out;
}

std::optional<QList<std::int32_t>> ReadDayIndex(const QString& path, int days)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(4 * days);
    if (bytes.size() != 4 * days)
        return std::nullopt;
    QList<std::int32_t> daySlots;
    for (int d = 0; d < days; ++d)
        daySlots.append(mrv::brennix::le::get<std::int32_t>(bytes, 4 * d));
    return daySlots;
}

LogRange RangeOf(const QDate& start, const QDate& end)
{
    LogRange range;
    range.start = start;
    range.lastDay = end < start ? start : end;
    range.endTime = mrv::brennix::toDayNumber(QDateTime(range.lastDay, QTime(0, 0))) + kEndOfDay;
    for (QDate m(start.year(), start.month(), 1); m <= range.lastDay; m = m.addMonths(1))
        range.months.append(m);
    return range;
}

bool ReadMonth(const QString& path, int days, int fromDay, double endTime, QList<UserLogEntry>& entries,
               QString* error)
{
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray index = file.read(4 * days);
    if (index.size() != 4 * days)
        return true; // a file whose index is not written yet holds no entries
    qint64 position = 4 * days + 1;
    if (fromDay > 0) {
        position = 0;
        for (int d = fromDay; d <= days && position == 0; ++d)
            position = mrv::brennix::le::get<std::int32_t>(index, 4 * (d - 1));
        if (position <= 0)
            return true;
    }
    if (!file.seek(position - 1)) {
        if (error)
            *error = QStringLiteral("%1: a day slot points past the end of the file").arg(path);
        return false;
    }
    for (;;) {
        const QByteArray head = file.read(kEntryHeadSize);
        if (head.isEmpty())
            return true;
        const qint64 at = file.pos() - head.size() + 1;
        if (head.size() != kEntryHeadSize) {
            if (error)
                *error = QStringLiteral("%1: the entry at %2 is cut short").arg(path).arg(at);
            return false;
        }
        UserLogEntry entry;
        entry.time = readDouble(head);
        if (entry.time > endTime)
            return true;
        entry.storedId = mrv::brennix::le::get<std::int32_t>(head, 8);
        const int length = static_cast<std::uint8_t>(head[12]);
        entry.text = file.read(length);
        entry.position = at;
        if (entry.text.size() != length) {
            if (error)
                *error = QStringLiteral("%1: the entry at %2 is cut short").arg(path).arg(at);
            return false;
        }
        entries.append(entry);
    }
}

bool ReadRange(const LogRange& range, QList<UserLogEntry>& entries, QString* error)
{
    for (const QDate& month : range.months) {
        const int days = month.daysInMonth();
        const int fromDay = month.year() == range.start.year() && month.month() == range.start.month()
                                ? range.start.day()
                                : 0;
        if (!ReadMonth(MonthFilePath(month), days, fromDay, range.endTime, entries, error))
            return false;
    }
    return true;
}

} // namespace mrv::userlog
