// The map dialog: new maps (their id, their link on the parent, their
// picture copied into the maps folder), edits, what OK refuses, rollbacks,
// the privileges tab and the user log of edits.
#include "MapsHome.h"

#include "maps/frmAddMapToMap.h"
#include "mrvprivs/frmprivs.h"

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QTabBar>

namespace mrv::mapstest {
namespace {

using mrv::client::frmAddMapToMap;

class NewMap : public MapsHome {
protected:
    // The dialog as the window's "newmap" or "editmap" opens it.
    frmAddMapToMap* open(frmMaps* w, const char* key)
    {
        EXPECT_TRUE(w->Tlb_ButtonClick("edit"));
        EXPECT_TRUE(w->Tlb_ButtonClick(QString::fromLatin1(key)));
        EXPECT_FALSE(w->isEnabled());
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<frmAddMapToMap*>(top); d && d->isVisible() && d->frm == w)
                return d;
        return nullptr;
    }
};

TEST_F(NewMap, ANewMapTakesTheNextIdAndLiesUnplacedOnItsParent)
{
    for (int id = 0; id <= 4; ++id)
        exec(Sql("insert into maps (id,filename,nm) values (?,'default.jpg',?)") << id << QStringLiteral("M%1").arg(id));
    // A picture picked outside the installation.
    QImage(120, 80, QImage::Format_RGB32).save(home.path("yard.jpg"), "JPG");
    frmMaps* w = window();
    w->LoadMap(3);
    frmAddMapToMap* d = open(w, "newmap");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->txtName->text(), QStringLiteral("New map"));
    d->pickFile = [&](QWidget*, const QString&) { return home.path("yard.jpg"); };
    d->Command1_Click();
    d->txtName->setText(QStringLiteral("Yard"));
    QPointer<frmAddMapToMap> alive(d);
    ASSERT_TRUE(d->cmdOK_Click());
    QApplication::processEvents();
    EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(rows("select id,filename,nm from maps where id=5"), QStringList{"5|yard.jpg|Yard"});
    EXPECT_TRUE(QFileInfo::exists(maps::MapsFolder() + "/yard.jpg"));
    EXPECT_EQ(rows("select objtype,objid,mapid,x,y from objmap"), QStringList{"3|5|3|-1|-1"});
    // The reloaded parent shows the new map in its middle.
    const int icon = iconOf(*w, "M5");
    ASSERT_GE(icon, 0);
    EXPECT_EQ(w->iconPosTw(icon), QPoint(w->picMap->width() * 15 / 2, w->picMap->height() * 15 / 2));
    // And draws it there.
    const QImage grab = w->picMap->grab().toImage();
    const QPoint middle(w->picMap->width() / 2, w->picMap->height() / 2);
    EXPECT_GT(mrv::desktoptest::grabContent(grab, QRect(middle, QSize(32, 32))).colours,
              mrv::desktoptest::grabContent(grab, QRect(middle - QPoint(0, 100), QSize(32, 32))).colours + 3);
    EXPECT_EQ(logged(5057), QStringList{text(501) + "\tYard\t" + text(501) + "\tM3"});
}

// The first map made is 1: 0 is the top map, which would then lie on itself.
TEST_F(NewMap, AnEmptyTableGivesOneAndNoMapLiesOnItself)
{
    EXPECT_EQ(maps::CreateMap(db, 0, "default.jpg", "First"), std::optional<int>(1));
    EXPECT_EQ(rows("select mapid,objid from objmap"), QStringList{"0|1"});
    exec(Sql("delete from maps"));
    exec(Sql("delete from objmap"));
    exec(Sql("insert into maps (id,filename,nm) values (6,'default.jpg','Six')"));
    QString error;
    EXPECT_FALSE(maps::CreateMap(db, 7, "default.jpg", "Seven", &error));
    EXPECT_EQ(rows("select count(*) from maps"), QStringList{"1"});
    exec(Sql("update maps set id=32767"));
    EXPECT_FALSE(maps::CreateMap(db, 0, "default.jpg", "None left", &error));
    EXPECT_EQ(rows("select count(*) from objmap"), QStringList{"0"});
}

TEST_F(NewMap, OkWithoutNameOrPictureDoesNothing)
{
    frmMaps* w = window();
    w->LoadMap(0);
    frmAddMapToMap* d = open(w, "newmap");
    ASSERT_NE(d, nullptr);
    for (const auto& [name, path] : {std::pair{"Yard", ""}, std::pair{"", "default.jpg"}}) {
        d->txtName->setText(QString::fromLatin1(name));
        d->txtPath->setText(QString::fromLatin1(path));
        EXPECT_FALSE(d->cmdOK_Click());
        EXPECT_TRUE(d->isVisible());
    }
    EXPECT_EQ(rows("select count(*) from maps"), QStringList{"0"});
    EXPECT_TRUE(home.boxes.shown.isEmpty());
    d->cmdCancel_Click();
    QApplication::processEvents();
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(logged(5057).isEmpty());
}

// Editing shows a bare name as the maps folder's file and stores it bare
// again; the top map without a row of its own gets one.
TEST_F(NewMap, EditShowsTheMapsFileAndStoresItsBareName)
{
    picture("plan.jpg", 300, 200);
    exec(Sql("insert into maps (id,filename,nm) values (2,'plan.jpg','Plan')"));
    frmMaps* w = window();
    w->LoadMap(2);
    frmAddMapToMap* d = open(w, "editmap");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->txtPath->text(), maps::MapsFolder() + "/plan.jpg");
    EXPECT_EQ(d->txtName->text(), QStringLiteral("Plan"));
    d->txtName->setText(QStringLiteral("Plan B"));
    ASSERT_TRUE(d->cmdOK_Click());
    QApplication::processEvents();
    EXPECT_EQ(rows("select filename,nm from maps where id=2"), QStringList{"plan.jpg|Plan B"});
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Plan B"));
    EXPECT_EQ(logged(5098), QStringList{text(272) + '\t' + text(501) + "\tPlan B"});
    EXPECT_EQ(logged(5081).size(), 1);
    EXPECT_EQ(logged(5062).size(), 1);

    frmMaps* top = window();
    top->LoadMap(0);
    d = open(top, "editmap");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->txtPath->text(), maps::DefaultPicturePath());
    EXPECT_EQ(d->txtName->text(), QString());
    d->txtName->setText(QStringLiteral("Plant"));
    ASSERT_TRUE(d->cmdOK_Click());
    QApplication::processEvents();
    EXPECT_EQ(rows("select filename,nm from maps where id=0"), QStringList{"default.jpg|Plant"});
    EXPECT_EQ(top->windowTitle(), QStringLiteral("Plant"));
}

// A failing write stores nothing: no map row without its link, a message,
// and the dialog stays open with what was typed.
TEST_F(NewMap, AFailedWriteStoresNothingAndKeepsTheDialog)
{
    exec(Sql("create trigger no_links before insert on objmap begin select raise(abort, 'refused'); end"));
    frmMaps* w = window();
    w->LoadMap(0);
    frmAddMapToMap* d = open(w, "newmap");
    ASSERT_NE(d, nullptr);
    d->txtPath->setText(QStringLiteral("default.jpg"));
    EXPECT_FALSE(d->cmdOK_Click());
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(rows("select count(*) from maps"), QStringList{"0"});
    EXPECT_EQ(home.boxes.messages.size(), 1);
    EXPECT_EQ(d->txtName->text(), QStringLiteral("New map"));
    // A picture that is no picture is not copied.
    d->txtPath->setText(home.path("vureda.ddd"));
    EXPECT_FALSE(d->cmdOK_Click());
    EXPECT_FALSE(QFileInfo::exists(maps::MapsFolder() + "/vureda.ddd"));
    d->cmdCancel_Click();
}

TEST_F(NewMap, ThePrivilegesTabIsRootsWithLoginsFromLevel70)
{
    struct Case {
        const char* user;
        bool logins;
        int version;
        int tabs;
    };
    home.addUser(QStringLiteral("ann"), QStringLiteral("Ann-pass-1"), 0x400000 | 3);
    for (const Case& c : {Case{"root", true, 70, 2}, Case{"root", false, 70, 1}, Case{"root", true, 60, 1},
                          Case{"ann", true, 70, 1}}) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.user).arg(c.logins).arg(c.version).toStdString());
        mrv::brennix::CGlobal::setGlobalVersion(static_cast<std::int16_t>(c.version));
        setUser(QString::fromLatin1(c.user), 0x400000 | 3, c.logins);
        frmAddMapToMap d;
        EXPECT_EQ(d.Tab_props->count(), c.tabs);
    }
}

// The privileges of a new map are written under its new id, and only when
// changed in the editor.
TEST_F(NewMap, PrivilegesOfANewMapGoUnderItsId)
{
    home.addUser(QStringLiteral("ann"), QStringLiteral("Ann-pass-1"), 0x400000);
    setUser(QStringLiteral("root"), 0, true);
    for (bool change : {false, true}) {
        SCOPED_TRACE(change);
        frmMaps* w = window();
        w->LoadMap(0);
        frmAddMapToMap* d = open(w, "newmap");
        ASSERT_NE(d, nullptr);
        d->ShowTab("privileges");
        ASSERT_NE(d->privs(), nullptr);
        if (change) {
            d->privs()->selectUser("ann");
            d->privs()->setNode(0x1, true);
        }
        d->txtPath->setText("default.jpg");
        ASSERT_TRUE(d->cmdOK_Click());
        QApplication::processEvents();
    }
    EXPECT_EQ(rows("select idObj,ObjType,usr,priv from objpriv"),
              QStringList{QStringLiteral("2|5|ann|%1").arg(0x400000 | 1)});
}

TEST_F(NewMap, ANameChangeIsLoggedWhenItsBoxLosesTheFocusEvenIfCancelled)
{
    exec(Sql("insert into maps (id,filename,nm) values (1,'default.jpg','Plan')"));
    frmMaps* w = window();
    w->LoadMap(1);
    frmAddMapToMap* d = open(w, "editmap");
    ASSERT_NE(d, nullptr);
    // Picking the file the box names changes nothing.
    d->pickFile = [&](QWidget*, const QString& start) { return start; };
    d->Command1_Click();
    EXPECT_TRUE(logged(5061).isEmpty());
    d->txtName->setText(QStringLiteral("Other"));
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(d->txtName, &out);
    EXPECT_EQ(logged(5061), QStringList{text(114) + "\tOther\t" + text(501) + "\tPlan"});
    d->cmdCancel_Click();
    QApplication::processEvents();
    EXPECT_EQ(rows("select nm from maps"), QStringList{"Plan"});
    EXPECT_TRUE(logged(5098).isEmpty());
    EXPECT_TRUE(w->isEnabled());
}

} // namespace
} // namespace mrv::mapstest
