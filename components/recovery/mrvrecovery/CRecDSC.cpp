/*
 * Collects a recording's values, trying the descriptor first and the older index only when the
 * descriptor gives -1; the metadata file is required in both cases. The descriptor's start value
 * decides whether its times and those of its index entries are day numbers or FILETIMEs. timeOf
 * and endOf depend on that flag, so it is set before either is called. Values go into the object
 * as they are read, so a failed read can leave some of them changed.
 */
#include "mrvrecovery/CRecDSC.h"

#include "database/DateValue.h"
#include "files/SiteFile.h"
#include "recording/CStennard.h"
#include "recording/RecFile.h"
#include "recording/RecordTypes.h"
#include "recording/TimeHelpers.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace mrv::recovery {
namespace {

namespace bt = mrv::brennix;

constexpr std::int64_t kPlainDateBits = 200000000000000000LL;
constexpr int kOldEntryBytes = 22;

std::string local(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The 8 bytes at `offset` of an open file; nothing when they cannot be read.
std::optional<std::int64_t> bitsAt(QFile& f, qint64 offset)
{
    if (!f.seek(offset))
        return std::nullopt;
    const QByteArray b = f.read(8);
    if (b.size() != 8)
        return std::nullopt;
    return qFromLittleEndian<qint64>(b.constData());
}

// "yyyymmddhhnnss" of an older index entry as a day number.
std::optional<double> oldStamp(const QByteArray& entry)
{
    // The stamp fills the last 14 of the entry's 22 bytes: "20240131235959" is 31 January 2024,
    // 23:59:59. Text that is no real date gives an invalid time.
    const QDateTime t = QDateTime::fromString(QString::fromLatin1(entry.mid(8, 14)), QStringLiteral("yyyyMMddHHmmss"));
    if (!t.isValid())
        return std::nullopt;
    return bt::toDayNumber(t);
}

} // namespace

bool CRecDSC::IsPlainDate(std::int64_t bits) { return bits > kPlainDateBits; }

bool CRecDSC::Present(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.fileName().startsWith(QLatin1Char('.'));
}

double CRecDSC::timeOf(std::int64_t bits) const
{
    if (plainDates_) {
        double d;
        // The bits are copied, not converted: a cast would turn them into a huge number instead of
        // the day number they encode.
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    // Zero bits mean "no time" and must stay 0, because ReadDSCFile tests EndDate against 0;
    // converted, they would become a date in 1601.
    return bits == 0 ? 0.0 : bt::modTimeFuncs::FileTimeToDate(bits).date;
}

double CRecDSC::endOf(std::int64_t bits) const
{
    // Plain day numbers are returned as they are; only FILETIMEs are rounded up.
    if (plainDates_ || bits == 0)
        return timeOf(bits);
    return bt::modTimeFuncs::FileTimeToDateUp(bits);
}

void CRecDSC::note(const QString& text) const
{
    if (log_)
        log_(text);
}

std::int16_t CRecDSC::ReadFiles()
{
    Archived = Present(base_ + QStringLiteral(".arch"));
    HasText = Present(base_ + QStringLiteral(".tes"));
    Extension = QStringLiteral(".dsc");
    const std::int16_t r = ReadDSCFile();
    // Only -1 leads to the older set. With -2 the descriptor was read but has no end, so the
    // recording is reported instead.
    if (r == -1) {
        Extension = QStringLiteral(".dat");
        if (ReadHHHFile() == -1)
            return -1;
    } else if (r == -2) {
        // Its files stay: whatever is wrong with them is for a person to see.
        note(QStringLiteral("Unable to recover recording ") + base_ + QStringLiteral(": no end time found"));
        return -1;
    }
    return ReadRECFile() == -1 ? -1 : 0;
}

std::int16_t CRecDSC::ReadDSCFile()
{
    const QString dsc = base_ + QStringLiteral(".dsc");
    if (!Present(dsc))
        return -1;
    try {
        bt::CStennard f;
        f.FileOpen(local(dsc), bt::kOpenRead);
        bt::DscHeader h;
        // File positions count from 1 here, so this is the first byte of the header.
        f.FileSeek(1);
        const bool whole = f.FileGet(&h, bt::kDscHeaderBytes, bt::OT_DSCHEADER) == bt::kDscHeaderBytes;
        f.FileClose();
        if (!whole)
            return -1;
        UTC = h.timeBase == 1;
        // Must come before the timeOf and endOf calls below, which read the flag.
        plainDates_ = IsPlainDate(h.start);
        StartDate = timeOf(h.start);
        EndDate = timeOf(h.end);
        EndDateUp = endOf(h.end);
        FPS0 = h.fpsValue;
        FPS1 = h.fpsUnit;
        TotalFrames = h.totalFrames;
        // Without sections there is no index to search, so a zero end then stays zero and gives
        // -2.
        if ((h.end == 0 || h.totalFrames == 0) && h.sectionCount > 0) {
            note(QStringLiteral("Wrong EndTime. Getting from hhh..."));
            if (!rebuildEnd(h.sectionCount))
                return -1;
        }
    } catch (...) {
        return -1;
    }
    return EndDate == 0 ? -2 : 0;
}

bool CRecDSC::rebuildEnd(std::int32_t sections)
{
    // The header's count comes with the file: no more sections than the
    // file holds entries for.
    const qint64 size = QFileInfo(base_ + QStringLiteral(".dsc")).size();
    // A file no longer than its header gives 0 or less, which becomes 0. The caller passes a count
    // above 0, so the upper bound is never below the lower one, as clamp requires.
    sections = static_cast<std::int32_t>(
        std::clamp<qint64>((size - bt::kDscHeaderBytes) / bt::kDscItemBytes, 0, sections));
    if (sections == 0)
        return false;
    std::vector<bt::DscItem> items;
    {
        bt::CStennard f;
        f.FileOpen(local(base_ + QStringLiteral(".dsc")), bt::kOpenRead);
        for (std::int32_t i = 0; i < sections; ++i) {
            bt::DscItem it; // beyond the end of the file: zeros
            f.FileSeek(bt::kDscHeaderBytes + bt::kDscItemBytes * i + 1);
            f.FileGet(&it, bt::kDscItemBytes, bt::OT_DSCITEM);
            items.push_back(it);
        }
        f.FileClose();
    }
    // The newest frame that has a time, newest section first.
    for (std::int32_t k = sections - 1; k >= 0; --k) {
        // n is the frame number of the entry being looked at. With sections of 100 and 50 frames
        // the search starts at 150; if the newest entry has no time, the next one is frame 149.
        std::int64_t n = 0;
        for (std::int32_t i = 0; i <= k; ++i)
            n += items[static_cast<size_t>(i)].frameCount;
        QFile index(QString::fromStdString(
            bt::sectionPath(local(base_), bt::SectionFile::Index, items[static_cast<size_t>(k)].section)));
        if (!bt::OpenSiteFile(index, QIODevice::ReadOnly, bt::kGroupFile))
            return false;
        const qint64 length = index.size();
        const qint64 count = length / bt::kIndexEntryBytes;
        // A section whose descriptor entry counts no frames is counted by its index entries
        // instead.
        if (items[static_cast<size_t>(k)].frameCount == 0)
            n += count;
        for (qint64 j = 0; j < count; ++j) {
            // Entries are read from the end of the index backwards; j = 0 is the last one, and its
            // first 8 bytes are the time.
            const std::optional<std::int64_t> bits = bitsAt(index, length - (j + 1) * bt::kIndexEntryBytes);
            if (!bits)
                return false;
            if (*bits != 0) {
                EndDate = timeOf(*bits);
                EndDateUp = endOf(*bits);
                TotalFrames = static_cast<std::int32_t>(n);
                return true;
            }
            --n;
        }
    }
    // No entry has a time. Returning true with a zero end makes ReadDSCFile answer -2, so the
    // recording is reported; false would send ReadFiles to the older set.
    EndDate = 0;
    EndDateUp = 0;
    TotalFrames = 0;
    return true;
}

std::int16_t CRecDSC::ReadHHHFile()
{
    QFile f(base_ + QStringLiteral(".hhh"));
    if (!Present(f.fileName()) || !bt::OpenSiteFile(f, QIODevice::ReadOnly, bt::kGroupFile))
        return -1;
    const qint64 length = f.size();
    if (length < kOldEntryBytes)
        return -1;
    const QByteArray first = f.read(kOldEntryBytes);
    if (!f.seek(length - kOldEntryBytes))
        return -1;
    const QByteArray last = f.read(kOldEntryBytes);
    const std::optional<double> start = oldStamp(first);
    const std::optional<double> end = oldStamp(last);
    if (!start || !end)
        return -1;
    const auto seconds = static_cast<std::int64_t>(std::nearbyint((*end - *start) * 86400.0));
    if (seconds == 0)
        return -1; // one second or one entry: no rate
    TotalFrames = static_cast<std::int32_t>(std::nearbyint(static_cast<double>(length) / kOldEntryBytes));
    StartDate = *start;
    EndDate = *end;
    EndDateUp = *end;
    // An index of 5500 bytes holds 250 entries; over 10 seconds that is a rate of 25. The result
    // is kept within 1 to 255, because FPS0 is one byte.
    const auto rate = static_cast<std::int64_t>(std::nearbyint(static_cast<double>(TotalFrames) / seconds));
    FPS0 = static_cast<std::uint8_t>(rate <= 0 ? 1 : rate > 255 ? 255 : rate);
    FPS1 = 's';
    return 0;
}

std::int16_t CRecDSC::ReadRECFile()
{
    const QString rec = base_ + QStringLiteral(".rec");
    if (!Present(rec))
        return -1;
    const std::optional<mrv::recording::RECRecord> r = mrv::recording::ReadRECFile(rec);
    if (!r)
        return -1;
    // Fields are set only once the whole record has been read, so a failed read leaves them as
    // they were.
    nmx = r->nmx.trimmed();
    CadDate = r->cadtime;
    rectype = r->rectype;
    Wm = r->wm;
    RS = r->rs.trimmed();
    Locked = r->lock;
    WhenExpired = r->whenexpired;
    return 0;
}

} // namespace mrv::recovery
