// The joystick's buttons on the free-floating alarm windows, through SDL's
// virtual joystick and table joystick.
#include "ConsoleFixture.h"

#include "VirtualPad.h"

#include "liveviewer/ViewerTexts.h"
#include "liveviewer/frmCamViewerb.h"
#include "MRVJoystickControl/MRVJoystickControl.h"

#include <QPointer>

using namespace varnethtest;
using mrv::client::frmCamViewerb;

namespace {

struct JoystickHome {
    JoystickHome(const char* joy = "1")
    {
        SDL_InitSubSystem(SDL_INIT_JOYSTICK);
        h.home.exec(mrv::brennix::Sql("insert into prms (nm,val) values ('joy',?)") << QString::fromLatin1(joy));
        // Buttons 0 to 3: next window, close, joystick, full screen.
        for (int b = 0; b < 4; ++b)
            h.home.exec(mrv::brennix::Sql("insert into joystick (button,action) values (?,?)") << b << b + 1);
    }
    ~JoystickHome() { SDL_QuitSubSystem(SDL_INIT_JOYSTICK); }
    // Presses and releases `button` of the pad.
    void press(int button)
    {
        SDL_JoystickSetVirtualButton(pad.handle, button, 1);
        h.main()->MRVJoystick()->poll();
        SDL_JoystickSetVirtualButton(pad.handle, button, 0);
        h.main()->MRVJoystick()->poll();
    }
    ConsoleHome h;
    mrv::controls::test::VirtualPad pad;
};

void activate(QWidget* w)
{
    w->show();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(spinUntil([&] { return QApplication::activeWindow() == w; }));
}

TEST(Joystick, ButtonsStepThroughCloseSteerAndEnlargeTheAlarmWindows)
{
    JoystickHome j;
    ASSERT_GE(j.pad.index, 0) << SDL_GetError();
    ASSERT_EQ(j.h.start(), mdl_main::kRunning);
    auto* main = j.h.main();
    ASSERT_NE(main->MRVJoystick(), nullptr);

    QWidget text; // a window without joystick or full screen
    auto* viewer = new frmCamViewerb(main->MRVJoystick(), nullptr, mrv::client::ViewerTexts::AlarmConsole());
    QPointer<QWidget> last = new QWidget;
    last->setAttribute(Qt::WA_DeleteOnClose);
    main->freeWindows = [&] {
        std::vector<QWidget*> w{&text, viewer};
        if (last)
            w.push_back(last);
        return w;
    };
    for (QWidget* w : main->freeWindows())
        w->show();

    // Next window: after the active one; after the last, or from a window
    // outside the list, the first.
    const struct {
        QWidget* active;
        QWidget* next;
    } steps[] = {{&text, viewer}, {viewer, last}, {last, &text}, {main, &text}};
    for (const auto& s : steps) {
        activate(s.active);
        j.press(0);
        EXPECT_TRUE(spinUntil([&] { return QApplication::activeWindow() == s.next; }));
    }
    EXPECT_TRUE(viewer->picJoyVisible()); // it took the joystick when its turn came

    // Joystick and full screen act on a camera viewer only.
    activate(&text);
    j.press(2);
    j.press(3);
    EXPECT_TRUE(viewer->picJoyVisible());
    activate(viewer);
    j.press(2);
    EXPECT_FALSE(viewer->picJoyVisible());
    j.press(3);
    EXPECT_TRUE(viewer->FullScreen());
    j.press(3);
    EXPECT_FALSE(viewer->FullScreen());

    // Close: only a window of the list.
    activate(main);
    j.press(1);
    activate(last);
    j.press(1);
    EXPECT_TRUE(spinUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return last.isNull();
    }));
    EXPECT_TRUE(main->isVisible());
    main->freeWindows = nullptr;
    delete viewer;
}

TEST(Joystick, ASettingBeyondTheJoysticksPresentBindsNone)
{
    JoystickHome j("2");
    ASSERT_GE(j.pad.index, 0) << SDL_GetError();
    ASSERT_EQ(j.h.start(), mdl_main::kRunning);
    EXPECT_EQ(j.h.main()->MRVJoystick(), nullptr);
}

} // namespace
