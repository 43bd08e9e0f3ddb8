// The camera manager on real installations: what its lists show by database
// generation and by the user's rights, the access passwords, the menus a
// right click prepares, the toolbar and the pictures of its three modes.
#include "desktoptest/DesktopTest.h"

#include "cameramanager/frmcammng.h"

#include "mrvclient/PopupMenu.h"
#include "mrvclient/frmCamIcons.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/UserState.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "Gavrel/CGavrel.h"

#include <QAction>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QMdiArea>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTreeView>
#include <QTreeWidget>

#include <tuple>

using mrv::brennix::Sql;
using mrv::client::frmcammng;
namespace cammng = mrv::client::cammng;

namespace {

constexpr std::int32_t kListed = 0x400000;

// An installation with cameras, devices, views and a salvo, and a camera
// manager loaded on it as the given user.
class Manager : public mrv::desktoptest::TestHome {
public:
    explicit Manager(std::int16_t version = 70, const QString& user = QStringLiteral("root"), bool usersOn = false)
        : TestHome(usersOn ? "1" : "0")
    {
        mrv::brennix::CGlobal::setGlobalVersion(version);
        mrv::login::g_UserName = user;
        mrv::login::g_UsersOn = usersOn;
        mrv::login::g_UserPrivs = 0;
        cammng::ForgetUnlocked();
        cammng::g_ViewMode = QStringLiteral("12");
        cammng::g_NoDeviceTable = false;
        auto& hooks = frmcammng::Hooks();
        saved = hooks;
        hooks.commands.askPassword = [this](const QString& message) {
            prompts << message;
            return typed.isEmpty() ? QString() : typed.takeFirst();
        };
        hooks.commands.writeUserLog = userLogWriter();
        hooks.openView = [this](std::int16_t code) { opened << QStringLiteral("view %1").arg(code); };
        hooks.openSalvo = [this](std::int16_t code) { opened << QStringLiteral("salvo %1").arg(code); };
        if (version < 70) {
            for (const char* column : {"fs", "qu", "comp", "stream"}) {
                exec(Sql(QStringLiteral("alter table ref add column %1 integer").arg(QLatin1String(column))));
                exec(Sql(QStringLiteral("alter table vrcam add column %1 integer").arg(QLatin1String(column))));
            }
        }
    }
    ~Manager()
    {
        expectUserLogShows();
        delete window;
        db.CloseDB();
        frmcammng::Hooks() = saved;
        mrv::login::g_UserName.clear();
        mrv::login::g_UsersOn = false;
        mrv::brennix::CGlobal::setGlobalVersion(70);
    }

    // A camera with its default connection profile (unless `profile` is false).
    void camera(int cod, const QString& name, int port, const QString& brand, const QString& model, bool profile = true,
                const QString& password = {}, int stream = 0)
    {
        exec(Sql("insert into ref (cod,nm,ip,port,brnd,mdl,imageproc,flags,rs) values (?,?,'10.0.0.1',?,?,?,'',0,?)")
             << cod << name << port << brand << model << password);
        if (profile)
            exec(Sql("insert into cxprofiles (camid,id,nm) values (?,0,'##DEFAULT##')") << cod);
        if (mrv::brennix::CGlobal::version() < 70)
            exec(Sql("update ref set fs=25,qu=0,comp=30,stream=? where cod=?") << stream << cod);
    }
    void view(int cod, const QString& name, const QString& password = {})
    {
        exec(Sql("insert into vr (cod,nm,rgn,tm,rs) values (?,?,1,0,?)") << cod << name << password);
    }

    frmcammng& load()
    {
        if (rows("select cod from rgnm where cod=1").isEmpty())
            exec("insert into rgnm (cod,nm) values (1,'2x2')");
        EXPECT_TRUE(openConnection(db));
        mrv::lang::mdl_ml::LoadLanguage(db);
        window = new frmcammng;
        window->resize(700, 400);
        window->Refresh(db);
        return *window;
    }

    QTreeWidgetItem* entry(const QString& name) const
    {
        for (int i = 0; i < window->lvwgrps->topLevelItemCount(); ++i)
            if (window->lvwgrps->topLevelItem(i)->text(0) == name)
                return window->lvwgrps->topLevelItem(i);
        return nullptr;
    }
    // Selects an entry of the groups list as a click does; the loader's result.
    std::int16_t select(const QString& name)
    {
        QTreeWidgetItem* e = entry(name);
        EXPECT_NE(e, nullptr) << name.toStdString();
        window->lvwgrps->setCurrentItem(e);
        return window->FillCamList(e, false);
    }
    // The camera list: each row's columns joined by "|".
    QStringList list(int columns = 3) const
    {
        QStringList out;
        for (int r = 0; r < window->Lvw->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < columns && c < window->Lvw->columnCount(); ++c)
                cells << window->Lvw->item(r, c)->text();
            out << cells.join('|');
        }
        return out;
    }
    int row(const QString& name) const
    {
        for (int r = 0; r < window->Lvw->rowCount(); ++r)
            if (window->Lvw->item(r, 0)->text() == name)
                return r;
        return -1;
    }
    // Keys of the items under `parent` in the current menu.
    QStringList children(const QString& parent) const
    {
        QStringList keys;
        for (int n : window->m_PUM->Children(window->m_PUM->FindItem(parent)))
            keys << window->m_PUM->ItemKey(n);
        return keys;
    }
    bool enabled(const QString& key) const { return window->m_PUM->item(key) && window->m_PUM->item(key)->enabled; }

    mrv::brennix::C_DBConnection db;
    frmcammng* window = nullptr;
    mrv::client::CamManagerHooks saved;
    QStringList typed, prompts, opened;
};

} // namespace

TEST(CameraManager, GeneralViewsAndSalvosAsTheDatabaseHoldsThem)
{
    Manager m;
    m.camera(1, "Zulu", -1, "AXIS", "AXIS M1065-L Network Camera");
    m.camera(2, "Alpha", 80, "AXIS", "AXIS M1065-L Network Camera");
    m.camera(3, "Mike", 80, "AXIS", "AXIS M1065-L Network Camera", false); // no default profile
    m.exec("insert into netzemb (cod,nm,ip,port,brnd,mdl) values (1,'Door','10.0.0.9',502,'MOXA','E1214')");
    m.view(1, "Yard");
    m.view(2, "Lobby");
    m.exec("insert into vrcam (cvr,ccam,tm,profileid) values (1,1,2,0),(1,2,1,0),(1,-2,0,0)");
    m.exec("insert into grpvr (cod,nm) values (4,'Tour')");
    m.exec("insert into objgrpvr (codgrp,codvr) values (4,1),(4,2)");
    frmcammng& w = m.load();

    QStringList groups;
    for (int i = 0; i < w.lvwgrps->topLevelItemCount(); ++i)
        groups << w.lvwgrps->topLevelItem(i)->text(0) + '=' +
                      w.lvwgrps->topLevelItem(i)->data(0, frmcammng::kTagRole).toString();
    EXPECT_EQ(groups, (QStringList{"General=-1", "Lobby=2", "Yard=1", "Tour=GRP4"}));
    // General: cameras with a default profile by name, a port stored as -1
    // shown as 65535, then the devices by name.
    EXPECT_EQ(m.list(), (QStringList{"Alpha|10.0.0.1|80", "Zulu|10.0.0.1|65535", "Door|10.0.0.9|502",
                                     "Morvane Virtual ZEMB|localhost|88"}));
    EXPECT_EQ(w.m_ListKey, "GROUP-00001");
    EXPECT_EQ(w.LvwHeaders().size(), 5);
    EXPECT_EQ(w.LvwSelectedItem(), w.LvwItem(0));
    // The default profile is shown under the user's default name.
    EXPECT_EQ(w.Lvw->item(0, 4)->text(), mrv::lang::mdl_ml::GetTextOrEnglish(459));

    // A view: its cameras with their position, then its device.
    ASSERT_EQ(m.select("Yard"), -1);
    EXPECT_EQ(w.m_ListKey, "GROUP00001");
    EXPECT_EQ(w.m_CurGrp, 1);
    ASSERT_EQ(w.LvwHeaders().size(), 6);
    EXPECT_EQ(w.LvwHeaders().last(), mrv::lang::mdl_ml::GetTextOrEnglish(385));
    QStringList positions;
    for (int r = 0; r < w.LvwCount(); ++r)
        positions << w.LvwItem(r)->text() + '@' + w.Lvw->item(r, 5)->text();
    EXPECT_EQ(positions, (QStringList{"Alpha@1", "Zulu@2", "Door@"}));
    EXPECT_TRUE(w.TlbButton(4)->isEnabled());
    // Sorting by position: ascending, then descending.
    w.Lvw_ColumnClick(5);
    EXPECT_EQ(w.LvwItem(0)->text(), "Door");
    w.Lvw_ColumnClick(5);
    EXPECT_EQ(w.LvwItem(0)->text(), "Zulu");

    // The salvo: its views.
    ASSERT_EQ(m.select("Tour"), -1);
    EXPECT_EQ(w.m_ListKey, "SALVO00004");
    QStringList views;
    for (int r = 0; r < w.LvwCount(); ++r)
        views << w.LvwItem(r)->text() + '=' + frmcammng::ItemTag(w.LvwItem(r)).toString();
    views.sort();
    EXPECT_EQ(views, (QStringList{"Lobby=2", "Yard=1"}));
    EXPECT_TRUE(w.TlbButton(4)->isEnabled());
    EXPECT_FALSE(w.TlbButton(5)->isEnabled());

    // Back to General: the position column goes.
    ASSERT_EQ(m.select("General"), -1);
    EXPECT_EQ(w.LvwHeaders().size(), 5);
    EXPECT_FALSE(w.TlbButton(4)->isEnabled());

    // Two clicks on "open" open two windows of the shown view, each logged.
    ASSERT_EQ(m.select("Lobby"), -1);
    w.Tlb_ButtonClick(4);
    w.Tlb_ButtonClick(4);
    EXPECT_EQ(m.opened, (QStringList{"view 2", "view 2"}));
    EXPECT_EQ(m.log.filter(QRegularExpression("^5062 .*\tLobby$")).size(), 2);
}

// A database another program holds locked: the delete of a view is said to
// have failed, and the groups list keeps its entries ("General" too) when
// it cannot be read again; the boxes speak the catalogue's words.
TEST(CameraManager, ALockedDatabaseKeepsTheListsAndSaysWhatFailed)
{
    Manager m;
    m.view(1, "Yard");
    m.exec("insert into grpvr (cod,nm) values (4,'Tour')");
    m.exec("insert into objgrpvr (codgrp,codvr) values (4,1)");
    frmcammng& w = m.load();
    auto groups = [&] {
        QStringList out;
        for (int i = 0; i < w.lvwgrps->topLevelItemCount(); ++i)
            out << w.lvwgrps->topLevelItem(i)->text(0);
        return out;
    };
    const QStringList before{"General", "Yard", "Tour"};
    ASSERT_EQ(groups(), before);
    QStringList warnings;
    frmcammng::Hooks().commands.warn = [&](const QString&, const QString& text) { warnings << text; };
    frmcammng::Hooks().commands.ask = [](const QString&, const QString&) { return true; };
    {
        QSqlDatabase locker = QSqlDatabase::addDatabase("QSQLITE", "locker");
        locker.setDatabaseName(m.dbPath());
        ASSERT_TRUE(locker.open());
        ASSERT_TRUE(QSqlQuery(locker).exec("BEGIN EXCLUSIVE"));
        EXPECT_FALSE(cammng::DeleteViewItem(m.db, cammng::User::Current(), w.CommandHooks(), "Views", {1, "Yard", 1}));
        EXPECT_EQ(warnings, QStringList{mrv::lang::mdl_ml::GetTextOrEnglish(6443).arg("Yard")});
        EXPECT_EQ(groups(), before);
        // Another program writing does not keep the lists from being read.
        w.FillCamGroups(false);
        EXPECT_EQ(groups(), before);
        EXPECT_TRUE(m.boxes.messages.isEmpty()) << m.boxes.messages.join(' ').toStdString();
        QSqlQuery(locker).exec("ROLLBACK");
        locker.close();
    }
    QSqlDatabase::removeDatabase("locker");
    // Views that cannot be read: the list stays as it was and says so.
    m.exec("alter table vr rename to vr_away");
    w.FillCamGroups(false);
    EXPECT_EQ(groups(), before);
    EXPECT_EQ(m.boxes.messages, QStringList{mrv::lang::mdl_ml::GetTextOrEnglish(6441)});
    m.exec("alter table vr_away rename to vr");
    // Free again: the delete goes through and the list follows.
    ASSERT_TRUE(cammng::DeleteViewItem(m.db, cammng::User::Current(), w.CommandHooks(), "Views", {1, "Yard", 1}));
    EXPECT_EQ(groups(), (QStringList{"General"}));
}

TEST(CameraManager, DevicesCarryTheListsDeviceNumbers)
{
    // The device library gives every model one of the two numbers the lists
    // keep for devices, and the list shows devices under them: a device is
    // never taken for a camera, also when its model is unknown.
    // The installation's own virtual device carries the suite's brand.
    const struct {
        const char* name;
        const char* brand;
        const char* model;
        int image;
    } cases[] = {{"Own", "MORVANE", "Morvane Virtual ZEMB", 167},
                 {"Driver's", "MOXA", "Morvane Virtual ZEMB", 167},
                 {"Panel", "MOXA", "Morvane Net-ZEMB 4730K", 51},
                 {"Door", "moxa", "ioLogik E1211", 51},
                 {"Unknown", "MOXA", "Box 9", 51}};
    Manager m;
    m.exec("delete from netzemb");
    int code = 1;
    for (const auto& c : cases) {
        m.exec(Sql("insert into netzemb (cod,nm,ip,port,brnd,mdl) values (?,?,'10.0.0.9',80,?,?)")
               << code << QString::fromLatin1(c.name) << QString::fromLatin1(c.brand) << QString::fromLatin1(c.model));
        ++code;
        mrv::gavrel::CGavrel props;
        props.setBrand(QString::fromLatin1(c.brand).toUpper().toStdString());
        props.setModel(c.model);
        props.LoadProperties();
        if (props.ModuleCount() > 0) {
            EXPECT_EQ(props.IconNumber(), c.image) << c.model;
        }
    }
    frmcammng& w = m.load();
    for (const auto& c : cases) {
        const int r = m.row(QString::fromLatin1(c.name));
        ASSERT_GE(r, 0) << c.name;
        EXPECT_EQ(frmcammng::ItemImage(w.LvwItem(r)), c.image) << c.name;
    }
}

TEST(CameraManager, LoadTranslatesItsCaptionsAfterWhatOthersPostedRan)
{
    // A camera another window finishes adding while the manager loads: what
    // it posted runs before the lists fill, so the first list shows it.
    Manager m;
    m.camera(1, "Alpha", 80, "AXIS", "AXIS M1065-L Network Camera");
    QMetaObject::invokeMethod(
        qApp, [&m] { m.camera(2, "Bravo", 80, "AXIS", "AXIS M1065-L Network Camera"); }, Qt::QueuedConnection);
    frmcammng& w = m.load();
    EXPECT_EQ(m.list(1).mid(0, 2), (QStringList{"Alpha", "Bravo"}));

    using mrv::lang::mdl_ml::GetTextOrEnglish;
    EXPECT_EQ(w.windowTitle(), GetTextOrEnglish(176));
    EXPECT_EQ(w.LvwHeaders(), (QStringList{GetTextOrEnglish(114), GetTextOrEnglish(102), GetTextOrEnglish(103),
                                           GetTextOrEnglish(145), GetTextOrEnglish(859)}));
    EXPECT_EQ(w.lvwgrps->headerItem()->text(1), GetTextOrEnglish(383));
    EXPECT_EQ(w.TlbButton(7)->text(), GetTextOrEnglish(368));
    EXPECT_EQ(w.TlbButton(5)->toolTip(), QString(GetTextOrEnglish(316)).remove('&'));
}

TEST(CameraManager, DockedAtItsDesignedSize)
{
    // The main window docks the manager as it makes it: the frame in its
    // area has the designed outer size, so the camera list beside the groups
    // list is wide enough for the names.
    mrv::desktoptest::ensureApp();
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    mrv::windows::ShellWindow::setDockArea(area);
    struct Undock {
        ~Undock() { mrv::windows::ShellWindow::setDockArea(nullptr); }
    } undock;
    auto* w = new frmcammng(&main);
    ASSERT_TRUE(w->ChkTopSt());
    EXPECT_EQ(w->frameWindow()->size(), QSize(9225 / 15, 6930 / 15));
}

TEST(CameraManager, RightsAreReadAtEachFill)
{
    // "General" and a view holding every camera and the device list the same
    // objects: a view does not offer what the user may not see.
    constexpr int kCamera = 1, kDevice = 2;
    struct Case {
        std::int32_t rtm;
        QList<std::tuple<int, int, std::int32_t>> objpriv; // type, object, word
        QStringList listed;
    };
    const Case cases[] = {
        {kListed, {}, {"Alpha", "Bravo", "Door"}},
        {0, {}, {}},
        {kListed, {{kCamera, 2, 0}, {kDevice, 1, 0}}, {"Alpha"}},
        {0, {{kCamera, 1, kListed}}, {"Alpha"}},
        {0, {{kDevice, 1, kListed}}, {"Door"}},
    };
    for (const Case& c : cases) {
        Manager m(70, "ann", true);
        m.addUser("ann", "Secret-123", c.rtm);
        m.camera(1, "Alpha", 80, "AXIS", "AXIS M1065-L Network Camera");
        m.camera(2, "Bravo", 80, "AXIS", "AXIS M1065-L Network Camera");
        m.exec("delete from netzemb");
        m.exec("insert into netzemb (cod,nm,ip,port,brnd,mdl) values (1,'Door','10.0.0.9',502,'MOXA','E1214')");
        m.view(1, "Yard");
        m.exec("insert into vrcam (cvr,ccam,tm,profileid) values (1,1,1,0),(1,2,2,0),(1,-2,3,0)");
        auto grantView = [&] {
            m.exec(Sql("insert into objpriv (idObj,ObjType,priv,usr) values (1,3,?,'ann')") << kListed);
        };
        grantView();
        for (auto [type, object, word] : c.objpriv)
            m.exec(Sql("insert into objpriv (idObj,ObjType,priv,usr) values (?,?,?,'ann')") << object << type << word);
        frmcammng& w = m.load();
        EXPECT_EQ(m.list(1), c.listed) << c.rtm;
        ASSERT_EQ(m.select("Yard"), -1);
        EXPECT_EQ(m.list(1), c.listed) << c.rtm;

        // A right taken away shows at the next fill, not at the next start.
        m.exec("delete from objpriv");
        m.exec("insert into objpriv (idObj,ObjType,priv,usr) values (1,1,0,'ann'),(2,1,0,'ann'),(1,2,0,'ann')");
        grantView();
        ASSERT_EQ(m.select("General"), -1);
        w.FillCamGroups(false);
        EXPECT_EQ(m.list(1), QStringList()) << c.rtm;
        ASSERT_EQ(m.select("Yard"), -1);
        EXPECT_EQ(m.list(1), QStringList()) << c.rtm;
    }
}

TEST(CameraManager, OlderDatabaseShowsStreamTypesWithTheirEncoder)
{
    Manager m(60);
    m.camera(1, "One encoder", 80, "AXIS", "AXIS M1065-L Network Camera", true, {}, 0x23);
    m.camera(2, "Two encoders", 80, "3S", "3S N1072", true, {}, 0x23);
    m.camera(3, "Plain", 80, "3S", "3S N1072", true, {}, 0x03);
    frmcammng& w = m.load();
    ASSERT_EQ(w.LvwHeaders().size(), 8);
    QStringList streams;
    for (int r = 0; r < w.LvwCount(); ++r)
        if (frmcammng::ItemImage(w.LvwItem(r)) != 51 && frmcammng::ItemImage(w.LvwItem(r)) != 167 &&
            w.LvwItem(r)->text() != "Morvane Virtual ZEMB")
            streams << w.LvwItem(r)->text() + '=' + w.Lvw->item(r, 7)->text();
    EXPECT_EQ(streams, (QStringList{"One encoder=", "Plain=#1 MPEG-4 Unicast", "Two encoders=#3 MPEG-4 Unicast"}));
}

TEST(CameraManager, OnlyAMissingDeviceTableStopsTheDevices)
{
    // Without the device table: cameras listed, devices never asked for again,
    // no new device offered.
    {
        Manager m;
        m.camera(1, "Alpha", 80, "AXIS", "AXIS M1065-L Network Camera");
        m.exec("drop table netzemb");
        frmcammng& w = m.load();
        EXPECT_EQ(m.list(1), QStringList{"Alpha"});
        EXPECT_TRUE(cammng::g_NoDeviceTable);
        w.m_PUM->LoadMenu("NEW");
        EXPECT_FALSE(m.enabled("NewZEMB"));
        EXPECT_TRUE(m.boxes.messages.isEmpty());
    }
    // A view whose load fails: the error is shown, the key stays empty so the
    // next selection tries again, and devices stay listed.
    {
        Manager m;
        m.camera(1, "Alpha", 80, "AXIS", "AXIS M1065-L Network Camera");
        m.view(1, "Yard");
        m.exec("insert into vrcam (cvr,ccam,tm,profileid) values (1,1,NULL,0)");
        frmcammng& w = m.load();
        EXPECT_EQ(m.select("Yard"), 0);
        EXPECT_EQ(m.boxes.messages.size(), 1);
        EXPECT_TRUE(w.m_ListKey.isEmpty());
        EXPECT_FALSE(cammng::g_NoDeviceTable);
        m.exec("update vrcam set tm=1");
        EXPECT_EQ(m.select("Yard"), -1);
        EXPECT_EQ(m.list(1), QStringList{"Alpha"});
        w.m_PUM->LoadMenu("NEW");
        EXPECT_TRUE(m.enabled("NewZEMB"));
    }
}

TEST(CameraManager, AccessPasswordsAskedUntilRightThenRemembered)
{
    // Views are asked when selected, cameras when right-clicked.
    for (const bool camera : {false, true}) {
        Manager m(70, "ann", true);
        m.addUser("ann", "Secret-123", kListed);
        m.camera(1, "Gate", 80, "AXIS", "AXIS M1065-L Network Camera", true, camera ? "open sesame" : "");
        m.view(1, "Yard", camera ? "" : "open sesame");
        m.exec("insert into vrcam (cvr,ccam,tm,profileid) values (1,1,1,0)");
        frmcammng& w = m.load();
        auto attempt = [&](const QString& typed) {
            m.typed = QStringList{typed};
            if (!camera)
                return m.select("Yard") == -1;
            EXPECT_GE(m.row("Gate"), 0) << m.list(1).join(',').toStdString();
            w.LvwSelect(m.row("Gate"));
            return w.PrepareCamListMenu() == "CAMERA";
        };
        const QString logged = QStringLiteral("5066 %1\t%2")
                                   .arg(mrv::lang::mdl_ml::GetTextOrEnglish(camera ? 144 : 640), camera ? "Gate" : "Yard");
        EXPECT_FALSE(attempt("wrong"));
        EXPECT_FALSE(attempt("Open sesame"));
        EXPECT_TRUE(m.log.isEmpty());
        EXPECT_FALSE(attempt("open sesam"));
        EXPECT_EQ(m.log, QStringList{logged});
        EXPECT_FALSE(attempt(""));
        EXPECT_EQ(m.log.size(), 2);
        EXPECT_TRUE(attempt("open sesame"));
        EXPECT_EQ(m.prompts.size(), 5);
        // Not asked again in this run, also after another selection.
        if (!camera)
            m.select("General");
        EXPECT_TRUE(attempt(QString()));
        EXPECT_EQ(m.prompts.size(), 5);
        EXPECT_EQ(m.prompts.first(), camera ? "Gate" : "Yard");
        // Nothing of the password reaches the log.
        EXPECT_TRUE(m.log.filter("sesam").isEmpty());
    }
    // Root is never asked.
    Manager root(70, "root", true);
    root.camera(1, "Gate", 80, "AXIS", "AXIS M1065-L Network Camera", true, "open sesame");
    frmcammng& w = root.load();
    w.LvwSelect(root.row("Gate"));
    EXPECT_EQ(w.PrepareCamListMenu(), "CAMERA");
    EXPECT_TRUE(root.prompts.isEmpty());
}

TEST(CameraManager, CameraMenuFollowsTheModelAndTheList)
{
    struct Case {
        std::int16_t version;
        QStringList profiles;
    };
    for (const Case& c : {Case{70, {"CamProfile#0001", "CamProfile#0002"}}, Case{39, {}}}) {
        Manager m(c.version);
        m.camera(1, "Dome", 80, "CANON", "CANON VB-H45");
        m.exec("insert into cxprofiles (camid,id,nm) values (1,1,'Night')");
        m.camera(2, "Box", 80, "AXIS", "AXIS M1065-L Network Camera");
        m.view(1, "Yard");
        m.exec("insert into vrcam (cvr,ccam,tm,profileid) values (1,1,1,0)");
        frmcammng& w = m.load();
        w.LvwSelect(m.row("Dome"));
        ASSERT_EQ(w.PrepareCamListMenu(), "CAMERA") << c.version;
        // One MJPEG stream, H.264 once per encoder, unicast and multicast side by side.
        EXPECT_EQ(m.children("CamVideos"), (QStringList{"CamVideo#MJPEGUC#0", "CamVideo#H264UC#0", "CamVideo#H264MC#0",
                                                        "CamVideo#H264UC#1", "CamVideo#H264MC#1"}));
        const QList<int> video = w.m_PUM->Children(w.m_PUM->FindItem("CamVideos"));
        ASSERT_EQ(video.size(), 5);
        EXPECT_EQ(w.m_PUM->ItemCaption(video[1]), "#1 H.264 Unicast");
        EXPECT_EQ(w.m_PUM->ItemCaption(video[4]), "#2 H.264 Multicast");
        EXPECT_EQ(m.children("CamProfiles"), c.profiles);
        EXPECT_EQ(m.enabled("CamProfiles"), c.version >= 40);
        // Under General: no properties within a view, no cut.
        EXPECT_FALSE(m.enabled("Hawkridge"));
        EXPECT_FALSE(m.enabled("CamCut"));
        EXPECT_TRUE(m.enabled("HawkridgeGen"));

        // Two cameras selected: no general properties; the next showing starts
        // from the stored menu, so the sub-menu does not grow.
        w.LvwSelect(m.row("Box"), false);
        w.LvwSelect(m.row("Dome"), false);
        ASSERT_EQ(w.PrepareCamListMenu(), "CAMERA");
        EXPECT_FALSE(m.enabled("HawkridgeGen"));
        EXPECT_EQ(m.children("CamVideos").size(), 5);

        // Within a view: properties in the view and cut offered.
        ASSERT_EQ(m.select("Yard"), -1);
        w.LvwSelect(0);
        ASSERT_EQ(w.PrepareCamListMenu(), "CAMERA");
        EXPECT_TRUE(m.enabled("Hawkridge"));
        EXPECT_TRUE(m.enabled("CamCut"));
    }
}

TEST(CameraManager, CommandsRunByTheirKeyWord)
{
    Manager m;
    m.camera(1, "Dome", 80, "CANON", "CANON VB-H45");
    frmcammng& w = m.load();
    QStringList ran;
    frmcammng::RegisterCommand("CamVideo", [&](frmcammng& window, const QStringList& parts) {
        ran << parts.join('/') + '@' + QString::number(frmcammng::ItemTag(window.LvwSelectedItem()).toInt());
    });
    w.LvwSelect(m.row("Dome"));
    ASSERT_EQ(w.PrepareCamListMenu(), "CAMERA");
    w.RunMenuCommand(w.m_PUM->FindItem("CamVideo#H264MC#1"));
    w.RunMenuCommand(0);
    w.RunCommandKey("NoSuchCommand#1");
    EXPECT_EQ(ran, QStringList{"CamVideo/H264MC/1@1"});
    frmcammng::RegisterCommand("CamVideo", {});
    // Without a command of its own a key runs the manager's: the stream menu
    // opens a viewer of that stream (H.264 multicast of encoder 2), a double
    // click one of the camera's own stream.
    QStringList viewers;
    frmcammng::Hooks().commands.showCamViewer = [&](std::int16_t cam, std::uint8_t mode, std::uint8_t res, bool,
                                                    bool, std::int16_t profile) {
        viewers << QStringLiteral("%1/%2/%3/%4").arg(cam).arg(mode).arg(res).arg(profile);
        return std::int16_t(1);
    };
    w.RunMenuCommand(w.m_PUM->FindItem("CamVideo#H264MC#1"));
    w.Lvw_DblClick();
    EXPECT_EQ(viewers, (QStringList{"1/22/255/-1", "1/255/255/-1"}));
    // The view-mode items switch the list and are checked alone.
    w.RunCommandKey("ViewDetails");
    EXPECT_EQ(w.ViewModeIndex(), 2);
    EXPECT_EQ(cammng::g_ViewMode, "12");
    w.m_PUM->LoadMenu("VIEW");
    EXPECT_TRUE(w.m_PUM->item("ViewDetails")->checked);
    EXPECT_FALSE(w.m_PUM->item("ViewIcons")->checked);
}

TEST(CameraManager, StoredViewModeAppliedAtLoad)
{
    struct Case {
        const char* stored;
        int mode;              // -1: none applied
        const char* afterwards;
        bool captionIsGeneral; // else the manager's caption text
    };
    const Case cases[] = {
        {"00", 0, "10", false},
        {"11", 1, "11", true},
        {"12", 2, "12", true},
        {"13", -1, "13", true},
        {"", 2, "02", false},
    };
    for (const Case& c : cases) {
        Manager m;
        m.camera(1, "Alpha", 80, "AXIS", "AXIS M1065-L Network Camera");
        cammng::g_ViewMode = QString::fromLatin1(c.stored);
        frmcammng& w = m.load();
        EXPECT_EQ(w.ViewModeIndex(), c.mode) << c.stored;
        EXPECT_EQ(cammng::g_ViewMode, QString::fromLatin1(c.afterwards)) << c.stored;
        if (*c.stored) {
            EXPECT_EQ(w.lblGrps->text(), c.captionIsGeneral ? QStringLiteral("General")
                                                            : mrv::lang::mdl_ml::GetTextOrEnglish(149))
                << c.stored;
        }
    }
}

TEST(CameraManager, EachModeShowsItsItems)
{
    Manager m;
    for (int i = 1; i <= 6; ++i)
        m.camera(i, QStringLiteral("Camera %1").arg(i), 80, "AXIS", "AXIS M1065-L Network Camera");
    frmcammng& w = m.load();
    w.show();
    ASSERT_TRUE(mrv::desktoptest::spinUntil([&] { return w.isVisible(); }));
    for (int mode = 0; mode < 3; ++mode) {
        w.RunCommandKey(QStringList{"ViewIcons", "ViewList", "ViewDetails"}[mode]);
        QWidget* list = mode == 2 ? static_cast<QWidget*>(w.LvwDetails) : static_cast<QWidget*>(w.LvwIcons);
        ASSERT_TRUE(list->isVisible()) << mode;
        const QImage picture = list->grab().toImage();
        const auto content = mrv::desktoptest::grabContent(picture);
        EXPECT_TRUE(content.drawn) << mode;
        EXPECT_GT(content.colours, 3) << mode;
        // The groups list beside it shows General.
        EXPECT_TRUE(mrv::desktoptest::grabContent(w.lvwgrps->grab().toImage()).drawn);
    }
    // A change of mode while shown goes to the user log.
    EXPECT_EQ(m.log.filter(QRegularExpression("^5072 ")).size(), 3);
}

TEST(CameraManager, ARightPressKeepsTheSelectionItFallsOnAndClearsOnTheEmptyArea)
{
    // The operator selects several cameras and right-clicks one of them for
    // the menu that copies or deletes them all; a right click beside the
    // items leaves nothing selected (the list's own menu).
    Manager m;
    for (int i = 1; i <= 3; ++i)
        m.camera(i, QStringLiteral("Camera %1").arg(i), 80, "AXIS", "AXIS M1065-L Network Camera");
    frmcammng& w = m.load();
    w.show();
    ASSERT_TRUE(mrv::desktoptest::spinUntil([&] { return w.LvwDetails->isVisible(); }));
    w.LvwSelect(m.row("Camera 1"));
    w.LvwSelect(m.row("Camera 3"), false);
    ASSERT_EQ(w.SelectedListItems().size(), 2);
    QWidget* viewport = w.LvwDetails->viewport();
    const auto rightPress = [&](QPoint at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &press);
    };
    const QRect third = w.LvwDetails->visualRect(w.LvwDetails->model()->index(m.row("Camera 3"), 0));
    rightPress(third.center());
    EXPECT_EQ(w.SelectedListItems().size(), 2);
    rightPress(QPoint(third.center().x(), viewport->height() - 3));
    EXPECT_EQ(w.SelectedListItems().size(), 0);
}

TEST(CameraManager, CopyTakesEveryViewSelectedInTheGroupsList)
{
    // The operator selects two views on the left to paste both into a salvo;
    // General, selected with them, is no view to copy.
    Manager m;
    m.view(1, "North");
    m.view(2, "South");
    m.view(3, "West");
    frmcammng& w = m.load();
    ASSERT_EQ(m.select("South"), -1);
    w.lvwgrps_MouseUp(Qt::LeftButton);
    for (const char* name : {"North", "General"})
        m.entry(QString::fromLatin1(name))->setSelected(true);
    w.RunCommandKey("GroupCopy");
    EXPECT_EQ(w.m_Clip.vrs, (QList<std::int16_t>{1, 2}));
    EXPECT_EQ(w.m_Clip.vrNames, (QStringList{"North", "South"}));
}
