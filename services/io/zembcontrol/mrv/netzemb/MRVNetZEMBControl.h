#pragma once
// The I/O state control. It keeps one HTTP GET request open to a URL that
// streams text (an I/O module's state push, a camera's event stream),
// directly or through stream relays (`Dispatcher`), cuts out every record
// from `StartMarker` to `EndMarker` and hands its text to the owner with
// OnNewState: the text from the start marker up to the line end before the
// end marker. With the default markers each state push part of an I/O
// module gives one "INPUTS=...\r\nOUTPUTS=..." text.
//
// The stream is read by libcurl on a reader thread; every event runs on the
// thread that owns the control (it needs that thread's Qt event loop). The
// reader hands one record at a time: it waits for the owner to return from
// OnNewState before it hands the next, and an owner that keeps it waiting
// 5 s breaks the stream. With Reconnect set, a failed or broken stream is
// requested again after a pause that starts at 1 s and doubles up to 30 s
// while the stream keeps failing; a record received resets it.
//
// The control writes no log; the relay requests it builds carry the
// credentials in base64 and are never shown.
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace mrv::netzemb {

class MRVNetZEMBControl : public QObject {
public:
    static constexpr int kMarkerLimit = 63;

    explicit MRVNetZEMBControl(QObject* parent = nullptr);
    ~MRVNetZEMBControl() override;

    QString Username() const { return username_; }
    void setUsername(const QString& v) { username_ = v; }
    QString Password() const { return password_; }
    void setPassword(const QString& v) { password_ = v; }
    QString URL() const { return url_; }
    void setURL(const QString& v) { url_ = v; }
    // Connect time-out and longest silence of the stream, in milliseconds;
    // also the longest wait for the reader in Stop.
    std::int32_t NetworkTimeout() const { return timeout_; }
    void setNetworkTimeout(std::int32_t ms) { timeout_ = ms; }
    // Stored only.
    bool AutoStart() const { return autoStart_; }
    void setAutoStart(bool v) { autoStart_ = v; }
    bool Reconnect() const { return reconnect_; }
    void setReconnect(bool v) { reconnect_ = v; }
    // Cut to 63 characters.
    QString StartMarker() const { return startMarker_; }
    void setStartMarker(const QString& v) { startMarker_ = v.left(kMarkerLimit); }
    QString EndMarker() const { return endMarker_; }
    void setEndMarker(const QString& v) { endMarker_ = v.left(kMarkerLimit); }
    // Relays, "host[:port]" separated by '|'.
    QString Dispatcher() const { return dispatcher_; }
    void setDispatcher(const QString& v) { dispatcher_ = v; }
    // Proxy of a direct request; the proxy line of relay requests.
    QString HTTPProxy() const { return proxy_; }
    void setHTTPProxy(const QString& v) { proxy_ = v; }

    // The pause before the first reconnect and its upper bound (tests
    // shorten them).
    void setReconnectBackoff(int firstMs, int maxMs);
    int nextReconnectDelay() const { return nextDelay_; }

    // Stops a running reader, then starts a new one.
    void Play();
    // Stops the reader; nothing when already stopped.
    void Stop();
    // A reader runs or a reconnect is due.
    bool isPlaying() const;

    // Events, on the owner's thread.
    std::function<void()> OnConnectionBroken;
    std::function<void()> OnConnectionFailed;
    std::function<void(const QString& state, int length)> OnNewState;

private:
    struct Session;
    enum class Event { StateReady, Failed, Broken };
    void startReader();
    void stopReader();
    void onReaderEvent(std::uint64_t generation, Event event);
    void scheduleReconnect();

    QString username_, password_, url_, dispatcher_, proxy_;
    QString startMarker_ = QStringLiteral("INPUTS=");
    QString endMarker_ = QStringLiteral("--");
    std::int32_t timeout_ = 30000;
    bool autoStart_ = false;
    bool reconnect_ = false;
    bool stopped_ = true;
    std::uint64_t generation_ = 0;
    std::shared_ptr<Session> session_;
    std::thread reader_;
    QTimer retry_;
    int firstDelay_ = 1000, maxDelay_ = 30000, nextDelay_ = 1000;
};

} // namespace mrv::netzemb
