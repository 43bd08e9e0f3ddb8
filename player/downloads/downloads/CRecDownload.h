#pragma once
// The copy of one recording (whole, or the frames between two times) into a
// new recording file set in a local folder, with its audio and texts, its
// ".rec" metadata file and its ".rcm" camera file. The frames are copied on
// a worker thread; FrameDownloaded reaches the owner's thread queued and at
// most ten times a second (and once for the last frame). The copy adds no
// row to recs: registering the set is the caller's business.
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::player {

class CRecDownload : public QObject {
    Q_OBJECT
public:
    // Results of a copy. A cancelled copy is not a finished one: its caller
    // imports nothing.
    static constexpr int kDone = 0;
    static constexpr int kCancelled = 1;
    static constexpr int kFailed = -1;

    explicit CRecDownload(QObject* parent = nullptr);
    ~CRecDownload() override; // cancels a running copy and waits for it

    // The connection of the recording's row and of the remote settings; it
    // is used on the owner's thread only.
    void setDBConn(mrv::brennix::C_DBConnection* db) { db_ = db; }
    void setDestFolder(const QString& folder) { destFolder_ = folder; }
    QString DestFolder() const { return destFolder_; }
    // Base name (no folder, no extension) of the set of the last copy; set
    // before the first frame is copied.
    QString FileName() const;
    // Frames written by the last copy.
    std::int32_t FramesWritten() const { return framesWritten_; }

    // Re-encoding of a remote source: quality 10-100 %, scale 1, 2, 4 or 8,
    // stream 0 JPEG or 1 MPEG-4 (H.264 instead where the server can).
    void SetRecodingParams(bool recode, std::uint8_t quality, std::uint8_t scale, std::uint8_t stream);
    // Thread-safe; a running copy stops before its next frame.
    void CancelDownload() { cancel_ = true; }

    // Starts the copy of recording `id` (FILETIME bounds, 0: unbounded; an
    // empty name: the source's base name, with "-first-last" for a range).
    // False when a copy is running already. Finished(result) follows.
    bool StartPartialDownload(std::int32_t id, const QString& name, std::int64_t start, std::int64_t end);
    // The same, waiting for the result while the owner's events run.
    int PartialDownload(std::int32_t id, const QString& name, std::int64_t start, std::int64_t end);
    bool Running() const { return worker_.joinable() && !finished_; }

    // Fetches every file of recording `id`'s set from the server of the
    // connection, unchanged, into DestFolder: 0, or -1 with none of the
    // files it fetched left behind.
    int DownloadRecording(std::int32_t id);
    // The same for the set whose stored path (as the server knows it) is
    // `file`, without or with its extension.
    int DownloadServerSet(const QString& file);
    // One file of the server into a local path (a link there is not
    // followed): 0, or -1 with the target removed.
    int CopyServerFile(const QString& source, const QString& target);
    // Whether a name the server listed may become a local file of the set
    // of base name `base`: a plain file name that begins with it.
    static bool AcceptableServerName(const QString& name, const QString& base);

    static std::int32_t SampleRateOfAudioFormat(std::int32_t audioFormat);

    // Tests: called on the copying thread before each frame of the range is
    // copied, with its frame number.
    std::function<void(std::int32_t frame)> frameSpy;

signals:
    void FrameDownloaded(std::int32_t done, std::int32_t total);
    void Finished(int result);

private:
    struct Job;
    void run(std::shared_ptr<Job> job);
    void finishJob(std::shared_ptr<Job> job, int result);
    void setFileName(const QString& name);

    mrv::brennix::C_DBConnection* db_ = nullptr;
    QString destFolder_;
    bool recode_ = false;
    std::uint8_t quality_ = 0;
    std::uint8_t scale_ = 0;
    std::uint8_t stream_ = 0;
    bool h264Copy_ = false;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> finished_{true};
    std::atomic<std::int32_t> framesWritten_{0};
    mutable std::mutex nameLock_;
    QString fileName_;
    std::thread worker_;
};

} // namespace mrv::player
