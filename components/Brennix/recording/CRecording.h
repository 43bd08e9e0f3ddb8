#pragma once
// The recording reader: opens a recording file set under its lock mutex
// (also one whose writer is still running or stopped without finishing, the
// older layouts without a descriptor and archived copies) and gives its frames
// by number or time, its audio samples and its metadata and text entries.
// Times are FILETIME values; members without "UTC" take and give local time
// of the configured zone, the UTC ones UTC. Read and open failures are
// reported by the members' failure results.
#include "files/C_File.h"
#include "recording/RecordTypes.h"
#include "recording/RecordingRoots.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mrv::brennix {

class CRecording {
public:
    static constexpr int kLockWaitMs = 10000;

    CRecording();
    ~CRecording();
    CRecording(const CRecording&) = delete;
    CRecording& operator=(const CRecording&) = delete;

    // Settings (before LoadRecording).
    bool CachingEnabled() const { return caching_; }
    void setCachingEnabled(bool v) { caching_ = v; }
    bool KeepOpen() const { return keepOpen_; }
    void setKeepOpen(bool v) { keepOpen_ = v; }
    bool Prefetch() const { return prefetch_; }
    void setPrefetch(bool v) { prefetch_ = v; }
    bool MetaDataEnabled() const { return metaDataEnabled_; }
    void setMetaDataEnabled(bool v) { metaDataEnabled_ = v; }
    bool Remote() const { return remote_; }
    void setRemote(bool v) { remote_ = v; }
    const std::string& RemoteHost() const { return remoteHost_; }
    void setRemoteHost(const std::string& v) { remoteHost_ = v; }
    std::int32_t RemotePort() const { return remotePort_; }
    void setRemotePort(std::int32_t v) { remotePort_ = v; }
    const std::string& RemotePassword() const { return remotePassword_; }
    void setRemotePassword(const std::string& v) { remotePassword_ = v; }

    std::int32_t LoadRecording(const std::string& pfilename);
    void CloseRecording();
    // After a failed LoadRecording: true when files of the set are there but
    // no frame of it reached the disk (its writer ended, or failed to write,
    // before its first frames were out: no descriptor, an empty one or a
    // header without items over an empty first index, or a first section
    // item never written);
    // false when the set is missing, locked or damaged.
    bool NoFrameWritten() const { return noFrameWritten_; }
    // True when the descriptor's header was read (the name and times of a
    // set without frames are then known).
    bool HeaderRead() const { return headerRead_; }

    // Properties of the loaded recording.
    bool Archived() const { return archived_; }
    std::int32_t ArchivedCamID() const { return archivedCamId_; }
    std::uint8_t ArchivedRecType() const; // ComError 6 (overflow) when it does not fit
    QString ArchivedAlarmID() const { return archivedAlarmId_.trimmed(); }
    std::uint8_t Wm() const;
    QString Name() const;
    std::int32_t Duration() const;
    // Frame-rate value × 256 + the unit's character code.
    std::int32_t FPS() const;
    double BytesPerSample() const;
    std::int64_t AudioTime() const { return audioTime_; }
    std::int64_t StartTime() const;
    std::int64_t EndTime() const;
    std::int64_t StartTimeUTC() const;
    std::int64_t EndTimeUTC() const;
    bool UTC() const { return header_.timeBase == 1; }
    std::int32_t TotalFrames() const { return header_.totalFrames; }
    const std::string& FileName() const { return fileName_; }
    bool HasAudio() const { return hasAudio_; }
    std::uint8_t VideoFormat() const { return header_.videoFormat; }
    std::int32_t AudioFormat() const { return audioHeader_.audioFormat; }
    bool HasMetaData() const { return hasMetaData_; }
    std::int32_t TotalMetaDataTracks() const { return hasMetaData_ ? static_cast<std::int32_t>(tracks_.size()) : -1; }
    bool HasText() const { return hasText_; }
    // Number of sections as loaded.
    int sectionCount() const { return static_cast<int>(sections_.size()); }
    const DscItem& section(int slot) const { return sections_.at(static_cast<std::size_t>(slot)).item; }

    // Frames (frame 0: the configuration frame of formats 1, 3 and 5).
    std::int16_t GetImage(std::int32_t p_ImgIdx, QByteArray& p_Image, std::int32_t& p_ImageSz, std::int64_t& p_Date,
                          std::uint8_t* p_FrameType = nullptr, std::uint8_t p_Scale = 255,
                          const QVariant& p_Quality = QVariant(255), std::uint8_t p_StreamType = 0);
    std::int16_t GetImageUTC(std::int32_t p_ImgIdx, QByteArray& p_Image, std::int32_t& p_ImageSz, std::int64_t& p_Date,
                             std::uint8_t* p_FrameType = nullptr, std::uint8_t p_Scale = 255,
                             const QVariant& p_Quality = QVariant(255), std::uint8_t p_StreamType = 0);
    void GetImageData(std::int32_t p_ImgIdx, std::int32_t& p_ImageSz, std::int64_t& p_Date, std::uint8_t* p_FrameType = nullptr);
    void GetImageDataUTC(std::int32_t p_ImgIdx, std::int32_t& p_ImageSz, std::int64_t& p_Date,
                         std::uint8_t* p_FrameType = nullptr);
    std::int32_t GetFrameIndexByDate(std::int64_t& p_Date, bool p_UpDateDate = false);
    std::int32_t GetFrameIndexByDateUTC(std::int64_t& p_Date, bool p_UpDateDate = false);
    std::int32_t GetPrevIFrameNum(std::int32_t p_Idx);
    // Deletes the recording's set (RecordingSet.h: its own file names, matched
    // literally, in its folder) holding the recording's lock, unless the
    // caller holds it already (p_LockHeld). Locally the base's folder must
    // lie in one of the recording roots (a base outside them is refused and
    // logged to syslog); remotely the service checks its own. 0, or -1 when
    // the base names no recording, the lock stays taken, nothing matched, a
    // file could not be deleted or the service refused; kDeleteInUse
    // (nothing deleted) while a writer or a player has a file of the set
    // open (RecordingSetInUse); kDeleteOutsideRoots (nothing deleted) for a
    // local base outside the roots.
    static constexpr std::int32_t kDeleteInUse = -2;
    static constexpr std::int32_t kDeleteOutsideRoots = -3;
    std::int32_t DeleteRecording(const std::string& p_FileName = {}, bool p_LockHeld = false);
    // The folders local deletions may reach (none: every local deletion is
    // refused).
    void setRecordingRoots(RecordingRoots roots) { recordingRoots_ = std::move(roots); }
    void ClearVideoCache();

    // Audio.
    std::int32_t SetAudioPosition(std::int64_t p_Date);
    std::int32_t GetSamples(QByteArray& p_Buf, std::int32_t p_SamplesDesired, std::int32_t& p_SamplesRead);

    // Metadata tracks.
    std::int32_t GetMetaDataTrackType(std::int32_t track) const;
    std::int32_t TotalMetaData(std::int32_t track) const;
    void GetMetaDataData(std::int32_t track, std::int32_t idx, std::int32_t& size, std::int64_t& date);
    void GetMetaDataDataUTC(std::int32_t track, std::int32_t idx, std::int32_t& size, std::int64_t& date);
    std::int16_t GetMetaData(std::int32_t track, std::int32_t idx, QByteArray& data, std::int32_t& size, std::int64_t& date);
    std::int16_t GetMetaDataUTC(std::int32_t track, std::int32_t idx, QByteArray& data, std::int32_t& size,
                                std::int64_t& date);
    std::int32_t GetMetaDataIndexByDate(std::int32_t track, std::int64_t& date, bool update = false);
    std::int32_t GetMetaDataIndexByDateUTC(std::int32_t track, std::int64_t& date, bool update = false);
    std::int32_t LoadMetaDataInMemory(std::int32_t track);
    std::int32_t GetMetaDataFromMemory(std::int32_t track, std::int32_t idx, QVariant& value, std::int64_t& date) const;

    // Text track.
    std::int32_t TotalText() const { return hasText_ ? textHeader_.total : -1; }
    std::int16_t GetText(std::int32_t idx, QByteArray& text, std::int32_t& size, std::int64_t& date);
    std::int16_t GetTextUTC(std::int32_t idx, QByteArray& text, std::int32_t& size, std::int64_t& date);
    void GetTextData(std::int32_t idx, std::int32_t& size, std::int64_t& date);
    void GetTextDataUTC(std::int32_t idx, std::int32_t& size, std::int64_t& date);
    std::int32_t GetTextIndexByDate(std::int64_t& date, bool update = false);
    std::int32_t GetTextIndexByDateUTC(std::int64_t& date, bool update = false);
    std::int32_t LoadTextInMemory();
    std::int32_t GetTextFromMemory(std::int32_t idx, QVariant& text, std::int64_t& date) const;

private:
    // What a search by time sees of an index entry.
    struct Probe {
        std::int64_t time = 0;
        bool empty = false;
    };
    struct Section {
        DscItem item;
        std::unique_ptr<C_File> index, data, audio;
        bool indexReadable = false;
        // The section's index file, read once in one piece on first use
        // (local recordings in the descriptor layout) and kept as read; a
        // section that a writer still fills gets its new entries on the next
        // look.
        QByteArray indexBytes;
        std::size_t cachedEntries() const { return static_cast<std::size_t>(indexBytes.size()) / kIndexEntryBytes; }
        // Without it, a search by time probes the index as a binary search
        // does, and keeps none of it but the probes of the search's first
        // levels: the same few thousand entries for every search of the
        // section, kept by their node in the search tree. The first ones are
        // read one at a time (fewProbes), then all in one pass through the
        // index (probeTimes, probeState). The entries below them lie close
        // together and come in one read (indexChunk_). Megabytes of index in
        // fresh memory cost more in page faults than these reads.
        std::vector<std::pair<std::uint32_t, Probe>> fewProbes; // (node, probe)
        std::vector<std::int64_t> probeTimes;                   // by node, 1 the root
        std::vector<std::uint8_t> probeState; // 0 beyond the index, 1 read, 2 an empty entry
        std::int32_t probedFor = -1;          // frame count the probes were read at
    };
    struct Located {
        int slot = -1;
        IndexEntry entry;
    };
    struct Track {
        MetaDataDscHeader header;
        std::vector<TrackDscItem> items;
        std::vector<std::unique_ptr<C_File>> index, data;
        std::vector<float> values;
        std::vector<std::int64_t> times;
    };
    struct TextSlot {
        int section = -1;
        std::unique_ptr<C_File> index, data;
    };
    // Which track a lookup is about: a metadata track number, or the text track.
    struct TrackRef {
        bool text = false;
        int track = 0;
    };

    std::unique_ptr<C_File> newReader(bool caching) const;
    std::int32_t failLoad();
    bool loadDescriptor();
    bool loadOlderLayout();
    bool rebuildLastSection();
    void checkClosedSections();
    // Of the first `upTo` entries of a section's index, the number up to the
    // last frame whose record lies wholly in a data file of `dataLength`
    // bytes (`last` gets its entry); entries never written (time 0) and those
    // whose bytes did not reach the data file are no frames. -1 when the
    // index cannot be read.
    std::int32_t framesInFiles(C_File& index, std::int32_t upTo, std::int64_t dataLength, IndexEntry& last) const;
    // True when the first section's index of the set holds no entry.
    bool firstIndexEmpty() const;
    bool loadAudio();
    bool loadTracks();
    bool repairTrack(std::vector<TrackDscItem>& items, std::int32_t& total, std::int64_t& headerEnd, bool text, int track);
    void dropLastSection();
    std::int64_t convertLegacy(std::int64_t t) const;
    // Opens the section's files; `indexOnly` (a search by time) leaves the
    // data, audio and track files for the first call that reads frames.
    void openSection(int slot, bool indexOnly = false);
    // Frame n (1-based). When it cannot be found, `below` (if given) gets the
    // highest frame number under n worth trying next.
    std::optional<Located> locate(std::int32_t n, std::int32_t* below = nullptr);
    bool loadSectionIndex(Section& s);
    IndexEntry cachedEntry(const Section& s, std::size_t i) const;
    // Entry `i` (0-based) of a section's index for a search whose remaining
    // entries are `first`..`last`: from the whole index when it is in memory,
    // otherwise from the kept probes or a read. `node` is the probe's node in
    // the search tree (1 the root, 2n and 2n+1 below n), 0 for the entry a
    // search ends on.
    std::optional<Probe> searchEntry(Section& s, std::size_t i, std::size_t first, std::size_t last, std::uint32_t node);
    // Reads the entries of every kept node in one pass through the index
    // (probeTimes and probeState already sized).
    bool loadProbes(Section& s);
    std::optional<Located> locateSpread(std::int32_t n);
    std::int64_t toMember(std::int64_t t, bool utc) const;
    std::int64_t fromMember(std::int64_t t, bool utc) const;
    std::int16_t getImage(std::int32_t idx, QByteArray& img, std::int32_t& sz, std::int64_t& date, std::uint8_t* type,
                          std::uint8_t scale, const QVariant& quality, std::uint8_t stream, bool utc);
    void getImageData(std::int32_t idx, std::int32_t& sz, std::int64_t& date, std::uint8_t* type, bool utc);
    std::int32_t frameIndexByDate(std::int64_t& date, bool update, bool utc);
    int findSection(std::int64_t t) const;
    // Tracks.
    void openTrackSection(int slot);
    C_File* trackIndexReader(TrackRef ref, int item);
    C_File* trackDataReader(TrackRef ref, int item);
    const std::vector<TrackDscItem>* trackItems(TrackRef ref) const;
    std::int32_t trackTotal(TrackRef ref) const;
    bool trackEntry(TrackRef ref, std::int32_t n, IndexEntry& entry, int& item);
    std::int16_t getTrackEntry(TrackRef ref, std::int32_t n, QByteArray* data, std::int32_t& size, std::int64_t& date,
                               bool utc);
    std::int32_t trackIndexByDate(TrackRef ref, std::int64_t& date, bool update, bool utc);
    std::int32_t loadTrackInMemory(TrackRef ref);
    void selectTextSlot(int sectionNumber);

    // Settings.
    bool caching_ = true, keepOpen_ = true, prefetch_ = false, metaDataEnabled_ = false, remote_ = false;
    std::string remoteHost_, remotePassword_;
    std::int32_t remotePort_ = 0;

    bool loaded_ = false;
    bool noFrameWritten_ = false;
    bool headerRead_ = false;
    bool descriptorEmpty_ = false;
    // The last section is still being written (the writer had not finished
    // when the set was loaded): it may grow when it is opened again.
    bool growing_ = false;
    std::string fileName_;
    // Reused for reading index entries, so that its pages are touched once:
    // whole entries of `chunkSection_` from `chunkFirst_` on, as read when it
    // had `chunkFor_` entries (none: nullptr).
    QByteArray indexChunk_;
    const Section* chunkSection_ = nullptr;
    std::size_t chunkFirst_ = 0;
    std::int32_t chunkFor_ = -1;
    RecordingRoots recordingRoots_;
    bool archived_ = false;
    std::int32_t archivedCamId_ = 0;
    std::int16_t archivedRecType_ = 0;
    QString archivedName_;
    std::int32_t archivedDuration_ = 0;
    std::string archivedFps_;
    std::int16_t archivedWm_ = 0;
    QString archivedAlarmId_;
    DscHeader header_;
    int indexFormat_ = 0; // 0 descriptor, 1 22-byte entries, 2 16-byte entries
    bool legacy_ = false;
    std::vector<Section> sections_;

    bool hasAudio_ = false;
    AdsHeader audioHeader_;
    std::vector<AdsItem> audioItems_;
    bool hasResync_ = false;
    std::vector<SyncRecord> resync_;
    int audioSection_ = 0;
    std::int32_t audioSample_ = -1;
    std::int64_t audioTime_ = 0;

    bool hasMetaData_ = false;
    std::vector<Track> tracks_;
    bool hasText_ = false;
    TextDscHeader textHeader_;
    std::vector<TrackDscItem> textItems_;
    std::vector<TextSlot> textSlots_;
    int currentTextSlot_ = -1;
    std::vector<QString> texts_;
    std::vector<std::int64_t> textTimes_;
};

} // namespace mrv::brennix
