#pragma once
// The I/O state control: reads the virtual I/O module's state stream (an
// HTTP response that never ends, one state record after the other, each with
// an "INPUTS=" and an "OUTPUTS=" line) and raises OnNewState with the text of
// each record on the owner's event loop. With Reconnect set it starts over by
// itself after a broken or failed connection. Its events are callbacks, run
// on the owner's thread.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace mrv::corrimar {

class MRVNetZEMBControl : public QObject {
public:
    explicit MRVNetZEMBControl(QObject* parent = nullptr);
    ~MRVNetZEMBControl() override;

    QString Username() const { return username_; }
    void setUsername(const QString& v) { username_ = v; }
    QString Password() const { return password_; }
    void setPassword(const QString& v) { password_ = v; }
    QString URL() const { return url_; }
    void setURL(const QString& v) { url_ = v; }
    // Milliseconds without any byte before a connection counts as broken.
    std::int32_t NetworkTimeout() const { return timeout_; }
    void setNetworkTimeout(std::int32_t ms) { timeout_ = ms; }
    bool Reconnect() const { return reconnect_; }
    void setReconnect(bool v) { reconnect_ = v; }
    // Wait before a reconnect (tests shorten it).
    void setReconnectDelay(int ms) { retry_.setInterval(ms); }

    // Stops the reader, then starts it again.
    void Play();
    void Stop();
    bool isPlaying() const { return reply_ != nullptr; }

    // Events.
    std::function<void()> OnConnectionBroken;
    std::function<void()> OnConnectionFailed;
    std::function<void(const QString& state, int length)> OnNewState;

private:
    void emitState();
    void onData();
    void onFinished();
    void takeLines();

    QNetworkAccessManager* nam_;
    QNetworkReply* reply_ = nullptr;
    QTimer retry_;
    QString username_, password_, url_;
    std::int32_t timeout_ = 10000;
    bool reconnect_ = false;
    bool gotData_ = false;
    bool authTried_ = false;
    QByteArray pending_;   // bytes of an unfinished line
    QStringList record_;   // lines of the record being read
    bool hasInputs_ = false, hasOutputs_ = false;
};

} // namespace mrv::corrimar
