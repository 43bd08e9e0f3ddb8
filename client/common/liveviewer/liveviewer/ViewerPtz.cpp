/*
 * Turns joystick, pad, zoom-bar and preset input into requests built by the camera's driver, sends
 * them and writes the user log. Axis and pad moves go through flow_, arrow steps, zoom-bar clicks
 * and presets through steps_; a hat step also uses flow_, the path of the axis moves it
 * interrupts. The last axis speeds are kept so that releasing the hat can bring them back. A
 * joystick move that the flow reports as unchanged is not logged, while arrow and zoom-bar clicks
 * are logged even without a camera.
 */
#include "liveviewer/ViewerPtz.h"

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

// Full deflection of 1000 gives a speed of 100, and a y of 250 gives a tilt of -25. Positions up
// to 9 from the centre come out as 0, which leaves the stick a small dead zone.
PtzSpeeds JoystickSpeeds(std::int32_t x, std::int32_t y, std::int32_t z)
{
    // Integer division truncates toward zero: 19 gives 1, -19 gives -1.
    return {static_cast<std::int16_t>(x / 10), static_cast<std::int16_t>(-(y / 10)), static_cast<std::int16_t>(z / 10)};
}

QString DirectionWord(std::int32_t code)
{
    // The index is the direction code: 0 to 8 run row by row through a three-by-three grid with
    // home in the middle, 9 and 10 are the zoom.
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
    // This check keeps the index below within the eight entries: 31500 / 4500 is 7, the last one.
    // An angle of 9000 gives index 2 and so code 5, "right".
    if (pov < 0 || pov > 31500 || pov % 4500 != 0)
        return -100;
    return directions[pov / 4500];
}

ViewerPtz::ViewerPtz(mrv::quillon::C_Cam* cam, mrv::falloway::CCamQuery& stepQuery,
                     mrv::falloway::CCamQuery& joyQuery, Hooks hooks, QObject* parent)
    : QObject(parent), cam_(cam), steps_(stepQuery, this), flow_(joyQuery, this), hooks_(std::move(hooks))
{
}

void ViewerPtz::setCam(mrv::quillon::C_Cam* cam)
{
    cam_ = cam;
    flow_.reset();
    // Without this, a hat released on the new camera would send it the speeds last set for the
    // previous one.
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
    // The angle decides which arguments count: for -1 the three speeds, otherwise the angle alone.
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
    // Stored before the flow is asked, so that a hat release finds the newest speeds even if this
    // move counts as unchanged.
    axes_ = s;
    if (flow_.joystickMove(JoystickURL(s.pan, s.tilt, s.zoom, -1)) == JoyMoveFlow::Outcome::Unchanged)
        return;
    log(kUlPtzMove, text(5079) + QStringLiteral("\tPan:%1 Tilt:%2 Zoom:%3").arg(s.pan).arg(s.tilt).arg(s.zoom) + tail());
}

void ViewerPtz::HatMove(std::int32_t /*joystickId*/, std::int32_t pov)
{
    if (!cam_)
        return;
    const QString url = JoystickURL(axes_.pan, axes_.tilt, axes_.zoom, pov);
    // An angle between the eight directions ends here, neither sent nor logged.
    if (url.isEmpty() || flow_.joystickMove(url) == JoyMoveFlow::Outcome::Unchanged)
        return;
    log(kUlPtzMove, text(5079) + QLatin1Char('\t') +
                        (pov == -1 ? QStringLiteral("Pan:%1 Tilt:%2 Zoom:%3").arg(axes_.pan).arg(axes_.tilt).arg(axes_.zoom)
                                   : DirectionWord(HatDirection(pov))) +
                        tail());
}

// Only the swap acts on the press, because it lasts as long as the button is held; recording and
// rollback act on the release, in ButtonUp.
void ViewerPtz::ButtonDown(mrv::controls::MRVJoystickControl& joystick, std::int32_t button)
{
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
        // Gives both axes their own roles back, undoing the exchange made in ButtonDown.
        joystick.MapAxis(1, 1);
        joystick.MapAxis(2, 2);
        break;
    default:
        break;
    }
}

// The driver gets the code as it stands. The log cannot tell -1 from -2, since DirectionWord has
// one wording for both, though they are sent differently.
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

// The speeds are used as they come, without the joystick's division by ten and change of sign, and
// the zoom speed is held at 0.
void ViewerPtz::PadMove(std::int16_t pan, std::int16_t tilt)
{
    if (!cam_)
        return;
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
    // Holds the click itself, and is written even when no request came of it.
    log(kUlZoomBar, QStringLiteral("Zoom\tx:%1 w:%2").arg(x).arg(barWidth) + tail());
}

bool ViewerPtz::GotoPosition(mrv::brennix::C_DBCam& record, std::int16_t index, const QString& brandKey)
{
    // Positions count from 1, so 0 and Count() + 1 are both refused. This stands before the cancel
    // below, so a refused index leaves a running step alone.
    if (!cam_ || index < 1 || index > record.positionsCll().Count())
        return false;
    const mrv::brennix::C_Positions& position = *record.positionsCll().Item(index);
    steps_.cancel();
    QString url;
    using mrv::makes::PresetCall;
    const auto make = mrv::makes::Find(brandKey.toStdString());
    // A make that Find does not know is addressed by preset number.
    const PresetCall call = make ? make->presetCall : PresetCall::Number;
    if (!record.PresetMode) {
        url = cam_->PTZMoveTo(position.X, position.y, position.z).toString();
    } else if (call == PresetCall::Name) {
        // "ZZZ" marks a preset the system stored on the camera.
        url = cam_->PTZGotoPreset(position.vr ? position.Nm + QStringLiteral("ZZZ") : position.Nm);
    } else if (call == PresetCall::OnvifToken) {
        // The first character of the key is not part of the token: a key "k17" sends "17".
        url = cam_->PTZGotoPreset(position.nKey.mid(1));
    } else {
        url = cam_->PTZGotoPreset(QString::number(position.nPos));
    }
    if (!url.isEmpty())
        steps_.send(url);
    // The entry and the true result do not depend on a request having been sent: they also follow
    // when the driver gave an empty URL.
    log(kUlPtzMove, QStringLiteral("Preset\t") + position.Nm + tail());
    return true;
}

// Both pads log the same event number when they close; only the language text, 5080 here and 528
// for the shaped pad, tells them apart.
void ViewerPtz::PadClosed() { log(kUlPadClosed, text(5080) + tail()); }

void ViewerPtz::ShapedPadClosed() { log(kUlPadClosed, text(528) + tail()); }

} // namespace mrv::client
