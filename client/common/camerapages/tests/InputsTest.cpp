// The virtual inputs page: the module's rows written at once (lowest free
// id, one statement, results checked), a device's named inputs kept until
// RefreshData, the pickers' privileges; the camera event sources with the
// motion windows read from the scripted camera (camera_peer.py).
#include "PropsHome.h"
#include "LoopbackPort.h"
#include "TestPeer.h"

#include "camerapages/CamEventSources.h"
#include "camerapages/PageCommon.h"
#include "camerapages/frmInputs.h"

#include "mrvlang/mdl_ml.h"

#include "camera/C_DBIODevice.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTreeWidget>

#include <mrv/test/TestPaths.h>

using namespace mrv::cameraprops::test;
using mrv::client::frmInputs;
namespace ev = mrv::client::camevents;
using mrv::lang::mdl_ml::GetText;

namespace {

std::unique_ptr<mrv::brennix::C_DBIODevice> device(PropsHome& home, int cod)
{
    auto d = std::make_unique<mrv::brennix::C_DBIODevice>();
    d->setDBConn(&home.db);
    EXPECT_EQ(d->LoadDevice(static_cast<std::int16_t>(cod)), 0);
    return d;
}

QStringList listRows(const frmInputs& page)
{
    QStringList out;
    for (int i = 0; i < page.LstInputs->topLevelItemCount(); ++i) {
        auto* r = page.LstInputs->topLevelItem(i);
        QStringList cols;
        for (int c = 0; c < page.LstInputs->columnCount(); ++c)
            cols << r->text(c);
        out << cols.join('|');
    }
    return out;
}

QStringList keysOf(const QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemData(i, mrv::client::KeyRole).toString();
    return out;
}

void pick(frmInputs& page, const QString& name)
{
    for (int i = 0; i < page.LstInputs->topLevelItemCount(); ++i)
        if (page.LstInputs->topLevelItem(i)->text(0) == name) {
            auto* r = page.LstInputs->topLevelItem(i);
            page.LstInputs->setCurrentItem(r);
            r->setSelected(true);
            page.LstInputs_ItemClick(r);
            return;
        }
    ADD_FAILURE() << "no row " << name.toStdString();
}

void kind(frmInputs& page, int k)
{
    page.CmbActvType->setCurrentIndex(k);
    page.CmbActvType_Click(k);
}

} // namespace

TEST(VirtualInputs, ModuleRowsAreWrittenAtOnce)
{
    PropsHome home;
    for (int id : {0, 1, 3})
        home.exec(Sql("insert into vzembin (id,name,camid,devid,intype,innum) values (?,?,-1,-1,0,0)")
                  << id << QStringLiteral("Free %1").arg(id));
    auto module = device(home, 0); // the installation's virtual module ("Morvane Virtual ZEMB")
    frmInputs page;
    page.setDBDev(module.get());
    ASSERT_TRUE(page.moduleMode());
    EXPECT_EQ(listRows(page).size(), 3);

    // The lowest free id; the name as typed, apostrophe and all.
    kind(page, 2);
    page.txt_nm->setText("Door's bell");
    home.log.clear();
    page.imgAdd_Click();
    EXPECT_EQ(home.rows("select id,name,camid,devid,intype,innum,params from vzembin where id = 2"),
              QStringList({"2|Door's bell|-1|-1|0|0|NULL"}));
    EXPECT_EQ(home.log, QStringList({"5057 " + GetText(5101) + "\tDoor's bell\tNet-ZEMB\tMorvane Virtual ZEMB"}));

    // A message row with an empty text stores NULL; saved with an empty name.
    kind(page, 3);
    page.txt_nm->setText("Gate");
    page.txtMessage->clear();
    page.imgAdd_Click();
    EXPECT_EQ(home.rows("select id,intype,params from vzembin where name = 'Gate'"), QStringList({"4|1|NULL"}));
    pick(page, "Gate");
    page.txt_nm->clear();
    page.txtMessage->setText("OPEN");
    page.imgSave_Click();
    EXPECT_EQ(home.rows("select name,params from vzembin where id = 4"), QStringList({"NULL|OPEN"}));

    // An empty name adds nothing; a full module adds nothing.
    const QStringList before = home.rows("select id from vzembin order by id");
    page.txt_nm->clear();
    page.imgAdd_Click();
    home.exec("insert into vzembin (id,name,camid,devid,intype,innum) with recursive c(n) as (select 5 union all "
              "select n + 1 from c where n < 255) select n,'x',-1,-1,0,0 from c");
    kind(page, 2);
    page.txt_nm->setText("One too many");
    home.log.clear();
    page.imgAdd_Click();
    EXPECT_EQ(home.rows("select count(*) from vzembin where id >= 0"), QStringList({"256"}));
    EXPECT_TRUE(home.log.isEmpty());

    // A statement the database refuses: said so, no log entry.
    home.exec("delete from vzembin where id = 200");
    home.exec("create trigger refuse before insert on vzembin begin select raise(abort, 'refused'); end");
    mrv::desktoptest::ScriptedBoxes boxes;
    page.imgAdd_Click();
    EXPECT_EQ(boxes.messages, QStringList({GetText(21324)}));
    EXPECT_TRUE(home.log.isEmpty());

    // Delete logs the row's name.
    page.LstInputs->clear();
    home.exec("drop trigger refuse");
    kind(page, 2);
    page.txt_nm->setText("Spare");
    page.imgAdd_Click();
    pick(page, "Spare");
    home.log.clear();
    page.imgDel_Click();
    EXPECT_TRUE(home.rows("select id from vzembin where name = 'Spare'").isEmpty());
    EXPECT_EQ(home.log.value(0).section('\t', 1, 1), "Spare");
}

// Through the publishing service's channel no count of the rows a statement
// touched comes back: an input that went in was taken for a full module, so
// the page neither logged nor listed it and a second click added a twin.
TEST(VirtualInputs, AnInputAddedThroughTheChannelIsLoggedAndListed)
{
    PropsHome home;
    home.exec("insert into prms (nm,val) values ('PUB','Secret1')");
    const auto port = static_cast<quint16>(mrv::brennix::test::freeLoopbackPort());
    QProcess service;
    service.setProcessChannelMode(QProcess::ForwardedChannels);
    service.start(QString(mrv::test::program("lindqvar")), {QStringLiteral("-DEBUG$PORT#%1").arg(port)});
    ASSERT_TRUE(service.waitForStarted(30000));
    ASSERT_TRUE(mrv::desktoptest::spinUntil(
        [&] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            return socket.waitForConnected(200);
        },
        60000));
    mrv::brennix::C_DBConnection remote;
    remote.setRemote(true);
    remote.setRemoteHost(QStringLiteral("127.0.0.1"));
    remote.setRemotePort(port);
    remote.setRemotePassword(QStringLiteral("Secret1"));
    auto module = std::make_unique<mrv::brennix::C_DBIODevice>();
    module->setDBConn(&remote);
    ASSERT_EQ(module->LoadDevice(0), 0) << remote.lastError().toStdString();
    {
        frmInputs page;
        page.setDBDev(module.get());
        ASSERT_TRUE(page.moduleMode());
        mrv::desktoptest::ScriptedBoxes boxes;
        kind(page, 2);
        page.txt_nm->setText("Door");
        home.log.clear();
        page.imgAdd_Click();
        EXPECT_EQ(home.rows("select id,name from vzembin where id >= 0"), QStringList({"0|Door"}));
        EXPECT_EQ(home.log, QStringList({"5057 " + GetText(5101) + "\tDoor\tNet-ZEMB\tMorvane Virtual ZEMB"}));
        EXPECT_EQ(listRows(page).size(), 1);

        // A full module: nothing went in, nothing is logged.
        home.exec("insert into vzembin (id,name,camid,devid,intype,innum) with recursive c(n) as (select 1 union all "
                  "select n + 1 from c where n < 255) select n,'x',-1,-1,0,0 from c");
        page.txt_nm->setText("One too many");
        home.log.clear();
        page.imgAdd_Click();
        EXPECT_EQ(home.rows("select count(*) from vzembin where id >= 0"), QStringList({"256"}));
        EXPECT_TRUE(home.log.isEmpty());
        EXPECT_TRUE(boxes.messages.isEmpty());
    }
    service.terminate();
    EXPECT_TRUE(service.waitForFinished(15000));
}

TEST(VirtualInputs, DeviceModeKeepsTheInputsUntilRefreshData)
{
    PropsHome home;
    home.exec("insert into netzemb (cod,nm,brnd,mdl,ip,port) values (5,'Door','MOXA','Morvane Net-ZEMB 4730K','10.0.0.9',80)");
    home.exec("insert into vzembin (id,name,camid,devid,intype,innum) values (-1,'A',-1,5,0,19)");
    home.exec("insert into vzembin (id,name,camid,devid,intype,innum) values (-2,'B',-1,5,0,3)");
    auto dev = device(home, 5);
    frmInputs page;
    page.setDBDev(dev.get());
    ASSERT_FALSE(page.moduleMode());
    EXPECT_EQ(page.devEventsTag(), "1#4#1#8");
    EXPECT_EQ(listRows(page), QStringList({"B|" + GetText(641) + " 0 - " + GetText(103) + " 3",
                                           "A|" + GetText(641) + " 2 - " + GetText(103) + " 3"}));
    // A stored row's number selects its event (8 inputs per module).
    pick(page, "A");
    EXPECT_EQ(page.cboDevEvents->currentData(mrv::client::KeyRole).toString(), "D002P003");

    ASSERT_TRUE(frmInputs::SelectKey(page.cboDevEvents, "D001P002"));
    page.txt_nm->setText("C");
    page.imgAdd_Click();
    page.txt_nm->setText("C again");
    page.imgAdd_Click(); // the same number as an input added since: refused
    EXPECT_EQ(page.pageInputs().Count(), 3);
    ASSERT_TRUE(frmInputs::SelectKey(page.cboDevEvents, "D002P003"));
    page.txt_nm->setText("Same as A");
    page.imgAdd_Click(); // the number of a stored input: accepted
    EXPECT_EQ(page.pageInputs().Count(), 4);

    // A save whose replacement is not valid keeps the selected input.
    pick(page, "C");
    page.txt_nm->clear();
    page.imgSave_Click();
    EXPECT_EQ(page.pageInputs().Count(), 4);
    EXPECT_EQ(home.rows("select count(*) from vzembin where devid = 5"), QStringList({"2"}));

    // A model without inputs per module names no input (and divides by nothing).
    EXPECT_EQ(page.GetEventText(1, 0, 19, "MOXA", "Unknown model"), "");

    ASSERT_EQ(page.RefreshData(), 0);
    QStringList handed;
    for (const auto& input : dev->inputsCll())
        handed << QStringLiteral("%1=%2").arg(input->Nm).arg(input->innum);
    EXPECT_EQ(handed, QStringList({"B=3", "A=19", "C=10", "Same as A=19"}));
}

TEST(VirtualInputs, PickersAndRowsFollowTheUsersPrivileges)
{
    PropsHome home(70, "guest", true);
    for (int cod : {1, 2, 3})
        home.camera(cod, QStringLiteral("Cam %1").arg(cod));
    home.exec("insert into ref (cod,nm,ip,port,brnd,mdl,imageproc,flags) values (4,'Virtual','x',0,'MORVANE','v','',0)");
    home.exec("insert into objpriv (idObj,ObjType,priv,usr) values (1,1,0,'guest')");
    home.exec("insert into objpriv (idObj,ObjType,priv,usr) values (2,1,0,'other')");
    home.exec("insert into vzembin (id,name,camid,devid,intype,innum) values (0,'On cam 1',1,-1,0,1)");
    home.exec("insert into vzembin (id,name,camid,devid,intype,innum) values (1,'Free',-1,-1,0,0)");
    const std::int32_t saved = mrv::login::g_UserPrivs;
    mrv::login::g_UserPrivs = 0x400000;
    auto module = device(home, 0);
    frmInputs page;
    page.setDBDev(module.get());
    // Camera 1: the user's own row without the right; 2: another user's row
    // only, the user's own mask counts; 3: no row.
    EXPECT_EQ(keysOf(page.cboCams), QStringList({"C2", "C3"}));
    QStringList names;
    for (const QString& row : listRows(page))
        names << row.section('|', 0, 0);
    EXPECT_EQ(names, QStringList({"Free"}));
    mrv::login::g_UserPrivs = 0;
    frmInputs narrow;
    narrow.setDBDev(module.get());
    EXPECT_TRUE(keysOf(narrow.cboCams).isEmpty());
    mrv::login::g_UserPrivs = saved;
}

TEST(CamEventSources, MotionWindowsByMake)
{
    const QString m = "Motion";
    using V = std::vector<ev::Entry>;
    EXPECT_EQ(ev::AxisMotionWindows("root.Motion.M0.Name=Door\r\nroot.Motion.M2.Name=Yard\nroot.Motion.M19.Name=Far",
                                    1, 1, m),
              (V{{"T001D000", "Motion 0 (Door)", 4}, {"T001D002", "Motion 2 (Yard)", 4}}));
    // A video server: the window's image source names the channel.
    EXPECT_EQ(ev::AxisMotionWindows("root.Motion.M0.Name=A\nroot.Motion.M0.ImageSource=1\nroot.Motion.M1.Name=B\n"
                                    "root.Motion.M1.ImageSource=0\nroot.Motion.M2.Name=C\nother",
                                    2, 2, m),
              (V{{"T001D000", "Motion 0 (A)", 4}}));
    EXPECT_EQ(ev::ThreeSMotionWindows("x\nMotion.M0.Name=a\nMotion.M1.Name=b", 1, 1, m),
              (V{{"T001D000", "Motion 1", 4}, {"T001D001", "Motion 2", 4}}));
    auto windows = [](int n) {
        QString s = "head";
        for (int i = 0; i < n; ++i)
            s += QStringLiteral("\nMotion.M%1.Name=w\nMotion.M%1.Left=0").arg(i);
        return s;
    };
    // Channel 2 of a two-channel device: its own counted windows.
    EXPECT_EQ(ev::ThreeSMotionWindows(windows(6), 2, 2, m),
              (V{{"T001D003", "Motion 1", 4}, {"T001D004", "Motion 2", 4}, {"T001D005", "Motion 3", 4}}));
    EXPECT_EQ(ev::ThreeSMotionWindows(windows(8), 2, 2, m).size(), 4u);
    EXPECT_EQ(ev::ThreeSMotionWindows(windows(8), 2, 2, m).back().key, "T001D007");
    EXPECT_EQ(ev::CanonMotionAreas("r.count:=3\nr.1.type:=1\nr.1.name.asc:=Hall\nr.2.type:=0\nr.3.type:=2\n"
                                   "r.3.name.asc:=Dock",
                                   m),
              (V{{"T001D001", "Motion 1 (Hall)", 4}, {"T001D003", "Motion 3 (Dock)", 4}}));
    EXPECT_TRUE(ev::CanonMotionAreas("r.1.type:=1", m).empty());

    struct Fixed {
        const char* brand;
        int api, num;
        bool io;
        int ports;
        QStringList keys;
    } fixed[] = {{"SIQURA", 2, 0, false, 0, {"T001D001"}}, {"SIQURA", 2, 3, false, 0, {"T001D003"}},
                 {"SONY", 2, 1, true, 2, {"T001D000", "T001D001"}}, {"SONY", 2, 1, false, 2, {}},
                 {"ARECONT", 2, 1, false, 0, {"T001D000"}},        {"CANON", 2, 1, false, 0, {}},
                 {"INDIGOVISION", 2, 1, false, 0, {"T001D001", "T001D002", "T001D003", "T001D004"}}};
    for (const Fixed& f : fixed) {
        QStringList keys;
        for (const auto& e : ev::FixedMotionEntries(f.brand, f.api, f.num, f.io, f.ports, m))
            keys << e.key;
        EXPECT_EQ(keys, f.keys) << f.brand << f.num;
    }
}

// An AXIS camera is asked for its windows with its login apart from the
// address ("@" in the password); a stored motion input is selected once the
// answer is in, or not at all when the request fails.
TEST(CamEventSources, AxisWindowsFromTheCamera)
{
    PropsHome home;
    mrv::falloway::test::Peer camera;
    camera.auth("basic", "op", "p@ss:w");
    const std::string path = "/axis-cgi/operator/param.cgi?action=list&group=Motion";
    camera.route(path, 200, "root.Motion.M0.Name=Door\nroot.Motion.M2.Name=Yard\n");
    home.exec(Sql("insert into ref (cod,nm,ip,port,brnd,mdl,usr,pwd,imageproc,flags) values "
                  "(1,'Hall','127.0.0.1',?,'AXIS','X','op','p@ss:w','',0)")
              << camera.port());
    home.exec("insert into cxprofiles (camid,id,nm) values (1,0,'##DEFAULT##')");
    home.exec("insert into vzembin (id,name,camid,devid,intype,innum) values (0,'Yard motion',1,-1,1,2)");
    auto module = device(home, 0);
    frmInputs page;
    page.setDBDev(module.get());
    ASSERT_TRUE(mrv::desktoptest::spinUntil([&] { return keysOf(page.cboCamEvents).contains("T001D002"); }, 20000));
    // Its input and output first (the model's one port), then its windows.
    EXPECT_EQ(keysOf(page.cboCamEvents), QStringList({"T000D001", "T002D001", "T001D000", "T001D002"}));
    EXPECT_EQ(page.cboCamEvents->itemText(3), GetText(525) + " 2 (Yard)");
    EXPECT_EQ(listRows(page).value(0),
              "Yard motion|Hall|" + GetText(525) + "|" + GetText(525) + " 2");

    pick(page, "Yard motion");
    EXPECT_EQ(page.pendingEventKey(), "T001D002");
    ASSERT_TRUE(mrv::desktoptest::spinUntil([&] { return page.pendingEventKey().isEmpty(); }, 20000));
    EXPECT_EQ(page.cboCamEvents->currentData(mrv::client::KeyRole).toString(), "T001D002");

    camera.route(path, 500, "no");
    pick(page, "Yard motion");
    ASSERT_TRUE(mrv::desktoptest::spinUntil([&] { return page.pendingEventKey().isEmpty(); }, 20000));
    EXPECT_EQ(keysOf(page.cboCamEvents), QStringList({"T000D001", "T002D001"}));
    EXPECT_EQ(page.cboCamEvents->currentData(mrv::client::KeyRole).toString(), "T000D001");
}
