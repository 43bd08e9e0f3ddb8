#pragma once
// The retention tool's handle on one recording's file set: its lock (the
// mutex the writer and the players take too), its descriptor header, and the
// deletion of the whole set or of its oldest section.
//
// A recording is in use while any process has one of its files open (the
// platform's "open with no sharing" test fails then): such a set is neither
// deleted whole nor cut while it has no end recorded.
#include "RetentionLog.h"

#include "recording/RecordTypes.h"
#include "recording/RecordingRoots.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace mrv::brennix {
class RecordingLock;
}

namespace mrv::ketterly {

class CRecManager {
public:
    // Lines go to `log` when given.
    explicit CRecManager(RetentionLog* log = nullptr);
    ~CRecManager();
    CRecManager(const CRecManager&) = delete;
    CRecManager& operator=(const CRecManager&) = delete;

    // Whole sets are deleted only in these folders; without them nothing is.
    void setRecordingRoots(brennix::RecordingRoots roots) { roots_ = std::move(roots); }

    // Opens the manager on a recording: its descriptor path (".dsc", or
    // ".dat" of older recordings; a share path with or without its login) or
    // its base path. The header of a previous recording is cleared, so no
    // value of it can be read as this one's. Only while no lock is held.
    void setFileName(const QString& path);
    // The recording's base path (local, without extension).
    QString FileName() const { return base_; }

    // Header values as LoadInfo last read them (zero before).
    std::int64_t StartTime() const;   // FILETIME of the start
    std::int64_t EndTime() const;     // FILETIME of the end, 0 when none
    // Hours << 16 | minutes << 8 | seconds from start to end; 0 without an
    // end. Throws ComError 6 when the span does not fit (32768 hours on).
    std::int32_t Duration() const;
    std::int32_t TotalFrames() const { return header_.totalFrames; }
    std::int32_t Sections() const { return header_.sectionCount; }
    bool UTC() const { return header_.timeBase == 1; }

    // 0 when the recording's lock is held (waited for at most 1000 ms; a
    // hold already taken by this manager is counted again), -1 otherwise.
    int LockRecording();
    // Releases one hold; always 0.
    int UnlockRecording();
    // Reads the descriptor header; 0, or -1 (header unchanged).
    int LoadInfo();
    // Deletes every file of the set; 0 (also when none is left), -1 when
    // the lock is not had, the set is in use or lies outside the recording
    // folders, or a file stays.
    int DeleteRecording();
    // Cuts the oldest section: the number of sections left, 0 when none is
    // (the set was deleted whole, or its header lists none), -1 on a failure
    // (lock, unreadable descriptor, error), -2 while it is being written.
    int DeleteFirstSection();

    // Extension of a section file: kind 0 frame index ... 6 text data
    // ("hhh"/"h00012", "000.nnn"/"000.n00012" ...); empty for another kind.
    static QString SectionFileExt(int section, int kind, int track = 0);
    // Whether 8 header bytes hold a date value rather than a FILETIME.
    static bool IsLocalDate(std::int64_t bits);

private:
    void logLine(const QString& text, bool error = false) const;
    QString plainPath() const;
    bool inUse() const;
    bool deleteSection(int section, int kind, int track, bool log);
    int cutTracks(int deleted);

    RetentionLog* log_;
    QString base_;
    QString given_;
    brennix::DscHeader header_;
    std::unique_ptr<brennix::RecordingLock> lock_;
    int holds_ = 0;
    brennix::RecordingRoots roots_;
};

} // namespace mrv::ketterly
