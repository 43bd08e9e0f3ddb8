// The joystick control against SDL's virtual joystick.
#include "MRVJoystickControl/MRVJoystickControl.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include "VirtualPad.h"

#include <SDL.h>

#include <gtest/gtest.h>

using mrv::controls::MRVJoystickControl;
using mrv::controls::test::VirtualPad;

namespace {

// Signal waits and the control's timer need an application object. It is made once and kept, and
// its arguments are static because QCoreApplication goes on referring to them.
void ensureCoreApp()
{
    static int argc = 1;
    static char name[] = "mrvjoystick_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

} // namespace

TEST(Joystick, ButtonsAndAxesOfTheBoundJoystickBecomeEvents)
{
    ensureCoreApp();
    MRVJoystickControl control;
    // The machine may have controllers of its own, so the counts below are relative to this one.
    const int before = control.Initialize();
    VirtualPad pad;
    ASSERT_GE(pad.index, 0) << SDL_GetError();
    ASSERT_NE(pad.handle, nullptr) << SDL_GetError();
    // A second Initialize does not start SDL again but counts the joysticks afresh, the pad
    // included.
    EXPECT_EQ(control.Initialize(), before + 1);
    EXPECT_EQ(MRVJoystickControl::ControllerNames().size(), before + 1);
    // Numbers run from 0 to `before`, so this is the first one past the end.
    EXPECT_EQ(control.UseJoystick(before + 1), -1);
    ASSERT_EQ(control.UseJoystick(pad.index), 0);

    QSignalSpy down(&control, &MRVJoystickControl::ButtonDown);
    QSignalSpy up(&control, &MRVJoystickControl::ButtonUp);
    QSignalSpy moves(&control, &MRVJoystickControl::AxisMove);

    // Inactive: nothing is raised.
    SDL_JoystickSetVirtualButton(pad.handle, 3, 1);
    control.poll();
    control.poll();
    // Released before Activate takes its starting state, so button 3 plays no part in what
    // follows.
    SDL_JoystickSetVirtualButton(pad.handle, 3, 0);
    EXPECT_EQ(down.size() + up.size(), 0);

    control.Activate();
    SDL_JoystickSetVirtualButton(pad.handle, 0, 1);
    // The wait runs the event loop, which lets the 20 ms timer poll the pad; it returns at the
    // first signal, and the 30 seconds are just the upper limit.
    ASSERT_TRUE(down.wait(30000));
    EXPECT_EQ(down.at(0).at(1).toInt(), 0);
    SDL_JoystickSetVirtualButton(pad.handle, 0, 0);
    ASSERT_TRUE(up.wait(30000));
    EXPECT_EQ(up.at(0).at(1).toInt(), 0);

    // Axis 1 mapped to camera axis 0.
    control.MapAxis(1, 0);
    SDL_JoystickSetVirtualAxis(pad.handle, 1, 32767);
    ASSERT_TRUE(moves.wait(30000));
    const QList<QVariant> last = moves.takeLast();
    // Argument 0 is the joystick number and argument 1 the x value; full travel of 32767 scales to
    // 1000.
    EXPECT_EQ(last.at(1).toInt(), 1000);

    control.DeActivate();
    EXPECT_FALSE(control.active());
}

TEST(Joystick, HatPositionsBecomeAngles)
{
    ensureCoreApp();
    MRVJoystickControl control;
    control.Initialize();
    VirtualPad pad(3, 2, 1);
    ASSERT_GE(pad.index, 0) << SDL_GetError();
    ASSERT_NE(pad.handle, nullptr) << SDL_GetError();
    control.Initialize();
    ASSERT_EQ(control.UseJoystick(pad.index), 0);
    QSignalSpy hats(&control, &MRVJoystickControl::HatMove);

    // Where the hat stood when the control became active raises nothing.
    SDL_JoystickSetVirtualHat(pad.handle, 0, SDL_HAT_LEFT);
    SDL_JoystickUpdate();
    // The hat already points left, so Activate records 27000 and the poll after it finds no
    // difference.
    control.Activate();
    control.poll();
    EXPECT_EQ(hats.size(), 0);

    // Each position differs from the one before, starting from left; a repeated one would raise no
    // signal and the wait would run out.
    const std::pair<Uint8, int> positions[] = {
        {SDL_HAT_UP, 0},          {SDL_HAT_RIGHTUP, 4500},   {SDL_HAT_RIGHT, 9000}, {SDL_HAT_RIGHTDOWN, 13500},
        {SDL_HAT_DOWN, 18000},    {SDL_HAT_LEFTDOWN, 22500}, {SDL_HAT_LEFT, 27000}, {SDL_HAT_LEFTUP, 31500},
        {SDL_HAT_CENTERED, -1}};
    for (auto [hat, angle] : positions) {
        hats.clear();
        SDL_JoystickSetVirtualHat(pad.handle, 0, hat);
        ASSERT_TRUE(hats.wait(30000)) << int(hat);
        // A hat that stays put must not be reported again by later polls.
        ASSERT_EQ(hats.size(), 1) << int(hat);
        EXPECT_EQ(hats.at(0).at(1).toInt(), angle) << int(hat);
    }
    control.DeActivate();
}

TEST(Joystick, TheJogDialsWheelShuttleAndButtonsBecomeJogEvents)
{
    ensureCoreApp();
    MRVJoystickControl control;
    control.Initialize();
    VirtualPad pad(5, 6, 0);
    ASSERT_GE(pad.index, 0) << SDL_GetError();
    ASSERT_NE(pad.handle, nullptr) << SDL_GetError();
    control.Initialize();
    ASSERT_EQ(control.UseJoystick(pad.index), 0);
    QSignalSpy jog(&control, &MRVJoystickControl::JogJogMove);
    QSignalSpy shuttle(&control, &MRVJoystickControl::JogShuttleMove);
    QSignalSpy buttons(&control, &MRVJoystickControl::JogButtonDown);
    // MapJogDial is not called, so the default axes 3 and 4 are read, and the wheel's starting
    // count is taken here.
    control.Activate();

    // Axis 3 holds the wheel's 8-bit count (256 units a step): the steps are
    // the shorter way from the last count, across the wrap too.
    const std::pair<int, int> turns[] = {{3 * 256, 3}, {256, -2}, {127 * 256, 126}, {-32768, 1}, {-126 * 256, 2}};
    for (auto [axis, steps] : turns) {
        jog.clear();
        SDL_JoystickSetVirtualAxis(pad.handle, 3, static_cast<Sint16>(axis));
        ASSERT_TRUE(jog.wait(30000)) << axis;
        ASSERT_EQ(jog.size(), 1) << axis;
        EXPECT_EQ(jog.at(0).at(1).toInt(), steps) << axis;
    }
    // Axis 4 is the shuttle ring: 7 positions either way, 0 at rest.
    const std::pair<int, int> rings[] = {{32767, 7}, {-14043, -3}, {-32768, -7}, {0, 0}};
    for (auto [axis, position] : rings) {
        shuttle.clear();
        SDL_JoystickSetVirtualAxis(pad.handle, 4, static_cast<Sint16>(axis));
        ASSERT_TRUE(shuttle.wait(30000)) << axis;
        EXPECT_EQ(shuttle.at(0).at(1).toInt(), position) << axis;
    }
    SDL_JoystickSetVirtualButton(pad.handle, 2, 1);
    ASSERT_TRUE(buttons.wait(30000));
    // The jog signal carries the same button number as ButtonDown, counted from 0.
    EXPECT_EQ(buttons.at(0).at(1).toInt(), 2);
    control.DeActivate();
}

