// Docking at the right screen edge: the snap to the full height, the strip
// claimed from the window manager and given back, and the fixed width.
#include "ConsoleFixture.h"

#include <QCursor>
#include <QScreen>

using namespace varnethtest;
using mrv::varneth::FrmMain;

namespace {

class Docking : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(h.start(), mdl_main::kRunning);
        main = h.main();
        main->Timer1()->stop();
        main->setDockWindow(true);
        main->LayoutList(); // docked, the bar shows
        main->move(100, 120);
        main->resize(main->width(), 300);
        main->docking().savedRect = main->frameGeometry();
    }
    QRect desk() const { return main->screen()->geometry(); }
    ConsoleHome h;
    FrmMain* main = nullptr;
};

TEST_F(Docking, AMoveToTheEdgeDocksAtFullHeightAndAMoveAwayGivesTheStripBack)
{
    const int w = main->frameGeometry().width();
    EXPECT_EQ(w, main->property("WNDWIDTH").toInt());
    const int height = main->frameGeometry().height();
    main->move(desk().right() + 1 - w + 4, 200); // within 5 pixels of the edge
    ASSERT_TRUE(main->docking().docked());
    const QRect avail = main->screen()->availableGeometry();
    EXPECT_EQ(main->frameGeometry(), QRect(QPoint(desk().right() + 1 - w, 0), QPoint(desk().right(), avail.bottom())));
    const auto& strut = main->docking().strut();
    EXPECT_EQ(strut[1], static_cast<std::uint32_t>(w));            // right
    EXPECT_EQ(strut[6], 0u);                                       // from the top
    EXPECT_EQ(strut[7], static_cast<std::uint32_t>(avail.bottom())); // to the bottom
    // Up or down at the edge keeps it docked at full height.
    main->move(main->x(), 50);
    EXPECT_TRUE(main->docking().docked());
    EXPECT_EQ(main->frameGeometry().top(), 0);

    // Away from the edge: its former height, its top at the pointer.
    QCursor::setPos(300, 140);
    main->move(main->x() - 100, 0);
    EXPECT_FALSE(main->docking().docked());
    EXPECT_EQ(main->frameGeometry().height(), height);
    EXPECT_EQ(main->frameGeometry().top(), QCursor::pos().y());
    EXPECT_EQ(main->docking().strut(), (std::array<std::uint32_t, 12>{}));
}

TEST_F(Docking, LeavingTheEdgeAtTheDockedHeightHalvesIt)
{
    const int w = main->frameGeometry().width();
    const int full = main->docking().DockedRect(w).height();
    // It had the docked height already before it went to the edge.
    main->resize(main->width(), full - (main->frameGeometry().height() - main->height()));
    ASSERT_EQ(main->frameGeometry().height(), full);
    main->move(desk().right() + 1 - w, 0);
    ASSERT_TRUE(main->docking().docked());
    main->move(main->x() - 100, 0);
    EXPECT_EQ(main->frameGeometry().height(), static_cast<int>(std::nearbyint(full / 2.0)));
}

TEST_F(Docking, WithTheSettingOffTheEdgeIsNothingSpecialAndTheWidthStaysFixed)
{
    main->setDockWindow(false);
    main->LayoutList(); // no alarm: the bar goes, the window narrows
    main->move(desk().right() + 1 - main->frameGeometry().width(), 200);
    EXPECT_FALSE(main->docking().docked());
    EXPECT_EQ(main->docking().strut(), (std::array<std::uint32_t, 12>{}));
    EXPECT_EQ(main->y(), 200);
    // Only the height takes: the outer width stays the list's.
    const int outer = main->property("WNDWIDTH").toInt();
    main->resize(main->width() + 150, 400);
    EXPECT_EQ(main->frameGeometry().width(), outer);
    EXPECT_EQ(main->height(), 400);
}

TEST_F(Docking, AWindowSizedIntoTheDockedPlaceIsDocked)
{
    const QRect docked = main->docking().DockedRect(main->frameGeometry().width());
    main->move(docked.topLeft() - QPoint(50, 0)); // not at the edge yet
    main->docking().setDocked(false);
    main->setGeometry(docked);
    EXPECT_TRUE(main->docking().docked());
    EXPECT_NE(main->docking().strut()[1], 0u);
}

} // namespace
