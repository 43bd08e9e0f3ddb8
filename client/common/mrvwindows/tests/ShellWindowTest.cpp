// Docking, floating and full screen of the shells' windows inside a main
// window's area (offscreen).
#include "desktoptest/DesktopTest.h"

#include "mrvwindows/ShellWindow.h"
#include "mrvwindows/WorkArea.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <QScreen>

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

// Windows opened one after another (viewers from the camera manager or from
// a map) each find a place of their own; a window given a place keeps it.
TEST(ShellWindow, ADockedWindowOpensWhereItCoversLeastOfTheOthers)
{
    MainWithArea m;
    const auto open = [&m](const QSize& size) {
        auto* w = new ShellWindow(QStringLiteral("viewer"));
        m.windows.push_back(w);
        w->resizeFrame(size);
        w->Show();
        return w;
    };
    ShellWindow* manager = open(QSize(330, 580));
    ShellWindow* gate = open(QSize(320, 240));
    ShellWindow* yard = open(QSize(320, 240));
    EXPECT_EQ(m.inArea(manager), QPoint(0, 0));
    const QRect area = m.area->viewport()->rect();
    const QList<ShellWindow*> all{manager, gate, yard};
    for (ShellWindow* w : all) {
        const QRect r = w->frameWindow()->geometry();
        EXPECT_TRUE(area.contains(r)) << r.x() << "," << r.y();
        for (ShellWindow* other : all)
            EXPECT_TRUE(other == w || !r.intersects(other->frameWindow()->geometry()))
                << r.x() << "," << r.y() << " covers " << other->frameWindow()->geometry().x();
    }
    // One shown at the area's size before its picture came takes its place
    // once it has its size.
    ShellWindow* late = open(QSize(800, 600));
    late->resizeClient(QSize(100, 80));
    const QRect l = late->frameWindow()->geometry();
    for (ShellWindow* other : all)
        EXPECT_FALSE(l.intersects(other->frameWindow()->geometry())) << l.x() << "," << l.y();
    late->Unload();

    // With no free place left, the one that covers least.
    ShellWindow* crowded = open(QSize(320, 240));
    const QRect c = crowded->frameWindow()->geometry();
    int covered = 0;
    for (ShellWindow* other : all)
        covered += c.intersected(other->frameWindow()->geometry()).width() * c.intersected(other->frameWindow()->geometry()).height();
    EXPECT_TRUE(area.contains(c));
    EXPECT_LT(covered, 320 * 240 / 2) << c.x() << "," << c.y();
    crowded->Unload();

    auto* placed = new ShellWindow(QStringLiteral("view"));
    m.windows.push_back(placed);
    placed->SetWindowPos(10, 20, 320, 240, true);
    EXPECT_EQ(m.inArea(placed), QPoint(10, 20));
    for (ShellWindow* w : {manager, gate, yard, placed})
        w->Unload();
}

TEST(WorkArea, ARectangleIsMovedAndShrunkIntoTheArea)
{
    const QRect area(0, 0, 1280, 800);
    const struct {
        QRect outer;
        QRect fitted;
    } cases[] = {
        {QRect(10, 20, 640, 480), QRect(10, 20, 640, 480)},          // inside: stays
        {QRect(900, 500, 640, 480), QRect(640, 320, 640, 480)},      // past the right and bottom edges
        {QRect(-50, -30, 640, 480), QRect(0, 0, 640, 480)},          // past the left and top edges
        {QRect(100, 100, 1920, 1080), QRect(0, 0, 1280, 800)},       // larger than the area
        {QRect(1200, 10, 300, 1000), QRect(980, 0, 300, 800)},       // taller only
    };
    for (const auto& c : cases)
        EXPECT_EQ(mrv::windows::FitRect(c.outer, area), c.fitted) << c.outer.x() << "," << c.outer.y();
    EXPECT_EQ(mrv::windows::FitRect(QRect(5, 5, 10, 10), QRect()), QRect(5, 5, 10, 10));
}

// A window asked for a size beyond its work area (a viewer of a 1920 x
// 1080 camera without a picture yet) keeps its caption and close box in
// reach: floating inside the screen's available geometry, docked inside
// the main window's area.
TEST(WorkArea, AWindowSizedBeyondItsWorkAreaStaysInside)
{
    MainWithArea m;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ShellWindow* floating = m.floating(QRect(screen.topLeft() + QPoint(200, 100), QSize(320, 240)));
    floating->resizeClient(QSize(1920, 1080));
    EXPECT_TRUE(screen.contains(floating->frameWindow()->frameGeometry()))
        << floating->frameWindow()->frameGeometry().width() << "x" << floating->frameWindow()->frameGeometry().height();

    auto* docked = new ShellWindow(QStringLiteral("map"));
    m.windows.push_back(docked);
    ASSERT_TRUE(docked->ChkTopSt());
    docked->SetWindowPos(300, 400, 320, 240, true);
    docked->resizeClient(QSize(640, 480));
    EXPECT_TRUE(m.area->viewport()->rect().contains(docked->frameWindow()->geometry()))
        << docked->frameWindow()->geometry().y() << "+" << docked->frameWindow()->geometry().height();
    // One that fits stays where it is.
    docked->SetWindowPos(10, 20, 320, 240);
    docked->resizeClient(QSize(300, 200));
    EXPECT_EQ(docked->frameWindow()->geometry().topLeft(), QPoint(10, 20));
    floating->Unload();
    docked->Unload();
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
