/*
 * Reads one SDL joystick from a Qt timer and turns each difference from the last known state into
 * a signal. The calls build on each other: Initialize starts SDL, UseJoystick opens a device and
 * Activate records its state and starts the timer. From then on poll() compares, stores the new
 * value and emits. The jog dial is the same device seen differently, two of its axes being decoded
 * as a wheel count and a ring position.
 */
#include "MRVJoystickControl/MRVJoystickControl.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace mrv::controls {
namespace {

// The joystick system is started once per process and stays up: SDL counts
// its users, and a program's controls share it.
bool startJoysticks()
{
    // The result is kept, failure included: a start that failed is not tried again in this
    // process.
    static const bool started = [] {
        // Set before the start so that SDL goes on reporting input while the program is not in the
        // foreground.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        return SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    }();
    return started;
}

// 32767 gives 1000, and -32768 gives -1000 because the division cuts toward zero.
std::int32_t scaled(Sint16 value) { return static_cast<std::int32_t>(value) * 1000 / 32767; }

// A hat position as an angle in hundredths of a degree, clockwise from up;
// -1 in the middle (or for two opposite directions at once).
std::int32_t hatAngle(Uint8 hat)
{
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return -1;
    }
}

} // namespace

MRVJoystickControl::MRVJoystickControl(QObject* parent)
    : QObject(parent)
{
    timer_.setInterval(20);
    connect(&timer_, &QTimer::timeout, this, &MRVJoystickControl::poll);
}

MRVJoystickControl::~MRVJoystickControl() { close(); }

QStringList MRVJoystickControl::ControllerNames()
{
    QStringList names;
    if (!startJoysticks())
        return names;
    SDL_JoystickUpdate();
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        const char* name = SDL_JoystickNameForIndex(i);
        // A controller without a name still gets an empty entry, so positions in the list match
        // the numbers UseJoystick takes.
        names << QString::fromUtf8(name ? name : "");
    }
    return names;
}

std::int32_t MRVJoystickControl::Initialize()
{
    initialized_ = startJoysticks();
    return initialized_ ? SDL_NumJoysticks() : 0;
}

std::int32_t MRVJoystickControl::UseJoystick(std::int32_t joyNum)
{
    if (!initialized_ || joyNum < 0 || joyNum >= SDL_NumJoysticks())
        return -1;
    // An out-of-range number returned above and left the present binding alone; from here on the
    // old device is released, even if the new one fails to open.
    close();
    joystick_ = SDL_JoystickOpen(joyNum);
    if (!joystick_)
        return -1;
    joyNum_ = joyNum;
    // SDL reports an error as a negative count, which would turn into a huge size without the max.
    buttons_.assign(static_cast<std::size_t>(std::max(0, SDL_JoystickNumButtons(joystick_))), 0);
    lastAxes_ = {0, 0, 0};
    lastPov_ = -1;
    return 0;
}

void MRVJoystickControl::Activate()
{
    if (!joystick_)
        return;
    // What changed while inactive is not raised afterwards: the present
    // state is the starting point.
    SDL_JoystickUpdate();
    for (std::size_t b = 0; b < buttons_.size(); ++b)
        buttons_[b] = SDL_JoystickGetButton(joystick_, static_cast<int>(b));
    lastPov_ = pov();
    lastJog_ = jogCount();
    lastShuttle_ = shuttlePosition();
    timer_.start();
}

void MRVJoystickControl::DeActivate() { timer_.stop(); }

void MRVJoystickControl::MapAxis(std::int32_t joystickAxis, std::int32_t cameraAxis)
{
    if (cameraAxis >= 0 && cameraAxis < 3)
        axisSource_[static_cast<std::size_t>(cameraAxis)] = joystickAxis;
}

void MRVJoystickControl::MapJogDial(std::int32_t jogAxis, std::int32_t shuttleAxis)
{
    jogAxis_ = jogAxis;
    shuttleAxis_ = shuttleAxis;
    // The values of the new axes become the starting point, so the change of mapping itself raises
    // no jog or shuttle move.
    lastJog_ = jogCount();
    lastShuttle_ = shuttlePosition();
}

void MRVJoystickControl::poll()
{
    // Callers may poll directly, but while the timer is stopped this does nothing.
    if (!joystick_ || !timer_.isActive())
        return;
    SDL_JoystickUpdate();
    if (!SDL_JoystickGetAttached(joystick_)) {
        // Stopping the timer first makes the loss of the device be reported once, not every 20 ms.
        timer_.stop();
        emit OnError(joyNum_, 1);
        return;
    }
    for (std::size_t b = 0; b < buttons_.size(); ++b) {
        const std::uint8_t now = SDL_JoystickGetButton(joystick_, static_cast<int>(b));
        if (now == buttons_[b])
            continue;
        buttons_[b] = now;
        if (now) {
            emit ButtonDown(joyNum_, static_cast<std::int32_t>(b));
            emit JogButtonDown(joyNum_, static_cast<std::int32_t>(b));
        } else
            emit ButtonUp(joyNum_, static_cast<std::int32_t>(b));
    }
    std::array<std::int32_t, 3> axes{0, 0, 0};
    const int count = SDL_JoystickNumAxes(joystick_);
    // A camera axis whose source the device lacks stays at 0. One joystick axis may drive several
    // camera axes.
    for (std::size_t c = 0; c < 3; ++c)
        if (axisSource_[c] >= 0 && axisSource_[c] < count)
            axes[c] = scaled(SDL_JoystickGetAxis(joystick_, axisSource_[c]));
    // Compared after scaling, so raw changes too small to alter the result are silent: 10 and 20
    // both scale to 0.
    if (axes != lastAxes_) {
        lastAxes_ = axes;
        emit AxisMove(joyNum_, axes[0], axes[1], axes[2]);
    }
    const std::int32_t now = pov();
    if (now != lastPov_) {
        lastPov_ = now;
        emit HatMove(joyNum_, now);
    }
    const std::int32_t jog = jogCount();
    if (jog != lastJog_) {
        // The shorter way round the wheel's count.
        std::int32_t steps = jog - lastJog_;
        // From 127 to -128 the difference is -255, and adding 256 gives one step forward; from
        // -126 to 126 it is 252, which becomes -4.
        if (steps > 127)
            steps -= 256;
        else if (steps < -128)
            steps += 256;
        lastJog_ = jog;
        emit JogJogMove(joyNum_, steps);
    }
    const std::int32_t shuttle = shuttlePosition();
    if (shuttle != lastShuttle_) {
        lastShuttle_ = shuttle;
        emit JogShuttleMove(joyNum_, shuttle);
    }
}

std::int32_t MRVJoystickControl::jogCount() const
{
    if (!joystick_ || jogAxis_ < 0 || jogAxis_ >= SDL_JoystickNumAxes(joystick_))
        return 0;
    const std::int32_t v = SDL_JoystickGetAxis(joystick_, jogAxis_);
    // Rounds down on both sides of zero, so each count spans 256 units: -1 and -256 give -1, -257
    // gives -2. Plain division would give 0 all the way from -255 to 255.
    return v >= 0 ? v / 256 : -((-v + 255) / 256);
}

std::int32_t MRVJoystickControl::shuttlePosition() const
{
    if (!joystick_ || shuttleAxis_ < 0 || shuttleAxis_ >= SDL_JoystickNumAxes(joystick_))
        return 0;
    const double v = SDL_JoystickGetAxis(joystick_, shuttleAxis_);
    // Rounds to the nearest of the 7 positions: -14043 gives -3, and readings up to 2340 either
    // side of the centre count as rest.
    return static_cast<std::int32_t>(std::clamp(std::lround(v * 7 / 32767), -7L, 7L));
}

std::int32_t MRVJoystickControl::pov() const
{
    // A device without a hat reads as centred, so it raises no HatMove.
    return joystick_ && SDL_JoystickNumHats(joystick_) > 0 ? hatAngle(SDL_JoystickGetHat(joystick_, 0)) : -1;
}

void MRVJoystickControl::close()
{
    // Also leaves the control inactive after a new binding, until Activate is called again.
    timer_.stop();
    if (joystick_)
        SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    joyNum_ = -1;
}

} // namespace mrv::controls
