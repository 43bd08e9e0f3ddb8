// The start kit's "raise": the user's other programs bring the main window
// back in the state it had.
#include "desktoptest/DesktopTest.h"

#include "mrvwindows/StartKit.h"

#include <QWidget>

#include <future>

namespace StartKit = mrv::windows::StartKit;
using mrv::desktoptest::TestHome;
using mrv::desktoptest::spinUntil;

namespace {

// Sends "raise" as another program would, while this thread serves it.
bool raiseFromOutside(const QString& program)
{
    auto answer = std::async(std::launch::async, [program] { return StartKit::RequestRaise(program, std::chrono::seconds(60)); });
    EXPECT_TRUE(spinUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return answer.get();
}

} // namespace

TEST(StartKit, RaiseBringsTheWindowBackInTheStateItHad)
{
    TestHome home;
    StartKit::setProgram(QStringLiteral("kittest"), 99);
    const struct {
        const char* name;
        Qt::WindowStates state;
    } cases[] = {
        {"normal", Qt::WindowNoState},
        {"maximised", Qt::WindowMaximized},
        {"full screen", Qt::WindowFullScreen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(400, 300);
        window.setWindowState(c.state);
        window.show();
        ASSERT_TRUE(StartKit::ServeRaise(&window));
        window.setWindowState(window.windowState() | Qt::WindowMinimized);
        ASSERT_TRUE(window.isMinimized());

        EXPECT_TRUE(raiseFromOutside(QStringLiteral("kittest")));
        EXPECT_FALSE(window.isMinimized());
        EXPECT_EQ(window.windowState() & ~Qt::WindowActive, c.state);
        StartKit::StopServingRaise();
    }
    // Nobody serves once the window is gone.
    EXPECT_FALSE(raiseFromOutside(QStringLiteral("kittest")));
    StartKit::ResetForTests();
}
