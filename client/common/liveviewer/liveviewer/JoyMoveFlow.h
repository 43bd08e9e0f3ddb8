#pragma once
// The flow of continuous PTZ moves on one query control: at most one request
// in flight, the newest further one kept for when it completes, repeats of
// what the camera got last dropped.
#include <QObject>
#include <QString>

namespace mrv::falloway {
class CCamQuery;
}

namespace mrv::client {

// Keeps at most one continuous-move request in flight on its query control.
// While one is out, only the newest further request is kept and sent when
// the first completes, unless it equals what was sent last. Every send,
// whatever its path, becomes the last one sent, so a repeated request is
// dropped only when the camera did get that very request most recently:
// a stop is never lost behind a move of another input.
class JoyMoveFlow : public QObject {
    Q_OBJECT
public:
    explicit JoyMoveFlow(mrv::falloway::CCamQuery& query, QObject* parent = nullptr);

    enum class Outcome { Sent, Kept, Unchanged };
    // A joystick position: sent, kept for later, or dropped as equal to the
    // last request sent.
    Outcome joystickMove(const QString& url);
    // A move of the pad window: sent or kept, never dropped.
    Outcome padMove(const QString& url);
    // A move of the shaped pad: sent at once; a request in flight is
    // replaced and one kept is superseded.
    void sendNow(const QString& url);
    // Forgets everything (the viewer takes the joystick).
    void reset();

    bool busy() const { return busy_; }
    const QString& pendingUrl() const { return pending_; }
    const QString& lastUrl() const { return last_; }

private:
    void send(const QString& url);
    void completed();
    void failed();

    mrv::falloway::CCamQuery& query_;
    bool busy_ = false;
    QString pending_;
    QString last_;
};

} // namespace mrv::client
