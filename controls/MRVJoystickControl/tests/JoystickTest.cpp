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
    const int before = control.Initialize();
    VirtualPad pad;
    ASSERT_GE(pad.index, 0) << SDL_GetError();
    ASSERT_NE(pad.handle, nullptr) << SDL_GetError();
    EXPECT_EQ(control.Initialize(), before + 1);
    EXPECT_EQ(MRVJoystickControl::ControllerNames().size(), before + 1);
    EXPECT_EQ(control.UseJoystick(before + 1), -1);
    ASSERT_EQ(control.UseJoystick(pad.index), 0);

    QSignalSpy down(&control, &MRVJoystickControl::ButtonDown);
    QSignalSpy up(&control, &MRVJoystickControl::ButtonUp);
    QSignalSpy moves(&control, &MRVJoystickControl::AxisMove);

    // Inactive: nothing is raised.
    SDL_JoystickSetVirtualButton(pad.handle, 3, 1);
    control.poll();
    control.poll();
    SDL_JoystickSetVirtualButton(pad.handle, 3, 0);
    EXPECT_EQ(down.size() + up.size(), 0);

    control.Activate();
    SDL_JoystickSetVirtualButton(pad.handle, 0, 1);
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
    control.Activate();
    control.poll();
    EXPECT_EQ(hats.size(), 0);

    const std::pair<Uint8, int> positions[] = {
        {SDL_HAT_UP, 0},          {SDL_HAT_RIGHTUP, 4500},   {SDL_HAT_RIGHT, 9000}, {SDL_HAT_RIGHTDOWN, 13500},
        {SDL_HAT_DOWN, 18000},    {SDL_HAT_LEFTDOWN, 22500}, {SDL_HAT_LEFT, 27000}, {SDL_HAT_LEFTUP, 31500},
        {SDL_HAT_CENTERED, -1}};
    for (auto [hat, angle] : positions) {
        hats.clear();
        SDL_JoystickSetVirtualHat(pad.handle, 0, hat);
        ASSERT_TRUE(hats.wait(30000)) << int(hat);
        ASSERT_EQ(hats.size(), 1) << int(hat);
        EXPECT_EQ(hats.at(0).at(1).toInt(), angle) << int(hat);
    }
    control.DeActivate();
}
