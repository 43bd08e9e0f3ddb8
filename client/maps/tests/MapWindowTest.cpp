// The map window: the history of back, forward and up, edit mode and who may
// switch it on, taking objects and whole maps off a map, full screen, the
// scroll ranges and closing.
#include "MapsHome.h"

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

namespace mrv::mapstest {
namespace {

class MapWindow : public MapsHome {
protected:
    // Maps 1 and 3 on map 0, map 2 on map 1.
    void tree()
    {
        for (int id : {1, 2, 3})
            exec(Sql("insert into maps (id,filename,nm) values (?,'default.jpg',?)") << id
                                                                                     << QStringLiteral("Map %1").arg(id));
        exec(Sql("insert into objmap (mapid,objid,objtype,x,y) values (0,1,3,150,150)"));
        exec(Sql("insert into objmap (mapid,objid,objtype,x,y) values (1,2,3,150,150)"));
        exec(Sql("insert into objmap (mapid,objid,objtype,x,y) values (0,3,3,900,150)"));
    }
    static bool enabled(frmMaps* w, const char* key) { return w->button(QString::fromLatin1(key))->isEnabled(); }
};

TEST_F(MapWindow, HistoryOfBackForwardAndUp)
{
    tree();
    frmMaps* w = window();
    w->LoadMap(0);
    EXPECT_FALSE(enabled(w, "back") || enabled(w, "forward") || enabled(w, "up"));
    w->OpenObject("M1", "Map 1");
    w->OpenObject("M2", "Map 2");
    EXPECT_EQ(w->MapHistory, (QList<std::int16_t>{0, 1, 2}));
    ASSERT_TRUE(w->Tlb_ButtonClick("back"));
    ASSERT_TRUE(w->Tlb_ButtonClick("back"));
    EXPECT_EQ(w->Cod, 0);
    EXPECT_TRUE(enabled(w, "forward"));
    EXPECT_FALSE(enabled(w, "back"));
    // Opening another map drops the entries ahead.
    w->OpenObject("M3", "Map 3");
    EXPECT_EQ(w->MapHistory, (QList<std::int16_t>{0, 3}));
    EXPECT_FALSE(enabled(w, "forward"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Map 3"));
    // Up appends the parent; back returns to the sub-map.
    ASSERT_TRUE(w->Tlb_ButtonClick("up"));
    EXPECT_EQ(w->MapHistory, (QList<std::int16_t>{0, 3, 0}));
    EXPECT_EQ(w->HistoryPos, 2);
    ASSERT_TRUE(w->Tlb_ButtonClick("back"));
    EXPECT_EQ(w->Cod, 3);
    EXPECT_EQ(logged(5102).size(), 4);
    // The caption of the map being left (map 0 has no name).
    EXPECT_EQ(logged(5102).last(), text(199) + '\t' + text(501) + '\t');
}

TEST_F(MapWindow, EditModeNeedsARightOnTheMap)
{
    home.addUser(QStringLiteral("ann"), QStringLiteral("Ann-pass-1"), 0x400000);
    home.addUser(QStringLiteral("bob"), QStringLiteral("Bob-pass-1"), 0x400000 | 2);
    struct Case {
        const char* user;
        std::int32_t privs;
        bool allowed;
    };
    for (const Case& c : {Case{"root", 0, true}, Case{"ann", 0x400000, false}, Case{"bob", 0x400000 | 2, true}}) {
        SCOPED_TRACE(c.user);
        setUser(QString::fromLatin1(c.user), c.privs, true);
        log.clear();
        frmMaps* w = window();
        w->LoadMap(0);
        ASSERT_EQ(w->Cod, 0);
        ASSERT_TRUE(w->Tlb_ButtonClick("edit"));
        EXPECT_EQ(w->EditModeOn, c.allowed);
        EXPECT_EQ(w->button("edit")->isChecked(), c.allowed);
        for (const char* key : {"add", "delete", "newmap", "editmap"})
            EXPECT_EQ(enabled(w, key), c.allowed) << key;
        EXPECT_EQ(logged(c.allowed ? 5077 : 5102).size(), 1);
        if (c.allowed) {
            ASSERT_TRUE(w->Tlb_ButtonClick("edit"));
            EXPECT_FALSE(enabled(w, "add"));
            EXPECT_EQ(logged(5078).size(), 1);
        }
    }
}

TEST_F(MapWindow, DeleteTakesOnlyThatPlacementOff)
{
    exec(Sql("insert into maps (id,filename,nm) values (1,'default.jpg','Other')"));
    exec(Sql("insert into ref (cod,nm,brnd,mdl) values (1,'Door','AXIS','')"));
    exec(Sql("insert into objmap (mapid,objid,objtype,x,y) values (0,1,0,150,150)"));
    exec(Sql("insert into objmap (mapid,objid,objtype,x,y) values (1,1,0,150,150)"));
    frmMaps* w = window();
    w->LoadMap(0);
    ASSERT_TRUE(w->Tlb_ButtonClick("edit"));
    // Nothing selected: nothing happens.
    ASSERT_TRUE(w->Tlb_ButtonClick("delete"));
    EXPECT_EQ(rows("select count(*) from objmap"), QStringList{"2"});
    w->SelectedIcon = iconOf(*w, "C1");
    ASSERT_TRUE(w->Tlb_ButtonClick("delete"));
    EXPECT_EQ(rows("select mapid from objmap"), QStringList{"1"});
    EXPECT_EQ(rows("select count(*) from ref where cod=1"), QStringList{"1"});
    EXPECT_TRUE(w->imgItems[0]->isHidden());
    EXPECT_EQ(logged(5059), QStringList{text(144) + "\tDoor\t" + text(501) + '\t' + w->windowTitle()});
    // A hidden icon's position is not written back.
    w->PositionsChanged = true;
    w->Unload();
    EXPECT_EQ(rows("select count(*) from objmap where mapid=0"), QStringList{"0"});
}

// Deleting a map icon deletes that map and every map below it, each once
// even where the tree links a map below itself, with their placements and
// privilege rows, after a question; a No changes nothing.
TEST_F(MapWindow, DeletingAMapTakesItsTreeOnceAskingFirst)
{
    tree();
    exec(Sql("insert into objmap (mapid,objid,objtype,x,y) values (2,1,3,0,0)")); // 1 below 2 below 1
    exec(Sql("insert into objmap (mapid,objid,objtype,x,y) values (2,2,3,0,0)")); // 2 on itself
    exec(Sql("insert into ref (cod,nm,brnd,mdl) values (5,'Door','AXIS','')"));
    exec(Sql("insert into objmap (mapid,objid,objtype,x,y) values (2,5,0,0,0)"));
    for (int id : {1, 2, 3})
        exec(Sql("insert into objpriv (idObj,objType,usr,priv) values (?,5,'ann',1)") << id);
    frmMaps* w = window();
    w->LoadMap(0);
    ASSERT_TRUE(w->Tlb_ButtonClick("edit"));
    w->SelectedIcon = iconOf(*w, "M1");
    home.boxes.answer = QMessageBox::No;
    ASSERT_TRUE(w->Tlb_ButtonClick("delete"));
    EXPECT_EQ(home.boxes.questions.size(), 1);
    EXPECT_EQ(rows("select count(*) from maps"), QStringList{"3"});
    EXPECT_FALSE(w->imgItems[w->SelectedIcon]->isHidden());

    home.boxes.answer = QMessageBox::Yes;
    ASSERT_TRUE(w->Tlb_ButtonClick("delete"));
    EXPECT_EQ(rows("select id from maps"), QStringList{"3"});
    EXPECT_EQ(rows("select mapid,objid,objtype from objmap"), QStringList{"0|3|3"});
    EXPECT_EQ(rows("select idObj from objpriv"), QStringList{"3"});
    EXPECT_EQ(rows("select count(*) from ref where cod=5"), QStringList{"1"});
    EXPECT_EQ(logged(5059).size(), 1);
}

TEST_F(MapWindow, FullScreenEndsEditModeBeforeItIsLogged)
{
    frmMaps* w = window();
    w->LoadMap(0);
    ASSERT_TRUE(w->Tlb_ButtonClick("edit"));
    log.clear();
    ASSERT_TRUE(w->Tlb_ButtonClick("fullscreen"));
    EXPECT_TRUE(w->FullScreen());
    EXPECT_FALSE(w->EditModeOn);
    EXPECT_FALSE(enabled(w, "edit") || enabled(w, "fullscreen") || enabled(w, "add"));
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].startsWith("5078 " + text(507)));
    EXPECT_TRUE(log[1].startsWith("5077 " + text(434)));
    w->imgCloseFS_Click();
    EXPECT_FALSE(w->FullScreen());
    EXPECT_TRUE(enabled(w, "edit") && enabled(w, "fullscreen"));
    EXPECT_TRUE(log.last().startsWith("5078 " + text(434)));
}

TEST_F(MapWindow, ScrollRangesFollowThePicture)
{
    frmMaps* w = window();
    w->resize(640, 480);
    const int visW = w->width() - w->vsbMap->sizeHint().width();
    const int visH = w->height() - w->strip.Cmd->height() - w->hsbMap->sizeHint().height();
    picture("narrow.jpg", 200, 100);
    picture("wide.jpg", visW + 300, 100);
    exec(Sql("insert into maps (id,filename,nm) values (1,'narrow.jpg','N')"));
    exec(Sql("insert into maps (id,filename,nm) values (2,'wide.jpg','W')"));
    w->LoadMap(1);
    EXPECT_FALSE(w->hsbMap->isEnabled());
    EXPECT_FALSE(w->vsbMap->isEnabled());
    // A small picture sits in the middle.
    EXPECT_EQ(w->picMap->x(), (visW - 200) / 2);
    EXPECT_EQ(w->picMap->y(), (visH - 100) / 2);
    w->LoadMap(2);
    EXPECT_TRUE(w->hsbMap->isEnabled());
    EXPECT_EQ(w->hsbMap->maximum(), 300);
    EXPECT_EQ(w->hsbMap->pageStep(), visW);
    EXPECT_EQ(w->hsbMap->value(), 150);
}

// A window that opens docked in the main window's area shows the middle of
// its first map at the size it is shown with.
TEST_F(MapWindow, ADockedWindowOpensOnTheMiddleOfItsPicture)
{
    picture("big.jpg", 1600, 1200);
    exec(Sql("insert into maps (id,filename,nm) values (0,'big.jpg','Big')"));
    QMdiArea area;
    area.resize(1200, 900);
    area.show();
    mrv::windows::ShellWindow::setDockArea(&area);
    auto* w = new frmMaps;
    mrv::windows::ShellWindow::setDockArea(nullptr);
    w->LoadMap(0);
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    ASSERT_EQ(w->picMap->width(), 1600);
    const int visW = w->picContainer->width() - w->vsbMap->width();
    const int visH = w->picContainer->height() - w->hsbMap->height();
    EXPECT_NEAR(w->hsbMap->value(), (1600 - visW) / 2, 1);
    EXPECT_NEAR(w->vsbMap->value(), (1200 - visH) / 2, 1);
    // Its frame has no minimise or maximise button, docked or floating.
    for (const bool docked : {true, false}) {
        w->setChkTopSt(docked);
        const Qt::WindowFlags flags = w->frameWindow()->windowFlags();
        // Without the customising hint a frame shows every button.
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint) << docked;
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint) << docked;
        EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)) << docked;
    }
}

// Closing writes the positions before the window leaves the program's
// collection, and logs the close.
TEST_F(MapWindow, ClosingSavesBeforeItIsRemoved)
{
    exec(Sql("insert into vr (cod,nm) values (2,'Hall')"));
    exec(Sql("insert into objmap (mapid,objid,objtype,x,y) values (0,2,1,-1,-1)"));
    frmMaps* w = window();
    QStringList seenAtRemoval;
    w->onClosed = [&](std::int32_t) { seenAtRemoval = rows("select x,y from objmap"); };
    w->LoadMap(0);
    w->Unload();
    EXPECT_EQ(seenAtRemoval, QStringList{"6000|4500"});
    EXPECT_EQ(logged(5069), QStringList{text(502)});
}

} // namespace
} // namespace mrv::mapstest
