// The PTZ positions page against the scripted camera (camera_peer.py): the
// position reading per make, presets stored in the camera by make with the
// operator's text percent-encoded, the numbering, recall, save and delete
// checked against the camera's answers.
#include "PropsHome.h"
#include "TestPeer.h"

#include "camerapages/CameraPages.h"
#include "camerapages/PageCommon.h"
#include "cameraprops/GeneralPropertyPage.h"
#include "cameraprops/CameraPropertiesWindow.h"
#include "camerapages/PositionsPage.h"
#include "camerapages/PtzReplies.h"

#include "mrvclient/PopupMenu.h"
#include "mrvlang/mdl_ml.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "MorvaneCamControl/CMorvaneCamCtrl.h"

using namespace mrv::cameraprops::test;
using mrv::client::PositionsPage;
namespace ptz = mrv::client::ptz;
using mrv::lang::mdl_ml::GetText;

namespace {

struct PtzHome : PropsHome {
    PtzHome() : PropsHome(70) {}
    mrv::falloway::test::Peer camera;
    // A camera of `brand` on the scripted camera.
    std::unique_ptr<mrv::brennix::C_DBCam> cam(const QString& brand, const QString& model = QStringLiteral("X"),
                                               int num = 1, bool presetMode = false)
    {
        exec(Sql("insert into ref (cod,nm,ip,port,brnd,mdl,imageproc,flags,num,presetmode) "
                 "values (1,'Dome','127.0.0.1',?,?,?,'',0,?,?)")
             << camera.port() << brand << model << num << (presetMode ? 1 : 0));
        exec("insert into cxprofiles (camid,id,nm,stream) values (1,0,'##DEFAULT##',9)");
        return load(1);
    }
    QStringList paths()
    {
        QStringList out;
        for (const auto& v : camera.takeLog())
            out << v.toObject().value("path").toString();
        return out;
    }
};

QStringList rows(const PositionsPage& page)
{
    QStringList out;
    for (int i = 0; i < page.LstPos->topLevelItemCount(); ++i) {
        auto* r = page.LstPos->topLevelItem(i);
        out << r->text(0) + "=" + r->data(0, mrv::client::TagRole).toString();
    }
    return out;
}

void choose(PositionsPage& page, int row)
{
    auto* item = page.LstPos->topLevelItem(row);
    page.LstPos->setCurrentItem(item);
    item->setSelected(true);
}

void usePC(PositionsPage& page)
{
    page.optStorePC->setChecked(true);
    page.optStorePC_Click();
}
void useCamera(PositionsPage& page)
{
    page.optStoreCam->setChecked(true);
    page.optStoreCam_Click();
}

} // namespace

TEST(PtzAdd, HexFields)
{
    struct Case {
        const char* text;
        std::int32_t dec;
        std::int16_t i16;
    } cases[] = {{"", 0, 0},        {"1g", 0, 0},           {"FFFFFFF", 268435455, 0}, {"10000000", 0, 0},
                 {"7FFF", 32767, 32767}, {"8000", 32768, 0}, {"fd2a", 64810, 0},        {"0140", 320, 320}};
    for (const Case& c : cases) {
        EXPECT_EQ(ptz::HexToDec(c.text), c.dec) << c.text;
        EXPECT_EQ(ptz::HexToInt(c.text), c.i16) << c.text;
    }
}

TEST(PtzAdd, PositionRepliesByMake)
{
    using P = ptz::Position;
    struct Case {
        const char* brand;
        int api;
        int num;
        const char* reply;
        std::optional<P> expected;
    } cases[] = {
        {"AXIS", 2, 1, "pan=-12.5\ntilt=3.49\nzoom=2500\n", P{-12, 3, 2500}},
        {"AXIS", 2, 1, "pan=13.5\r\ntilt=x\r\nzoom=1", P{14, 0, 1}},
        {"AXIS", 2, 1, "ERROR", std::nullopt},
        {"AXIS", 2, 1, "pan=1\ntilt=2\n", std::nullopt},
        {"AXIS", 2, 1, "pan=1\ntilt=2\nzoom=99999999999", std::nullopt},
        {"DLINK", 2, 1, "camctrl,axisx=\"-40\"\ncamctrl,axisy=\"7\"\ncamctrl,osdzoom=\"3\"", P{-40, 7, 3}},
        {"SONY", 2, 1, "AbsolutePTZF=fd2a,0140,1000,0000&x=1", P{64810, 320, 4096}},
        {"SONY", 5, 2, "AbsolutePTZFImage1=1,1,1&AbsolutePTZFImage2=a,b,c", P{10, 11, 12}},
        {"SONY", 2, 1, "AbsolutePTZF=fd2a,0140", std::nullopt},
        {"TRUEN", 2, 1, "PTZ_CODE_GET_POSITION=10,20,x", P{10, 20, 0}},
        {"TRUEN", 2, 1, "nothing", std::nullopt},
        {"HIKVISION", 2, 1, "pan=100\r\ntilt=-5\r\nzoom=10", P{100, -5, 10}},
        {"HIKVISION", 2, 1, "ERROR", std::nullopt},
        {"CANON", 2, 1, "c.1.pan:=100\nc,1,pan:=7\nc,1,tilt:=8\nc,1,zoom:=9", P{7, 8, 9}},
        {"SAMSUNG", 3, 1, "pan:1.5\ntilt:2.5\nzoom:3", P{2, 2, 3}},
        {"GENERIC", 2, 1, "pan_current_value=4\ntilt_current_value=5\nzoom_current_value=6", P{4, 5, 6}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ptz::ReadPosition(c.brand, c.api, c.num, c.reply), c.expected) << c.brand << " " << c.reply;
}

// PC storage: the camera's reply read in the C locale; a reply without a
// position or an error page adds nothing, says so and logs nothing.
TEST(PtzAdd, PcStorageReadsTheCamerasPosition)
{
    PtzHome home;
    mrv::desktoptest::ScriptedBoxes boxes;
    auto cam = home.cam("AXIS");
    PositionsPage page;
    page.setDBCam(cam.get());
    usePC(page);
    const std::string path = "/axis-cgi/com/ptz.cgi?query=position&camera=1";

    page.txt_nm->clear();
    EXPECT_FALSE(page.imgAdd_Click());
    EXPECT_EQ(boxes.messages.value(0), GetText(1019));
    EXPECT_TRUE(home.paths().isEmpty());

    home.camera.route(path, 200, "pan=-12.5\ntilt=3.49\nzoom=2500\n");
    page.txt_nm->setText("Door");
    page.Chk_Vr->setChecked(true);
    home.log.clear();
    ASSERT_TRUE(page.imgAdd_Click());
    EXPECT_EQ(rows(page), QStringList({"Door=P0"}));
    auto p = page.positions().Item("P0");
    EXPECT_EQ(p->X, -12);
    EXPECT_EQ(p->y, 3);
    EXPECT_EQ(p->z, 2500);
    EXPECT_TRUE(p->vr);
    EXPECT_EQ(home.log, QStringList({"5057 Preset\tDoor VR\t" + GetText(144) + "\tDome"}));
    EXPECT_TRUE(page.txt_nm->text().isEmpty());
    EXPECT_TRUE(page.isEnabled());

    struct Bad {
        int status;
        const char* body;
    } bad[] = {{200, "<html><title>401 Unauthorized</title></html>"}, {200, ""}, {200, "ERROR"}, {500, "x"}};
    for (const Bad& b : bad) {
        home.camera.route(path, b.status, b.body);
        page.txt_nm->setText("Yard");
        home.log.clear();
        const auto shown = boxes.messages.size();
        EXPECT_FALSE(page.imgAdd_Click()) << b.body;
        EXPECT_EQ(rows(page).size(), 1) << b.body;
        EXPECT_TRUE(home.log.isEmpty()) << b.body;
        EXPECT_EQ(boxes.messages.size(), shown + 1) << b.body;
        EXPECT_EQ(page.txt_nm->text(), "Yard");
        EXPECT_TRUE(page.isEnabled());
    }
    ASSERT_EQ(page.RefreshData(), 0);
    EXPECT_FALSE(cam->PresetMode);
    ASSERT_EQ(cam->positionsCll().Count(), 1);
    EXPECT_EQ(cam->positionsCll().Item(1)->Nm, "Door");
}

// Camera storage: each make's preset request, the name percent-encoded;
// a refused preset adds nothing.
TEST(PtzAdd, CameraStoragePresetRequestsByMake)
{
    struct Case {
        const char* brand;
        const char* name;
        bool vr;
        const char* path;
        const char* tag;
        int nPos;
    } cases[] = {
        {"AXIS", "Gate & yard", true, "/axis-cgi/com/ptz.cgi?camera=1&setserverpresetname=Gate%20%26%20yardZZZ",
         "PGate & yard", 0},
        {"SONY", "Gate", false, "/command/presetposition.cgi?PresetSet=1,Gate", "P1", 1},
        {"CISCO", "Gate A", false, "/adm/file.cgi?todo=add_preset&pt_pname=Gate%20A", "P0", 1},
        {"DLINK", "a=b", false, "/cgi-bin/admin/preset.cgi?channel=1&addpos=a%3Db", "P0", 0},
    };
    for (const Case& c : cases) {
        PtzHome home;
        mrv::desktoptest::ScriptedBoxes boxes;
        auto cam = home.cam(c.brand, "X", 1, true);
        PositionsPage page;
        page.setDBCam(cam.get());
        useCamera(page);
        home.paths();
        // Refused first: nothing added, said so, nothing logged.
        home.camera.route(c.path, 500, "no");
        page.txt_nm->setText(c.name);
        page.Chk_Vr->setChecked(c.vr);
        home.log.clear();
        EXPECT_FALSE(page.imgAdd_Click()) << c.brand;
        EXPECT_TRUE(rows(page).isEmpty()) << c.brand;
        EXPECT_TRUE(home.log.isEmpty()) << c.brand;
        EXPECT_EQ(boxes.messages.size(), 1) << c.brand;
        EXPECT_EQ(home.paths().value(0), c.path) << c.brand;

        home.camera.route(c.path, 200, "OK");
        ASSERT_TRUE(page.imgAdd_Click()) << c.brand;
        EXPECT_EQ(rows(page), QStringList(QString(c.name) + "=" + c.tag)) << c.brand;
        auto p = page.positions().Item(c.tag);
        EXPECT_EQ(p->nPos, c.nPos) << c.brand;
        EXPECT_EQ(p->Nm, c.name) << c.brand;
        EXPECT_TRUE(cam->positionsCll().contains(c.tag)) << c.brand;
        EXPECT_EQ(home.log.size(), 1) << c.brand;
    }
}

TEST(PtzPositions, NextFreeNumberByMake)
{
    struct Case {
        const char* brand;
        const char* model;
        int num;
        std::vector<int> used;
        int expected;
    } cases[] = {
        {"SONY", "X", 1, {1, 2, 4}, 3},
        {"SONY", "X", 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, -1},
        {"CISCO", "X", 1, {1, 2}, 2},
        {"3S", "3S S4071", 3, {256, 257}, 258},
        {"3S", "3S S4071", 1, {}, 0},
        {"3S", "3S S4071", 2, {}, 16},
        // A start beyond 16 bits offers no number.
        {"3S", "3S S4071", 5, {}, -1},
        {"3S", "N5071", 1, {0, 1}, 2},
        {"DAHUA", "X", 1, {}, 0},
    };
    for (const Case& c : cases) {
        PtzHome home;
        auto cam = home.cam(c.brand, c.model, c.num, true);
        PositionsPage page;
        page.setDBCam(cam.get());
        useCamera(page);
        page.positions().Clear();
        for (int n : c.used) {
            auto p = std::make_shared<mrv::brennix::C_Positions>();
            p->nPos = static_cast<std::int16_t>(n);
            page.positions().Add(p, QStringLiteral("P%1").arg(n));
        }
        EXPECT_EQ(page.NextFreePos(), c.expected) << c.brand << " " << c.model << " " << c.num;
    }

    // PC storage: the lowest tag no row has.
    PtzHome home;
    auto cam = home.cam("AXIS");
    PositionsPage page;
    page.setDBCam(cam.get());
    usePC(page);
    page.LstPos->clear();
    for (const char* tag : {"P0", "P2", "P1"}) {
        auto* row = new QTreeWidgetItem(page.LstPos);
        row->setText(0, tag);
        row->setData(0, mrv::client::TagRole, QString(tag));
    }
    EXPECT_EQ(page.NextFreePos(), 3);
    choose(page, 1);
    page.imgDel_Click();
    EXPECT_EQ(page.NextFreePos(), 2);
}

// Recall, delete checked against the camera's answer, save that adds the
// new position before the old one goes.
TEST(PtzPositions, RecallDeleteAndSave)
{
    PtzHome home;
    mrv::desktoptest::ScriptedBoxes boxes;
    home.exec("insert into refpos (ccam,nm,x,y,z,vr) values (1,'A',10,-20,30,0)");
    auto cam = home.cam("AXIS");
    cam->LoadPositions();
    PositionsPage page;
    page.setDBCam(cam.get());
    usePC(page);
    home.paths();
    // PC storage recalls the stored values as they are.
    page.LstPos_Click(page.LstPos->topLevelItem(0));
    ASSERT_TRUE(mrv::desktoptest::spinUntil([&] {
        static QStringList seen;
        seen << home.paths();
        return !seen.isEmpty() && seen.last().contains("pan=10&tilt=-20&zoom=30");
    }, 20000));

    // Camera storage: a flagged preset is recalled with its mark.
    useCamera(page);
    home.camera.route("/axis-cgi/com/ptz.cgi?camera=1&setserverpresetname=DoorZZZ", 200, "");
    page.txt_nm->setText("Door");
    page.Chk_Vr->setChecked(true);
    ASSERT_TRUE(page.imgAdd_Click());
    home.paths();
    page.LstPos_Click(page.LstPos->topLevelItem(0));
    EXPECT_TRUE(mrv::desktoptest::spinUntil([&] {
        static QStringList seen;
        seen << home.paths();
        return seen.contains("/axis-cgi/com/ptz.cgi?speed=100&camera=1&gotoserverpresetname=DoorZZZ");
    }, 20000));

    // Save under a new name: refused by the camera, the old one stays.
    choose(page, 0);
    page.txt_nm->setText("Porch");
    page.Chk_Vr->setChecked(false);
    page.imgSave_Click();
    EXPECT_EQ(rows(page), QStringList({"Door=PDoor"}));
    home.camera.route("/axis-cgi/com/ptz.cgi?camera=1&setserverpresetname=Porch", 200, "");
    home.camera.route("/axis-cgi/com/ptz.cgi?camera=1&removeserverpresetname=DoorZZZ", 200, "");
    choose(page, 0);
    page.txt_nm->setText("Porch");
    page.imgSave_Click();
    EXPECT_EQ(rows(page), QStringList({"Porch=PPorch"}));

    // Delete: the camera's refusal keeps the row and logs nothing.
    choose(page, 0);
    home.log.clear();
    page.imgDel_Click();
    EXPECT_EQ(rows(page).size(), 1);
    EXPECT_TRUE(home.log.isEmpty());
    home.camera.route("/axis-cgi/com/ptz.cgi?camera=1&removeserverpresetname=Porch", 200, "");
    choose(page, 0);
    page.imgDel_Click();
    EXPECT_TRUE(rows(page).isEmpty());
    EXPECT_EQ(home.log, QStringList({"5059 Preset\tPorch\t" + GetText(144) + "\tDome"}));
    EXPECT_FALSE(cam->positionsCll().contains("PPorch"));
}

TEST(PtzPositions, BoschMenuRightsAndUnboundPage)
{
    {
        // The Bosch "Enter" command: channel index 0 for num 0 and 1.
        for (int num : {0, 1}) {
            PtzHome home;
            auto cam = home.cam("BOSCH", "X", num, true);
            PositionsPage page;
            page.setDBCam(cam.get());
            home.paths();
            page.m_PUM_Click(page.menu()->FindItem("Enter") ? 1 : 1);
            EXPECT_TRUE(page.saveMarked());
            // (The Bosch query handler turns it into an RCP+ request.)
            EXPECT_EQ(page.lastSent(), cam->Url() + "/ptzcommand?command=8700" + "0008000400" + "13") << num;
            // The marked Save does nothing but clear the mark.
            page.txt_nm->setText("x");
            page.imgSave_Click();
            EXPECT_FALSE(page.saveMarked());
        }
    }
    {
        // A user without an entry in the camera's privileges: no picture by itself.
        PtzHome home;
        mrv::login::g_UserName = "guest";
        auto cam = home.cam("AXIS");
        PositionsPage page;
        page.setDBCam(cam.get());
        EXPECT_EQ(page.CamImg->AutoStart(), 0);
        mrv::login::g_UserName = "root";
    }
    PtzHome home;
    PositionsPage unbound;
    EXPECT_EQ(unbound.RefreshData(), 0);
}

// The properties window closed while the camera holds the answer to Add:
// the wait ends with the page, and the way out touches nothing of it.
TEST(PtzPositions, WindowClosedWhileTheCameraHoldsTheAnswer)
{
    PtzHome home;
    auto cam = home.cam("AXIS");
    struct Case {
        bool presetMode;
        const char* path;
    } cases[] = {{false, "/axis-cgi/com/ptz.cgi?query=position&camera=1"},
                 {true, "/axis-cgi/com/ptz.cgi?camera=1&setserverpresetname=Gate"}};
    int held = 0;
    for (const Case& c : cases) {
        ++held;
        home.camera.route(c.path, 200, "pan=1\ntilt=2\nzoom=3", QJsonObject{{"hold", true}});
        auto* window = new QWidget;
        auto* page = new PositionsPage(window);
        page->setDBCam(cam.get());
        c.presetMode ? useCamera(*page) : usePC(*page);
        page->txt_nm->setText("Gate");
        const QPointer<QWidget> closed(window);
        QObject scope;
        QTimer::singleShot(0, &scope, [&] {
            EXPECT_GE(home.camera.held(held, 60000), held) << c.path;
            // As the window's close (it deletes itself) does.
            window->deleteLater();
        });
        // A wait that outlived its page never ended by itself: the program's
        // end then ran on in the freed page.
        QTimer::singleShot(120000, &scope, [] { QCoreApplication::exit(1); });
        EXPECT_FALSE(page->imgAdd_Click()) << c.path;
        EXPECT_TRUE(closed.isNull()) << c.path;
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << c.path;
    }
}

// The camera properties window of a program that installed these pages
// shows this positions page; the general page opens the motion editor.
TEST(PtzPositions, PropertiesWindowTakesThePage)
{
    PtzHome home;
    mrv::client::camerapages::Install();
    mrv::client::CameraPropertiesWindow window;
    EXPECT_NE(qobject_cast<PositionsPage*>(window.page(mrv::client::CameraPropertiesWindow::Positions)), nullptr);
    EXPECT_TRUE(static_cast<bool>(mrv::client::GeneralPropertyPage::motionEditor()));
}

TEST(PtzPositions, AQuickClickOnThePadReachesTheCameraAsItsMove)
{
    // The pad holds its arrows and zoom keys while pressed; the camera's
    // arrows are steps, its zoom a continuous move that needs its stop.
    const QString ptz = "/axis-cgi/com/ptz.cgi?speed=100&camera=1&";
    const struct {
        const char* key;
        QStringList requests;
    } cases[] = {
        {"up", {ptz + "move=up"}},
        {"tele", {ptz + "continuouszoommove=100", ptz + "continuouszoommove=0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        PtzHome home;
        auto cam = home.cam("AXIS", "AXIS Q6135-LE PTZ Network Camera");
        PositionsPage page;
        page.setDBCam(cam.get());
        page.imgPTZ_Click();
        mrv::client::PtzPadWindow* pad = page.motionPad();
        ASSERT_NE(pad, nullptr);
        ASSERT_TRUE(pad->holdMode());
        pad->option2()->click();
        home.paths();
        QTest::mouseClick(QLatin1String(c.key) == QLatin1String("up") ? pad->dir(1) : pad->teleButton(), Qt::LeftButton);
        QStringList seen;
        EXPECT_TRUE(mrv::desktoptest::spinUntil([&] { return seen << home.paths(), seen.contains(c.requests.last()); },
                                                30000))
            << seen.join(' ').toStdString();
        EXPECT_EQ(seen.filter("/axis-cgi/com/ptz.cgi?"), c.requests);
        pad->close();
    }
}

// The pad opens beside the properties window where the screen has room,
// else beside the page's positions list; never over the list, always on the
// screen.
TEST(PtzPositions, ThePadOpensClearOfThePositionsList)
{
    mrv::desktoptest::ensureApp();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* name;
        QRect window;
        bool besideWindow;
    } cases[] = {
        {"room on the right", QRect(screen.topLeft(), QSize(screen.width() - 220, 420)), true},
        {"room on the left", QRect(screen.topLeft() + QPoint(200, 0), QSize(screen.width() - 200, 420)), true},
        {"no room beside it", QRect(screen.topLeft() + QPoint(20, 0), QSize(screen.width() - 40, screen.height() - 10)),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtzHome home;
        auto cam = home.cam("AXIS", "AXIS Q6135-LE PTZ Network Camera");
        QWidget window;
        auto* page = new PositionsPage(&window);
        (new QHBoxLayout(&window))->addWidget(page);
        window.setGeometry(c.window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        page->setDBCam(cam.get());
        page->imgPTZ_Click();
        QWidget* pad = page->motionPad();
        ASSERT_NE(pad, nullptr);
        const QRect list(page->LstPos->mapToGlobal(QPoint(0, 0)), page->LstPos->size());
        const QRect at = pad->frameGeometry();
        EXPECT_FALSE(at.intersects(list)) << at.x() << "," << at.y() << " list " << list.x() << "," << list.y();
        EXPECT_TRUE(screen.contains(at));
        EXPECT_EQ(!at.intersects(window.frameGeometry()), c.besideWindow);
        pad->close();
    }
}

// The pad: each event one request and its entry; closed from its own
// window, the next click opens a new one. The page's positions reach the
// database as the camera window stores the record.
TEST(PtzPositions, PadAndStoredRows)
{
    PtzHome home;
    auto cam = home.cam("AXIS", "AXIS Q6135-LE PTZ Network Camera");
    PositionsPage page;
    page.setDBCam(cam.get());
    usePC(page);
    home.log.clear();
    page.imgPTZ_Click();
    ASSERT_NE(page.motionPad(), nullptr);
    // Titled with its camera, as the viewer's pad is.
    EXPECT_EQ(page.motionPad()->windowTitle(), "Dome");
    emit page.motionPad()->ArrowsClick(0);
    emit page.motionPad()->PadMove(10, -20);
    page.motionPad()->close();
    ASSERT_TRUE(mrv::desktoptest::spinUntil([&] { return page.motionPad() == nullptr; }, 20000));
    page.imgPTZ_Click();
    ASSERT_NE(page.motionPad(), nullptr);
    const QString tail = "\t" + GetText(144) + "\tDome";
    EXPECT_EQ(home.log, QStringList({"5062 " + GetText(5080) + tail, "5058 " + GetText(5079) + "\tupleft" + tail,
                                     "5058 " + GetText(5079) + "\tPan:10 Tilt:-20" + tail, "5081 " + GetText(5080) + tail,
                                     "5062 " + GetText(5080) + tail}));

    home.camera.route("/axis-cgi/com/ptz.cgi?query=position&camera=1", 200, "pan=1\ntilt=2\nzoom=3");
    page.txt_nm->setText("Gate");
    page.Chk_Vr->setChecked(true);
    ASSERT_TRUE(page.imgAdd_Click());
    ASSERT_EQ(page.RefreshData(), 0);
    ASSERT_EQ(cam->UpdateCam(), 0);
    EXPECT_EQ(home.rows("select nm,x,y,z,vr from refpos where ccam = 1"), QStringList({"Gate|1|2|3|1"}));
    EXPECT_EQ(home.rows("select presetmode from ref where cod = 1"), QStringList({"0"}));
}
