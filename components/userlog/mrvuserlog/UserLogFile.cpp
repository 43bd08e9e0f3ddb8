/*
 * Reads, encodes and cuts the monthly log files. RangeOf turns two dates into a list of months and
 * an end time, and ReadRange and RemoveRange walk that list one file at a time. Within a file the
 * day index leads to the first entry wanted, and from there entries are read in sequence, since
 * each head gives the length of its text. Stored positions count from 1 so that 0 can mean "none",
 * which is why each seek to one subtracts 1. Reading takes no lock, while removal holds the
 * month's mutex during its rewrite.
 */
#include "mrvuserlog/UserLogFile.h"

#include "channel/RemoteChannel.h"
#include "database/DateValue.h"
#include "util/LittleEndian.h"

#include "mrv/platform/InstallationFolder.h"
#include "files/SiteFile.h"
#include "mrv/platform/NamedMutex.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace mrv::userlog {
namespace {

// Assembles the bits as a little-endian integer and copies them into the double, so the result
// depends on neither the host's byte order nor the buffer's alignment. Needs at least 8 bytes.
double readDouble(const QByteArray& in)
{
    const auto bits = mrv::brennix::le::get<std::uint64_t>(in, 0);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

QString UserLogEntry::textUtf8() const { return mrv::brennix::fromAnsi(text); }

// Empty parts are kept, so a blank user or argument does not shift the fields after it.
QStringList UserLogEntry::fields() const { return textUtf8().split(QLatin1Char('\t')); }

// An impossible month makes the date invalid, and the result is then 0.
int DaysInMonth(int year, int month) { return QDate(year, month, 1).daysInMonth(); }

// Always two digits for the month: 5 March 2024 gives "202403". The pruning of old months accepts
// only six-character names.
QString MonthFileName(const QDate& date) { return date.toString(QStringLiteral("yyyyMM")); }

QString LogFolder() { return QString::fromStdString(mrv::platform::InstallationFolder::logDir().string()); }

QString MonthFilePath(const QDate& date) { return LogFolder() + QLatin1Char('/') + MonthFileName(date); }

// Writers and removal must both build the name here, or they would not exclude each other. With
// one mutex per month, work on one file does not block another.
QString MutexName(const QString& monthFileName) { return QStringLiteral("Global\\UserLogMtx") + monthFileName; }

QByteArray encodeEntry(double time, std::int32_t storedId, const QByteArray& text)
{
    QByteArray out;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &time, sizeof bits);
    mrv::brennix::le::put<std::uint64_t>(out, bits);
    mrv::brennix::le::put<std::int32_t>(out, storedId);
    // The length byte and the text are cut at the same limit, so they always agree: a 300-byte
    // text is stored as length 255 followed by 255 bytes.
    out.append(static_cast<char>(static_cast<std::uint8_t>(std::min<qsizetype>(text.size(), kMaxTextBytes))));
    out.append(text.left(kMaxTextBytes));
    return out;
}

std::optional<QList<std::int32_t>> ReadDayIndex(const QString& path, int days)
{
    QFile file(path);
    if (!mrv::brennix::OpenSiteFile(file, QIODevice::ReadOnly, mrv::brennix::kGroupFile))
        return std::nullopt;
    const QByteArray bytes = file.read(4 * days);
    if (bytes.size() != 4 * days)
        return std::nullopt;
    // Element d - 1 belongs to day d.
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
    // Steps from the 1st because addMonths shortens a day the next month lacks. From 31 January to
    // 1 March, stepping from the 31st would go to 28 February and then 28 March, past the end, and
    // lose March.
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
    QString why;
    if (!mrv::brennix::OpenSiteFile(file, QIODevice::ReadOnly, mrv::brennix::kGroupFile, &why)) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(path, why.isEmpty() ? file.errorString() : why);
        return false;
    }
    const QByteArray index = file.read(4 * days);
    if (index.size() != 4 * days)
        return true; // a file whose index is not written yet holds no entries
    // The first byte after the index, counted from 1: 125 in a month of 31 days, whose index takes
    // 124 bytes.
    qint64 position = 4 * days + 1;
    // Days without entries have slot 0, so the search moves on to the next used day. With fromDay
    // 10, slots 10 and 11 zero and slot 12 at 500, reading starts at 500. If no later day is used,
    // there is nothing to read.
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
        // Taken before the text is read, while the file position still lies just behind the head.
        const qint64 at = file.pos() - head.size() + 1;
        if (head.size() != kEntryHeadSize) {
            if (error)
                *error = QStringLiteral("%1: the entry at %2 is cut short").arg(path).arg(at);
            return false;
        }
        UserLogEntry entry;
        entry.time = readDouble(head);
        // Entries are stored in the order written, so the first later one ends the month. One
        // stamped exactly endTime is still included.
        if (entry.time > endTime)
            return true;
        entry.storedId = mrv::brennix::le::get<std::int32_t>(head, 8);
        // Read as unsigned; a length of 200 would otherwise turn negative where char is signed.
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
        // Only the first month starts at a day; the others pass 0 and are read from their first
        // entry.
        const int fromDay = month.year() == range.start.year() && month.month() == range.start.month()
                                ? range.start.day()
                                : 0;
        if (!ReadMonth(MonthFilePath(month), days, fromDay, range.endTime, entries, error))
            return false;
    }
    return true;
}

namespace {

// Returns false in every case, so callers can write "return ok || fail(...)".
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// One month of a removal, with the month's mutex held.
bool removeDays(const QString& path, int days, int firstDay, int lastDay, QString* error)
{
    const auto read = ReadDayIndex(path, days);
    if (!read)
        return true; // no index yet: no entries
    QList<std::int32_t> daySlots = *read;
    QFile file(path);
    QString why;
    if (!mrv::brennix::OpenSiteFile(file, QIODevice::ReadWrite, mrv::brennix::kGroupFile, &why))
        return fail(error, QStringLiteral("cannot open %1: %2").arg(path, why));
    if (firstDay == 1 && lastDay == days) {
        // The whole month: what a new file holds.
        return (file.resize(0) && file.seek(0) && file.write(QByteArray(4 * days, '\0')) == 4 * days && file.flush()) ||
               fail(error, QStringLiteral("cannot empty %1: %2").arg(path, file.errorString()));
    }
    // b is the first entry to go and a the first to stay behind it. With 30 days and slots 10, 12
    // and 13 at 121, 300 and 450, removing days 10 to 11 gives b = 121 and a = 300; everything
    // from a moves down by 179, so slots 12 and 13 become 121 and 271.
    qint64 b = 0, a = 0;
    for (int d = firstDay; d <= lastDay && b == 0; ++d)
        b = daySlots[d - 1];
    if (b <= 0)
        return true;
    for (int d = lastDay + 1; d <= days && a == 0; ++d)
        a = daySlots[d - 1];
    for (int d = firstDay; d <= lastDay; ++d)
        daySlots[d - 1] = 0;
    QByteArray rest;
    if (a > 0) {
        for (int d = lastDay + 1; d <= days; ++d)
            if (daySlots[d - 1] != 0)
                daySlots[d - 1] -= static_cast<std::int32_t>(a - b);
        if (!file.seek(a - 1))
            return fail(error, QStringLiteral("%1: a day slot points past the end of the file").arg(path));
        // The tail is held in memory before any write, because its new place can overlap the old
        // one. With nothing after the removed days it stays empty and the file ends at b - 1.
        rest = file.readAll();
    }
    QByteArray index;
    for (const std::int32_t v : daySlots)
        mrv::brennix::le::put<std::int32_t>(index, v);
    // Index, tail, then the cut to the new length; the first step to fail stops the rest. The
    // flush brings buffered write errors to light while they can still be reported.
    const bool ok = file.seek(0) && file.write(index) == index.size() && file.seek(b - 1) &&
                    file.write(rest) == rest.size() && file.resize(b - 1 + rest.size()) && file.flush();
    return ok || fail(error, QStringLiteral("cannot rewrite %1: %2").arg(path, file.errorString()));
}

} // namespace

bool RemoveRange(const LogRange& range, QString* error)
{
    for (const QDate& month : range.months) {
        const QString path = MonthFilePath(month);
        if (!QFile::exists(path))
            continue;
        const int days = month.daysInMonth();
        // Both flags are true for a range within one month. From 20 January to 10 March, January
        // loses days 20 to 31, February is emptied whole and March loses days 1 to 10.
        const bool first = month.year() == range.start.year() && month.month() == range.start.month();
        const bool last = month.year() == range.lastDay.year() && month.month() == range.lastDay.month();
        mrv::platform::NamedMutex mutex(MutexName(MonthFileName(month)).toStdString());
        // Lives for one pass of the loop, so no two months are locked at once.
        mrv::platform::NamedMutexLocker locked(mutex, std::chrono::milliseconds(kLockWaitMs));
        if (!locked.owns())
            continue;
        if (!removeDays(path, days, first ? range.start.day() : 1, last ? range.lastDay.day() : days, error))
            return false;
    }
    return true;
}

} // namespace mrv::userlog
