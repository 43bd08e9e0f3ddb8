#pragma once
// C_PreAlarm: fetches the clip a camera kept in its own storage just before
// an alarm ("/recordings/lastalarm.txt" names it, its ".hhh" index and ".dat"
// frames follow), converts the camera's index into the recording's index
// format and leaves both in two temporary files whose common path (FileName)
// the recording writer inserts as a section of its own.
//
// States: 5 idle or failed, 0 asking for the clip name (repeated every second
// while the camera still records or has none), 1 fetching the index, 2
// fetching the frames, 3 clip ready. Everything runs on the owner's thread.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>

namespace mrv::recording {

class InetTransfer;

class C_PreAlarm : public QObject {
    Q_OBJECT
public:
    // Repeats of the clip-name request before a camera that never has a clip
    // counts as failed.
    static constexpr int kMaxNameRequests = 60;
    static constexpr int kRetryMs = 1000;

    explicit C_PreAlarm(QObject* parent = nullptr);
    // Drops the transfer and deletes the temporary files.
    ~C_PreAlarm() override;

    // "http://address:port" of the camera, without credentials.
    const QString& m_URL() const { return url_; }
    void setM_URL(const QString& url) { url_ = url; }
    // Credentials go to the transfer, never into the address.
    void setCredentials(const QString& user, const QString& password);
    const QString& m_CameraName() const { return cameraName_; }
    void setM_CameraName(const QString& v) { cameraName_ = v; }
    std::int64_t EndTime() const { return endTime_; }
    void setEndTime(std::int64_t v) { endTime_ = v; }
    // Path of the two temporary files without their extension.
    QString FileName() const;
    void CleanUp();
    void setNumCams(std::uint8_t v) { numCams_ = v; }
    void setRecId(std::int32_t v) { recId_ = v; }
    const QString& CamModel() const { return camModel_; }
    void setCamModel(const QString& v) { camModel_ = v; }
    std::uint8_t CamNum() const { return camNum_; }
    void setCamNum(std::uint8_t v) { camNum_ = v; }
    double CamId() const { return camId_; }
    void setCamId(double v) { camId_ = v; }
    std::uint8_t state() const { return state_; }
    void setInetCtrl(InetTransfer* inet);
    // Whole seconds since Start.
    std::int32_t AliveTm() const;
    void Start();

    // Frame times of the clip are converted to UTC for recordings kept in UTC.
    void setUtc(bool utc) { utc_ = utc; }
    // Where the temporary files go (default: the installation's tmp folder).
    void setTempFolder(const QString& folder) { tempFolder_ = folder; }
    using LogSink = std::function<void(int number, const QString& text, bool error, const QString& tag)>;
    void setLogSink(LogSink sink) { log_ = std::move(sink); }

    // The camera index (22-byte entries) as the recording's index (16-byte
    // entries); 0, or -1 with the reason in *error.
    static int ConvertIndex(const QByteArray& cameraIndex, std::int64_t endTime, bool utc, QByteArray* converted,
                            QString* error);
    // The clip name of a last-alarm note: its last line, which must be a
    // plain name; empty when there is none.
    static QString ClipName(const QByteArray& note);

signals:
    void StateChanged();

private:
    void onInet(int state);
    void requestNote();
    void GetCameraFileName();
    int SaveTmpFile();
    int ConvertHHHFormat();
    QString folderPath() const;
    bool reserveFiles(QString* error);
    void fail();
    void setStateAndNotify(std::uint8_t s);
    void log(int number, const QString& text, bool error) const;

    QString url_, cameraName_, camModel_, clipName_, indexPath_, dataPath_, tempFolder_;
    std::uint8_t numCams_ = 0, camNum_ = 0, state_ = 5;
    std::int32_t recId_ = 0;
    double camId_ = 0;
    std::int64_t endTime_ = 0;
    qint64 startMs_ = 0;
    bool utc_ = false;
    int nameRequests_ = 0;
    InetTransfer* inet_ = nullptr;
    QTimer retry_;
    LogSink log_;
};

} // namespace mrv::recording
