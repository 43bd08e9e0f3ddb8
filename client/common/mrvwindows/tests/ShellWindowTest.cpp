// Docking, floating and full screen of the shells' windows inside a main
// window's area (offscreen).
#include "desktoptest/DesktopTest.h"

#include "mrvwindows/ShellWindow.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>

#include <gtest/gtest.h>

#include <vector>

using mrv::windows::ShellWindow;

namespace {

// A main window whose 800x600 area takes the docked windows.
struct MainWithArea {
    MainWithArea()
    {
        area = new QMdiArea;
        main.setCentralWidget(area);
        main.move(100, 50);
        main.show();
        main.resize(main.size() + (QSize(800, 600) - area->viewport()->size()));
        ShellWindow::setDockArea(area);
    }
    ~MainWithArea() { ShellWindow::setDockArea(nullptr); }
    // A floating window with this outer rectangle on the screen.
    ShellWindow* floating(const QRect& outer)
    {
        auto* w = new ShellWindow(QStringLiteral("viewer"));
        windows.push_back(w);
        w->setChkTopSt(false);
        w->SetWindowPos(outer.x(), outer.y(), outer.width(), outer.height(), true);
        return w;
    }
    QPoint inArea(ShellWindow* w) const { return w->frameWindow()->geometry().topLeft(); }

    const bool app = (mrv::desktoptest::ensureApp(), true); // before any widget
    QMainWindow main;
    QMdiArea* area = nullptr;
    std::vector<QPointer<ShellWindow>> windows;
};

} // namespace

TEST(ShellWindow, DockingKeepsThePlaceInsideTheAreaAndCentresOtherwise)
{
    MainWithArea m;
    ASSERT_EQ(m.area->viewport()->size(), QSize(800, 600));
    const QPoint origin = m.area->viewport()->mapToGlobal(QPoint(0, 0));
    const struct {
        const char* name;
        QRect outer; // screen rectangle while floating
        QPoint docked;
    } cases[] = {
        {"corner inside", QRect(origin + QPoint(40, 30), QSize(320, 240)), QPoint(40, 30)},
        // (800 - 301) / 2 = 249.5 and (600 - 241) / 2 = 179.5: halves go to
        // the even number.
        {"corner left of the area", QRect(origin + QPoint(-60, 30), QSize(301, 241)), QPoint(250, 180)},
        {"corner below the area", QRect(origin + QPoint(100, 700), QSize(303, 243)), QPoint(248, 178)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShellWindow* w = m.floating(c.outer);
        ASSERT_EQ(w->outerRect().topLeft(), c.outer.topLeft());
        w->setChkTopSt(true);
        ASSERT_TRUE(w->ChkTopSt());
        EXPECT_EQ(m.inArea(w), c.docked);
        EXPECT_EQ(w->frameWindow()->size(), c.outer.size());
        EXPECT_TRUE(w->isVisible());
        // Floating again, it stays where it was on the screen.
        const QPoint screen = w->outerRect().topLeft();
        w->setChkTopSt(false);
        EXPECT_EQ(w->outerRect().topLeft(), screen);
        EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
        w->Unload();
    }
}

TEST(ShellWindow, DockingRestoresAMinimisedMainWindowAndAMaximisedWindow)
{
    MainWithArea m;
    const QPoint origin = m.area->viewport()->mapToGlobal(QPoint(0, 0));
    ShellWindow* w = m.floating(QRect(origin + QPoint(20, 20), QSize(320, 240)));
    w->showMaximized();
    ASSERT_EQ(w->WindowState(), 2);
    m.main.showMinimized();
    ASSERT_TRUE(m.main.isMinimized());
    w->setChkTopSt(true);
    EXPECT_FALSE(m.main.isMinimized());
    ASSERT_TRUE(w->ChkTopSt());
    EXPECT_EQ(w->WindowState(), 0);
    EXPECT_EQ(w->frameWindow()->size(), QSize(320, 240));
    w->Unload();
}

TEST(ShellWindow, FullScreenReturnsToTheStateAndPlaceItLeft)
{
    MainWithArea m;
    const QPoint origin = m.area->viewport()->mapToGlobal(QPoint(0, 0));
    const struct {
        const char* name;
        bool docked;
        bool maximised;
    } cases[] = {
        {"docked", true, false},
        {"docked and maximised", true, true},
        {"floating", false, false},
        {"floating and maximised", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShellWindow* w = m.floating(QRect(origin + QPoint(30, 40), QSize(320, 240)));
        w->setChkTopSt(c.docked);
        const QRect normal = w->frameWindow()->geometry();
        if (c.maximised)
            w->setWindowState(2);
        w->SetFullScreen(true);
        ASSERT_TRUE(w->FullScreen());
        EXPECT_TRUE(w->isFullScreen());
        EXPECT_EQ(w->ChkTopSt(), c.docked);
        w->SetFullScreen(false);
        EXPECT_FALSE(w->FullScreen());
        EXPECT_EQ(w->ChkTopSt(), c.docked);
        EXPECT_EQ(w->WindowState(), c.maximised ? 2 : 0);
        // A floating window is above the others again.
        if (!c.docked) {
            EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
        }
        if (!c.maximised) {
            EXPECT_EQ(w->frameWindow()->geometry(), normal);
        }
        w->Unload();
    }
}
