// The icons on a map: objects not placed yet, dragging in edit mode and the
// positions it stores, panning, the pop-up menu of map icons and the access
// passwords of the objects opened.
#include "MapsHome.h"

#include "desktoptest/MenuChoice.h"
#include "mrvclient/PopupMenu.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace mrv::mapstest {
namespace {

class MapIcons : public MapsHome {
protected:
    // A mouse event as the window system delivers it to `w` (its own
    // coordinates).
    static void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
};

TEST_F(MapIcons, UnplacedObjectsLandInTheMiddleAndTheirPositionsAreStored)
{
    exec(Sql("insert into ref (cod,nm,brnd,mdl) values (1,'Door','AXIS','')"));
    exec(Sql("insert into vr (cod,nm) values (2,'Hall')"));
    exec(Sql("insert into objmap (mapid,objid,objtype,x,y) values (0,1,0,-1,-1)"));
    exec(Sql("insert into objmap (mapid,objid,objtype,x,y) values (0,2,1,-1,-1)"));
    frmMaps* w = window();
    w->LoadMap(0);
    ASSERT_EQ(w->iconCount(), 2);
    EXPECT_TRUE(w->PositionsChanged);
    const int cam = iconOf(*w, "C1"), view = iconOf(*w, "G2");
    // The first in the middle, the next beside it: neither icon nor its
    // label covers the other's.
    const QPoint first = w->iconPosTw(std::min(cam, view)), second = w->iconPosTw(std::max(cam, view));
    EXPECT_EQ(first, QPoint(6000, 4500));
    EXPECT_EQ(second, QPoint(7200, 4500));
    const auto outline = [&](int i) { return w->imgItems[i]->geometry().united(w->lblName[i]->geometry()); };
    EXPECT_FALSE(outline(cam).intersects(outline(view)));
    // Only the camera's label says it still needs a place.
    EXPECT_EQ(w->lblName[cam]->palette().color(QPalette::Window), QColor(Qt::red));
    EXPECT_NE(w->lblName[view]->palette().color(QPalette::Window), QColor(Qt::red));
    // The label is centred under its icon, 5 pixels below it.
    EXPECT_EQ(w->lblName[cam]->geometry().center().x(), w->imgItems[cam]->geometry().center().x());
    EXPECT_EQ(w->lblName[cam]->y(), w->imgItems[cam]->geometry().bottom() + 1 + 5);
    w->Unload();
    const auto stored = [](QPoint p) { return QString::number(p.x()) + "|" + QString::number(p.y()); };
    EXPECT_EQ(rows("select objid,x,y from objmap order by objid"),
              (QStringList{"1|" + stored(cam < view ? first : second), "2|" + stored(cam < view ? second : first)}));
}

TEST_F(MapIcons, ADragInEditModeMovesTheIconAndStoresTwips)
{
    exec(Sql("insert into ref (cod,nm,brnd,mdl) values (1,'Door','AXIS','')"));
    exec(Sql("insert into objmap (mapid,objid,objtype,x,y) values (0,1,0,3000,1500)"));
    frmMaps* w = window();
    w->resize(1000, 800);
    w->LoadMap(0);
    QLabel* icon = w->imgItems[0];
    const QPoint centre(16, 16);
    // Outside edit mode the icon stays and nothing is logged.
    mouse(icon, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    mouse(icon, QEvent::MouseMove, centre + QPoint(10, 10), Qt::NoButton, Qt::LeftButton);
    mouse(icon, QEvent::MouseButtonRelease, centre + QPoint(10, 10), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(w->iconPosTw(0), QPoint(3000, 1500));
    EXPECT_FALSE(w->PositionsChanged);
    EXPECT_TRUE(logged(5061).isEmpty());

    ASSERT_TRUE(w->Tlb_ButtonClick("edit"));
    mouse(icon, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    mouse(icon, QEvent::MouseMove, centre, Qt::NoButton, Qt::LeftButton); // starts the drag
    // The icon keeps the mouse while the button is held: each movement
    // comes in its coordinates of that moment.
    const QPoint start = icon->mapTo(w->picMap, centre);
    const auto moveTo = [&](QPoint picturePoint) {
        mouse(icon, QEvent::MouseMove, icon->mapFrom(w->picMap, picturePoint), Qt::NoButton, Qt::LeftButton);
    };
    moveTo(start + QPoint(25, 15));
    moveTo(start + QPoint(50, 30));
    mouse(icon, QEvent::MouseButtonRelease, icon->mapFrom(w->picMap, start + QPoint(50, 30)), Qt::LeftButton,
          Qt::NoButton);
    EXPECT_EQ(w->iconPosTw(0), QPoint(3000 + 750, 1500 + 450));
    EXPECT_EQ(logged(5061).size(), 1);
    EXPECT_TRUE(w->PositionsChanged);
    // A quick drag that reaches a busy window as one movement (the display
    // merges the movements queued behind each other) still moves the icon.
    mouse(icon, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    moveTo(start + QPoint(80, 40));
    mouse(icon, QEvent::MouseButtonRelease, icon->mapFrom(w->picMap, start + QPoint(80, 40)), Qt::LeftButton,
          Qt::NoButton);
    EXPECT_EQ(w->iconPosTw(0), QPoint(3000 + 80 * 15, 1500 + 40 * 15));
    EXPECT_EQ(logged(5061).size(), 2);
    // Its centre cannot leave the picture.
    mouse(icon, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    mouse(icon, QEvent::MouseMove, centre, Qt::NoButton, Qt::LeftButton);
    moveTo(QPoint(-5000, -5000));
    mouse(icon, QEvent::MouseButtonRelease, QPoint(0, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(w->iconPosTw(0), QPoint(-16 * 15, -16 * 15));
    // Every toolbar command writes the positions first.
    ASSERT_TRUE(w->Tlb_ButtonClick("fullscreen"));
    EXPECT_EQ(rows("select x,y from objmap where objtype=0"), QStringList{"-240|-240"});
    // So does leaving the map by a double click on a sub-map's icon.
    exec(Sql("insert into maps (id,filename,nm) values (1,'default.jpg','Yard')"));
    exec(Sql("insert into objmap (mapid,objid,objtype,x,y) values (0,1,3,0,0)"));
    w->imgCloseFS_Click();
    w->LoadMap(0);
    ASSERT_TRUE(w->Tlb_ButtonClick("edit"));
    icon = w->imgItems[iconOf(*w, "C1")];
    mouse(icon, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    mouse(icon, QEvent::MouseMove, centre, Qt::NoButton, Qt::LeftButton);
    moveTo(icon->mapTo(w->picMap, centre) + QPoint(100, 100));
    mouse(icon, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
    mouse(w->imgItems[iconOf(*w, "M1")], QEvent::MouseButtonDblClick, centre, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(w->Cod, 1);
    EXPECT_EQ(rows("select x,y from objmap where objtype=0"), QStringList{"1260|1260"});
}

TEST_F(MapIcons, PanningKeepsThePressedPointUnderTheCursor)
{
    picture("big.jpg", 1600, 1200);
    exec(Sql("insert into maps (id,filename,nm) values (0,'big.jpg','Big')"));
    frmMaps* w = window();
    w->LoadMap(0);
    const int h0 = w->hsbMap->value(), v0 = w->vsbMap->value();
    ASSERT_GT(h0, 0);
    const QPoint press(700, 500); // in the picture
    mouse(w->picMap, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    mouse(w->picMap, QEvent::MouseMove, press + QPoint(40, 30), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(w->hsbMap->value(), h0 - 40);
    EXPECT_EQ(w->vsbMap->value(), v0 - 30);
    // A value beyond a bar's range leaves that bar alone; the other follows.
    mouse(w->picMap, QEvent::MouseMove, press + QPoint(2000, 40), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(w->hsbMap->value(), h0 - 40);
    EXPECT_EQ(w->vsbMap->value(), v0 - 70);
    mouse(w->picMap, QEvent::MouseButtonRelease, press, Qt::LeftButton, Qt::NoButton);
}

TEST_F(MapIcons, OnlyMapIconsOfferTheMenu)
{
    exec(Sql("insert into ref (cod,nm,brnd,mdl) values (1,'Door','AXIS','')"));
    exec(Sql("insert into maps (id,filename,nm) values (1,'default.jpg','Yard')"));
    exec(Sql("insert into objmap (mapid,objid,objtype,x,y) values (0,1,0,0,0)"));
    exec(Sql("insert into objmap (mapid,objid,objtype,x,y) values (0,1,3,3000,3000)"));
    frmMaps* w = window();
    w->LoadMap(0);
    for (const char* tag : {"C1", "M1"}) {
        const QStringList shown = mrv::desktoptest::ChooseFromMenu(
            w, [&] { return w->m_PUM->shownMenu(); },
            [&] {
                mouse(w->imgItems[iconOf(*w, tag)], QEvent::MouseButtonRelease, QPoint(5, 5), Qt::RightButton,
                      Qt::NoButton);
                QApplication::processEvents();
            },
            [](QAction*) { return false; });
        EXPECT_EQ(!shown.isEmpty(), QString::fromLatin1(tag) == "M1") << tag;
        EXPECT_EQ(w->SelectedIcon, iconOf(*w, tag));
    }
    // Its item opens the map in a window of its own.
    frmMaps* opened = nullptr;
    frmMaps::Hooks().newMapWindow = [&] { return opened = window(); };
    w->PopupIcon = iconOf(*w, "M1");
    w->PopupMenuClick(w->m_PUM->FindItem("OpenInNewWindow"));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->Cod, 1);
    EXPECT_EQ(w->Cod, 0);
}

// Access passwords: asked of logged-in users other than root, compared
// exactly; the third wrong answer in a row and every later one is logged,
// and each wrong answer doubles the wait before the next try.
TEST_F(MapIcons, AccessPasswordsAreLoggedAndDelayed)
{
    exec(Sql("insert into ref (cod,nm,brnd,mdl,rs) values (1,'Door','AXIS','','Secret')"));
    exec(Sql("insert into objmap (mapid,objid,objtype,x,y) values (0,1,0,0,0)"));
    home.addUser(QStringLiteral("ann"), QStringLiteral("Ann-pass-1"), 0x400000);
    setUser(QStringLiteral("ann"), 0x400000, true);
    auto now = std::chrono::steady_clock::now();
    frmMaps::Clock() = [&] { return now; };
    QStringList asked;
    QString answer = QStringLiteral("secret");
    frmMaps::Hooks().askPassword = [&](const QString& name, QWidget*) {
        asked << name;
        return answer;
    };
    int opened = 0;
    frmMaps::Hooks().showCamViewer = [&](std::int16_t) -> mrv::windows::ShellWindow* {
        ++opened;
        return nullptr;
    };
    frmMaps* w = window();
    w->LoadMap(0);
    using std::chrono::milliseconds;
    const QList<milliseconds> waits{milliseconds(1000), milliseconds(2000), milliseconds(4000)};
    for (int i = 0; i < 3; ++i) {
        w->OpenObject("C1", "Door");
        EXPECT_EQ(logged(5107).size(), i < 2 ? 0 : 1) << i;
        EXPECT_EQ(frmMaps::PasswordDelay("ann", "C1"), waits[i]) << i;
        // A try before the wait is over is not even asked.
        w->OpenObject("C1", "Door");
        EXPECT_EQ(asked.size(), i + 1);
        now += waits[i];
    }
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(logged(5107), QStringList{text(144) + "\tDoor\t" + text(501) + '\t' + w->windowTitle()});
    answer = QStringLiteral("Secret");
    w->OpenObject("C1", "Door");
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(w->BadPasswordCount, 0);
    EXPECT_EQ(frmMaps::PasswordDelay("ann", "C1"), milliseconds(0));
    // Root is never asked.
    setUser(QStringLiteral("root"), 0, true);
    w->OpenObject("C1", "Door");
    EXPECT_EQ(asked.size(), 4);
    EXPECT_EQ(opened, 2);
}

} // namespace
} // namespace mrv::mapstest
