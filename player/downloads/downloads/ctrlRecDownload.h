#pragma once
// The fetch of one recording kept on an Axis camera's own storage into a
// recording of this installation: the camera's description of the recording
// (time span, type, video format, frame rate) through a camera query object,
// then the recording played from the camera at the highest rate it delivers
// through a hidden camera control, every frame written as it comes with a
// time computed from the frame rate, and last the file set finished and its
// recs row completed. The id is reserved by a row of camid -2 when the fetch
// starts; the full row replaces it at the first frame written.
//
// Exactly one of Finish or Error follows each DownloadRec (Error possibly
// inside the call). Error leaves nothing behind: no row, no file. Cancel ends
// a fetch without either event, keeping what was written (nothing when no
// frame was).
//
// Runs on the owner's thread; the host needs a QApplication.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class QTimer;

namespace mrv::brennix {
class C_DBConnection;
class C_DBCam;
class CActiveRecording;
}
namespace mrv::falloway {
class CCamQuery;
}
namespace mrv::recording {
class CameraFrameSource;
}

namespace mrv::player {

class ctrlRecDownload : public QObject {
    Q_OBJECT
public:
    // What the description of a recording says.
    struct Description {
        std::int64_t start = 0; // FILETIME of the camera's local clock
        std::int64_t stop = 0;
        std::int16_t recType = 0;  // recs.rectype: 1 continuous, 2 triggered, 3 on demand, 0 other
        std::int16_t streamType = -1; // 0 JPEG, 2 MPEG-4, 3 H.264, -1 other
        std::int32_t frameRate = 0;
    };

    explicit ctrlRecDownload(QObject* parent = nullptr);
    ~ctrlRecDownload() override;

    // The player's open connection; every statement of a fetch runs on it.
    void setDBConn(mrv::brennix::C_DBConnection* db) { db_ = db; }

    // Starts the fetch of recording `id` of camera `CamID`, whole (both
    // times 0) or the part between two local date-times. The reserved recs
    // id once the description was asked for; -1 when the fetch failed at
    // once (Error was raised).
    std::int32_t DownloadRec(std::int16_t CamID, const QString& id, double StartTime, double EndTime);
    void Cancel();
    bool Busy() const { return busy_; }

    // The base path (folder and name, no extension) of the file set being
    // written; empty before the first frame.
    QString BaseName() const { return base_; }
    std::int32_t ReservedId() const { return reservedId_; }
    std::int32_t FramesWritten() const { return frameEvents_; }

    // The requests, on a base URL without credentials; the recording id is
    // percent-encoded.
    static QString DescriptionUrl(const QString& base, const QString& id);
    static QString PlayUrl(const QString& base, const QString& id, std::int16_t streamType, std::int64_t offset);
    // Reads the first recording of a list answer; nothing when the answer
    // or its times are not in the camera's form.
    static bool ReadDescription(const QByteArray& xml, Description& out);
    // A camera time as the edge list reads it (ParseEdgeTime), as a
    // FILETIME with its milliseconds; false when the text is not one.
    static bool ParseCameraTime(const QString& text, std::int64_t& fileTime);
    // hours * 65536 + minutes * 256 + seconds of the span between two dates.
    static std::int32_t PackedDuration(double start, double end);

signals:
    void Finish();
    void Error();
    void Progress(double pVal);

private:
    void onDescription();
    void onQueryError();
    void onNewImage();
    void onBroken();
    void deferredStep();
    void startPlay();
    bool createRecording();
    bool writeRow();
    void finishFetch();
    void failFetch();
    // Removes the reservation or full row and every file of the set.
    void discard();
    std::int64_t frameTime(std::int64_t k) const;

    mrv::brennix::C_DBConnection* db_ = nullptr;
    std::unique_ptr<mrv::falloway::CCamQuery> query_;
    std::unique_ptr<mrv::recording::CameraFrameSource> source_;
    std::unique_ptr<mrv::brennix::CActiveRecording> writer_;
    std::unique_ptr<mrv::brennix::C_DBCam> camera_;
    QTimer* tmrStartDownload = nullptr;
    int handle_ = 0;

    bool busy_ = false;
    bool cancelled_ = false;
    bool ending_ = false;  // the end was reached: further frames are not written
    bool inCall_ = false;
    bool failedInCall_ = false;
    QString recId_;
    QString baseUrl_;
    QString folder_;
    QString base_;
    QString user_, password_;
    Description desc_;
    std::int64_t fetchStart_ = 0, fetchEnd_ = 0;
    std::int64_t offset_ = 0;
    std::int64_t position_ = 0;
    std::int32_t frameEvents_ = 0;
    std::int32_t breaks_ = 0;
    std::int32_t reservedId_ = -1;
    bool created_ = false;
    bool rowWritten_ = false;
    bool configFound_ = false;
    QByteArray config_;
};

} // namespace mrv::player
