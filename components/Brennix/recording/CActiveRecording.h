#pragma once
// The recording writer: writes one recording file set from the frames and
// audio blocks of one camera, cut into sections at key frames, with an
// optional pre-alarm ring, metadata and text tracks, section insertion and
// time shift. Errors of the typed record file (ComError 1025-1032) reach the
// caller of AddVideo, AddAudio, AddMetaData, AddText and finish unchanged.
#include "recording/CStennard.h"
#include "recording/RecordTypes.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace mrv::brennix {

class RecordingLock;

class CActiveRecording {
public:
    static constexpr std::int32_t kDefaultSectionSizeLimit = 104857600;
    static constexpr int kLockWaitMs = 5000;
    // How often a young recording's frames go to the disk (until its first
    // lazy interval has passed).
    static constexpr int kYoungWriteMs = 500;

    CActiveRecording();
    ~CActiveRecording();
    CActiveRecording(const CActiveRecording&) = delete;
    CActiveRecording& operator=(const CActiveRecording&) = delete;

    // Raised when the frame-rate measure has produced the camera's rate.
    std::function<void()> NewFrameRate;
    // Diagnostic texts of the pre-alarm ring (default: the system's debug log).
    std::function<void(const std::string&)> DebugOutput;

    void setSyncPending(bool value) { syncPending_ = value; }
    double StartTime() const;
    double EndTime() const;
    // The end as the writer keeps it (100 ns ticks), below the whole seconds
    // of EndTime.
    std::int64_t EndFileTime() const { return header_.end; }
    // The end a recs row keeps: whole seconds, rounded up, so that the row's
    // span holds the last frame (EndTime drops its part of a second).
    double RowEndTime() const;
    std::uint8_t FPS(std::int16_t Index) const; // throws ComError 9 for another index
    std::int32_t TotalFrames() const { return header_.totalFrames + item_.frameCount; }
    void setFileName(const std::string& name) { fileName_ = name; }
    const std::string& FileName() const { return fileName_; }
    std::int32_t LastFrameType() const { return lastFrameType_; }
    // Frame data per section before a new one starts at a key frame.
    void setSectionSizeLimit(std::int32_t bytes) { sectionSizeLimit_ = bytes; }
    std::int32_t sectionSizeLimit() const { return sectionSizeLimit_; }
    // The young recording's write interval of the next recordings (0: only
    // the lazy interval; the benchmark compares both).
    void setYoungWriteMs(int ms) { youngWriteMs_ = ms; }

    std::int16_t PreInitialize(std::int16_t Format);
    // AudioFormat is the camera control's stream audio format (-1 none);
    // the recording keeps the audio word made of it.
    std::int16_t Initialize(const QString& CamName, std::int16_t Format, double FPS = -1, std::int16_t AudioFormat = -1,
                            std::int32_t Watermark = 0);
    // The same for a caller that already holds the recording's audio word.
    std::int16_t InitializeWithAudioWord(const QString& CamName, std::int16_t Format, double FPS, std::int16_t AudioWord,
                                         std::int32_t Watermark = 0);
    void SetConfigFrame(const QByteArray& pCF) { config_ = pCF; }
    std::int32_t AddVideo(const QByteArray& Bytes, std::int64_t FrameDate = 0);
    std::int32_t AddAudio(const QByteArray& Bytes);
    void ReSync() { synchronised_ = false; }
    std::int16_t finish();

    // Pre-alarm ring.
    bool Buffering() const { return buffering_; }
    void setBuffering(bool value);
    void InitializeBuffer(std::int32_t Frames = -1, std::int32_t Seconds = -1);
    std::int32_t AddVideoToBuffer(const QByteArray& Bytes);
    std::int32_t AddVideoToBufferWithTimeStamp(const QByteArray& Bytes, std::int64_t FrameDate);
    std::int32_t AddVideoToBufferInt(const QByteArray& Bytes, std::int64_t FrameDate);
    std::int32_t AddAudioToBuffer(const QByteArray& Bytes);
    // Writes the kept frames into the recording. A write that fails raises
    // its error as AddVideo does, and the frames not yet written are dropped.
    void FlushBuffer();
    // Frames the ring holds now.
    int bufferedFrames() const;
    int bufferSlots() const { return static_cast<int>(ring_.size()); }

    // Section insertion and time shift.
    void InsertSection(const std::string& pfilename);
    void ShiftTime(double pNewStartTime);

    // Metadata and text tracks.
    std::int32_t MetaData() const { return metaData_; }
    void InitializeMetaData(std::int32_t p_MetaData);
    std::int32_t AddMetaData(std::int16_t Id, const QByteArray& Bytes);
    bool Text() const { return text_; }
    void InitializeText(bool pDelDSCItemIdx = true);
    std::int32_t AddText(const QByteArray& Bytes, std::int64_t TextDate = 0);

private:
    struct Slot {
        QByteArray video;
        QByteArray audio;
        std::int64_t time = 0;
        std::int32_t type = 0;
    };
    struct MetaTrack {
        std::int32_t type = 1;
        CStennard index, dsc, data;
        IndexEntry entry;
        MetaDataDscHeader header;
        TrackDscItem item;
    };

    std::int64_t now() const;
    bool started() const { return !dsc_.FileName().empty(); }
    std::int32_t StartSection(bool First, std::int64_t FrameDate);
    void WriteFrameRate();
    std::int32_t AddSyncRecord(std::int64_t Time);
    void measureFrame(std::int64_t frameDate);
    void closeSectionFiles();
    void closeSectionFilesChecked();
    // Closes the open section's files and makes its item (and the position
    // of the next frame) say what they hold; returns the first write failure
    // of the section (the one AddVideo or AddAudio raised, else one met
    // while closing) or none.
    std::exception_ptr settleSection();
    // The open section's frames and sound as its closed files hold them.
    void measureSection();
    // Takes the open section, which holds no frame, out of the set.
    void dropEmptySection();
    // Runs a write of the open section; a failure is kept, so that nothing
    // more is written behind the gap it left, and raised.
    template <typename F>
    void sectionWrite(F&& write);
    void makeRing(std::int32_t frames);
    void resetFiles();
    // Drops the lock, files, tracks, totals and integrity table of the
    // recording written before.
    void forgetRecording();
    void releaseCrcTable();
    int nextSectionNumber(int current) const;
    std::string metaDscPath(int track) const;
    void debug(const std::string& text) const;
    void resetText(bool keepSection);

    std::string fileName_;
    std::unique_ptr<RecordingLock> lock_;
    DscHeader header_;
    DscItem item_;
    IndexEntry entry_;
    AdsHeader audioHeader_;
    AdsItem audioItem_;
    CStennard dsc_, ads_, data_, index_, audio_;
    bool hasAudio_ = false;
    QString camName_;
    std::int32_t sectionSizeLimit_ = kDefaultSectionSizeLimit;
    int youngWriteMs_ = kYoungWriteMs;
    bool utc_ = false;
    bool synchronised_ = false;
    bool measuring_ = false;
    std::int16_t counted_ = 0;
    std::int64_t measureStart_ = 0;
    double rate_ = -1;
    bool preInitialised_ = false;
    QByteArray config_ = QByteArray(1, '\0');
    std::int32_t watermark_ = 0;
    std::int32_t crcTable_ = 0;
    bool syncPending_ = false;
    std::int32_t lastFrameType_ = 0;
    // A section change that could not take the lock: retried at the next key frame.
    bool sectionChangeDue_ = false;
    // The first write of the open section that failed: the section takes
    // no more frames or sound (its files would get them behind a gap).
    std::exception_ptr writeFailure_;
    // The failure was raised to the caller already (finish does not again).
    bool failureRaised_ = false;
    // Position of the open section's first frame record (behind its
    // configuration frame).
    std::int32_t firstPosition_ = 1;
    // Time of the last frame of the sections closed so far.
    std::int64_t closedEnd_ = 0;
    // Section numbers taken by inserted sections, never given to new ones.
    std::set<int> insertedSections_;

    // Pre-alarm ring.
    bool buffering_ = false;
    bool routingChange_ = false;
    bool secondsMode_ = false;
    std::int32_t preAlarmSeconds_ = 0;
    std::vector<Slot> ring_;
    int readIdx_ = 0, writeIdx_ = 0;
    int ringCap_ = 0;

    // Tracks.
    std::int32_t metaData_ = 0;
    std::vector<std::unique_ptr<MetaTrack>> tracks_;
    bool text_ = false;
    bool textOpen_ = false;
    std::string textIndexPath_, textDataPath_, tesPath_;
    CStennard textIndex_, textDsc_, textData_;
    IndexEntry textEntry_;
    TextDscHeader textHeader_;
    TrackDscItem textItem_;
    std::int64_t lastTextTime_ = 0;
};

} // namespace mrv::brennix
