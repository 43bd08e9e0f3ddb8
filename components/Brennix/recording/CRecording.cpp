/*
 * Loads the description of a stored recording into memory, answers for its name, length, rate and
 * times, and deletes whole recording sets. LoadRecording drives the loading: it clears the old
 * state, takes the recording's lock, reads either the .dsc descriptor or the older .hhh and .dat
 * pair, and checks the frame counts against the files before tracks and audio follow. The steps
 * share header_ and sections_, and a change to a section's frame count has to be carried into
 * header_.totalFrames as well. Audio comes last because it needs one item for each section that is
 * left.
 */
#include "recording/CRecording.h"
#include "recording/CRecordingParts.h"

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
using namespace recording_parts;

namespace {

namespace fs = std::filesystem;

// A folder descriptor closed when it goes out of scope.
struct OpenFolder {
    int fd = -1;
    explicit OpenFolder(int folder) : fd(folder) {}
    // A copy would close the same descriptor twice.
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    ~OpenFolder()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Reads fixed offsets up to byte 153, so the caller must have checked that a whole header is
// there. The name ends at its first NUL, or at kCameraNameChars when it fills the field.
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

// The 26 bytes are packed without padding, so each field is read at its own offset instead of
// copying the struct. The order is section, start, end, frame count, data length.
DscItem parseDscItem(const char* p)
{
    return DscItem{le<std::int16_t>(p), le<std::int64_t>(p + 2), le<std::int64_t>(p + 10), le<std::int32_t>(p + 18),
                   le<std::int32_t>(p + 22)};
}

bool endsWith(const std::string& s, const std::string& suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Each search starts again from the front, so a match formed by an earlier removal goes too:
// taking ".dat" out of ".d.datat" leaves ".dat" and then nothing. The text to remove must not be
// empty, or the loop would not end.
std::string removeAll(std::string s, const std::string& what)
{
    for (auto p = s.find(what); p != std::string::npos; p = s.find(what))
        s.erase(p, what.size());
    return s;
}

} // namespace

// "yyyymmddhhnnss" as the FILETIME of that wall-clock time.
std::optional<std::int64_t> recording_parts::digitsToFileTime(const char* d)
{
    // Exactly 14 characters are read and no terminator is needed. The test for digits comes first
    // because atoi would turn other text into 0; loadOlderLayout also relies on the empty result
    // to tell its two entry layouts apart.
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

CRecording::CRecording() = default;

CRecording::~CRecording()
{
    CloseRecording();
}

// Readers made here carry the same remote settings, so a recording on another host is read by the
// same code as a local one.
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

// Depends on legacy_, which has to be settled before the first stored time is converted; until
// then times pass through unchanged.
std::int64_t CRecording::convertLegacy(std::int64_t t) const
{
    return legacy_ ? modTimeFuncs::DateBitsToFileTime(t) : t;
}

// Common exit of a failed load. noFrameWritten_ is left as it is, so a set that never got a frame
// can still be told from a damaged one.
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
    // CloseRecording returns at once when nothing is loaded, which is also the case after a failed
    // load, so the members are cleared again below.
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
    // Set ahead of the work; the failing returns below go through failLoad, which takes it back.
    loaded_ = true;
    noFrameWritten_ = false;
    headerRead_ = false;
    descriptorEmpty_ = false;
    growing_ = false;
    legacy_ = false;
    archived_ = false;
    if (endsWith(pfilename, ".arch")) {
        archived_ = true;
        auto f = newReader(caching_);
        QByteArray a(110, '\0');
        // Positions count from 1, and a file with fewer than 110 bytes fails the load. The last
        // field read, 20 characters from offset 90, ends exactly there.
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
    // Callers may name the set by its descriptor, its data file or its bare base: "cam1.dsc",
    // "cam1.dat" and "cam1" all become "cam1".
    std::string base = removeAll(removeAll(pfilename, ".dsc"), ".dat");
    if (archived_ && endsWith(base, ".arch"))
        base.resize(base.size() - 5);
    fileName_ = base;
    if (base.empty())
        return failLoad();

    // Held until this method returns, so that the descriptor, index and data files are read in one
    // state.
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
        if (fs.ExistFile(base + ".dsc")) {
            ok = loadDescriptor();
            // A descriptor that is empty, or whose header is whole but was
            // cut before its first item, over a first index without entries:
            // its writer failed or ended before it had written a frame. (A
            // cut header is damage.)
            if (!ok && !noFrameWritten_ && sections_.empty() && (descriptorEmpty_ || headerRead_) && firstIndexEmpty())
                noFrameWritten_ = true;
        } else if (fs.ExistFile(base + ".hhh") && fs.ExistFile(base + ".dat")) {
            ok = loadOlderLayout();
            if (!ok && firstIndexEmpty())
                noFrameWritten_ = true;
        } else {
            ok = false;
            // The companions a recording's start writes before its first
            // frame, or the first section's files: a set without frames.
            for (const char* ext : {".rec", ".rcm", ".hhh", ".dat", ".ads", ".aud", ".syn"})
                if (fs.ExistFile(base + ext))
                    noFrameWritten_ = true;
        }
        if (!ok)
            return failLoad();
        hasAudio_ = fs.ExistFile(base + ".ads");
        hasResync_ = hasAudio_ && fs.ExistFile(base + ".syn");
        // Format 0 is the layout with a descriptor. growing_ has to be read before
        // checkClosedSections, which may itself lower the last section's count to 0 and would make
        // a closed recording look like one still being written.
        if (indexFormat_ == 0) {
            growing_ = sections_.back().item.frameCount == 0;
            checkClosedSections();
        }
        // A count of 0 in the last section means that its item was not completed or not borne out
        // by its files, so the frames are counted from the files.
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

// Returns true only with at least one section in sections_, which LoadRecording relies on when it
// calls back(). descriptorEmpty_ and headerRead_ record how far the reading got, for its test of a
// set without frames.
bool CRecording::loadDescriptor()
{
    auto f = newReader(caching_);
    if (f->FileOpen(fileName_ + ".dsc", AMREAD + AMBINARY) < 0)
        return false;
    const auto all = readAll(*f);
    f->FileClose();
    descriptorEmpty_ = all && all->isEmpty();
    if (!all || all->size() < kDscHeaderBytes)
        return false;
    header_ = parseDscHeader(all->constData());
    headerRead_ = true;
    // A FILETIME is about 1.33e17 in 2024 and stays below 2e17 until the year 2234, so a larger
    // value must be in the other form, the one convertLegacy translates. The flag is set first
    // because convertLegacy tests it.
    if (static_cast<double>(header_.start) > 2e17) {
        legacy_ = true;
        header_.start = convertLegacy(header_.start);
        header_.end = convertLegacy(header_.end);
    }
    if (header_.sectionCount <= 0)
        return false;
    C_FileSystem fs;
    for (std::int32_t i = 0; i < header_.sectionCount; ++i) {
        // Computed in the wider type, so a large section count cannot overflow the offset before
        // it is compared with the file size.
        const qsizetype at = kDscHeaderBytes + static_cast<qsizetype>(kDscItemBytes) * i;
        if (at + kDscItemBytes > all->size())
            return false; // a descriptor cut short is a read failure, not an empty section
        DscItem it = parseDscItem(all->constData() + at);
        // With a count of 4 and a blank third item, the count becomes 2 and the second section's
        // frames are set to 0, which makes LoadRecording call rebuildLastSection for it.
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
    // The last section and the recording end together, so whichever end time is missing is taken
    // from the other. If both are 0 they stay 0.
    Section& last = sections_.back();
    if (last.item.end == 0 && header_.end != 0)
        last.item.end = header_.end;
    else if (header_.end == 0 && last.item.end != 0)
        header_.end = last.item.end;
    return true;
}

// Builds a header and a single section from the .hhh index, since this layout has no descriptor.
// The entries are either 22 bytes with the time as 14 digits from offset 8, or 16 bytes with a
// binary time in front.
bool CRecording::loadOlderLayout()
{
    auto f = newReader(caching_);
    if (f->FileOpen(fileName_ + ".hhh", AMREAD + AMBINARY) < 0)
        return false;
    const std::int32_t n = f->FileLOF();
    if (n <= 0)
        return false;
    indexFormat_ = 2;
    // The length alone decides when it fits one size: 44 bytes can only be two entries of 22. A
    // length of 352 is both 16 entries of 22 and 22 entries of 16, so the first entry is tested
    // for digits.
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
    // The rate is set here, not read from the files; FPS() returns it as 5 * 256 + 115 = 1395.
    header_.fpsValue = 5;
    header_.fpsUnit = 's';
    header_.sectionCount = 1;
    Section s;
    if (indexFormat_ == 1) {
        QByteArray a(14, '\0'), b(14, '\0');
        // Position 9 is offset 8 of the first entry, and n - 13 is where the last 14 bytes begin:
        // with 44 bytes, positions 31 to 44.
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
    // The one section spans the whole recording, with the full length of the .dat file as its data
    // length.
    s.item = DscItem{0, header_.start, header_.end, header_.totalFrames, d->FileLOF()};
    sections_.push_back(std::move(s));
    return true;
}

// The caller must already have taken the dropped section's frames out of the total, since only
// those of the section before it are taken out here. That section is set to 0 frames so that it
// gets recounted.
void CRecording::dropLastSection()
{
    sections_.pop_back();
    // The pointer may refer to the section just removed.
    chunkSection_ = nullptr;
    header_.sectionCount = static_cast<std::int32_t>(sections_.size());
    if (!sections_.empty()) {
        Section& last = sections_.back();
        header_.totalFrames = countTaken(header_.totalFrames, last.item.frameCount);
        last.item.frameCount = 0;
    }
}

// Goes back from the last section until one has frames in its files. With three sections and
// nothing in the third, the third is dropped and the second is recounted. Unreadable files end the
// search with false instead, so a section is not dropped because of a read error.
bool CRecording::rebuildLastSection()
{
    while (!sections_.empty()) {
        const int slot = static_cast<int>(sections_.size()) - 1;
        openSection(slot);
        Section& L = sections_.back();
        if (!L.indexReadable || !L.data || !L.data->isOpen())
            return false; // the files of the open section cannot be read
        // Counted here, from its files, whatever the opener made of it.
        header_.totalFrames = countTaken(header_.totalFrames, L.item.frameCount);
        // The old count is out of the total now; the new one is added below once it is known, so
        // the frames are not counted twice.
        L.item.frameCount = 0;
        const std::int32_t n = L.index->FileLOF();
        const std::int32_t d = L.data->FileLOF();
        if (n < 0 || d < 0)
            return false;
        // A partly written last entry is not a frame yet.
        IndexEntry last;
        const std::int32_t frames = framesInFiles(*L.index, n / kIndexEntryBytes, d, last);
        if (frames < 0)
            return false;
        if (frames > 0) {
            QByteArray e(kIndexEntryBytes, '\0');
            if (L.index->FileGetAt(1, e) != kIndexEntryBytes)
                return false;
            L.item.start = convertLegacy(le<std::int64_t>(e.constData()));
            L.item.frameCount = frames;
            L.item.end = convertLegacy(last.time);
            L.item.dataLength = d;
            header_.totalFrames = countAdded(header_.totalFrames, L.item.frameCount);
            header_.end = L.item.end;
            return true;
        }
        // The first section is not dropped: without a frame in it the recording has none at all.
        if (sections_.size() == 1) {
            noFrameWritten_ = true;
            return false;
        }
        dropLastSection();
    }
    return false;
}

// Hands the index to framesOnDisk in blocks through a callback and leaves the last accepted entry
// in last. The callers treat a negative result as a failed read, not as zero frames.
std::int32_t CRecording::framesInFiles(C_File& index, std::int32_t upTo, std::int64_t dataLength, IndexEntry& last) const
{
    QByteArray buf;
    return framesOnDisk(
        upTo, dataLength, 1,
        [&](std::int32_t from, std::int32_t count, char* out) {
            buf.resize(static_cast<qsizetype>(count) * kIndexEntryBytes);
            // Entries are numbered from 0 but file positions from 1. A short read is reported as a
            // failure, so a half-filled buffer is not counted.
            if (index.FileGetAt(from * kIndexEntryBytes + 1, buf) != buf.size())
                return false;
            std::memcpy(out, buf.constData(), static_cast<std::size_t>(buf.size()));
            return true;
        },
        last);
}

void CRecording::checkClosedSections()
{
    // A closed section's item says how many frames it has; its files may
    // hold fewer (a write that failed after the frame was counted, a unit
    // that lost its last writes): the smaller is trusted. A section whose
    // files cannot be opened at all keeps its count, so that the frames
    // after it keep their numbers.
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        DscItem& item = sections_[i].item;
        const std::int32_t claimed = item.frameCount;
        // Open sections have no count to check; the last one is left to rebuildLastSection.
        if (claimed <= 0)
            continue;
        auto index = newReader(caching_);
        auto data = newReader(caching_);
        if (index->FileOpen(sectionPath(fileName_, SectionFile::Index, item.section), AMREAD + AMBINARY) < 0 ||
            data->FileOpen(sectionPath(fileName_, SectionFile::Data, item.section), AMREAD + AMBINARY) < 0)
            continue;
        const std::int32_t n = index->FileLOF();
        const std::int32_t d = data->FileLOF();
        if (n < 0 || d < 0)
            continue;
        IndexEntry last;
        // Bounded by the claimed count as well as by the index: a claim of 500 over an index with
        // 480 entries looks at 480, and if their data is there the total is reduced by 20.
        const std::int32_t frames = framesInFiles(*index, std::min(claimed, n / kIndexEntryBytes), d, last);
        if (frames < 0 || frames == claimed)
            continue;
        header_.totalFrames = countTaken(header_.totalFrames, claimed - frames);
        item.frameCount = frames;
        item.dataLength = 0;
        if (frames > 0) {
            QByteArray e(kIndexEntryBytes, '\0');
            if (index->FileGetAt(1, e) == kIndexEntryBytes) {
                const IndexEntry first = parseEntry(e.constData());
                // The length runs from the first frame's position to the end of the last one: 1
                // and 9001 with a last size of 500 give 9500. The sum is made in 64 bits, and a
                // negative span becomes 0.
                item.dataLength = static_cast<std::int32_t>(std::max<std::int64_t>(
                    0, static_cast<std::int64_t>(last.position) + last.size() - first.position));
            }
            item.end = convertLegacy(last.time);
            // The recording's end is moved along only when its last section was shortened.
            if (i + 1 == sections_.size())
                header_.end = item.end;
        }
    }
}

bool CRecording::firstIndexEmpty() const
{
    // Section 0's index, as the writer names it before any item tells.
    auto f = newReader(false);
    // An index that cannot be opened counts as empty, since no frame can be read through it.
    if (f->FileOpen(sectionPath(fileName_, SectionFile::Index, 0), AMREAD + AMBINARY) < 0)
        return true;
    const std::int32_t n = f->FileLOF();
    // Less than one whole entry is no frame. A negative length is a failed query and gives false,
    // so it is not taken for an empty recording.
    return n >= 0 && n < kIndexEntryBytes;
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
    // One audio item is required for each section still kept, so the section list has to be final
    // by now. A file with fewer items fails the load.
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        const qsizetype at = kAdsHeaderBytes + static_cast<qsizetype>(kAdsItemBytes * i);
        if (at + kAdsItemBytes > all->size())
            return false;
        audioItems_.push_back(AdsItem{le<std::int16_t>(p + at), le<std::int32_t>(p + at + 2), le<std::int32_t>(p + at + 6)});
    }
    // The last item that is both announced in the header and present: a header count of 3 with two
    // sections gives index 1. A sample count of 0 there has to be worked out from the length of
    // the audio file.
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
            // At 2 bytes per sample, 16000 bytes give 8000 samples. The check above keeps a format
            // without a known sample size from dividing by zero.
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
        // The condition stops before a record cut short at the end of the file.
        for (qsizetype at = 0; at + kSyncRecordBytes <= syn->size(); at += kSyncRecordBytes) {
            SyncRecord rec;
            // Copied rather than cast, because the bytes in the array need not be aligned for the
            // struct.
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
    // The stored value is 16 bits wide and the result 8, so a value out of range throws instead of
    // being cut: 300 would otherwise come back as 44.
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

// Packs hours, minutes and seconds into one number: 3725 seconds are 1:02:05 and give 65536 + 2 *
// 256 + 5 = 66053. An end before the start gives 0, also for an archived recording, whose stored
// value is otherwise returned unchanged.
std::int32_t CRecording::Duration() const
{
    const std::int64_t diff = header_.end - header_.start;
    if (diff < 0)
        return 0;
    if (archived_)
        return archivedDuration_;
    // FILETIME counts 100 ns steps, ten million to the second.
    const std::int64_t s = nearest(static_cast<double>(diff) / 1e7);
    return static_cast<std::int32_t>((s / 3600) * 65536 + ((s % 3600) / 60) * 256 + s % 60);
}

// The number goes into the upper part and the unit character into the low byte: the archived text
// "25s" gives 25 * 256 + 115 = 6515. Text without a leading digit throws, and digits that fill the
// whole text give unit 0.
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

// The header's times are either UTC or local, as UTC() tells, so each of these four converts only
// when the stored kind is not the one asked for.
std::int64_t CRecording::StartTime() const { return UTC() ? fileTimeUtcToLocal(header_.start) : header_.start; }
std::int64_t CRecording::EndTime() const { return UTC() ? fileTimeUtcToLocal(header_.end) : header_.end; }
std::int64_t CRecording::StartTimeUTC() const { return UTC() ? header_.start : fileTimeLocalToUtc(header_.start); }
std::int64_t CRecording::EndTimeUTC() const { return UTC() ? header_.end : fileTimeLocalToUtc(header_.end); }

// Takes a time of the recording's own kind and returns it as UTC or local, as utc asks.
std::int64_t CRecording::toMember(std::int64_t t, bool utc) const
{
    if (UTC() == utc)
        return t;
    return utc ? fileTimeLocalToUtc(t) : fileTimeUtcToLocal(t);
}

// The reverse of toMember: utc says what kind t is, and the result is of the recording's own kind,
// ready to be compared with stored times.
std::int64_t CRecording::fromMember(std::int64_t t, bool utc) const
{
    if (UTC() == utc)
        return t;
    return utc ? fileTimeUtcToLocal(t) : fileTimeLocalToUtc(t);
}

// An empty name means the recording last given to LoadRecording. The result is 0 on success; a set
// in use and a folder outside the recording roots have codes of their own, and an exception
// becomes -1.
std::int32_t CRecording::DeleteRecording(const std::string& p_FileName, bool p_LockHeld)
{
    try {
        const std::string base = p_FileName.empty() ? fileName_ : removeAll(removeAll(p_FileName, ".dsc"), ".dat");
        if (base.empty())
            return -1;
        // For a remote recording the request is passed on, and the folder, lock and in-use checks
        // below are not made here.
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
        // The folder stays open until the method returns, and the removal works through this
        // descriptor with the bare file name, so the path is not resolved a second time between
        // check and removal.
        const OpenFolder opened{recordingRoots_.openFolderOf(local)};
        const int folder = opened.fd;
        if (folder < 0) {
            ::syslog(LOG_WARNING, "%s",
                     mrv::platform::logText("DeleteRecording: refused " + base + ": outside the recording folders")
                         .c_str());
            return kDeleteOutsideRoots;
        }
        // No writer or reader may be setting the recording up meanwhile.
        RecordingLock lock(base);
        // Optional, so that a caller already holding the lock does not make this method take it
        // again.
        std::optional<RecordingLocker> locker;
        if (!p_LockHeld) {
            locker.emplace(lock, std::chrono::milliseconds(kLockWaitMs));
            if (!locker->owns())
                return -1;
        }
        // A recording still being made (or played) keeps its files: unlinked
        // under its writer, the camera would record into nothing.
        const int result = RemoveRecordingSet(folder, fs::path(local).filename().string());
        if (result == kSetInUse) {
            ::syslog(LOG_NOTICE, "%s",
                     mrv::platform::logText("DeleteRecording: refused " + base + ": in use by a writer or a player")
                         .c_str());
            return kDeleteInUse;
        }
        // The recording's lock goes with it; a caller that holds it removes
        // it once it lets it go.
        if (result == 0 && !p_LockHeld) {
            // Let go before its file is removed; the locker must not outlive the lock it holds.
            locker.reset();
            RecordingLock::removeLockOf(base);
        }
        return result;
    } catch (...) {
        return -1;
    }
}

void CRecording::ClearVideoCache()
{
    // Sections whose data file has not been opened have no reader and are skipped; the open
    // readers stay open.
    for (auto& s : sections_)
        if (s.data)
            s.data->ClearCache();
}

void CRecording::CloseRecording()
{
    // Makes a second call harmless, for instance the destructor's after an explicit close.
    // fileName_ is kept, so DeleteRecording with an empty name still finds the recording.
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

} // namespace mrv::brennix
