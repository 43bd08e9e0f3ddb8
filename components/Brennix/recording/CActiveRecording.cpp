// The recording writer: set-up, frames and audio as they come, sections and the closing of the set.
#include "recording/CActiveRecording.h"

#include "recording/ActiveRecordingFiles.h"
#include "recording/FrameClassifier.h"
#include "recording/RecordingLock.h"
#include "recording/TimeHelpers.h"

#include "mrv/platform/ComError.h"
#include "mrv/platform/LogText.h"
#include "mrv/platform/SiteFiles.h"
#include "wyq11.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

namespace mrv::brennix {

using namespace activerec;
using mrv::platform::ComError;
using std::chrono::milliseconds;

namespace {

// Cuts a file of the recording back by its name, in a folder every member
// may change: never what a link there leads to.
void truncateSiteFile(const std::string& path, off_t length)
{
    const int fd = mrv::platform::openExistingSiteFile(path, O_WRONLY | O_CLOEXEC, mrv::platform::kSiteFileMode, nullptr,
                                                       mrv::platform::SiteFileOwners::Group);
    // A file that cannot be opened is left as it is, without a report to the caller.
    if (fd < 0)
        return;
    (void)::ftruncate(fd, length);
    ::close(fd);
}

} // namespace

CActiveRecording::CActiveRecording() = default;

CActiveRecording::~CActiveRecording()
{
    releaseCrcTable();
}

// utc_ selects the time base. It is loaded at set-up and also stored in header_.timeBase, so
// stamps and header agree.
std::int64_t CActiveRecording::now() const { return recordingNow(utc_); }

void CActiveRecording::debug(const std::string& text) const
{
    // The callback gets the text as it is; for syslog, control characters are escaped and the "%s"
    // keeps the text from being read as a format.
    if (DebugOutput)
        DebugOutput(text);
    else
        ::syslog(LOG_DEBUG, "%s", mrv::platform::escapeControls(text).c_str());
}

double CActiveRecording::StartTime() const { return modTimeFuncs::FileTimeToDate(header_.start).date; }
double CActiveRecording::EndTime() const { return modTimeFuncs::FileTimeToDate(header_.end).date; }
// Uses another conversion than EndTime, so the two need not be equal for the same header_.end.
double CActiveRecording::RowEndTime() const { return modTimeFuncs::FileTimeToDateUp(header_.end); }

std::uint8_t CActiveRecording::FPS(std::int16_t Index) const
{
    if (Index == 0)
        return header_.fpsValue;
    if (Index == 1)
        return header_.fpsUnit;
    throw ComError(9, "Subscript out of range");
}

void CActiveRecording::releaseCrcTable()
{
    // 0 means no table, which makes a second call harmless: finish, forgetRecording and the
    // destructor may each call this.
    if (crcTable_ != 0)
        CloseCRCTable(crcTable_);
    crcTable_ = 0;
}

// Lets frames be classified and their rate measured before a file is set up. Initialize sees
// preInitialised_ and then keeps the buffering mode and the running measurement.
std::int16_t CActiveRecording::PreInitialize(std::int16_t Format)
{
    header_.videoFormat = static_cast<std::uint8_t>(Format);
    measuring_ = true;
    counted_ = 0;
    measureStart_ = 0;
    preInitialised_ = true;
    utc_ = modUTC::LoadUTCFlag();
    header_.timeBase = utc_ ? 1 : 0;
    return 0;
}

std::int16_t CActiveRecording::Initialize(const QString& CamName, std::int16_t Format, double FPS,
                                           std::int16_t AudioFormat, std::int32_t Watermark)
{
    return InitializeWithAudioWord(CamName, Format, FPS, audioWordOfStreamFormat(AudioFormat), Watermark);
}

// Sets the writer up for one recording but creates no section: the first usable frame or audio
// block does that through StartSection. Returns 0, or -1 when no file name is set, the CRC table
// cannot be made or a step throws. After a -1 from the later steps lock_ is null, which is what
// AddVideo and AddAudio test.
std::int16_t CActiveRecording::InitializeWithAudioWord(const QString& CamName, std::int16_t Format, double FPS,
                                                       std::int16_t AudioFormat, std::int32_t Watermark)
{
    if (fileName_.empty())
        return -1;
    utc_ = modUTC::LoadUTCFlag();
    lastFrameType_ = 0;
    camName_ = CamName;
    if (!preInitialised_) {
        buffering_ = false;
        secondsMode_ = true;
    }
    hasAudio_ = AudioFormat != -1;
    // Nothing of an earlier recording may reach this one, also when this
    // set-up fails: without a lock the writer then writes no frame at all.
    forgetRecording();
    try {
        if (Watermark != 0) {
            // watermark_ is set after the table exists, since AddVideo takes a non-zero watermark_
            // as leave to use crcTable_.
            crcTable_ = InitCRCTable(Watermark);
            if (crcTable_ == 0)
                return -1; // integrity codes that nobody could check are not written
        }
        watermark_ = Watermark;
        config_ = QByteArray(1, '\0');
        lock_ = std::make_unique<RecordingLock>(fileName_);
        rate_ = FPS;
        header_.setName(CamName);
        header_.videoFormat = static_cast<std::uint8_t>(Format);
        header_.timeBase = utc_ ? 1 : 0;
        // -1 asks for the rate to be measured. A positive rate is cut to a whole number modulo
        // 256, so 12.7 is stored as 12 and 300 as 44; with 0 the header keeps the rate it had.
        if (FPS != -1) {
            measuring_ = false;
            if (FPS > 0) {
                header_.fpsValue = static_cast<std::uint8_t>(static_cast<std::int64_t>(FPS) % 256);
                header_.fpsUnit = 's';
            }
        } else if (!preInitialised_) {
            // 5 frames a second stands in the header until measureFrame has a result.
            measuring_ = true;
            counted_ = 0;
            measureStart_ = 0;
            header_.fpsValue = 5;
            header_.fpsUnit = 's';
        }
        audioHeader_ = AdsHeader{static_cast<std::int32_t>(AudioFormat), 0, 1};
        // JPEG frames stand alone, so writing may begin at once; the other formats wait in
        // AddVideo for a key frame.
        synchronised_ = Format == VF_JPEG;
        return 0;
    } catch (...) {
        forgetRecording();
        return -1;
    }
}

// Returns the writer to the state before a first section. Releasing the lock stops AddVideo and
// AddAudio from writing, and resetFiles must run before tracks_ is cleared, as it walks the tracks
// to reset their files.
void CActiveRecording::forgetRecording()
{
    lock_.reset();
    releaseCrcTable();
    watermark_ = 0;
    resetFiles();
    header_.start = now();
    header_.end = 0;
    header_.totalFrames = 0;
    header_.sectionCount = 1;
    item_ = DscItem{};
    entry_ = IndexEntry{};
    audioItem_ = AdsItem{};
    sectionChangeDue_ = false;
    writeFailure_ = nullptr;
    failureRaised_ = false;
    firstPosition_ = 1;
    // 1 is the first byte of a file, as positions count from 1.
    closedEnd_ = 0;
    insertedSections_.clear();
    tracks_.clear();
    metaData_ = 0;
    text_ = false;
    textOpen_ = false;
    textIndexPath_.clear();
    textDataPath_.clear();
    tesPath_.clear();
    lastTextTime_ = 0;
}

// Estimates the rate from the first two seconds or so of frames and then switches itself off. At
// one frame every 40 ms the frame at 2040 ms is the first beyond 2000; 51 frames were counted
// before it, and 51 / 2.04 gives 25.
void CActiveRecording::measureFrame(std::int64_t frameDate)
{
    if (measureStart_ == 0)
        measureStart_ = frameDate != 0 ? frameDate : now();
    const std::int64_t t = frameDate != 0 ? frameDate : now();
    // Stamps of different sign belong to different time scales and their difference means nothing,
    // so counting starts over with the next frame.
    if ((t < 0) != (measureStart_ < 0)) {
        counted_ = 0;
        measureStart_ = 0;
        return;
    }
    // Times are in units of 100 ns, so 10000 of them make a millisecond.
    const double elapsedMs = static_cast<double>(t - measureStart_) / 10000.0;
    if (elapsedMs > 2000) {
        rate_ = counted_ / (elapsedMs / 1000.0);
        if (rate_ > 60)
            rate_ = 60;
        // In seconds mode the buffer length in frames depends on the rate: 5 seconds at 12.5 gives
        // 62.5, rounded up to 63.
        if (secondsMode_)
            InitializeBuffer(static_cast<std::int32_t>(std::floor(preAlarmSeconds_ * rate_ + 0.5)), -1);
        measuring_ = false;
        WriteFrameRate();
    }
    ++counted_;
}

// Changes only the rate in a header already on disk: it is read first so that its other fields go
// back as they were. Before the recording has started only header_ is changed, and the first
// StartSection writes it.
void CActiveRecording::WriteFrameRate()
{
    DscHeader onDisk;
    const std::string dscPath = fileName_ + ".dsc";
    if (started())
        onDisk = readRecord<DscHeader>(dsc_, dscPath, 1, OT_DSCHEADER, kDscHeaderBytes);
    const auto value = static_cast<std::uint8_t>(roundHalfEven(rate_) % 256);
    onDisk.fpsValue = header_.fpsValue = value;
    onDisk.fpsUnit = header_.fpsUnit = 's';
    if (started())
        writeRecord(dsc_, dscPath, 1, onDisk, OT_DSCHEADER, kDscHeaderBytes);
    if (NewFrameRate)
        NewFrameRate();
}

// Takes one encoded frame: classifies it, measures the rate, then buffers it or writes it to the
// open section. A return of 0 does not mean the frame was stored, as ignored and buffered frames
// return 0 too. Failed writes are thrown.
std::int32_t CActiveRecording::AddVideo(const QByteArray& Bytes, std::int64_t FrameDate)
{
    if ((!lock_ && !buffering_) || Bytes.isEmpty())
        return 0;
    std::int32_t t = classifyFrame(bytesOf(Bytes), header_.videoFormat);
    lastFrameType_ = t;
    if (header_.videoFormat != VF_JPEG && t != FT_CONFIG_KEY && t != FT_KEY && t != FT_PREDICTED)
        return 0;
    if (measuring_)
        measureFrame(FrameDate);
    // Ends the change of route that AddAudio looks at, now that a frame has arrived.
    routingChange_ = false;
    if (buffering_) {
        AddVideoToBufferWithTimeStamp(Bytes, FrameDate);
        return 0;
    }
    entry_.time = FrameDate != 0 ? FrameDate : now();
    // The record pairs this frame's time with the next audio sample, so entry_.time must be set
    // first.
    if (syncPending_) {
        syncPending_ = false;
        AddSyncRecord(entry_.time);
    }
    if (header_.videoFormat == VF_JPEG)
        synchronised_ = true;
    else if (t == FT_CONFIG_KEY)
        t = FT_KEY;
    // A decoder cannot begin with a predicted frame, so frames are dropped until the first key
    // frame.
    if (!synchronised_) {
        if (t != FT_KEY)
            return 0;
        synchronised_ = true;
    }
    // After a failed write the files may end in part of a frame. No more is appended, and later
    // calls get the same exception until a new set-up clears it.
    if (writeFailure_) {
        failureRaised_ = true;
        std::rethrow_exception(writeFailure_);
    }
    if (!started()) {
        if (StartSection(true, FrameDate) == -1)
            return 0;
    }
    // The 4 bytes of the integrity code count as part of the frame, in the index and in the
    // section size.
    const std::int32_t length = static_cast<std::int32_t>(Bytes.size()) + (watermark_ != 0 ? 4 : 0);
    const bool canStartSection = t == FT_KEY || t == FT_CONFIG_KEY || t == FT_JPEG;
    // A section changes only at a frame that can be decoded alone. With a limit of 1000 and 900
    // bytes held, a frame of 101 makes 1001 and opens a new section, while one of 100 still fits.
    if (canStartSection && (sectionChangeDue_ || static_cast<std::int64_t>(item_.dataLength) + length > sectionSizeLimit_)) {
        // When the lock cannot be had the frame stays in the open section and
        // the change is tried again at the next key frame.
        sectionChangeDue_ = StartSection(false, FrameDate) == -1;
    }
    // The top byte carries the type less 200 and the lower 24 bits the length: t = 201 with 5000
    // bytes gives 16777216 + 5000 = 16782216. JPEG stores the bare length.
    entry_.sizeWord = header_.videoFormat == VF_JPEG ? length : (t - 200) * 16777216 + length;
    // A frame counts once its writes were taken: one that fails is not in
    // the item, whatever part of it reached the files.
    sectionWrite([&] {
        // entry_.position still names the start of this frame here; it moves on only after the
        // writes.
        index_.FilePut(&entry_, kIndexEntryBytes, OT_RAW);
        data_.FilePutBytes(Bytes);
        if (watermark_ != 0) {
            const auto code =
                static_cast<std::uint32_t>(GetCRC(Bytes.constData(), static_cast<std::int32_t>(Bytes.size()), crcTable_));
            // Stored with the highest byte first, whatever the byte order of the machine.
            const std::uint8_t be[4] = {static_cast<std::uint8_t>(code >> 24), static_cast<std::uint8_t>(code >> 16),
                                        static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)};
            data_.FilePut(be, 4, OT_RAW);
        }
    });
    // A frame of 1000 bytes with its code at position 6 makes length 1004 and the next position
    // 1010.
    entry_.position += length;
    item_.dataLength += length;
    item_.frameCount += 1;
    item_.end = entry_.time;
    // The recording's first frame goes to the disk at once: a crash within
    // the first lazy interval leaves a recording of at least that frame,
    // not one without any.
    if (header_.sectionCount == 1 && item_.frameCount == 1) {
        sectionWrite([&] {
            index_.FileWriteSoon();
            data_.FileWriteSoon();
        });
    }
    return 0;
}

// Section numbers run in a ring and skip those in insertedSections_: after 4, with 5 and 6
// inserted, comes 7, and the highest number is followed by 0. The guard ends the search when every
// number is taken.
int CActiveRecording::nextSectionNumber(int current) const
{
    int next = (current + 1) % kSectionNumbers;
    for (int guard = 0; guard < kSectionNumbers && insertedSections_.count(next) != 0; ++guard)
        next = (next + 1) % kSectionNumbers;
    return next;
}

// Track 2 gives fileName_ + ".002.mds".
std::string CActiveRecording::metaDscPath(int track) const
{
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", track);
    return fileName_ + "." + digits + ".mds";
}

// Used where a section is given up: errors are swallowed, because the caller already has a failure
// to report. The descriptor files are not touched.
void CActiveRecording::closeSectionFiles()
{
    auto closeQuietly = [](CStennard& f) {
        try {
            f.Reset();
        } catch (...) {
        }
    };
    closeQuietly(data_);
    closeQuietly(index_);
    closeQuietly(audio_);
    for (auto& t : tracks_) {
        closeQuietly(t->index);
        closeQuietly(t->data);
    }
    if (!textIndexPath_.empty()) {
        closeQuietly(textIndex_);
        closeQuietly(textData_);
        textOpen_ = false;
    }
}

void CActiveRecording::closeSectionFilesChecked()
{
    // Closing writes out what the lazy writers hold: a failure there is a
    // lost frame and is reported once every file is closed.
    std::exception_ptr failure;
    // Keeps the first failure and goes on, so that one bad file does not leave the others open.
    auto close = [&](CStennard& f) {
        try {
            f.FileClose();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    };
    close(data_);
    close(index_);
    close(audio_);
    for (auto& t : tracks_) {
        close(t->index);
        close(t->data);
    }
    if (!textIndexPath_.empty()) {
        close(textIndex_);
        close(textData_);
        textOpen_ = false;
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Runs a write to the section's files and remembers a failure before passing it on. AddVideo and
// AddAudio check writeFailure_ before they write, and failureRaised_ tells finish that the caller
// has already seen it.
template <typename F>
void CActiveRecording::sectionWrite(F&& write)
{
    try {
        write();
    } catch (...) {
        writeFailure_ = std::current_exception();
        failureRaised_ = true;
        throw;
    }
}

// Closes the files of the open section, then corrects its item to what they hold. Returns the
// first failure, or null. The caller decides whether to throw, since finish still has descriptors
// to write.
std::exception_ptr CActiveRecording::settleSection()
{
    // Closing writes out what the lazy writers hold; a lazy write that
    // failed loses frames that were counted when they were handed over.
    std::exception_ptr failure = writeFailure_;
    // The index first: on a unit short of room its few bytes keep the
    // frames whose data still fits.
    for (CStennard* f : {&index_, &data_, &audio_}) {
        try {
            f->FileClose();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    // Runs after the closing, when the file sizes are final, and relies on the files still giving
    // their names then.
    measureSection();
    // A failure met only here has not reached the caller yet, hence the cleared flag.
    if (failure && !writeFailure_) {
        writeFailure_ = failure;
        failureRaised_ = false;
    }
    return failure;
}

// Compares the counts in memory with the files on disk and lowers them where writes were lost.
// When the sizes or the index cannot be read, the video counts stay as they are.
void CActiveRecording::measureSection()
{
    const std::string& indexPath = index_.FileName();
    const std::string& dataPath = data_.FileName();
    if (indexPath.empty() || dataPath.empty())
        return; // the section's files were never opened
    struct stat indexStat {}, dataStat {};
    // Opened anew by name in a folder every member may change: never a
    // pipe (whose open would hold the recording up) nor through a link.
    const int indexFd = mrv::platform::openExistingSiteFile(indexPath, O_RDONLY | O_CLOEXEC, mrv::platform::kSiteFileMode,
                                                            nullptr, mrv::platform::SiteFileOwners::Group);
    if (indexFd < 0)
        return;
    const bool sized = ::fstat(indexFd, &indexStat) == 0 && ::stat(dataPath.c_str(), &dataStat) == 0;
    const std::int64_t indexBytes = indexStat.st_size, dataBytes = dataStat.st_size;
    // Division drops a half-written entry at the end: with 10 frames counted and room for eight
    // and a half entries, 8 are looked at.
    const std::int32_t entries =
        sized ? static_cast<std::int32_t>(std::min<std::int64_t>(item_.frameCount, indexBytes / kIndexEntryBytes)) : 0;
    // entry_.position is one past the last byte, so a complete data file is position - 1 bytes
    // long.
    if (!sized || (entries == item_.frameCount && indexBytes == std::int64_t{entries} * kIndexEntryBytes &&
                   dataBytes == std::int64_t{entry_.position} - 1)) {
        ::close(indexFd); // every write of the section reached its file
    } else {
        IndexEntry last;
        const std::int32_t frames = framesOnDisk(
            entries, dataBytes, firstPosition_,
            [&](std::int32_t from, std::int32_t count, char* out) {
                const auto want = static_cast<ssize_t>(count) * kIndexEntryBytes;
                // A short read counts as a failure, so a partly filled entry is never judged.
                return ::pread(indexFd, out, static_cast<std::size_t>(want), static_cast<off_t>(from) * kIndexEntryBytes) == want;
            },
            last);
        ::close(indexFd);
        // A negative result leaves the counts and files alone.
        if (frames >= 0) {
            // With firstPosition_ 6 and a last whole frame at 506 of 500 bytes, the position
            // becomes 1006 and dataLength 1000, and the data file is cut to 1005 bytes. With no
            // frame left, everything falls back to firstPosition_.
            item_.frameCount = frames;
            entry_.position = frames > 0 ? last.position + last.size() : firstPosition_;
            item_.dataLength = entry_.position - firstPosition_;
            item_.end = frames > 0 ? last.time : 0;
            // What lies behind the last whole frame goes, so that the files
            // hold what the item says (a unit that takes no write keeps it;
            // readers then count by the item).
            if (indexBytes > std::int64_t{frames} * kIndexEntryBytes)
                truncateSiteFile(indexPath, static_cast<off_t>(frames) * kIndexEntryBytes);
            if (dataBytes > std::int64_t{entry_.position} - 1)
                truncateSiteFile(dataPath, static_cast<off_t>(entry_.position) - 1);
        }
    }
    const std::string& audioPath = audio_.FileName();
    const double perSample = audioBytesPerSample(audioHeader_.audioFormat);
    struct stat audioStat {};
    if (hasAudio_ && !audioPath.empty() && perSample > 0 && ::stat(audioPath.c_str(), &audioStat) == 0) {
        const auto onDisk = roundHalfEven(static_cast<double>(audioStat.st_size) / perSample);
        // The count is only ever lowered: 1600 bytes at 2 bytes a sample hold 800 samples, so a
        // count of 1000 becomes 800 and one of 800 stays.
        if (onDisk < audioItem_.sampleCount)
            audioItem_.sampleCount = static_cast<std::int32_t>(onDisk);
    }
}

// Called by finish under the lock, after the files are closed and before resetFiles, since it
// needs their names.
void CActiveRecording::dropEmptySection()
{
    // Its files go, and the descriptors end with the item before it, which
    // was written with its counts when the empty section began.
    for (const std::string& path : {index_.FileName(), data_.FileName(), audio_.FileName()})
        if (!path.empty())
            (void)::unlink(path.c_str());
    header_.sectionCount -= 1;
    // The position of the first item to go, less 1, is the length to keep: with the count down
    // from 3 to 2, the header and items 0 and 1 remain.
    truncateSiteFile(fileName_ + ".dsc", dscItemPos(header_.sectionCount) - 1);
    if (hasAudio_) {
        const std::string adsPath = fileName_ + ".ads";
        audioHeader_.itemCount = static_cast<std::int16_t>(audioHeader_.itemCount - 1);
        writeRecord(ads_, adsPath, 1, audioHeader_, OT_ADSHEADER, kAdsHeaderBytes);
        // Audio items count from 1, so the first one to go is itemCount + 1.
        truncateSiteFile(adsPath, adsItemPos(audioHeader_.itemCount + 1) - 1);
    }
    item_.section = -1; // nothing of it is written
}

// Resets every file, with errors ignored one by one so that a failing file does not keep the rest
// from being reset.
void CActiveRecording::resetFiles()
{
    for (CStennard* f : {&dsc_, &ads_, &data_, &index_, &audio_, &textIndex_, &textDsc_, &textData_}) {
        try {
            f->Reset();
        } catch (...) {
        }
    }
    for (auto& t : tracks_)
        for (CStennard* f : {&t->index, &t->dsc, &t->data}) {
            try {
                f->Reset();
            } catch (...) {
            }
        }
}

// Closes the section that is open, if any, and opens the next under the recording lock. Memory and
// descriptors are updated in step: totals and headers, the closed item, then the new empty item,
// and last the section's files. Returns 0, or -1 when the lock is not had in time; other failures
// close the section files and are thrown.
std::int32_t CActiveRecording::StartSection(bool First, std::int64_t FrameDate)
{
    RecordingLocker locker(*lock_, milliseconds(kLockWaitMs));
    if (!locker.owns()) {
        if (First)
            closeSectionFiles();
        return -1;
    }
    const std::string dscPath = fileName_ + ".dsc";
    const std::string adsPath = fileName_ + ".ads";
    try {
        // The section that ends is closed with the frames its files hold;
        // after a failed write there the recording takes no new one.
        if (!First) {
            // Must come before the totals below, because it may lower item_.frameCount.
            if (const std::exception_ptr failure = settleSection()) {
                failureRaised_ = true;
                std::rethrow_exception(failure);
            }
        }
        // One reading of the clock serves as the fallback for all start times of this section.
        const std::int64_t nowTime = now();
        if (First) {
            // AddVideo has set entry_.time to the frame's time. When audio opens the recording it
            // is still 0, FrameDate is 0 as well, and the clock decides.
            header_.start = entry_.time != 0 ? entry_.time : (FrameDate != 0 ? FrameDate : nowTime);
            for (auto& t : tracks_)
                t->header.start = t->entry.time != 0 ? t->entry.time : (FrameDate != 0 ? FrameDate : nowTime);
            if (text_)
                textHeader_.start = textEntry_.time != 0 ? textEntry_.time : (FrameDate != 0 ? FrameDate : nowTime);
        } else {
            // The total on disk leaves out the open section. With sections of 100, 80 and 20
            // frames it reads 100 when the second begins, 180 when the third begins, and finish
            // makes it 200.
            const auto onDisk = readRecord<DscHeader>(dsc_, dscPath, 1, OT_DSCHEADER, kDscHeaderBytes);
            header_.sectionCount = onDisk.sectionCount + 1;
            header_.totalFrames = onDisk.totalFrames + item_.frameCount;
            for (std::size_t i = 0; i < tracks_.size(); ++i) {
                auto& t = *tracks_[i];
                const auto h = readRecord<MetaDataDscHeader>(t.dsc, metaDscPath(static_cast<int>(i)), 1,
                                                             OT_METADATADSCHEADER, kMetaDataHeaderBytes);
                t.header.itemCount = h.itemCount + 1;
                t.header.total = h.total + t.item.entryCount;
            }
            if (textOpen_) {
                const auto h = readRecord<TextDscHeader>(textDsc_, tesPath_, 1, OT_TEXTDSCHEADER, kTextHeaderBytes);
                // Unlike the tracks' count, this one is not raised: a new section does not by
                // itself begin a text item.
                textHeader_.itemCount = h.itemCount;
                textHeader_.total = h.total + textItem_.entryCount;
            }
        }
        writeRecord(dsc_, dscPath, 1, header_, OT_DSCHEADER, kDscHeaderBytes);
        for (std::size_t i = 0; i < tracks_.size(); ++i)
            writeRecord(tracks_[i]->dsc, metaDscPath(static_cast<int>(i)), 1, tracks_[i]->header, OT_METADATADSCHEADER,
                        kMetaDataHeaderBytes);
        if (textOpen_)
            writeRecord(textDsc_, tesPath_, 1, textHeader_, OT_TEXTDSCHEADER, kTextHeaderBytes);
        if (hasAudio_) {
            if (First) {
                const std::int32_t ms = static_cast<std::int32_t>(modTimeFuncs::FileTimeToDate(nowTime).ms);
                audioHeader_.startMs = ms;
                audioItem_.startOffset = ms;
            } else {
                const auto h = readRecord<AdsHeader>(ads_, adsPath, 1, OT_ADSHEADER, kAdsHeaderBytes);
                audioHeader_.itemCount = static_cast<std::int16_t>(h.itemCount + 1);
            }
            writeRecord(ads_, adsPath, 1, audioHeader_, OT_ADSHEADER, kAdsHeaderBytes);
        }
        if (header_.sectionCount != 1) {
            // Remembers the end of the last section that has frames, for finish to use when the
            // last one stays empty.
            if (item_.frameCount > 0)
                closedEnd_ = item_.end;
            // Items count from 0, so with a new count of 3 the closed section is item 1 and the
            // new one item 2. It has to be written before item_ is reused below.
            writeRecord(dsc_, dscPath, dscItemPos(header_.sectionCount - 2), item_, OT_DSCITEM, kDscItemBytes);
            for (std::size_t i = 0; i < tracks_.size(); ++i) {
                auto& t = *tracks_[i];
                t.item.end = t.entry.time;
                writeRecord(t.dsc, metaDscPath(static_cast<int>(i)), metaItemPos(t.header.itemCount - 1), t.item,
                            OT_METADATADSCITEM, kTrackItemBytes);
            }
            if (textOpen_) {
                textItem_.end = textEntry_.time;
                lastTextTime_ = textEntry_.time;
                writeRecord(textDsc_, tesPath_, textItemPos(textHeader_.itemCount), textItem_, OT_TEXTDSCITEM,
                            kTrackItemBytes);
            }
            if (hasAudio_)
                writeRecord(ads_, adsPath, adsItemPos(audioHeader_.itemCount - 1), audioItem_, OT_ADSITEM, kAdsItemBytes);
            // The file number follows the ring and may differ from the item's index; tracks and
            // text take the same number.
            item_.section = static_cast<std::int16_t>(nextSectionNumber(item_.section));
            for (auto& t : tracks_)
                t->item.section = item_.section;
            if (text_)
                textItem_.section = item_.section;
        }
        const int section = item_.section;
        item_.dataLength = 0;
        item_.frameCount = 0;
        if (hasAudio_) {
            const double perMs = audioSampleRate(audioHeader_.audioFormat) / 1000.0;
            // Moves the start on by the length of the section just closed, so it must come before
            // the count is cleared: 40000 samples at 8000 a second are 8 per ms and add 5000. In
            // the first section the count is 0 and nothing is added.
            audioItem_.startOffset = static_cast<std::int32_t>(roundHalfEven(audioItem_.startOffset + audioItem_.sampleCount / perMs));
            audioItem_.section = static_cast<std::int16_t>(section);
            audioItem_.sampleCount = 0;
            // With the count at 0 the record ties this time to sample 1 of the new section, whose
            // number item_ already holds.
            AddSyncRecord(nowTime);
        }
        // entry_.time is already that of the frame that opens the section, so the section starts
        // with its first frame.
        item_.start = entry_.time != 0 ? entry_.time : nowTime;
        item_.end = 0;
        for (auto& t : tracks_) {
            t->item.entryCount = 0;
            t->item.byteCount = 0;
            t->item.start = t->entry.time != 0 ? t->entry.time : nowTime;
            t->item.end = 0;
            t->entry.position = 1;
            t->entry.sizeWord = 0;
        }
        if (text_) {
            textItem_.entryCount = 0;
            textItem_.byteCount = 0;
            textItem_.start = textEntry_.time != 0 ? textEntry_.time : nowTime;
            textItem_.end = 0;
            textEntry_.position = 1;
            textEntry_.sizeWord = 0;
        }
        entry_.position = 1;
        entry_.sizeWord = 0;
        // Written with zero counts now; the next StartSection or finish puts the real ones in its
        // place.
        writeRecord(dsc_, dscPath, dscItemPos(header_.sectionCount - 1), item_, OT_DSCITEM, kDscItemBytes);
        for (std::size_t i = 0; i < tracks_.size(); ++i)
            writeRecord(tracks_[i]->dsc, metaDscPath(static_cast<int>(i)), metaItemPos(tracks_[i]->header.itemCount),
                        tracks_[i]->item, OT_METADATADSCITEM, kTrackItemBytes);
        if (hasAudio_)
            writeRecord(ads_, adsPath, adsItemPos(audioHeader_.itemCount), audioItem_, OT_ADSITEM, kAdsItemBytes);
        // The track and text files of the old section are still open here, and what they hold must
        // be out before the same objects open new names.
        closeSectionFilesChecked();
        index_.FileOpen(sectionPath(fileName_, SectionFile::Index, section), kOpenLazyWrite);
        data_.FileOpen(sectionPath(fileName_, SectionFile::Data, section), kOpenLazyWrite);
        for (std::size_t i = 0; i < tracks_.size(); ++i) {
            tracks_[i]->index.FileOpen(sectionPath(fileName_, SectionFile::MetaIndex, section, static_cast<int>(i)), kOpenLazyWrite);
            tracks_[i]->data.FileOpen(sectionPath(fileName_, SectionFile::MetaData, section, static_cast<int>(i)), kOpenLazyWrite);
        }
        if (text_) {
            // Only the names are prepared; no text file is opened here, and the cleared textOpen_
            // says so.
            textIndexPath_ = sectionPath(fileName_, SectionFile::TextIndex, section);
            textDataPath_ = sectionPath(fileName_, SectionFile::TextData, section);
            tesPath_ = fileName_ + ".tes";
            textOpen_ = false;
        }
        // These formats begin the data file with a 4-byte length and the configuration. The single
        // byte set at initialisation puts the first frame at 1 + 4 + 1 = 6.
        if (hasConfigFrame(header_.videoFormat)) {
            const std::int32_t len = static_cast<std::int32_t>(config_.size());
            data_.FilePut(&len, 4, OT_RAW);
            data_.FilePut(config_.constData(), len, OT_RAW);
            entry_.position = 1 + 4 + len;
        }
        // measureSection measures from here, so the configuration does not count as frame data.
        firstPosition_ = entry_.position;
        if (hasAudio_)
            audio_.FileOpen(sectionPath(fileName_, SectionFile::Audio, section), kOpenLazyWrite);
        // A young recording's first seconds are the ones an alarm is about:
        // until its first lazy interval has passed, what it has goes to the
        // disk every kYoungWriteMs, so that a crash then loses no more.
        if (header_.sectionCount == 1 && youngWriteMs_ > 0) {
            index_.FileWriteEarly(static_cast<std::uint32_t>(youngWriteMs_));
            data_.FileWriteEarly(static_cast<std::uint32_t>(youngWriteMs_));
            if (hasAudio_)
                audio_.FileWriteEarly(static_cast<std::uint32_t>(youngWriteMs_));
        }
        return 0;
    } catch (...) {
        closeSectionFiles();
        throw;
    }
}

// Appends audio to the open section and counts its samples. Returns -1 without a lock or data, or
// when no section can be started, and 0 otherwise, also for audio that is ignored.
std::int32_t CActiveRecording::AddAudio(const QByteArray& Bytes)
{
    if (!lock_ || Bytes.isEmpty())
        return -1;
    if (!hasAudio_)
        return 0; // a writer without an audio track ignores audio
    // Audio waits for the first usable picture; JPEG is ready from the set-up.
    if (!synchronised_)
        return 0;
    // Normally buffering_ alone decides. While routingChange_ is set the choice is reversed, so
    // audio keeps its former route until the next frame clears the flag in AddVideo.
    if (buffering_ != routingChange_) {
        AddAudioToBuffer(Bytes);
        return 0;
    }
    if (writeFailure_) {
        failureRaised_ = true;
        std::rethrow_exception(writeFailure_);
    }
    // Audio may come before the first frame and then opens the first section itself.
    if (ads_.FileName().empty() && !started()) {
        if (StartSection(true, 0) == -1)
            return -1;
    }
    const double d = audioBytesPerSample(audioHeader_.audioFormat);
    if (d == 0)
        return 0;
    sectionWrite([&] { audio_.FilePut(Bytes.constData(), static_cast<std::int32_t>(Bytes.size()), OT_RAW); });
    // Counted after the write, so a block that failed is left out. Bytes per sample may be a
    // fraction: 100 bytes at 0.5 are 200 samples.
    audioItem_.sampleCount += static_cast<std::int32_t>(roundHalfEven(Bytes.size() / d));
    return 0;
}

// Appends one record that ties a time to the next audio sample of the section. The callers here
// ignore the -1, so a failed record does not stop the recording.
std::int32_t CActiveRecording::AddSyncRecord(std::int64_t Time)
{
    try {
        CStennard syn;
        syn.FileOpen(fileName_ + ".syn", kOpenWrite);
        // Positions count from 1, so the length plus 1 is the first byte behind the end.
        syn.FileSeek(syn.FileLength() + 1);
        const SyncRecord r{item_.section, Time, audioItem_.sampleCount + 1};
        syn.FilePut(&r, kSyncRecordBytes, OT_RAW);
        syn.FileClose();
        return 0;
    } catch (...) {
        return -1;
    }
}

// Ends the recording: settles the open section, writes the final totals and items under the lock
// and resets the files. Returns -1 without a lock or when no section was started. Failures are
// thrown after the clean-up, so the files are reset in either case.
std::int16_t CActiveRecording::finish()
{
    if (!lock_)
        return -1;
    // The open section's files are closed first and its item made to say
    // what they hold: a frame whose write failed, now or in a lazy writer
    // after it was counted, is not in the descriptor. Closing needs no lock.
    const std::exception_ptr failure = started() ? settleSection() : nullptr;
    RecordingLocker locker(*lock_, milliseconds(kLockWaitMs));
    if (!locker.owns() || !started()) {
        releaseCrcTable();
        resetFiles();
        return -1;
    }
    const std::string dscPath = fileName_ + ".dsc";
    // Every frame the files hold, whatever of the descriptor can be written.
    const std::int32_t total = header_.totalFrames + item_.frameCount;
    // A last section whose frames all failed ends the recording where the
    // section before it did.
    header_.end = item_.frameCount > 0 ? item_.end : closedEnd_;
    std::exception_ptr writing;
    try {
        // A later section none of whose frames reached the disk (its first
        // ones failed) is no part of the recording: the set ends with the
        // section before it. Tracks keep their items, so then it stays.
        if (item_.frameCount == 0 && header_.sectionCount > 1 && tracks_.empty() && !textOpen_)
            dropEmptySection();
        const auto onDisk = readRecord<DscHeader>(dsc_, dscPath, 1, OT_DSCHEADER, kDscHeaderBytes);
        // Adds the last section, which no earlier header on disk includes.
        header_.totalFrames = onDisk.totalFrames + item_.frameCount;
        writeRecord(dsc_, dscPath, 1, header_, OT_DSCHEADER, kDscHeaderBytes);
        for (std::size_t i = 0; i < tracks_.size(); ++i) {
            auto& t = *tracks_[i];
            const auto h = readRecord<MetaDataDscHeader>(t.dsc, metaDscPath(static_cast<int>(i)), 1,
                                                         OT_METADATADSCHEADER, kMetaDataHeaderBytes);
            t.header.total = h.total + t.item.entryCount;
            t.header.end = t.item.end;
            writeRecord(t.dsc, metaDscPath(static_cast<int>(i)), 1, t.header, OT_METADATADSCHEADER, kMetaDataHeaderBytes);
            t.item.end = t.entry.time;
            writeRecord(t.dsc, metaDscPath(static_cast<int>(i)), metaItemPos(t.header.itemCount), t.item,
                        OT_METADATADSCITEM, kTrackItemBytes);
            // Cleared once it is in the total, so that it cannot be added again.
            t.item.entryCount = 0;
        }
        // Also runs when the last section has no text but earlier ones had, so that the header
        // still gets its end, then from lastTextTime_.
        if (text_ && (textOpen_ || textHeader_.total > 0)) {
            const auto h = readRecord<TextDscHeader>(textDsc_, tesPath_, 1, OT_TEXTDSCHEADER, kTextHeaderBytes);
            textHeader_.total = h.total + textItem_.entryCount;
            textHeader_.itemCount = h.itemCount;
            if (textHeader_.itemCount == 1)
                textHeader_.start = textItem_.start;
            textHeader_.end = textOpen_ ? textItem_.end : lastTextTime_;
            writeRecord(textDsc_, tesPath_, 1, textHeader_, OT_TEXTDSCHEADER, kTextHeaderBytes);
            if (textOpen_) {
                textItem_.end = textEntry_.time;
                writeRecord(textDsc_, tesPath_, textItemPos(textHeader_.itemCount), textItem_, OT_TEXTDSCITEM,
                            kTrackItemBytes);
                textItem_.entryCount = 0;
            }
        }
        // dropEmptySection sets the section to -1; writing the item then would put back what it
        // cut off.
        if (item_.section >= 0)
            writeRecord(dsc_, dscPath, dscItemPos(header_.sectionCount - 1), item_, OT_DSCITEM, kDscItemBytes);
        if (hasAudio_ && item_.section >= 0)
            writeRecord(ads_, fileName_ + ".ads", adsItemPos(audioHeader_.itemCount), audioItem_, OT_ADSITEM,
                        kAdsItemBytes);
        // Closing writes out what the tracks' lazy writers still hold; a
        // failure there is a lost entry and is reported.
        for (auto& t : tracks_) {
            t->index.FileClose();
            t->data.FileClose();
        }
        textIndex_.FileClose();
        textData_.FileClose();
    } catch (...) {
        writing = std::current_exception();
    }
    // The full count stands in memory even when the descriptor could not be written.
    header_.totalFrames = total;
    item_.frameCount = 0;
    audioItem_.sampleCount = 0;
    releaseCrcTable();
    resetFiles();
    textOpen_ = false;
    // A descriptor that could not be written is reported ahead of a lost frame, as only one
    // exception can leave here.
    if (writing)
        std::rethrow_exception(writing);
    // A failed write that AddVideo or AddAudio raised is known to the
    // caller; one met only while closing is reported here.
    if (failure && !failureRaised_)
        std::rethrow_exception(failure);
    return 0;
}

} // namespace mrv::brennix
