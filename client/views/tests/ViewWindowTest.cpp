// The view window and the salvo window over a private installation: where
// the cells go, how cameras take turns in them (ticks driven by the test),
// preset tours against the scripted camera, rotation, the access password,
// double clicks, the salvo's ring, and live pictures from the GStreamer RTSP
// peer.
#include "views/frmGrpMain.h"
#include "views/frmVr.h"

#include "mrvwindows/ShellWindow.h"

#include "desktoptest/DesktopTest.h"
#include "TestPeer.h"
#include "TestPeers.h"

#include "cameramanager/CamMngCommands.h"
#include "mrvclient/CameraTables.h"
#include "mrvlogin/UserState.h"

#include "MorvaneCamControl/CMorvaneCamCtrl.h"
#include "Quillon/C_Cam.h"
#include "database/C_DBConnection.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using mrv::client::frmGrpMain;
using mrv::client::frmVr;
using mrv::client::ViewTimer;
using mrv::desktoptest::spinUntil;

namespace {

constexpr const char* kAxisModel = "AXIS M1065-L Network Camera";

// An installation with cameras, views, layouts and salvos; view and salvo
// windows on its database that keep their user-log entries; timers that
// tick only when the test fires them.
class ViewHome : public mrv::desktoptest::TestHome {
public:
    ViewHome()
    {
        mrv::client::modVersion::SetAppVersion();
        EXPECT_TRUE(openConnection(db));
        mrv::login::g_UserName = QStringLiteral("root");
        ViewTimer::setManualTicks(true);
        frmVr::Hooks() = {};
        frmVr::Hooks().connection = [this] { return &db; };
    }
    ~ViewHome()
    {
        for (const QPointer<QWidget>& w : windows)
            delete w.data();
        frmVr::Hooks() = {};
        ViewTimer::setManualTicks(false);
        db.CloseDB();
        mrv::login::g_UserName.clear();
        mrv::login::g_UsersOn = false;
        mrv::client::cammng::ForgetUnlocked();
    }

    // Cameras 1..n (named "Camera <code>") on 127.0.0.1:`port`, H.264.
    void addCameras(int n, int port = 1)
    {
        for (int code = 1; code <= n; ++code)
            addCamera(code, port);
    }
    void addCamera(int code, int port)
    {
        exec(mrv::brennix::Sql("insert into ref (cod,nm,brnd,mdl,ip,port,num,flags,imageproc,rtspport) "
                               "values (?,?,'AXIS',?,'127.0.0.1',?,0,0,'',?)")
             << code << QStringLiteral("Camera %1").arg(code) << QString::fromLatin1(kAxisModel) << port << port);
        exec(mrv::brennix::Sql("insert into cxprofiles (camid,id,nm,stream,qu,fs,comp,flags) "
                               "values (?,0,'##DEFAULT##',5,0,25,50,15)")
             << code);
    }
    // Layout `cod` with the cells given as l, t, r, b.
    void addLayout(int cod, const std::vector<QRectF>& cells)
    {
        exec(mrv::brennix::Sql("delete from rgns where cod=?") << cod);
        exec(mrv::brennix::Sql("delete from rgnm where cod=?") << cod);
        exec(mrv::brennix::Sql("insert into rgnm (cod,nm) values (?,?)") << cod << QStringLiteral("L%1").arg(cod));
        for (std::size_t i = 0; i < cells.size(); ++i)
            exec(mrv::brennix::Sql("insert into rgns (cod,idx,l,t,r,b) values (?,?,?,?,?,?)")
                 << cod << static_cast<int>(i) << cells[i].left() << cells[i].top() << cells[i].right()
                 << cells[i].bottom());
    }
    // A 2 x 2 layout.
    void addQuad(int cod) { addLayout(cod, {{0, 0, 0.5, 0.5}, {0.5, 0, 0.5, 0.5}, {0, 0.5, 0.5, 0.5}, {0.5, 0.5, 0.5, 0.5}}); }
    // View `cod` on layout `rgn` with cameras `cams` in that order.
    void addView(int cod, int rgn, const QString& tm, const std::vector<int>& cams, const QString& rs = {})
    {
        exec(mrv::brennix::Sql("insert into vr (cod,nm,rgn,tm,rs) values (?,?,?,?,?)")
             << cod << QStringLiteral("View %1").arg(cod) << rgn << tm << rs);
        int position = 1;
        for (int cam : cams)
            exec(mrv::brennix::Sql("insert into vrcam (cvr,ccam,tm,profileid) values (?,?,?,0)")
                 << cod << cam << position++);
    }

    frmVr* view(int cod, bool start = true)
    {
        auto* v = new frmVr;
        windows.push_back(v);
        v->writeUserLog = userLogWriter();
        v->Cod = static_cast<std::int16_t>(cod);
        v->resize(640, 480);
        if (start)
            v->Start();
        return v;
    }
    frmGrpMain* salvo(int cod)
    {
        auto* s = new frmGrpMain;
        windows.push_back(s);
        s->writeUserLog = userLogWriter();
        s->CodGrp = static_cast<std::int16_t>(cod);
        s->resize(640, 480);
        s->Start();
        return s;
    }

    mrv::brennix::C_DBConnection db;
    std::vector<QPointer<QWidget>> windows;
};

// The camera (index in the view) each cell plays.
std::vector<int> cellCameras(const frmVr& v)
{
    std::vector<int> out;
    for (const auto& cell : v.cells())
        out.push_back(v.controlCamera(cell.Ctl));
    return out;
}

// Fires the swap timer until the standby control is swapped in; the ticks
// it took.
int completeSwap(frmVr& v)
{
    int ticks = 0;
    while (v.swapping() && ticks < 100) {
        EXPECT_TRUE(v.TmOut->fire());
        ++ticks;
    }
    return ticks;
}

} // namespace

// Cells in pixels of a 640 x 480 window: below the 10-pixel strip, a label
// over each picture; in a salvo over the whole area; a cell without a
// camera keeps its label and hides its picture.
TEST(ViewWindow, ArrangeCellsPlacesLabelsAndPictures)
{
    ViewHome home;
    home.addCameras(3);
    home.addLayout(100, {{0, 0, 0.5, 0.5}, {0.5, 0.5, 0.5, 0.5}, {0, 0, 1, 1}, {0.25, 0.5, 0.5, 0.5}});
    home.addView(1, 100, "5S", {1, 2, 3});
    const int lh = frmVr::kLabelHeight;
    const struct {
        bool salvo;
        int cell;
        QRect label;
        QRect picture;
    } cases[] = {
        {false, 0, {0, 10, 320, lh}, {0, 10 + lh, 320, 235 - lh}},
        {false, 1, {320, 245, 320, lh}, {320, 245 + lh, 320, 235 - lh}},
        {false, 2, {0, 10, 640, lh}, {0, 10 + lh, 640, 470 - lh}},
        {true, 0, {0, 0, 320, lh}, {0, lh, 320, 240 - lh}},
        {true, 2, {0, 0, 640, lh}, {0, lh, 640, 480 - lh}},
        {true, 3, {160, 240, 320, lh}, {160, 240 + lh, 320, 240 - lh}},
    };
    for (const bool salvo : {false, true}) {
        frmVr* v = home.view(1, false);
        v->setIsSalvo(salvo);
        v->Start();
        v->show();
        v->resize(640, 480);
        ASSERT_EQ(v->size(), QSize(640, 480));
        ASSERT_EQ(v->cellCount(), 4);
        EXPECT_EQ(v->strip().Cmd->isVisible(), !salvo);
        for (const auto& c : cases) {
            if (c.salvo != salvo)
                continue;
            SCOPED_TRACE(::testing::Message() << "salvo " << salvo << " cell " << c.cell);
            EXPECT_EQ(v->label(c.cell)->geometry(), c.label);
            EXPECT_EQ(v->cellControl(c.cell)->geometry(), c.picture);
        }
        // Three cameras in four cells: the fourth shows its label only.
        EXPECT_TRUE(v->label(3)->isVisible());
        EXPECT_FALSE(v->cellControl(3)->isVisible());
        EXPECT_TRUE(v->cellControl(2)->isVisible());
        EXPECT_EQ(v->label(1)->text(), QStringLiteral("Camera 2"));
        v->close();
    }
}

// Five cameras in four cells, step 5 s: each step brings the next camera
// not on show into the next cell through the standby control, which waits
// for video at most the step's seconds + 1 ticks; the cycle timer is off
// while a swap runs. The cells take turns 0, 1, 2, 3, 0, the cameras come
// 4, 0, 1, 2, 3; the controls stay cells + 1.
TEST(ViewWindow, FiveCamerasTakeTurnsInFourCells)
{
    ViewHome home;
    home.addCameras(5);
    home.addQuad(101);
    home.addView(1, 101, "5S", {1, 2, 3, 4, 5});
    frmVr* v = home.view(1);
    ASSERT_EQ(v->camCount(), 5);
    EXPECT_EQ(cellCameras(*v), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(v->controlCount(), 5);
    EXPECT_EQ(v->spareCtl(), 4);
    EXPECT_FALSE(v->control(4)->isVisible());
    EXPECT_EQ(v->curCam(), 4);
    EXPECT_FALSE(v->button("rotate")->isEnabled());
    EXPECT_TRUE(v->button("play")->isChecked());
    EXPECT_TRUE(v->Tm->isRunning());
    EXPECT_EQ(v->timerSecs(), 5);

    const int comes[] = {4, 0, 1, 2, 3, 4};
    for (int step = 0; step < 6; ++step) {
        SCOPED_TRACE(step);
        const int cell = step % 4;
        const int spare = v->spareCtl();
        ASSERT_TRUE(v->Tm->fire());
        ASSERT_TRUE(v->swapping());
        EXPECT_EQ(v->controlCamera(spare), comes[step]);
        EXPECT_FALSE(v->Tm->isRunning());
        // The cell keeps its camera until the standby is swapped in.
        EXPECT_NE(v->controlCamera(v->cells()[cell].Ctl), comes[step]);
        const int ticks = completeSwap(*v);
        EXPECT_EQ(ticks, v->timerSecs() + 2);
        EXPECT_EQ(v->cells()[cell].Ctl, spare);
        EXPECT_EQ(v->controlCamera(spare), comes[step]);
        EXPECT_EQ(v->label(cell)->text(), QStringLiteral("Camera %1").arg(comes[step] + 1));
        EXPECT_TRUE(v->Tm->isRunning());
        EXPECT_FALSE(v->TmOut->isRunning());
        EXPECT_EQ(v->controlCount(), 5);
        int shown = 0;
        for (const auto& cam : v->cams())
            shown += cam.Shown ? 1 : 0;
        EXPECT_EQ(shown, 4);
    }
    // "play" released stops the turn; pressed again it goes on.
    ASSERT_TRUE(v->Tlb_ButtonClick("play"));
    EXPECT_FALSE(v->Tm->fire());
    ASSERT_TRUE(v->Tlb_ButtonClick("play"));
    EXPECT_TRUE(v->Tm->isRunning());
    EXPECT_TRUE(home.log.contains("5084 Cycling Open\tView\tView 1"));
    EXPECT_TRUE(home.log.contains("5083 Cycling Open\tView\tView 1"));
    v->close();
    EXPECT_TRUE(home.log.contains("5075 Open View\tView 1"));
    EXPECT_TRUE(home.log.contains("5076 Open View\tView 1"));
}

// Interval texts: seconds, minutes and hours (counted in one-minute ticks),
// an unreadable number as 5 s, an unknown unit as no cycle at all.
TEST(ViewWindow, CycleTimeFollowsTheIntervalText)
{
    ViewHome home;
    home.addCameras(2);
    home.addLayout(102, {{0, 0, 1, 1}});
    const struct {
        const char* tm;
        int interval;
        int stepMinutes;
        int timerSecs;
        int ticksPerStep; // 0: the cycle timer never fires
    } cases[] = {
        {"7S", 7000, 0, 7, 1},  {"abc", 5000, 0, 5, 1}, {"", 5000, 0, 5, 1}, {"2m", 60000, 2, 60, 2},
        {"2M", 60000, 2, 60, 2}, {"1H", 60000, 60, 60, 60}, {"5x", 0, 0, 0, 0},  {"5q", 0, 0, 0, 0},
    };
    int code = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tm);
        home.addView(code, 102, QString::fromLatin1(c.tm), {1, 2});
        frmVr* v = home.view(code++);
        EXPECT_EQ(v->Tm->interval(), c.interval);
        EXPECT_EQ(v->stepMinutes(), c.stepMinutes);
        EXPECT_EQ(v->timerSecs(), c.timerSecs);
        if (c.ticksPerStep == 0) {
            EXPECT_FALSE(v->Tm->fire());
            EXPECT_FALSE(v->swapping());
            continue;
        }
        for (int tick = 1; tick < c.ticksPerStep; ++tick)
            ASSERT_TRUE(v->Tm->fire());
        EXPECT_FALSE(v->swapping());
        ASSERT_TRUE(v->Tm->fire());
        EXPECT_TRUE(v->swapping());
        completeSwap(*v);
        EXPECT_EQ(cellCameras(*v), (std::vector<int>{1}));
        v->close();
    }
}

// A view whose cameras all fit: "play" is off, "rotate" moves every camera
// one cell on (the last to cell 0) with its caption; a cycle tick finds no
// cell to act on and changes nothing.
TEST(ViewWindow, RotationAndNoQualifyingCell)
{
    ViewHome home;
    home.addCameras(4);
    home.addQuad(103);
    home.addView(1, 103, "5S", {1, 2, 3, 4});
    frmVr* v = home.view(1);
    EXPECT_EQ(v->controlCount(), 4); // no standby control
    EXPECT_FALSE(v->button("play")->isEnabled());
    EXPECT_FALSE(v->Tlb_ButtonClick("play"));
    EXPECT_FALSE(v->Tm->isRunning());
    EXPECT_EQ(v->TmRotate->interval(), 5000);

    // No cell qualifies: the search ends after one round.
    v->Tm->setEnabled(true);
    ASSERT_TRUE(v->Tm->fire());
    EXPECT_EQ(cellCameras(*v), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FALSE(v->swapping());
    EXPECT_TRUE(v->presetCommands().isEmpty());
    v->Tm->setEnabled(false);

    const QRect cell0 = v->cellControl(0)->geometry();
    ASSERT_TRUE(v->Tlb_ButtonClick("rotate"));
    EXPECT_TRUE(v->TmRotate->isRunning());
    ASSERT_TRUE(v->TmRotate->fire());
    EXPECT_EQ(cellCameras(*v), (std::vector<int>{3, 0, 1, 2}));
    EXPECT_EQ(v->label(0)->text(), QStringLiteral("Camera 4"));
    EXPECT_EQ(v->label(1)->text(), QStringLiteral("Camera 1"));
    EXPECT_EQ(v->label(0)->toolTip(), QStringLiteral("Camera 1"));
    EXPECT_EQ(v->cellControl(0)->geometry(), cell0);
    EXPECT_EQ(v->controlCamera(3), 3);
    ASSERT_TRUE(v->Tlb_ButtonClick("rotate"));
    EXPECT_FALSE(v->TmRotate->fire());
}

// A view whose cameras all fit tours the view presets of its cameras on the
// scripted camera: the first preset goes out as the view starts, then each
// step of the cycle timer (every tick in seconds, every second one-minute
// tick for "2M") sends the next preset of the camera that has them, back to
// the first after the last; the cell whose camera has no view preset is
// passed over. A camera with a single view preset makes no tour.
TEST(ViewWindow, PresetToursSendEachPresetInTurn)
{
    mrv::falloway::test::Peer camera;
    ASSERT_GT(camera.port(), 0);
    ViewHome home;
    // PTZ domes on the scripted camera; no stream anywhere (RTSP port 1).
    const QString dome = QStringLiteral("SONY SNC-RZ25N");
    for (int code = 1; code <= 3; ++code)
        home.exec(mrv::brennix::Sql("insert into ref (cod,nm,brnd,mdl,ip,port,num,flags,imageproc,rtspport) "
                                    "values (?,?,'SONY',?,'127.0.0.1',?,1,0,'',1)")
                  << code << QStringLiteral("Camera %1").arg(code) << dome << camera.port());
    for (int code = 1; code <= 3; ++code)
        home.exec(mrv::brennix::Sql("insert into cxprofiles (camid,id,nm,stream,qu,fs,comp,flags) "
                                    "values (?,0,'##DEFAULT##',5,0,25,50,15)")
                  << code);
    // Camera 2 tours three positions (the one without the view flag is not
    // the view's); camera 3 has one view position.
    home.exec("insert into refpos (ccam,nm,x,y,z,vr) values (2,'Gate',10,20,30,1),(2,'Roof',1,2,3,0),"
              "(2,'Yard',5,6,7,1),(2,'Dock',40,50,60,1),(3,'Door',7,8,9,1)");
    home.addLayout(108, {{0, 0, 0.5, 1}, {0.5, 0, 0.5, 1}});

    auto driver = mrv::client::modICCTools::NewCam(QStringLiteral("SONY"));
    driver->setModel(dome);
    driver->LoadCfgFromDb();
    driver->setip(QStringLiteral("127.0.0.1"));
    driver->setPort(camera.port());
    driver->setnm(1);
    const auto request = [&](int x, int y, int z) {
        const QUrl url(driver->PTZMoveTo(x, y, z).toString());
        return url.path() + (url.hasQuery() ? "?" + url.query(QUrl::FullyEncoded) : QString());
    };
    const QString gate = request(10, 20, 30), yard = request(5, 6, 7), dock = request(40, 50, 60);
    ASSERT_FALSE(gate.isEmpty());
    ASSERT_FALSE(yard.isEmpty());
    ASSERT_FALSE(dock.isEmpty());
    ASSERT_NE(gate, yard);

    // The PTZ requests the camera got so far (the cells' stream requests
    // left out), once it has `count` of them.
    const QString ptzPath = QUrl(gate).path();
    QStringList received;
    const auto receivedAtLeast = [&](qsizetype count) {
        spinUntil([&] {
            for (const QJsonValue& entry : camera.takeLog())
                if (const QString path = entry.toObject()["path"].toString(); QUrl(path).path() == ptzPath)
                    received << path;
            return received.size() >= count;
        });
        return received;
    };

    const struct {
        const char* tm;
        int interval;
        int ticksPerStep;
    } cases[] = {{"7S", 7000, 1}, {"2M", 60000, 2}};
    int code = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tm);
        received.clear();
        home.addView(code, 108, QString::fromLatin1(c.tm), {1, 2});
        frmVr* v = home.view(code++);
        ASSERT_EQ(v->camCount(), 2);
        EXPECT_EQ(v->cams()[0].PresetCount, 0);
        ASSERT_EQ(v->cams()[1].PresetCount, 3);
        EXPECT_FALSE(v->button("play")->isEnabled());
        EXPECT_TRUE(v->Tm->isRunning());
        EXPECT_EQ(v->Tm->interval(), c.interval);
        EXPECT_EQ(receivedAtLeast(1), QStringList{gate});
        // Each request reaches the camera before the next step: one query
        // control serves the window and a new command drops the last one.
        const QStringList tour = {gate, yard, dock, gate, yard};
        for (qsizetype step = 1; step < tour.size(); ++step) {
            SCOPED_TRACE(step);
            for (int tick = 1; tick < c.ticksPerStep; ++tick) {
                ASSERT_TRUE(v->Tm->fire());
                EXPECT_EQ(v->presetCommands().size(), step);
            }
            ASSERT_TRUE(v->Tm->fire());
            EXPECT_EQ(receivedAtLeast(step + 1), tour.mid(0, step + 1));
        }
        EXPECT_EQ(cellCameras(*v), (std::vector<int>{0, 1}));
        EXPECT_FALSE(v->swapping());
        v->close();
    }

    received.clear();
    home.addView(code, 108, QStringLiteral("7S"), {1, 3});
    frmVr* single = home.view(code);
    ASSERT_EQ(single->camCount(), 2);
    EXPECT_EQ(receivedAtLeast(1), QStringList{request(7, 8, 9)});
    EXPECT_FALSE(single->Tm->isRunning());
    EXPECT_FALSE(single->Tm->fire());
    EXPECT_EQ(single->presetCommands().size(), 1);
}

// A view with an access password opened outside the camera manager asks
// for it (logins on, not root); a wrong one closes the window without
// loading; the right one unlocks the view for the run.
TEST(ViewWindow, AccessPasswordIsAskedOutsideTheCameraManager)
{
    ViewHome home;
    home.addCameras(1);
    home.addLayout(104, {{0, 0, 1, 1}});
    home.addView(1, 104, "5S", {1}, "s3cret");
    home.addUser("op", "secret-op", 1 << 22);
    home.exec("insert into objpriv (idObj,ObjType,priv,usr) values (1,1,268435456+4194304,'op')");
    mrv::login::g_UsersOn = true;
    QStringList asked;
    QString answer;
    frmVr::Hooks().askPassword = [&](const QString& name) {
        asked << name;
        return answer;
    };
    const struct {
        const char* user;
        const char* typed;
        bool shown;
        int asks;
    } cases[] = {
        {"op", "S3CRET", false, 1}, {"op", "", false, 1},   {"op", "s3cret", true, 1},
        {"op", "wrong", true, 0}, // unlocked by the last one
        {"root", "", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.user << " typed " << c.typed);
        asked.clear();
        answer = QString::fromLatin1(c.typed);
        mrv::login::g_UserName = QString::fromLatin1(c.user);
        QPointer<frmVr> v = home.view(1);
        EXPECT_EQ(asked.size(), c.asks);
        EXPECT_EQ(v->refused(), !c.shown);
        EXPECT_EQ(v->camCount(), c.shown ? 1 : 0);
        if (!c.shown)
            EXPECT_TRUE(spinUntil([&] { return v.isNull(); }, 30000));
        else
            v->close();
    }
    // The view's row cannot be read: its password cannot be checked, and
    // nothing is opened.
    home.exec("alter table vr rename to vr_away");
    mrv::login::g_UserName = QStringLiteral("op");
    asked.clear();
    QPointer<frmVr> v = home.view(1);
    EXPECT_TRUE(v && v->refused());
    EXPECT_TRUE(asked.isEmpty());
    home.exec("alter table vr_away rename to vr");
}

// A double click on a cell: the pop-up viewer when the program routes it
// there, else a new viewer that is shown; a cell that played nothing is
// ignored.
TEST(ViewWindow, DoubleClickOpensTheCellsCamera)
{
    ViewHome home;
    home.addCameras(2);
    home.addLayout(105, {{0, 0, 0.5, 1}, {0.5, 0, 0.5, 1}, {0, 0, 0.1, 0.1}});
    home.addView(1, 105, "5S", {1, 2});
    std::vector<std::int16_t> popups, opened;
    std::int16_t popupAnswer = -1;
    QPointer<mrv::windows::ShellWindow> viewer;
    frmVr::Hooks().showPopupCamViewer = [&](std::int16_t cam, std::uint8_t kind) {
        EXPECT_EQ(kind, 0);
        popups.push_back(cam);
        return popupAnswer;
    };
    frmVr::Hooks().showCamViewer = [&](std::int16_t cam) -> mrv::windows::ShellWindow* {
        opened.push_back(cam);
        viewer = new mrv::windows::ShellWindow(QStringLiteral("viewer"));
        home.windows.push_back(viewer.data());
        return viewer;
    };
    frmVr* v = home.view(1);
    v->show();
    QTest::mouseDClick(v->cellControl(1), Qt::LeftButton);
    EXPECT_EQ(popups, (std::vector<std::int16_t>{2}));
    EXPECT_EQ(opened, (std::vector<std::int16_t>{2}));
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->isVisible());
    popupAnswer = 0;
    QTest::mouseDClick(v->cellControl(0), Qt::LeftButton);
    EXPECT_EQ(popups, (std::vector<std::int16_t>{2, 1}));
    EXPECT_EQ(opened.size(), 1u);
    // The third cell's control never played a camera.
    v->cellControl(2)->show();
    QTest::mouseDClick(v->cellControl(2), Qt::LeftButton);
    EXPECT_EQ(popups.size(), 2u);
}

// A salvo shows its views in a ring, one embedded view window at a time;
// "rotate" pauses and resumes the turn; an unknown unit never turns.
TEST(SalvoWindow, ViewsTakeTurnsInARing)
{
    ViewHome home;
    home.addCameras(3);
    home.addLayout(106, {{0, 0, 1, 1}});
    for (int view = 10; view <= 12; ++view)
        home.addView(view, 106, "5S", {view - 9});
    home.exec("insert into grpvr (cod,nm,rs,tm) values (1,'Lobby','','7s')");
    home.exec("insert into grpvr (cod,nm,rs,tm) values (2,NULL,'','5q')");
    for (int view : {12, 10, 11}) {
        home.exec(mrv::brennix::Sql("insert into objgrpvr (codgrp,codvr) values (1,?)") << view);
        home.exec(mrv::brennix::Sql("insert into objgrpvr (codgrp,codvr) values (2,?)") << view);
    }
    frmGrpMain* s = home.salvo(1);
    EXPECT_EQ(s->windowTitle(), QStringLiteral("Lobby"));
    EXPECT_EQ(s->tmGrp->interval(), 7000);
    QList<std::int16_t> shown;
    for (int step = 0; step < 5; ++step) {
        QPointer<frmVr> v = s->shownView();
        ASSERT_TRUE(v);
        EXPECT_TRUE(v->isSalvo());
        EXPECT_EQ(v->parentWidget(), s->container());
        EXPECT_EQ(v->camCount(), 1);
        shown << v->Cod;
        ASSERT_TRUE(s->tmGrp->fire());
        EXPECT_TRUE(spinUntil([&] { return v.isNull(); }, 30000)) << "the previous view unloads";
    }
    EXPECT_EQ(shown, (QList<std::int16_t>{10, 11, 12, 10, 11}));
    // Paused: the view stays; resumed: the turn goes on.
    const std::int16_t current = s->shownView()->Cod;
    ASSERT_TRUE(s->Tlb_ButtonClick("rotate"));
    EXPECT_FALSE(s->tmGrp->fire());
    EXPECT_EQ(s->shownView()->Cod, current);
    ASSERT_TRUE(s->Tlb_ButtonClick("rotate"));
    ASSERT_TRUE(s->tmGrp->fire());
    EXPECT_NE(s->shownView()->Cod, current);
    EXPECT_FALSE(s->Tlb_ButtonClick("play")); // hidden in a salvo
    s->close();
    EXPECT_TRUE(home.log.contains("5075 Open Salvo\tLobby"));
    EXPECT_TRUE(home.log.contains("5084 Cycling Open\tSalvo\tLobby"));
    EXPECT_TRUE(home.log.contains("5083 Cycling Open\tSalvo\tLobby"));
    EXPECT_TRUE(home.log.contains("5076 Open Salvo\tLobby"));

    frmGrpMain* paused = home.salvo(2);
    EXPECT_EQ(paused->windowTitle(), QString());
    ASSERT_TRUE(paused->shownView());
    EXPECT_EQ(paused->shownView()->Cod, 10);
    EXPECT_FALSE(paused->tmGrp->fire());
    // A salvo without views shows nothing and does not turn.
    frmGrpMain* empty = home.salvo(3);
    EXPECT_FALSE(empty->shownView());
    EXPECT_FALSE(empty->tmGrp->isRunning());
}

// A salvo in the main window's area: each step makes its view inside the
// salvo; none is first docked in the area (which brought the area's other
// windows, the camera manager among them, over the salvo).
TEST(SalvoWindow, StepsNeverDockTheirViewsInTheMainArea)
{
    ViewHome home;
    home.addCameras(2);
    home.addLayout(106, {{0, 0, 1, 1}});
    for (int view = 10; view <= 11; ++view)
        home.addView(view, 106, "5S", {view - 9});
    home.exec("insert into grpvr (cod,nm,rs,tm) values (1,'Lobby','','7s')");
    for (int view : {10, 11})
        home.exec(mrv::brennix::Sql("insert into objgrpvr (codgrp,codvr) values (1,?)") << view);
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    main.resize(1024, 768);
    main.show();
    mrv::windows::ShellWindow::setDockArea(area);
    struct Undock {
        ~Undock() { mrv::windows::ShellWindow::setDockArea(nullptr); }
    } undock;
    frmGrpMain* s = home.salvo(1);
    ASSERT_TRUE(s->shownView());
    struct Docking : QObject {
        int added = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::ChildAdded &&
                qobject_cast<QMdiSubWindow*>(static_cast<QChildEvent*>(e)->child()))
                ++added;
            return false;
        }
    } docking;
    area->viewport()->installEventFilter(&docking);
    for (int step = 0; step < 3; ++step) {
        QPointer<frmVr> v = s->shownView();
        const qsizetype docked = area->subWindowList().size();
        ASSERT_TRUE(s->tmGrp->fire());
        // (A sub-window made for the step stays listed until it is deleted.)
        EXPECT_EQ(area->subWindowList().size(), docked);
        EXPECT_TRUE(spinUntil([&] { return v.isNull(); }, 30000));
        ASSERT_TRUE(s->shownView());
        EXPECT_EQ(s->shownView()->parentWidget(), s->container());
    }
    EXPECT_EQ(docking.added, 0);
    area->viewport()->removeEventFilter(&docking);
    s->close();
}

// Against the RTSP peer: a 2 x 2 view of four cameras shows four live
// cells, and a salvo of two such views brings the second one up live. Each
// camera has a peer of its own: the peer's shared stream does not survive
// clients that come and go at the same moment.
TEST(ViewWindow, FourLiveCellsAndALiveSalvo)
{
    ViewHome home;
    std::vector<std::unique_ptr<mrv::testpeers::PeerProcess>> peers;
    for (int code = 1; code <= 6; ++code) {
        peers.push_back(std::make_unique<mrv::testpeers::PeerProcess>());
        const int port = peers.back()->start({"/usr/bin/python3", mrv::test::source("media/testpeers/rtsp_peer.py"),
                                              "--alias", "/axis-media/media.amp=/h264"});
        ASSERT_GT(port, 0);
        home.addCamera(code, port);
    }
    home.addQuad(107);
    home.addView(1, 107, "5S", {1, 2, 3, 4});
    home.addView(2, 107, "5S", {6, 5});
    frmVr* v = home.view(1);
    v->show();
    ASSERT_EQ(v->cellCount(), 4);
    const auto live = [](const frmVr& w, int cells) {
        for (int i = 0; i < cells; ++i)
            if (w.imagesOf(w.cells()[i].Ctl) < 3)
                return false;
        return true;
    };
    ASSERT_TRUE(spinUntil([&] { return live(*v, 4); }, 120000))
        << v->imagesOf(0) << " " << v->imagesOf(1) << " " << v->imagesOf(2) << " " << v->imagesOf(3);
    const QImage grab = v->grab().toImage();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto content = mrv::desktoptest::grabContent(grab, v->cellControl(i)->geometry());
        EXPECT_GT(content.colours, 4);
        EXPECT_TRUE(content.drawn);
    }
    v->close();

    home.exec("insert into grpvr (cod,nm,rs,tm) values (1,'Live','','5s')");
    home.exec("insert into objgrpvr (codgrp,codvr) values (1,1)");
    home.exec("insert into objgrpvr (codgrp,codvr) values (1,2)");
    frmGrpMain* s = home.salvo(1);
    s->show();
    ASSERT_TRUE(s->shownView());
    ASSERT_TRUE(spinUntil([&] { return live(*s->shownView(), 4); }, 120000));
    ASSERT_TRUE(s->tmGrp->fire());
    ASSERT_EQ(s->shownView()->Cod, 2);
    ASSERT_TRUE(spinUntil([&] { return live(*s->shownView(), 2); }, 120000));
    EXPECT_FALSE(s->shownView()->cellControl(2)->isVisible());
    s->close();
}
