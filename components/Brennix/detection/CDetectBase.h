#pragma once
// What the camera and the I/O device detections share: the fields that
// describe the device and how to reach it, the camera query control that
// carries out their requests, and the matching of its reports to requests
// by number, so that the report of a cancelled request (or of an earlier
// detection) is dropped.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

namespace mrv::falloway {
class CCamQuery;
}

namespace mrv::brennix {

class CDetectBase : public QObject {
    Q_OBJECT
public:
    ~CDetectBase() override;

    bool RemoteMode = false;
    QString RemoteIP;
    std::int32_t RemotePort = 0;
    std::int32_t RemotePortProxy = 0;
    QString RemotePwd;
    bool UseProxy = false;
    QString Dispatcher;
    QString ip;
    std::int32_t Port = 0;
    QString Login;
    QString password;

    QString MAC() const { return m_MAC; }
    // Stops the running detection; no event follows.
    void Cancel();
    // Connect and receive time-out of every request (7000 ms).
    void setNetworkTimeout(std::int32_t ms);

signals:
    void DetectionCompleted();
    void DetectionError(short Reason);
    // A request goes out: make, sub-step, stage (0 model, 1 MAC).
    void RequestSent(const QString& brand, int step, int stage);

protected:
    explicit CDetectBase(QObject* parent);

    // Starts a detection: the relay setting, any request still running
    // cancelled.
    void beginDetection();
    // Sends one request with the query control's brand number; its report
    // comes to answerReady() or requestFailed(). An empty URL, or one the
    // query control cannot start, fails at once (code -1, info -1).
    void execute(const QString& url, std::int32_t queryBrand, const QString& brand, int step, int stage);
    void cancelRequest();
    // Ends the detection with one of the two events.
    void finish(bool completed, short reason = 0);
    QString answerText() const;
    QByteArray answerBytes() const;

    virtual void answerReady() = 0;
    virtual void requestFailed(std::int32_t code, std::int32_t info) = 0;

    bool m_Detecting = false;
    QString m_MAC;

private:
    std::unique_ptr<falloway::CCamQuery> m_CamQuery;
    std::uint64_t m_sent = 0;
    std::uint64_t m_reported = 0;
    std::uint64_t m_awaited = 0;
    bool m_inExecute = false;
    bool m_syncError = false;
    std::int32_t m_syncCode = 0;
    std::int32_t m_syncInfo = 0;
};

} // namespace mrv::brennix
