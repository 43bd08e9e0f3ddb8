// The pop-up menu object on a real QMenu, and the model icon store on the
// camera model library's own bitmaps.
#include "desktoptest/DesktopTest.h"
#include "desktoptest/MenuChoice.h"

#include "mrvclient/PopupMenu.h"
#include "mrvclient/frmCamIcons.h"

#include "ModelBitmaps.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <set>

using mrv::client::PopupMenu;

// Exercises the menu as plain data first, then as a shown QMenu, then the icon lists. A PopupMenu
// holds numbered items that can be saved under a name with StoreMenu and brought back with
// LoadMenu, so the first test edits a loaded menu and loads it again to see whether the stored one
// changed. The tests that show menus or build pixmaps call ensureApp before anything else, since
// Qt widgets and pixmaps need a running application. ChooseFromMenu drives the open menu through
// callbacks, and what must be seen while it is open is recorded inside them.
TEST(PopupMenu, LoadGivesTheStoredCopy)
{
    PopupMenu pum;
    pum.AddItem("Video", {}, 0, 0, 23, false, true, "CamVideos");
    pum.AddItem("Copy", {}, 0, 0, 8, false, true, "CamCopy");
    pum.StoreMenu("CAMERA");
    pum.Clear();
    pum.AddItem("Icons", {}, 0, 0, 5, true, true, "ViewIcons");
    pum.StoreMenu("VIEW");

    ASSERT_TRUE(pum.LoadMenu("CAMERA"));
    // FindItem gives 1 for CamVideos, and that becomes the parent of the new item. The item itself
    // is the third, which is why Children(1) is expected to hold 3.
    pum.AddItem("#1 H.264 Unicast", {}, 0, pum.FindItem("CamVideos"), 26, false, true, "CamVideo#H264UC#0");
    pum.EnableItem("CamCopy", false);
    pum.CheckItem("CamCopy", true);
    // Keys the menu lacks change nothing.
    pum.EnableItem("ViewIcons", false);
    pum.CheckItem(42, true);
    EXPECT_EQ(pum.ItemCount(), 3);
    EXPECT_EQ(pum.Children(1), QList<int>{3});

    // Loading the same name again must undo the added item, the disabled state and the check mark.
    // If LoadMenu handed out the stored menu itself, the edits above would still be there.
    ASSERT_TRUE(pum.LoadMenu("CAMERA"));
    EXPECT_EQ(pum.ItemCount(), 2);
    EXPECT_TRUE(pum.item("CamCopy")->enabled);
    EXPECT_FALSE(pum.item("CamCopy")->checked);
    EXPECT_EQ(pum.FindItem("ViewIcons"), 0);
    EXPECT_EQ(pum.ItemKey(2), "CamCopy");
    EXPECT_EQ(pum.ItemCaption(1), "Video");
    ASSERT_TRUE(pum.LoadMenu("VIEW"));
    EXPECT_TRUE(pum.item("ViewIcons")->checked);
    EXPECT_FALSE(pum.LoadMenu("NOSUCH"));
    // A load that fails does not keep the menu loaded before it: the VIEW item is gone too.
    EXPECT_EQ(pum.ItemCount(), 0);
}

TEST(PopupMenu, AChoiceRaisesClickAndClosingRaisesNothing)
{
    mrv::desktoptest::ensureApp();
    QWidget owner;
    owner.resize(200, 200);
    owner.show();
    PopupMenu pum;
    pum.setOwner(&owner);
    pum.AddItem("Video", {}, 0, 0, -1, false, true, "CamVideos");
    pum.AddItem("MJPEG Unicast", {}, 0, 1, -1, false, true, "CamVideo#MJPEGUC#0");
    pum.AddItem("-", {}, 0, 0, -1, false, true, {});
    pum.AddItem("Delete", {}, 0, 0, -1, false, false, "CamDelete");
    pum.AddItem("Copy", {}, 0, 0, -1, false, true, "CamCopy");
    QSignalSpy clicks(&pum, &PopupMenu::Click);

    // Choose an item with the mouse, then close the menu without a choice.
    for (const bool choose : {true, false}) {
        QStringList entries;
        int chosen = -1;
        // Show does not return until the menu closes, so the entries are read by a callback that
        // runs while it is open. Returning true picks the entry, and false for every entry closes
        // the menu without a choice.
        const QStringList captions = mrv::desktoptest::ChooseFromMenu(
            &pum, [&] { return pum.shownMenu(); }, [&] { chosen = pum.Show(300, 300); },
            [&](QAction* a) {
                entries << a->text() + (a->isEnabled() ? "" : " (off)");
                if (a->menu())
                    entries << a->menu()->actions().first()->text();
                return choose && a->text() == "Copy";
            });
        // MJPEG Unicast has item 1 as its parent, so it appears in that entry's submenu and not
        // among the top-level captions.
        EXPECT_EQ(captions, (QStringList{"Video", "-", "Delete", "Copy"}));
        EXPECT_EQ(entries, (QStringList{"Video", "MJPEG Unicast", "Delete (off)", "Copy"}));
        // Items are numbered in the order they were added, with submenu entries and separators
        // counted: Copy is the fifth AddItem, although it is fourth at the top level. Closing
        // without a choice gives 0.
        EXPECT_EQ(chosen, choose ? 5 : 0);
    }
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks.first().first().toInt(), 5);
}

TEST(PopupMenu, OneSentinelCoordinateOpensAtThePointer)
{
    mrv::desktoptest::ensureApp();
    QWidget owner;
    owner.setGeometry(20, 20, 300, 300);
    owner.show();
    PopupMenu pum;
    pum.setOwner(&owner);
    pum.AddItem("Copy", {}, 0, 0, -1, false, true, "CamCopy");
    const QPoint pointer(120, 90);
    QCursor::setPos(pointer);
    // Some platforms ignore setPos. Stopping here keeps such a case from looking like a wrongly
    // placed menu.
    ASSERT_EQ(QCursor::pos(), pointer);
    constexpr int at = PopupMenu::kAtPointer;
    // The sentinel in either coordinate is enough, and the other one is then ignored: with x at
    // the sentinel and y = 0 the menu still opens at (120, 90).
    for (const auto& [x, y] : {std::pair{at, 0}, std::pair{0, at}, std::pair{at, at}}) {
        QPoint shownAt(-1, -1);
        mrv::desktoptest::ChooseFromMenu(
            &pum, [&] { return pum.shownMenu(); }, [&, x = x, y = y] { pum.Show(x, y); },
            [&](QAction*) {
                shownAt = pum.shownMenu()->pos();
                return false;
            });
        EXPECT_EQ(shownAt, pointer) << x << ", " << y;
    }
}

TEST(ModelIcons, EachListStopsAtItsFirstGap)
{
    mrv::desktoptest::ensureApp();
    // The library's own pictures with some numbers taken out.
    const std::set<int> missing{1004, 2003};
    mrv::client::frmCamIcons icons;
    // An empty view means there is no bitmap of that number. 1004 ends the large list after 1001
    // to 1003, and 2003 ends the small one after 2001 and 2002, so the two lists may differ in
    // length.
    icons.Load([&](int id) { return missing.count(id) ? std::string_view() : mrv::hawkridge::ModelBitmap(id); });
    EXPECT_EQ(icons.imlCamIcons32.size(), 3);
    EXPECT_EQ(icons.imlCamIcons16.size(), 2);
    // Picture 3 is past the end of the small list, so its icon has the large size only. Picture 4
    // is in neither list and gives a null icon.
    EXPECT_EQ(icons.Icon(3).availableSizes(), QList<QSize>{QSize(32, 32)});
    EXPECT_TRUE(icons.Icon(4).isNull());

    // Nothing to load: both lists empty, no error.
    icons.Load([](int) { return std::string_view(); });
    EXPECT_TRUE(icons.imlCamIcons32.isEmpty());
    EXPECT_TRUE(icons.imlCamIcons16.isEmpty());

    // The process's store: picture 1 is bitmap 1001 and 2001, magenta drawn
    // transparent.
    const auto& store = mrv::client::frmCamIcons::instance();
    ASSERT_FALSE(store.imlCamIcons32.isEmpty());
    EXPECT_EQ(store.imlCamIcons32.size(), store.imlCamIcons16.size());
    EXPECT_EQ(store.imlCamIcons32.first().size(), QSize(32, 32));
    EXPECT_EQ(store.imlCamIcons16.first().size(), QSize(16, 16));
    EXPECT_TRUE(store.imlCamIcons32.first().hasAlpha());
}
