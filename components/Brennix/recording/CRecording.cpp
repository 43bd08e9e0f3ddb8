#include "recording/CRecording.h"

#include "database/CGlobal.h"
#include "files/C_FileSystem.h"
#include "files/modNetShare.h"
#include "recording/FrameClassifier.h"
#include "recording/RecordingLock.h"
#include "recording/RecordingSet.h"
#include "recording/TimeHelpers.h"

#include "mrv/platform/ComError.h"
#include "mrv/platform/FileTime.h"
#include "mrv/platform/LogText.h"
#include "mrv/platform/Text.h"

#include <algorithm>
#include <limits>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include <syslog.h>
#include <unistd.h>

namespace mrv::brennix {

using mrv::platform::ComError;

namespace {

constexpr std::int64_t kMsTicks = 10000;

namespace fs = std::filesystem;

// A folder descriptor closed when it goes out of scope.
struct OpenFolder {
    int fd = -1;
    explicit OpenFolder(int folder) : fd(folder) {}
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    ~OpenFolder()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Not inlined: the compiler cannot see which buffer a pointer comes from and
// would warn about Qt's shared empty array.
template <typename T>
[[gnu::noinline]] T le(const char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The whole file, or nothing when it cannot be read.
std::optional<QByteArray> readAll(C_File& f)
{
    const std::int32_t n = f.FileLOF();
    if (n < 0)
        return std::nullopt;
    QByteArray buf(n, '\0');
    if (n == 0)
        return buf;
    if (f.FileGetAt(1, buf) != n)
        return std::nullopt;
    return buf;
}

DscHeader parseDscHeader(const char* p)
{
    DscHeader h;
    const std::string name(p, static_cast<std::size_t>(std::find(p, p + kCameraNameChars, '\0') - p));
    h.setName(QString::fromStdString(mrv::platform::cp1252ToUtf8(name)));
    h.timeBase = static_cast<std::uint8_t>(p[126]);
    h.videoFormat = static_cast<std::uint8_t>(p[127]);
    h.start = le<std::int64_t>(p + 128);
    h.end = le<std::int64_t>(p + 136);
    h.fpsValue = static_cast<std::uint8_t>(p[144]);
    h.fpsUnit = static_cast<std::uint8_t>(p[145]);
    h.totalFrames = le<std::int32_t>(p + 146);
    h.sectionCount = le<std::int32_t>(p + 150);
    return h;
}

DscItem parseDscItem(const char* p)
{
    return DscItem{le<std::int16_t>(p), le<std::int64_t>(p + 2), le<std::int64_t>(p + 10), le<std::int32_t>(p + 18),
                   le<std::int32_t>(p + 22)};
}

IndexEntry parseEntry(const char* p)
{
    IndexEntry e;
    std::memcpy(&e, p, sizeof e);
    return e;
}

bool endsWith(const std::string& s, const std::string& suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string removeAll(std::string s, const std::string& what)
{
    for (auto p = s.find(what); p != std::string::npos; p = s.find(what))
        s.erase(p, what.size());
    return s;
}

// "yyyymmddhhnnss" as the FILETIME of that wall-clock time.
std::optional<std::int64_t> digitsToFileTime(const char* d)
{
    for (int i = 0; i < 14; ++i)
        if (d[i] < '0' || d[i] > '9')
            return std::nullopt;
    auto num = [&](int from, int len) { return std::atoi(std::string(d + from, static_cast<std::size_t>(len)).c_str()); };
    mrv::platform::DateTimeParts p;
    p.year = num(0, 4);
    p.month = num(4, 2);
    p.day = num(6, 2);
    p.hour = num(8, 2);
    p.minute = num(10, 2);
    p.second = num(12, 2);
    return modTimeFuncs::DateToFileTime(mrv::platform::toOleDate(p), 0);
}

std::int64_t nearest(double v) { return roundHalfEven(v); }

// True when `later` lies more than `limit` ticks after `earlier`. Both times
// come from the files, so their difference need not fit in 64 bits.
bool moreThanAfter(std::int64_t later, std::int64_t earlier, std::int64_t limit)
{
    std::int64_t gap = 0;
    return later > earlier && (__builtin_sub_overflow(later, earlier, &gap) || gap > limit);
}

} // namespace

CRecording::CRecording() = default;

CRecording::~CRecording()
{
    CloseRecording();
}

std::unique_ptr<C_File> CRecording::newReader(bool caching) const
{
    auto f = std::make_unique<C_File>();
    f->setCachingEnabled(caching);
    f->setRemote(remote_);
    f->setRemoteHost(remoteHost_);
    f->setRemotePort(remotePort_);
    f->setRemotePassword(remotePassword_);
    f->setPrefetch(prefetch_);
    return f;
}

std::int64_t CRecording::convertLegacy(std::int64_t t) const
{
    return legacy_ ? modTimeFuncs::DateBitsToFileTime(t) : t;
}

std::int32_t CRecording::failLoad()
{
    loaded_ = false;
    tracks_.clear();
    textSlots_.clear();
    currentTextSlot_ = -1;
    return -1;
}

// ------------------------------------------------------------------ loading

std::int32_t CRecording::LoadRecording(const std::string& pfilename)
{
    CloseRecording();
    sections_.clear();
    chunkSection_ = nullptr;
    audioItems_.clear();
    resync_.clear();
    tracks_.clear();
    textItems_.clear();
    textSlots_.clear();
    currentTextSlot_ = -1;
    audioSample_ = -1;
    audioTime_ = 0;
    hasAudio_ = hasMetaData_ = hasText_ = hasResync_ = false;
    header_ = DscHeader{};
    audioHeader_ = AdsHeader{};

    indexFormat_ = 0;
    loaded_ = true;
    noFrameWritten_ = false;
    legacy_ = false;
    archived_ = false;
    if (endsWith(pfilename, ".arch")) {
        archived_ = true;
        auto f = newReader(caching_);
        QByteArray a(110, '\0');
        if (f->FileOpen(pfilename, AMREAD + AMBINARY) < 0 || f->FileGetAt(1, a) != 110)
            return failLoad();
        f->FileClose();
        const char* p = a.constData();
        archivedCamId_ = le<std::int32_t>(p);
        archivedRecType_ = le<std::int16_t>(p + 4);
        archivedName_ = QString::fromStdString(mrv::platform::cp1252ToUtf8(std::string(p + 6, 50)));
        archivedDuration_ = le<std::int32_t>(p + 72);
        archivedFps_ = std::string(p + 76, 8);
        archivedWm_ = le<std::int16_t>(p + 88);
        archivedAlarmId_ = QString::fromStdString(mrv::platform::cp1252ToUtf8(std::string(p + 90, 20)));
    }
    std::string base = removeAll(removeAll(pfilename, ".dsc"), ".dat");
    if (archived_ && endsWith(base, ".arch"))
        base.resize(base.size() - 5);
    fileName_ = base;
    if (base.empty())
        return failLoad();

    RecordingLock lock(base);
    RecordingLocker locker(lock, std::chrono::milliseconds(kLockWaitMs));
    if (!locker.owns())
        return failLoad();
    try {
        C_FileSystem fs;
        fs.setRemote(remote_);
        fs.setRemoteHost(remoteHost_);
        fs.setRemotePort(remotePort_);
        fs.setRemotePassword(remotePassword_);
        bool ok;
        if (fs.ExistFile(base + ".dsc"))
            ok = loadDescriptor();
        else if (fs.ExistFile(base + ".hhh") && fs.ExistFile(base + ".dat"))
            ok = loadOlderLayout();
        else
            ok = false;
        if (!ok)
            return failLoad();
        hasAudio_ = fs.ExistFile(base + ".ads");
        hasResync_ = hasAudio_ && fs.ExistFile(base + ".syn");
        if (sections_.back().item.frameCount == 0 && !rebuildLastSection())
            return failLoad();
        if (!loadTracks())
            return failLoad();
        if (hasAudio_ && !loadAudio())
            return failLoad();
        return 0;
    } catch (...) {
        return failLoad();
    }
}

bool CRecording::loadDescriptor()
{
    auto f = newReader(caching_);
    if (f->FileOpen(fileName_ + ".dsc", AMREAD + AMBINARY) < 0)
        return false;
    const auto all = readAll(*f);
    f->FileClose();
    if (!all || all->size() < kDscHeaderBytes)
        return false;
    header_ = parseDscHeader(all->constData());
    if (static_cast<double>(header_.start) > 2e17) {
        legacy_ = true;
        header_.start = convertLegacy(header_.start);
        header_.end = convertLegacy(header_.end);
    }
    if (header_.sectionCount <= 0)
        return false;
    C_FileSystem fs;
    for (std::int32_t i = 0; i < header_.sectionCount; ++i) {
        const qsizetype at = kDscHeaderBytes + static_cast<qsizetype>(kDscItemBytes) * i;
        if (at + kDscItemBytes > all->size())
            return false; // a descriptor cut short is a read failure, not an empty section
        DscItem it = parseDscItem(all->constData() + at);
        if (it.start == 0 && it.section == 0 && i > 0) {
            // Never written by the writer: the section before is recounted.
            header_.sectionCount = i;
            Section& last = sections_.back();
            header_.totalFrames = countTaken(header_.totalFrames, last.item.frameCount);
            last.item.frameCount = 0;
            break;
        }
        if (it.start == 0 && it.section == 0 && i == 0 && header_.sectionCount == 1) {
            noFrameWritten_ = true; // the first section's entry was never written
            return false;
        }
        it.start = convertLegacy(it.start);
        it.end = convertLegacy(it.end);
        Section s;
        s.item = it;
        sections_.push_back(std::move(s));
    }
    Section& last = sections_.back();
    if (last.item.end == 0 && header_.end != 0)
        last.item.end = header_.end;
    else if (header_.end == 0 && last.item.end != 0)
        header_.end = last.item.end;
    return true;
}

bool CRecording::loadOlderLayout()
{
    auto f = newReader(caching_);
    if (f->FileOpen(fileName_ + ".hhh", AMREAD + AMBINARY) < 0)
        return false;
    const std::int32_t n = f->FileLOF();
    if (n <= 0)
        return false;
    indexFormat_ = 2;
    if (n % 22 == 0 && n % 16 != 0) {
        indexFormat_ = 1;
    } else if (n % 22 == 0) {
        QByteArray first(22, '\0');
        if (f->FileGetAt(1, first) != 22)
            return false;
        if (digitsToFileTime(first.constData() + 8))
            indexFormat_ = 1;
    }
    header_ = DscHeader{};
    header_.fpsValue = 5;
    header_.fpsUnit = 's';
    header_.sectionCount = 1;
    Section s;
    if (indexFormat_ == 1) {
        QByteArray a(14, '\0'), b(14, '\0');
        if (f->FileGetAt(9, a) != 14 || f->FileGetAt(n - 13, b) != 14)
            return false;
        const auto start = digitsToFileTime(a.constData());
        const auto end = digitsToFileTime(b.constData());
        if (!start || !end)
            return false;
        header_.start = *start;
        header_.end = *end;
        header_.totalFrames = n / 22;
        legacy_ = true; // times of whole seconds, spread on reading
    } else {
        QByteArray a(16, '\0'), b(16, '\0');
        if (f->FileGetAt(1, a) != 16 || f->FileGetAt(n - 15, b) != 16)
            return false;
        header_.start = le<std::int64_t>(a.constData());
        header_.end = le<std::int64_t>(b.constData());
        header_.totalFrames = n / 16;
        if (static_cast<double>(header_.start) > 2e17) {
            legacy_ = true;
            header_.start = convertLegacy(header_.start);
            header_.end = convertLegacy(header_.end);
        }
    }
    f->FileClose();
    auto d = newReader(caching_);
    if (d->FileOpen(fileName_ + ".dat", AMREAD + AMBINARY) < 0)
        return false;
    s.item = DscItem{0, header_.start, header_.end, header_.totalFrames, d->FileLOF()};
    sections_.push_back(std::move(s));
    return true;
}

void CRecording::dropLastSection()
{
    sections_.pop_back();
    chunkSection_ = nullptr;
    header_.sectionCount = static_cast<std::int32_t>(sections_.size());
    if (!sections_.empty()) {
        Section& last = sections_.back();
        header_.totalFrames = countTaken(header_.totalFrames, last.item.frameCount);
        last.item.frameCount = 0;
    }
}

bool CRecording::rebuildLastSection()
{
    while (!sections_.empty()) {
        const int slot = static_cast<int>(sections_.size()) - 1;
        openSection(slot);
        Section& L = sections_.back();
        if (!L.indexReadable || !L.data || !L.data->isOpen())
            return false; // the files of the open section cannot be read
        std::int32_t n = L.index->FileLOF();
        const std::int32_t d = L.data->FileLOF();
        if (n < 0 || d < 0)
            return false;
        n -= n % kIndexEntryBytes; // a partly written last entry is not a frame yet
        L.item.frameCount = n / kIndexEntryBytes;
        QByteArray e(kIndexEntryBytes, '\0');
        if (n > 0) {
            if (L.index->FileGetAt(1, e) != kIndexEntryBytes)
                return false;
            L.item.start = convertLegacy(le<std::int64_t>(e.constData()));
        }
        // Entries from the end that were never written (time 0), or whose
        // frame bytes have not reached the data file yet, are not frames.
        std::int64_t lastTime = 0;
        while (n > 0) {
            if (L.index->FileGetAt(n - 15, e) != kIndexEntryBytes)
                return false;
            const IndexEntry entry = parseEntry(e.constData());
            lastTime = entry.time;
            if (lastTime != 0 && static_cast<std::int64_t>(entry.position) + entry.size() - 1 <= d)
                break;
            lastTime = 0;
            n -= kIndexEntryBytes;
            L.item.frameCount -= 1;
        }
        if (lastTime != 0) {
            L.item.end = convertLegacy(lastTime);
            L.item.dataLength = d;
            header_.totalFrames = countAdded(header_.totalFrames, L.item.frameCount);
            header_.end = L.item.end;
            return true;
        }
        if (sections_.size() == 1) {
            noFrameWritten_ = true;
            return false;
        }
        dropLastSection();
    }
    return false;
}

bool CRecording::loadAudio()
{
    auto f = newReader(caching_);
    if (f->FileOpen(fileName_ + ".ads", AMREAD + AMBINARY) < 0)
        return false;
    const auto all = readAll(*f);
    f->FileClose();
    if (!all || all->size() < kAdsHeaderBytes)
        return false;
    const char* p = all->constData();
    audioHeader_ = AdsHeader{le<std::int32_t>(p), le<std::int32_t>(p + 4), le<std::int16_t>(p + 8)};
    if (audioHeader_.itemCount <= 0)
        return false;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        const qsizetype at = kAdsHeaderBytes + static_cast<qsizetype>(kAdsItemBytes * i);
        if (at + kAdsItemBytes > all->size())
            return false;
        audioItems_.push_back(AdsItem{le<std::int16_t>(p + at), le<std::int32_t>(p + at + 2), le<std::int32_t>(p + at + 6)});
    }
    const int k = std::min<int>(audioHeader_.itemCount, static_cast<int>(audioItems_.size())) - 1;
    if (k >= 0 && audioItems_[static_cast<std::size_t>(k)].sampleCount == 0) {
        const double bps = BytesPerSample();
        if (bps == 0)
            return false;
        openSection(k);
        Section& s = sections_[static_cast<std::size_t>(k)];
        if (s.audio && s.audio->isOpen()) {
            const std::int32_t len = s.audio->FileLOF();
            if (len < 0)
                return false;
            audioItems_[static_cast<std::size_t>(k)].sampleCount = static_cast<std::int32_t>(nearest(len / bps));
        }
    }
    if (hasResync_) {
        auto r = newReader(caching_);
        if (r->FileOpen(fileName_ + ".syn", AMREAD + AMBINARY) < 0)
            return false;
        const auto syn = readAll(*r);
        r->FileClose();
        if (!syn || syn->size() < 8)
            return false;
        for (qsizetype at = 0; at + kSyncRecordBytes <= syn->size(); at += kSyncRecordBytes) {
            SyncRecord rec;
            std::memcpy(&rec, syn->constData() + at, sizeof rec);
            resync_.push_back(rec);
        }
    }
    SetAudioPosition(sections_.front().item.start);
    return true;
}

// ------------------------------------------------------------- properties

std::uint8_t CRecording::ArchivedRecType() const
{
    if (archivedRecType_ < 0 || archivedRecType_ > 255)
        throw ComError(6, "Overflow");
    return static_cast<std::uint8_t>(archivedRecType_);
}

std::uint8_t CRecording::Wm() const
{
    if (!archived_)
        return 0;
    if (archivedWm_ < 0 || archivedWm_ > 255)
        throw ComError(6, "Overflow");
    return static_cast<std::uint8_t>(archivedWm_);
}

QString CRecording::Name() const { return archived_ ? archivedName_ : header_.name; }

std::int32_t CRecording::Duration() const
{
    const std::int64_t diff = header_.end - header_.start;
    if (diff < 0)
        return 0;
    if (archived_)
        return archivedDuration_;
    const std::int64_t s = nearest(static_cast<double>(diff) / 1e7);
    return static_cast<std::int32_t>((s / 3600) * 65536 + ((s % 3600) / 60) * 256 + s % 60);
}

std::int32_t CRecording::FPS() const
{
    if (archived_) {
        std::size_t i = 0;
        while (i < archivedFps_.size() && archivedFps_[i] >= '0' && archivedFps_[i] <= '9')
            ++i;
        if (i == 0)
            throw ComError(13, "Type mismatch");
        const int unit = i < archivedFps_.size() ? static_cast<unsigned char>(archivedFps_[i]) : 0;
        return std::atoi(archivedFps_.substr(0, i).c_str()) * 256 + unit;
    }
    return header_.fpsValue * 256 + header_.fpsUnit;
}

double CRecording::BytesPerSample() const { return audioBytesPerSample(audioHeader_.audioFormat); }

std::int64_t CRecording::StartTime() const { return UTC() ? fileTimeUtcToLocal(header_.start) : header_.start; }
std::int64_t CRecording::EndTime() const { return UTC() ? fileTimeUtcToLocal(header_.end) : header_.end; }
std::int64_t CRecording::StartTimeUTC() const { return UTC() ? header_.start : fileTimeLocalToUtc(header_.start); }
std::int64_t CRecording::EndTimeUTC() const { return UTC() ? header_.end : fileTimeLocalToUtc(header_.end); }

std::int64_t CRecording::toMember(std::int64_t t, bool utc) const
{
    if (UTC() == utc)
        return t;
    return utc ? fileTimeLocalToUtc(t) : fileTimeUtcToLocal(t);
}

std::int64_t CRecording::fromMember(std::int64_t t, bool utc) const
{
    if (UTC() == utc)
        return t;
    return utc ? fileTimeUtcToLocal(t) : fileTimeLocalToUtc(t);
}

// ----------------------------------------------------------- frame access

void CRecording::openSection(int slot, bool indexOnly)
{
    Section& s = sections_.at(static_cast<std::size_t>(slot));
    if (indexOnly && s.index)
        return;
    if (!(s.index && s.data)) {
        if (!keepOpen_) {
            for (int i = 0; i < static_cast<int>(sections_.size()); ++i) {
                if (i >= slot - 1 && i <= slot + 1)
                    continue;
                sections_[static_cast<std::size_t>(i)].index.reset();
                sections_[static_cast<std::size_t>(i)].data.reset();
                sections_[static_cast<std::size_t>(i)].audio.reset();
                sections_[static_cast<std::size_t>(i)].indexReadable = false;
            }
        }
        if (!s.index)
            s.index = newReader(legacy_ ? true : caching_);
        const int number = s.item.section;
        s.indexReadable = s.index->FileOpen(sectionPath(fileName_, SectionFile::Index, number), AMREAD + AMBINARY) >= 0;
        const std::int32_t L = s.indexReadable ? s.index->FileLOF() : -1;
        if (L < 0)
            s.indexReadable = false;
        // A section that a writer is still filling grows; an unreadable one
        // keeps its count so that the frames after it keep their numbers.
        if (indexFormat_ == 0 && s.indexReadable && L / kIndexEntryBytes != s.item.frameCount)
            s.item.frameCount = L / kIndexEntryBytes;
        if (indexOnly)
            return;
        if (!s.data)
            s.data = newReader(caching_);
        s.data->FileOpen(sectionPath(fileName_, SectionFile::Data, number), AMREAD + AMBINARY);
    }
    if (hasAudio_ && !s.audio) {
        s.audio = newReader(caching_);
        s.audio->FileOpen(sectionPath(fileName_, SectionFile::Audio, s.item.section), AMREAD + AMBINARY);
    }
    openTrackSection(slot);
}

std::optional<CRecording::Located> CRecording::locate(std::int32_t n, std::int32_t* below)
{
    if (n < 1)
        return std::nullopt;
    // A damaged descriptor can give negative counts, so the sums may lie
    // anywhere; the frame to try next is always under n, or a caller walking
    // down would be sent back up.
    const auto setBelow = [&](std::int64_t v) {
        if (below)
            *below = static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, n - 1));
    };
    std::int64_t sum = 0;
    for (int k = 0; k < static_cast<int>(sections_.size()); ++k) {
        const std::int64_t before = sum;
        sum += sections_[static_cast<std::size_t>(k)].item.frameCount;
        if (sum < n)
            continue;
        openSection(k);
        Section& s = sections_[static_cast<std::size_t>(k)];
        // The count may have changed on opening.
        if (before + s.item.frameCount < n || !s.indexReadable) {
            // None of the section's frames from n down (all of them when its
            // index cannot be read) can be found either.
            setBelow(s.indexReadable ? before + s.item.frameCount : before);
            return std::nullopt;
        }
        const std::int64_t entry = n - before;
        Located loc;
        loc.slot = k;
        if (indexFormat_ == 1) {
            QByteArray e(22, '\0');
            if (s.index->FileGetAt(static_cast<std::int32_t>((entry - 1) * 22 + 1), e) != 22)
                return std::nullopt;
            const auto t = digitsToFileTime(e.constData() + 8);
            if (!t)
                return std::nullopt;
            loc.entry.position = le<std::int32_t>(e.constData());
            loc.entry.sizeWord = le<std::int32_t>(e.constData() + 4);
            loc.entry.time = *t;
        } else if (loadSectionIndex(s)) {
            loc.entry = cachedEntry(s, static_cast<std::size_t>(entry - 1));
        } else {
            QByteArray e(kIndexEntryBytes, '\0');
            if (s.index->FileGetAt(static_cast<std::int32_t>((entry - 1) * kIndexEntryBytes + 1), e) != kIndexEntryBytes)
                return std::nullopt;
            loc.entry = parseEntry(e.constData());
            if (legacy_)
                loc.entry.time = convertLegacy(loc.entry.time);
        }
        return loc;
    }
    setBelow(sum);
    return std::nullopt;
}

bool CRecording::loadSectionIndex(Section& s)
{
    if (remote_ || indexFormat_ != 0 || !s.index || !s.indexReadable)
        return false;
    const auto want = static_cast<std::size_t>(std::max(s.item.frameCount, 0));
    const std::size_t have = s.cachedEntries();
    if (have >= want)
        return true;
    // Read straight into the kept bytes: each new page is touched once.
    QByteArray bytes(static_cast<qsizetype>((want - have) * kIndexEntryBytes), Qt::Uninitialized);
    const std::int32_t got = s.index->FileGetAt(static_cast<std::int32_t>(have * kIndexEntryBytes + 1), bytes);
    if (got != bytes.size())
        return false;
    if (have == 0)
        s.indexBytes = std::move(bytes);
    else
        s.indexBytes.append(bytes);
    return true;
}

namespace {
// Search-tree nodes kept per section (its first twelve levels), and the
// size of the stretch of entries below which a search reads the rest at once.
constexpr std::uint32_t kProbeNodes = 4096;
constexpr std::size_t kLeafEntries = 64;
// Beyond this a stretch is not read whole: each probe reads its own entry.
constexpr std::size_t kMaxLeafEntries = 4096;
// Nodes read one at a time before the section's kept nodes come in one pass.
constexpr int kProbesBeforePass = 128;
} // namespace

bool CRecording::loadProbes(Section& s)
{
    // Each kept node's entry, from the stretch (lo, hi) the search holds
    // there (1-based, as the search counts).
    struct Node {
        std::size_t entry;
        std::uint32_t node;
    };
    std::vector<Node> nodes;
    struct Stretch {
        std::uint32_t node;
        std::int64_t lo, hi;
    };
    std::vector<Stretch> open{{1, 1, s.probedFor}};
    while (!open.empty()) {
        const Stretch st = open.back();
        open.pop_back();
        if (st.node >= kProbeNodes || st.hi <= st.lo || static_cast<std::size_t>(st.hi - st.lo + 1) <= kLeafEntries)
            continue;
        const std::int64_t m = (st.lo + st.hi) / 2;
        nodes.push_back({static_cast<std::size_t>(m - 1), st.node});
        open.push_back({2 * st.node, st.lo, m});
        open.push_back({2 * st.node + 1, m + 1, st.hi});
    }
    std::sort(nodes.begin(), nodes.end(), [](const Node& a, const Node& b) { return a.entry < b.entry; });
    constexpr std::size_t kChunkEntries = 8192; // 128 KiB of index per read
    const auto entries = static_cast<std::size_t>(std::max(s.probedFor, 0));
    std::size_t chunkFirst = 0, chunkEntries = 0;
    chunkSection_ = nullptr;
    for (const Node& n : nodes) {
        if (n.entry < chunkFirst || n.entry >= chunkFirst + chunkEntries) {
            chunkFirst = n.entry;
            indexChunk_.resize(static_cast<qsizetype>(std::min(kChunkEntries, entries - n.entry) * kIndexEntryBytes));
            const std::int32_t got =
                s.index->FilePeekAt(static_cast<std::int32_t>(chunkFirst * kIndexEntryBytes + 1), indexChunk_);
            chunkEntries = static_cast<std::size_t>(std::max(got, 0)) / kIndexEntryBytes;
            if (chunkEntries == 0)
                return false;
        }
        const IndexEntry e = parseEntry(indexChunk_.constData() + (n.entry - chunkFirst) * kIndexEntryBytes);
        s.probeTimes[n.node] = e.time;
        s.probeState[n.node] = e.size() == 0 ? 2 : 1;
    }
    return true;
}

std::optional<CRecording::Probe> CRecording::searchEntry(Section& s, std::size_t i, std::size_t first,
                                                         std::size_t last, std::uint32_t node)
{
    auto probe = [](const IndexEntry& e) { return Probe{e.time, e.size() == 0}; };
    if (i < s.cachedEntries())
        return probe(cachedEntry(s, i));
    const std::int32_t entries = s.item.frameCount;
    if (s.probedFor != entries) {
        // The section has grown since (or was cut): its search tree is
        // another one now.
        s.probeTimes.clear();
        s.probeState.clear();
        s.fewProbes.clear();
        s.probedFor = entries;
    }
    const bool span = first <= i && i <= last;
    const std::size_t stretch = span ? last - first + 1 : 1;
    if (node != 0 && node < kProbeNodes && stretch > kLeafEntries) {
        if (!s.probeState.empty()) {
            if (s.probeState[node] == 0)
                return std::nullopt; // beyond the end of the index when it was read
            return Probe{s.probeTimes[node], s.probeState[node] == 2};
        }
        for (const auto& [n, p] : s.fewProbes)
            if (n == node)
                return p;
        if (s.fewProbes.size() >= static_cast<std::size_t>(kProbesBeforePass)) {
            s.fewProbes.clear();
            s.probeTimes.assign(kProbeNodes, 0);
            s.probeState.assign(kProbeNodes, 0);
            if (!loadProbes(s)) {
                s.probeTimes.clear();
                s.probeState.clear();
                return std::nullopt;
            }
            return searchEntry(s, i, first, last, node);
        }
        chunkSection_ = nullptr;
        indexChunk_.resize(kIndexEntryBytes);
        if (s.index->FilePeekAt(static_cast<std::int32_t>(i * kIndexEntryBytes + 1), indexChunk_) != kIndexEntryBytes)
            return std::nullopt;
        if (s.fewProbes.empty())
            s.fewProbes.reserve(kProbesBeforePass);
        s.fewProbes.emplace_back(node, probe(parseEntry(indexChunk_.constData())));
        return s.fewProbes.back().second;
    }
    const bool held = chunkSection_ == &s && chunkFor_ == entries && i >= chunkFirst_ &&
                      (i - chunkFirst_ + 1) * kIndexEntryBytes <= static_cast<std::size_t>(indexChunk_.size());
    if (!held) {
        // The entries left to search, in one read when they are not too many.
        const bool whole = span && stretch <= kMaxLeafEntries;
        const std::size_t from = whole ? first : i, count = whole ? stretch : 1;
        indexChunk_.resize(static_cast<qsizetype>(count * kIndexEntryBytes));
        const std::int32_t got =
            s.index->FilePeekAt(static_cast<std::int32_t>(from * kIndexEntryBytes + 1), indexChunk_);
        // Entries a writer has not put on disk yet are read again next time.
        indexChunk_.resize(static_cast<qsizetype>(std::max(got, 0) / kIndexEntryBytes * kIndexEntryBytes));
        chunkSection_ = got == static_cast<std::int32_t>(count * kIndexEntryBytes) ? &s : nullptr;
        chunkFirst_ = from;
        chunkFor_ = entries;
        if (i >= from + static_cast<std::size_t>(indexChunk_.size()) / kIndexEntryBytes)
            return std::nullopt;
        return probe(parseEntry(indexChunk_.constData() + (i - from) * kIndexEntryBytes));
    }
    return probe(parseEntry(indexChunk_.constData() + (i - chunkFirst_) * kIndexEntryBytes));
}

IndexEntry CRecording::cachedEntry(const Section& s, std::size_t i) const
{
    IndexEntry e = parseEntry(s.indexBytes.constData() + i * kIndexEntryBytes);
    if (legacy_)
        e.time = convertLegacy(e.time);
    return e;
}

std::optional<CRecording::Located> CRecording::locateSpread(std::int32_t n)
{
    auto loc = locate(n);
    if (!loc || !legacy_)
        return loc;
    const std::int64_t T = loc->entry.time;
    std::int64_t k = 0, m = 0;
    for (std::int32_t i = n - 1; i >= 1; --i) {
        const auto o = locate(i);
        if (!o)
            return std::nullopt;
        if (o->entry.time < T)
            break;
        ++k;
    }
    if (k == 0)
        return loc;
    for (std::int32_t i = n + 1; i <= header_.totalFrames; ++i) {
        const auto o = locate(i);
        if (!o)
            return std::nullopt;
        if (o->entry.time > T)
            break;
        ++m;
    }
    loc->entry.time = T + nearest(static_cast<double>(k) * 1000.0 / static_cast<double>(k + m + 1)) * kMsTicks;
    return loc;
}

std::int16_t CRecording::GetImage(std::int32_t p_ImgIdx, QByteArray& p_Image, std::int32_t& p_ImageSz,
                                  std::int64_t& p_Date, std::uint8_t* p_FrameType, std::uint8_t p_Scale,
                                  const QVariant& p_Quality, std::uint8_t p_StreamType)
{
    return getImage(p_ImgIdx, p_Image, p_ImageSz, p_Date, p_FrameType, p_Scale, p_Quality, p_StreamType, false);
}

std::int16_t CRecording::GetImageUTC(std::int32_t p_ImgIdx, QByteArray& p_Image, std::int32_t& p_ImageSz,
                                     std::int64_t& p_Date, std::uint8_t* p_FrameType, std::uint8_t p_Scale,
                                     const QVariant& p_Quality, std::uint8_t p_StreamType)
{
    return getImage(p_ImgIdx, p_Image, p_ImageSz, p_Date, p_FrameType, p_Scale, p_Quality, p_StreamType, true);
}

std::int16_t CRecording::getImage(std::int32_t idx, QByteArray& img, std::int32_t& sz, std::int64_t& date,
                                  std::uint8_t* type, std::uint8_t scale, const QVariant& quality, std::uint8_t stream,
                                  bool utc)
{
    const std::int32_t decoderInstance = sz;
    try {
        if (sections_.empty())
            throw 0;
        bool qualityOk = false;
        const int q = quality.toInt(&qualityOk);
        const bool reencode = !(scale == 255 && qualityOk && q == 255);
        if (reencode && (!qualityOk || q < 0 || q > 255))
            throw 0;
        auto readRecord = [&](C_File& data, std::int32_t pos, std::int32_t size, int frameTypeFor2, bool config) -> bool {
            // A damaged index can claim up to 2 GB for one frame: a record the
            // data file cannot hold is refused before anything is allocated.
            const std::int64_t end = static_cast<std::int64_t>(pos) - 1 + size;
            if (size < 0 || pos < 1 || (end > data.FileLOF() && end > data.FileLOFNow()))
                return false;
            img = QByteArray(size, '\0');
            if (!reencode) {
                if (data.FileGetAt(pos, img) != size)
                    return false;
                sz = size;
                return true;
            }
            std::int32_t r;
            if (stream <= 1)
                r = data.FileGetAtReEncode(pos, img, scale, static_cast<std::uint8_t>(q), stream);
            else if (stream == 2 || stream == 3)
                r = data.FileGetAtReEncode2(pos, img, scale, static_cast<std::uint8_t>(q),
                                            static_cast<std::uint8_t>(config ? 0 : frameTypeFor2), decoderInstance);
            else if (stream == 4 && !config)
                r = data.FileGetAtReEncode2(pos, img, scale, static_cast<std::uint8_t>(q), 255, decoderInstance);
            else if (stream == 5)
                r = data.FileGetAtReEncode2(pos, img, scale, static_cast<std::uint8_t>(q), 254, decoderInstance);
            else
                r = 0;
            if (r < 0)
                return false;
            sz = r;
            return true;
        };
        if (idx == 0) {
            // Only formats 1, 3 and 5 store a configuration frame.
            if (!hasConfigFrame(header_.videoFormat))
                throw 0;
            int slot = -1;
            for (int k = 0; k < static_cast<int>(sections_.size()); ++k)
                if (sections_[static_cast<std::size_t>(k)].item.frameCount > 0) {
                    slot = k;
                    break;
                }
            if (slot < 0)
                throw 0;
            openSection(slot);
            C_File& data = *sections_[static_cast<std::size_t>(slot)].data;
            QByteArray len(4, '\0');
            if (data.FileGetAt(1, len) != 4)
                throw 0;
            const std::int32_t L = le<std::int32_t>(len.constData());
            if (L < 0 || L > 16777215)
                throw 0;
            if (!readRecord(data, 5, L, 0, true))
                throw 0;
            date = 0;
            return 0;
        }
        const auto loc = locateSpread(idx);
        if (!loc)
            throw 0;
        const int ft = loc->entry.frameType();
        if (type) {
            if (ft >= 128)
                throw 0;
            *type = static_cast<std::uint8_t>(ft);
        }
        const std::int32_t size = loc->entry.size();
        if (size == 0)
            throw 0;
        C_File& data = *sections_[static_cast<std::size_t>(loc->slot)].data;
        if (!readRecord(data, loc->entry.position, size, stream == 3 ? 1 : 0, false))
            throw 0;
        date = toMember(loc->entry.time, utc);
        return 0;
    } catch (...) {
        sz = 0;
        return -1;
    }
}

void CRecording::GetImageData(std::int32_t p_ImgIdx, std::int32_t& p_ImageSz, std::int64_t& p_Date, std::uint8_t* p_FrameType)
{
    getImageData(p_ImgIdx, p_ImageSz, p_Date, p_FrameType, false);
}

void CRecording::GetImageDataUTC(std::int32_t p_ImgIdx, std::int32_t& p_ImageSz, std::int64_t& p_Date,
                                 std::uint8_t* p_FrameType)
{
    getImageData(p_ImgIdx, p_ImageSz, p_Date, p_FrameType, true);
}

void CRecording::getImageData(std::int32_t idx, std::int32_t& sz, std::int64_t& date, std::uint8_t* type, bool utc)
{
    try {
        const auto loc = locateSpread(idx);
        if (!loc) {
            sz = 0;
            return;
        }
        if (type)
            *type = static_cast<std::uint8_t>(loc->entry.frameType());
        sz = loc->entry.size();
        date = toMember(loc->entry.time, utc);
    } catch (...) {
        sz = 0;
    }
}

std::int32_t CRecording::GetPrevIFrameNum(std::int32_t p_Idx)
{
    if (header_.videoFormat == VF_JPEG)
        return p_Idx;
    for (std::int32_t n = p_Idx; n >= 1; --n) {
        // A section that cannot be read (or a count beyond the frames) is
        // passed over as a whole, not frame by frame: a descriptor may claim
        // millions of frames for it.
        std::int32_t below = n - 1;
        try {
            const auto loc = locate(n, &below);
            if (loc && loc->entry.frameType() == 1)
                return n;
        } catch (...) {
        }
        n = below + 1;
    }
    return 1;
}

int CRecording::findSection(std::int64_t t) const
{
    if (sections_.empty() || t < sections_.front().item.start || t >= sections_.back().item.end)
        return -1;
    for (int k = 0; k < static_cast<int>(sections_.size()); ++k) {
        const auto& it = sections_[static_cast<std::size_t>(k)].item;
        if (it.start <= t && it.end >= t)
            return k;
    }
    return -1;
}

std::int32_t CRecording::GetFrameIndexByDate(std::int64_t& p_Date, bool p_UpDateDate)
{
    return frameIndexByDate(p_Date, p_UpDateDate, false);
}

std::int32_t CRecording::GetFrameIndexByDateUTC(std::int64_t& p_Date, bool p_UpDateDate)
{
    return frameIndexByDate(p_Date, p_UpDateDate, true);
}

std::int32_t CRecording::frameIndexByDate(std::int64_t& date, bool update, bool utc)
{
    std::int32_t result = 0;
    try {
        if (sections_.empty())
            return 0;
        const std::int64_t t = fromMember(date, utc);
        auto timeOf = [&](std::int32_t n) -> std::optional<std::int64_t> {
            std::int32_t sz = 0;
            std::int64_t d = 0;
            getImageData(n, sz, d, nullptr, utc);
            if (sz == 0)
                return std::nullopt;
            return d;
        };
        if (t <= sections_.front().item.start) {
            result = 1;
            if (update)
                if (const auto d = timeOf(1))
                    date = *d;
            return result;
        }
        if (t >= sections_.back().item.end) {
            result = header_.totalFrames;
            if (update)
                if (const auto d = timeOf(result))
                    date = *d;
            return result;
        }
        const int k = findSection(t);
        if (k < 0)
            return 0;
        openSection(k, true);
        Section& s = sections_[static_cast<std::size_t>(k)];
        std::int64_t counted = 0;
        for (int i = 0; i < k; ++i)
            counted += sections_[static_cast<std::size_t>(i)].item.frameCount;
        // A damaged descriptor's counts can be negative or add up past the
        // frame numbers' range; no frame of the section has a number then.
        constexpr std::int64_t kLast = std::numeric_limits<std::int32_t>::max();
        if (counted < 0 || counted > kLast || counted + s.item.frameCount > kLast)
            return 0;
        const auto before = static_cast<std::int32_t>(counted);
        if (!s.index->CachingEnabled() && remote_ &&
            (CGlobal::version() > 50 || (CGlobal::version() == 50 && CGlobal::revision() >= 11))) {
            std::int64_t d = t;
            const std::int32_t e = s.index->GetFrameIndexByDate(d);
            if (e < 0 || e >= std::numeric_limits<std::int32_t>::max() - before)
                return 0;
            if (!moreThanAfter(d, t, 5000 * kMsTicks) && !moreThanAfter(t, d, 5000 * kMsTicks))
                return before + e;
            result = before + e + 1;
            if (update)
                if (const auto dd = timeOf(result))
                    date = *dd;
            return result;
        }
        if (!legacy_ && !remote_ && indexFormat_ == 0 && s.index && s.indexReadable) {
            // The section's index searched in the recording's own time base
            // (the time asked for is converted once, not each entry). An entry
            // that cannot be read sends the search the long way below.
            auto found = [&]() -> std::optional<std::int32_t> {
                std::int32_t lo = 1, hi = s.item.frameCount;
                if (hi < lo)
                    return 0;
                std::uint32_t node = 1;
                while (hi > lo) {
                    const std::int32_t m = lo + (hi - lo) / 2;
                    const auto e = searchEntry(s, static_cast<std::size_t>(m - 1), static_cast<std::size_t>(lo - 1),
                                               static_cast<std::size_t>(hi - 1), node);
                    if (!e)
                        return std::nullopt;
                    if (e->empty)
                        return result;
                    if (e->time == t)
                        return before + m;
                    if (e->time >= t)
                        hi = m;
                    else
                        lo = m + 1;
                    node = node < kProbeNodes ? 2 * node + (e->time >= t ? 0 : 1) : kProbeNodes;
                }
                const auto e = searchEntry(s, static_cast<std::size_t>(lo - 1), static_cast<std::size_t>(lo - 1),
                                           static_cast<std::size_t>(lo - 1), 0);
                if (!e)
                    return std::nullopt;
                if (update && !e->empty && moreThanAfter(toMember(e->time, utc), date, 5000 * kMsTicks))
                    date = toMember(e->time, utc);
                return before + lo;
            }();
            if (found)
                return *found;
        }
        std::int32_t lo = before + 1, hi = before + s.item.frameCount;
        if (hi < lo)
            return 0;
        while (hi > lo) {
            const std::int32_t m = lo + (hi - lo) / 2;
            const auto d = timeOf(m);
            if (!d)
                return result;
            if (*d == date)
                return m;
            if (*d >= date)
                hi = m;
            else
                lo = m + 1;
        }
        result = lo;
        const auto d = timeOf(lo);
        if (update && d && moreThanAfter(*d, date, 5000 * kMsTicks))
            date = *d;
        return result;
    } catch (...) {
        return result;
    }
}

std::int32_t CRecording::DeleteRecording(const std::string& p_FileName, bool p_LockHeld)
{
    try {
        const std::string base = p_FileName.empty() ? fileName_ : removeAll(removeAll(p_FileName, ".dsc"), ".dat");
        if (base.empty())
            return -1;
        if (remote_) {
            C_FileSystem fs;
            fs.setRemote(remote_);
            fs.setRemoteHost(remoteHost_);
            fs.setRemotePort(remotePort_);
            fs.setRemotePassword(remotePassword_);
            return fs.KillFile(LiteralPattern(base) + ".*") == 0 ? 0 : -1;
        }
        const std::string local = modNetShare::LocalPath(base);
        if (!IsRecordingBase(local))
            return -1;
        const OpenFolder opened{recordingRoots_.openFolderOf(local)};
        const int folder = opened.fd;
        if (folder < 0) {
            ::syslog(LOG_WARNING, "%s",
                     mrv::platform::logText("DeleteRecording: refused " + base + ": outside the recording folders")
                         .c_str());
            return -1;
        }
        // No writer or reader may be setting the recording up meanwhile.
        RecordingLock lock(base);
        std::optional<RecordingLocker> locker;
        if (!p_LockHeld) {
            locker.emplace(lock, std::chrono::milliseconds(kLockWaitMs));
            if (!locker->owns())
                return -1;
        }
        const std::vector<std::string> names = RecordingSetNames(folder, fs::path(local).filename().string());
        std::int32_t result = names.empty() ? -1 : 0;
        for (const std::string& name : names)
            if (::unlinkat(folder, name.c_str(), 0) != 0)
                result = -1;
        return result;
    } catch (...) {
        return -1;
    }
}

void CRecording::ClearVideoCache()
{
    for (auto& s : sections_)
        if (s.data)
            s.data->ClearCache();
}

void CRecording::CloseRecording()
{
    if (!loaded_)
        return;
    loaded_ = false;
    sections_.clear();
    chunkSection_ = nullptr;
    audioItems_.clear();
    resync_.clear();
    tracks_.clear();
    textSlots_.clear();
    currentTextSlot_ = -1;
    texts_.clear();
    textTimes_.clear();
}

// ------------------------------------------------------------------ audio

std::int32_t CRecording::SetAudioPosition(std::int64_t t)
{
    try {
        if (sections_.empty() || audioItems_.empty())
            return -1;
        if (t < sections_.front().item.start || t > sections_.back().item.end)
            return -1;
        const int k = findSection(t);
        if (k < 0) {
            audioSample_ = -1;
            return -1;
        }
        openSection(k);
        audioSection_ = k;
        const double R = audioSampleRate(audioHeader_.audioFormat);
        const double B = BytesPerSample();
        const std::int32_t count = audioItems_.at(static_cast<std::size_t>(k)).sampleCount;
        C_File* audio = sections_[static_cast<std::size_t>(k)].audio.get();
        if (!audio)
            throw 0;
        // Records name the section by its number, which differs from its slot
        // once sections were inserted, removed or numbered past 31999.
        const int number = sections_[static_cast<std::size_t>(k)].item.section;
        if (hasResync_) {
            for (int i = static_cast<int>(resync_.size()) - 1; i >= 0; --i) {
                const SyncRecord& r = resync_[static_cast<std::size_t>(i)];
                if (r.time > t || r.section != number)
                    continue;
                const std::int64_t u = nearest(static_cast<double>(t - r.time) / kMsTicks * R / 1000.0);
                if (i + 1 < static_cast<int>(resync_.size())) {
                    const SyncRecord& next = resync_[static_cast<std::size_t>(i + 1)];
                    if (next.section == number && r.sample + u >= next.sample) {
                        audioSample_ = -1;
                        return -1;
                    }
                } else if (r.sample + u >= count) {
                    audioSample_ = -1;
                    return -1;
                }
                if (audio->FileSeek(static_cast<std::int32_t>(nearest((r.sample + u - 1) * B + 1))) < 0)
                    throw 0;
                audioSample_ = static_cast<std::int32_t>(r.sample + u);
                audioTime_ = t;
                return 0;
            }
        }
        // Taken apart as doubles: a damaged file's section start can lie so
        // far from the time that their difference does not fit.
        const std::int64_t l = nearest(
            (static_cast<double>(t) - static_cast<double>(sections_[static_cast<std::size_t>(k)].item.start)) / kMsTicks *
            R / 1000.0);
        // Before the section's first realignment that follows sound: a
        // sample counted from the section's start that reaches it lies in
        // the gap before it (the samples from there on belong to the later
        // time). A realignment at the first sample leaves nothing before it.
        if (hasResync_) {
            for (const SyncRecord& r : resync_) {
                if (r.section != number || r.sample <= 1)
                    continue;
                if (l + 1 >= r.sample) {
                    audioSample_ = -1;
                    return -1;
                }
                break;
            }
        }
        if (l + 1 < count) {
            if (audio->FileSeek(static_cast<std::int32_t>(nearest(l * B + 1))) < 0)
                throw 0;
            audioSample_ = static_cast<std::int32_t>(l + 1);
            audioTime_ = t;
            return 0;
        }
        audioSample_ = -1;
        return -1;
    } catch (...) {
        audioSample_ = -1;
        return -1;
    }
}

std::int32_t CRecording::GetSamples(QByteArray& p_Buf, std::int32_t p_SamplesDesired, std::int32_t& p_SamplesRead)
{
    try {
        const std::int32_t a = audioSample_;
        const std::int32_t n = p_SamplesDesired;
        if (a == -1)
            return 0;
        p_SamplesRead = 0;
        const double B = BytesPerSample();
        const double R = audioSampleRate(audioHeader_.audioFormat);
        C_File* audio = sections_.at(static_cast<std::size_t>(audioSection_)).audio.get();
        if (!audio)
            return -1;
        // Reads `samples` samples; a failed read is an error, never silence.
        auto read = [&](std::int64_t samples, QByteArray& out) {
            out = QByteArray(static_cast<qsizetype>(nearest(samples * B - 1) + 1), '\0');
            if (audio->FileGet(out) != out.size())
                throw 0;
        };
        auto advance = [&](std::int64_t samples) {
            audioTime_ += static_cast<std::int64_t>(std::llround(static_cast<double>(samples) * 1000.0 / R * kMsTicks));
        };
        if (hasResync_) {
            const int number = sections_.at(static_cast<std::size_t>(audioSection_)).item.section;
            for (const SyncRecord& r : resync_) {
                if (r.section == number && r.sample > a && r.sample <= static_cast<std::int64_t>(a) + n) {
                    const std::int32_t c = r.sample - a;
                    audioTime_ = r.time;
                    read(c, p_Buf);
                    audioSample_ = r.sample;
                    p_SamplesRead = c;
                    return 1;
                }
            }
        }
        const std::int32_t S = audioItems_.at(static_cast<std::size_t>(audioSection_)).sampleCount;
        if (static_cast<std::int64_t>(a) + n - 1 > S) {
            const std::int32_t e = S - a + 1;
            if (e > 0) {
                read(e, p_Buf);
                audioSample_ = a + e;
                p_SamplesRead = e;
                advance(e);
            } else {
                p_Buf.clear();
            }
            const std::int32_t got = std::max(e, 0);
            if (audioSection_ + 1 >= static_cast<int>(audioItems_.size())) {
                audioTime_ = -1;
                return 2;
            }
            ++audioSection_;
            audioSample_ = 1;
            openSection(audioSection_);
            C_File* next = sections_.at(static_cast<std::size_t>(audioSection_)).audio.get();
            if (!next || next->FileSeek(1) < 0)
                return -1;
            QByteArray rest;
            std::int32_t r = 0;
            if (GetSamples(rest, n - got, r) == -1)
                return -1;
            const qsizetype head = static_cast<qsizetype>(nearest(got * B));
            p_Buf.resize(static_cast<qsizetype>(nearest((got + r) * B - 1) + 1));
            std::memcpy(p_Buf.data() + head, rest.constData(), static_cast<std::size_t>(std::min(rest.size(), p_Buf.size() - head)));
            p_SamplesRead = got + r;
            return 0;
        }
        read(n, p_Buf);
        audioSample_ = a + n;
        p_SamplesRead = n;
        advance(n);
        return 0;
    } catch (...) {
        return -1;
    }
}

} // namespace mrv::brennix
