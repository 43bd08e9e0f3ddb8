/*
 * Turns joystick, pad, arrow, zoom and preset input into camera requests and writes the moves to
 * the user log. Continuous moves pass through JoyMoveFlow, which may skip positions in between,
 * while steps, zoom-bar clicks and presets pass through OrderedQuery, which can make a request
 * wait for earlier answers. ViewerPtz builds each URL with the current camera and remembers the
 * last axis speeds, so that a hat back at its centre returns to them. Both flows can be answered
 * from inside Execute and therefore update their state before calling it.
 */
#include "liveviewer/PtzCommands.h"

#include "mrvlang/mdl_ml.h"

#include "camera/C_DBCam.h"

#include "Falloway/CCamQuery.h"
#include "MRVJoystickControl/MRVJoystickControl.h"
#include "Quillon/C_Cam.h"
#include "mrv/makes/CameraMakes.h"

namespace mrv::client {

namespace {
QString text(std::int32_t number) { return mrv::lang::mdl_ml::GetTextOrEnglish(number); }
} // namespace

// The y axis is turned over: a y of 57 gives a tilt of -5. Readings from -9 to 9 give 0, which
// keeps a stick near its centre still.
PtzSpeeds JoystickSpeeds(std::int32_t x, std::int32_t y, std::int32_t z)
{
    // Integer division truncates toward zero: 19 gives 1, -19 gives -1.
    return {static_cast<std::int16_t>(x / 10), static_cast<std::int16_t>(-(y / 10)), static_cast<std::int16_t>(z / 10)};
}

QString DirectionWord(std::int32_t code)
{
    // Codes 0 to 8 run through a 3 × 3 grid row by row, so 5 is the right end of the middle row; 9
    // and 10 are the zoom. The order must match the codes in HatDirection and on the pad window's
    // arrows.
    static const char* const words[] = {"upleft", "up",       "upright", "left", "home", "right",
                                        "downleft", "down", "downright", "wide", "tele"};
    if (code == -1 || code == -2)
        return QStringLiteral("move stop,zoom,motor");
    if (code >= 0 && code <= 10)
        return QString::fromLatin1(words[code]);
    return {};
}

std::int16_t HatDirection(std::int32_t pov)
{
    // Clockwise from up: up, up-right, right, down-right, down, down-left,
    // left, up-left.
    static const std::int16_t directions[] = {1, 2, 5, 8, 7, 6, 3, 0};
    // The hat counts 4500 per eighth of a turn: 13500 / 4500 = 3 gives code 8, down-right. Values
    // between the eight positions, and the -1 of a centred hat, give -100, which is no direction
    // code.
    if (pov < 0 || pov > 31500 || pov % 4500 != 0)
        return -100;
    return directions[pov / 4500];
}

// JoyMoveFlow ---------------------------------------------------------------

JoyMoveFlow::JoyMoveFlow(mrv::falloway::CCamQuery& query, QObject* parent) : QObject(parent), query_(query)
{
    connect(&query_, &mrv::falloway::CCamQuery::OnStateChange, this, [this](short) { completed(); });
    connect(&query_, &mrv::falloway::CCamQuery::OnError, this, [this](int, int) { failed(); });
}

JoyMoveFlow::Outcome JoyMoveFlow::joystickMove(const QString& url)
{
    // Here the request is kept without comparing it with last_; completed() does that later. With
    // A in flight, B and then A again leave A kept, which equals last_, so nothing more goes out.
    if (busy_) {
        pending_ = url;
        return Outcome::Kept;
    }
    if (url == last_)
        return Outcome::Unchanged;
    send(url);
    return Outcome::Sent;
}

JoyMoveFlow::Outcome JoyMoveFlow::padMove(const QString& url)
{
    if (busy_) {
        pending_ = url;
        return Outcome::Kept;
    }
    send(url);
    return Outcome::Sent;
}

void JoyMoveFlow::sendNow(const QString& url)
{
    // An older kept position would otherwise follow when this request completes and undo the newer
    // one.
    pending_.clear();
    send(url);
}

// The request in flight is not cancelled. Emptying last_ lets the next joystick position through
// even when it equals the one sent before.
void JoyMoveFlow::reset()
{
    busy_ = false;
    pending_.clear();
    last_.clear();
}

void JoyMoveFlow::send(const QString& url)
{
    // Both are set before Execute because failed() may run inside it. Set afterwards, they would
    // mark the flow busy with no answer to come, and further joystick moves would only be kept.
    busy_ = true;
    last_ = url;
    // A request that cannot start reports OnError at once, inside Execute.
    query_.Execute(url);
}

void JoyMoveFlow::completed()
{
    if (pending_.isEmpty() || pending_ == last_) {
        busy_ = false;
        pending_.clear();
        return;
    }
    // The exchange empties pending_ before send runs. If Execute fails at once, failed() would
    // otherwise find the same request still kept and send it again and again.
    send(std::exchange(pending_, QString()));
}

void JoyMoveFlow::failed()
{
    busy_ = false;
    if (!pending_.isEmpty()) {
        // The kept request is the newest position: it goes now, rather than
        // after some later request has overtaken it.
        send(std::exchange(pending_, QString()));
        return;
    }
    // The camera may not have got the failed request: the same request again
    // (a stop at rest) must go through.
    last_.clear();
}

// OrderedQuery --------------------------------------------------------------

OrderedQuery::OrderedQuery(mrv::falloway::CCamQuery& query, QObject* parent) : QObject(parent), query_(query)
{
    // An error counts as an answer just as a success does; otherwise one failed request would hold
    // back the queue for good.
    connect(&query_, &mrv::falloway::CCamQuery::OnStateChange, this, [this](short) { answered(); });
    connect(&query_, &mrv::falloway::CCamQuery::OnError, this, [this](int, int) { answered(); });
}

void OrderedQuery::send(const QString& url)
{
    // Unanswered requests do not hold this one back, only a queue does: going straight out, it
    // would overtake the requests that wait.
    if (!queue_.isEmpty())
        queue_ << url;
    else
        execute(url);
}

void OrderedQuery::sendAfterAnswers(const QString& url)
{
    // For a quick zoom click the start makes sent_ 1 while answered_ is 0, so the stop is queued.
    // The answer brings both to 1, and answered() then sends the stop.
    if (queue_.isEmpty() && answered_ == sent_)
        execute(url);
    else
        queue_ << url;
}

void OrderedQuery::cancel()
{
    // Emptied first, so that an answer arriving during Cancel finds nothing to send. The counts
    // are left alone: a later sendAfterAnswers still waits for the answers outstanding.
    queue_.clear();
    query_.Cancel();
}

void OrderedQuery::execute(const QString& url)
{
    // Counted first: a request that cannot start is answered inside Execute.
    ++sent_;
    query_.Execute(url);
}

void OrderedQuery::answered()
{
    // Other owners of the query may send on it too; their answers never
    // count for more than what this side sent.
    if (answered_ < sent_)
        ++answered_;
    // One request leaves the queue at a time: execute raises sent_ above answered_ again, so the
    // next waits for this one's answer.
    if (answered_ == sent_ && !queue_.isEmpty())
        execute(queue_.takeFirst());
}

// ViewerPtz -----------------------------------------------------------------

ViewerPtz::ViewerPtz(mrv::quillon::C_Cam* cam, mrv::falloway::CCamQuery& stepQuery,
                     mrv::falloway::CCamQuery& joyQuery, Hooks hooks, QObject* parent)
    : QObject(parent), cam_(cam), steps_(stepQuery, this), flow_(joyQuery, this), hooks_(std::move(hooks))
{
}

void ViewerPtz::setCam(mrv::quillon::C_Cam* cam)
{
    // The last request and axis speeds belong to the previous camera. Kept, they could drop the
    // new camera's first move as a repeat or give a centred hat old speeds.
    cam_ = cam;
    flow_.reset();
    axes_ = {};
}

QString ViewerPtz::tail() const { return QLatin1Char('\t') + text(cameraKindText_) + QLatin1Char('\t') + cameraName_; }

void ViewerPtz::log(std::int32_t event, const QString& entry) const
{
    if (hooks_.writeUserLog)
        hooks_.writeUserLog(event, entry);
}

QString ViewerPtz::JoystickURL(std::int16_t pan, std::int16_t tilt, std::int16_t zoom, std::int32_t pov) const
{
    if (!cam_)
        return {};
    // Tested before HatDirection, which would turn a centred hat into -100 and so into an empty
    // URL. For the eight directions the speeds are not used.
    if (pov == -1)
        return cam_->PTZContinuous(pan, tilt, zoom).toString();
    const std::int16_t direction = HatDirection(pov);
    return direction < 0 ? QString() : cam_->PTZMoveDir(direction).toString();
}

void ViewerPtz::AxisMove(std::int32_t /*joystickId*/, std::int32_t x, std::int32_t y, std::int32_t z)
{
    if (!cam_)
        return;
    const PtzSpeeds s = JoystickSpeeds(x, y, z);
    // Stored before the repeat test, since HatMove needs the latest speeds whether or not this
    // move is sent.
    axes_ = s;
    if (flow_.joystickMove(JoystickURL(s.pan, s.tilt, s.zoom, -1)) == JoyMoveFlow::Outcome::Unchanged)
        return;
    log(kUlPtzMove, text(5079) + QStringLiteral("\tPan:%1 Tilt:%2 Zoom:%3").arg(s.pan).arg(s.tilt).arg(s.zoom) + tail());
}

void ViewerPtz::HatMove(std::int32_t /*joystickId*/, std::int32_t pov)
{
    if (!cam_)
        return;
    // When the hat returns to its centre this is the continuous move of the stick's present
    // speeds; with the stick at rest, one with all three at 0.
    const QString url = JoystickURL(axes_.pan, axes_.tilt, axes_.zoom, pov);
    if (url.isEmpty() || flow_.joystickMove(url) == JoyMoveFlow::Outcome::Unchanged)
        return;
    log(kUlPtzMove, text(5079) + QLatin1Char('\t') +
                        (pov == -1 ? QStringLiteral("Pan:%1 Tilt:%2 Zoom:%3").arg(axes_.pan).arg(axes_.tilt).arg(axes_.zoom)
                                   : DirectionWord(HatDirection(pov))) +
                        tail());
}

void ViewerPtz::ButtonDown(mrv::controls::MRVJoystickControl& joystick, std::int32_t button)
{
    // Only the axis swap acts on the press, as it lasts while the button is held; recording and
    // rollback act on the release.
    const std::int32_t action = hooks_.buttonAction ? hooks_.buttonAction(button) : 0;
    if (action == kJoyActionSwapAxes) {
        // Axes 1 and 2 exchange roles while the button is held.
        joystick.MapAxis(1, 2);
        joystick.MapAxis(2, 1);
    }
}

void ViewerPtz::ButtonUp(mrv::controls::MRVJoystickControl& joystick, std::int32_t button)
{
    const std::int32_t action = hooks_.buttonAction ? hooks_.buttonAction(button) : 0;
    switch (action) {
    case kJoyActionRecord:
        if (hooks_.pressButton) {
            // "rec" is greyed while the viewer records: the button stops it.
            const bool canStart = hooks_.buttonEnabled && hooks_.buttonEnabled(QStringLiteral("rec"));
            hooks_.pressButton(canStart ? QStringLiteral("rec") : QStringLiteral("stop"));
        }
        break;
    case kJoyActionRollback:
        if (hooks_.pressButton)
            hooks_.pressButton(QStringLiteral("rollback"));
        break;
    case kJoyActionSwapAxes:
        // Each axis gets its own role back, which ends the swap begun in ButtonDown.
        joystick.MapAxis(1, 1);
        joystick.MapAxis(2, 2);
        break;
    default:
        break;
    }
}

void ViewerPtz::ArrowsClick(std::int16_t code)
{
    // A step the driver cannot build (or the camera refuses) is still logged.
    // A zoom key's stop waits for the answer to its start.
    const QString url = cam_ ? cam_->PTZMoveDir(code).toString() : QString();
    if (!url.isEmpty() && code == -2)
        steps_.sendAfterAnswers(url);
    else if (!url.isEmpty())
        steps_.send(url);
    log(kUlPtzMove, text(5079) + QLatin1Char('\t') + DirectionWord(code) + tail());
}

void ViewerPtz::PadMove(std::int16_t pan, std::int16_t tilt)
{
    if (!cam_)
        return;
    // The outcome is not looked at, so a move that is only kept, and perhaps replaced before it is
    // sent, is logged too.
    flow_.padMove(JoystickURL(pan, tilt, 0, -1));
    log(kUlPtzMove, text(5079) + QStringLiteral("\tPan:%1 Tilt:%2").arg(pan).arg(tilt) + tail());
}

void ViewerPtz::ShapedPadMove(std::int16_t pan, std::int16_t tilt)
{
    if (!cam_)
        return;
    flow_.sendNow(JoystickURL(pan, tilt, 0, -1));
    log(kUlPtzMove, text(5079) + QStringLiteral("\tPan:%1 Tilt:%2").arg(pan).arg(tilt) + tail());
}

void ViewerPtz::ZoomClickRel(std::int16_t x, std::int16_t barWidth)
{
    const QString url = cam_ ? cam_->PTZZoomRel(x, barWidth) : QString();
    if (!url.isEmpty())
        steps_.send(url);
    log(kUlZoomBar, QStringLiteral("Zoom\tx:%1 w:%2").arg(x).arg(barWidth) + tail());
}

bool ViewerPtz::GotoPosition(mrv::brennix::C_DBCam& record, std::int16_t index, const QString& brandKey)
{
    // Positions count from 1, so 0 is refused like an index past the end, before anything is
    // cancelled or logged.
    if (!cam_ || index < 1 || index > record.positionsCll().Count())
        return false;
    const mrv::brennix::C_Positions& position = *record.positionsCll().Item(index);
    // Steps still queued would otherwise run after the preset and move the camera away from it.
    // With the queue empty, the send below also goes out at once.
    steps_.cancel();
    QString url;
    using mrv::makes::PresetCall;
    const auto make = mrv::makes::Find(brandKey.toStdString());
    // A brand that is not found is addressed by preset number.
    const PresetCall call = make ? make->presetCall : PresetCall::Number;
    if (!record.PresetMode) {
        url = cam_->PTZMoveTo(position.X, position.y, position.z).toString();
    } else if (call == PresetCall::Name) {
        // "ZZZ" marks a preset the system stored on the camera.
        url = cam_->PTZGotoPreset(position.vr ? position.Nm + QStringLiteral("ZZZ") : position.Nm);
    } else if (call == PresetCall::OnvifToken) {
        // The first character of the key is not part of the token: a key "a7" goes out as "7".
        url = cam_->PTZGotoPreset(position.nKey.mid(1));
    } else {
        url = cam_->PTZGotoPreset(QString::number(position.nPos));
    }
    // True tells the caller that the position exists, not that a request went out: with an empty
    // URL the call is still logged and succeeds.
    if (!url.isEmpty())
        steps_.send(url);
    log(kUlPtzMove, QStringLiteral("Preset\t") + position.Nm + tail());
    return true;
}

void ViewerPtz::PadClosed() { log(kUlPadClosed, text(5080) + tail()); }

void ViewerPtz::ShapedPadClosed() { log(kUlPadClosed, text(528) + tail()); }

} // namespace mrv::client
