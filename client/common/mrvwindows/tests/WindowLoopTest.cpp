// A loop running for a window: the window's close, or the close of a window
// above it, asks the loop to end and is done once the loop has returned; a
// main window's close at the program's end also answers a box open in its
// own loop first.
#include "desktoptest/DesktopTest.h"

#include "mrvwindows/WindowLoop.h"

#include <QCloseEvent>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

using mrv::windows::WindowLoop;

namespace {

class Window : public QWidget {
public:
    explicit Window(bool main, QWidget* parent = nullptr) : QWidget(parent), main_(main) {}
    int closed = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (main_ ? WindowLoop::PutOffProgramEnd(this, event) : WindowLoop::PutOffClose(this, event))
            return;
        ++closed;
        event->accept();
    }

private:
    bool main_;
};

TEST(WindowLoop, ACloseDuringTheLoopEndsItAndIsDoneOnceItHasReturned)
{
    mrv::desktoptest::ensureApp();
    const struct {
        const char* name;
        bool main;       // the closed window ends the program
        bool loopInPart; // the loop runs for a part of the closed window
    } cases[] = {{"its own window", false, false}, {"the window above", false, true}, {"the main window", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window top(c.main);
        auto* part = new Window(false, &top);
        top.show();
        QWidget* loopWindow = c.loopInPart ? static_cast<QWidget*>(part) : &top;
        {
            WindowLoop loop(loopWindow);
            QTimer::singleShot(0, &top, [&top] { top.close(); });
            while (loop.pump()) {
            }
            EXPECT_TRUE(loop.stopRequested());
            EXPECT_TRUE(WindowLoop::Running(&top));
            // Nothing was closed under the loop.
            EXPECT_EQ(top.closed, 0);
            EXPECT_TRUE(top.isVisible());
        }
        EXPECT_FALSE(WindowLoop::Running(&top));
        ASSERT_TRUE(mrv::desktoptest::spinUntil([&] { return top.closed == 1; }, 30000));
        EXPECT_FALSE(top.isVisible());
    }

    // A loop of another window goes on: only the main window waits for it.
    Window one(false), other(false);
    one.show();
    other.show();
    WindowLoop loop(&other);
    one.close();
    EXPECT_FALSE(loop.stopRequested());
    EXPECT_EQ(one.closed, 1);
}

TEST(WindowLoop, TheProgramsEndAnswersABoxOpenInItsOwnLoopFirst)
{
    mrv::desktoptest::ensureApp();
    Window main(true);
    main.show();
    QPointer<QDialog> box = new QDialog(&main);
    QTimer::singleShot(0, &main, [&main] { main.close(); });
    // Closing the window with the box in its loop would delete the box under
    // it; the box is answered as Escape would, and the window closes after.
    EXPECT_EQ(box->exec(), QDialog::Rejected);
    EXPECT_EQ(main.closed, 0);
    ASSERT_FALSE(box.isNull());
    ASSERT_TRUE(mrv::desktoptest::spinUntil([&] { return main.closed == 1; }, 30000));
}

} // namespace
