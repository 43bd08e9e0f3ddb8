// The viewer's PTZ inputs against the scripted camera: continuous moves keep
// one request in flight and send only the newest position, stops are never
// lost, step moves and zoom clicks go on their own query control, and the
// joystick's buttons act on the viewer and on the joystick itself.
#include "liveviewer/ViewerPtz.h"

#include "desktoptest/DesktopTest.h"
#include "TestPeer.h"

#include "camera/C_DBCam.h"

#include "Falloway/CCamQuery.h"
#include "MRVJoystickControl/MRVJoystickControl.h"
#include "Quillon/C_Cam.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>

#include "VirtualPad.h"

using namespace mrv::client;
using mrv::desktoptest::spinUntil;
using mrv::falloway::CCamQuery;

namespace {

const QString kPtz = QStringLiteral("/axis-cgi/com/ptz.cgi?");

QString move(int pan, int tilt, int zoom = 0)
{
    return kPtz + QStringLiteral("camera=1&continuouspantiltmove=%1,%2&continuouszoommove=%3").arg(pan).arg(tilt).arg(zoom);
}

// A viewer's PTZ inputs on an Axis camera played by the scripted peer.
class PtzFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        mrv::desktoptest::ensureApp();
        ASSERT_GT(peer.port(), 0);
        peer.route("*", 200, "");
        cam.setBrand(QStringLiteral("AXIS"));
        cam.setip(QStringLiteral("127.0.0.1"));
        cam.setPort(peer.port());
        ptz = std::make_unique<ViewerPtz>(&cam, stepQuery, joyQuery, ViewerPtz::Hooks{
            [this](std::int32_t id, const QString& text) { log << QString::number(id) + ":" + text; },
            [this](std::int32_t button) { return actions.value(button, 0); },
            [this](const QString& key) { pressed << key; },
            [this](const QString& key) { return key != "rec" || !recording; }});
        ptz->setCameraName(QStringLiteral("Gate"));
    }

    // The paths the camera got so far (the log is emptied).
    QStringList requests()
    {
        QStringList out;
        for (const auto& r : peer.takeLog())
            out << r.toObject().value("path").toString();
        return out;
    }
    bool settled()
    {
        return spinUntil([this] { return !ptz->flow().busy(); });
    }
    QString joyEntry(int pan, int tilt, int zoom) const
    {
        return QStringLiteral("5058:%1\tPan:%2 Tilt:%3 Zoom:%4\t%5\tGate")
            .arg(text(5079)).arg(pan).arg(tilt).arg(zoom).arg(text(144));
    }
    static QString text(int n) { return mrv::lang::mdl_ml::GetTextOrEnglish(n); }

    mrv::falloway::test::Peer peer;
    mrv::quillon::C_Cam cam;
    CCamQuery stepQuery;
    CCamQuery joyQuery;
    std::unique_ptr<ViewerPtz> ptz;
    QStringList log;
    QStringList pressed;
    QHash<int, int> actions;
    bool recording = false;
};

} // namespace

TEST(PtzSpeedsTable, JoystickAxesHatAndWords)
{
    struct Axes {
        int x, y, z;
        PtzSpeeds speeds;
    } axes[] = {{1000, -1000, 0, {100, 100, 0}}, {19, 0, 0, {1, 0, 0}}, {-19, 19, -1000, {-1, -1, -100}},
                {9, -9, 9, {0, 0, 0}}};
    for (const Axes& a : axes)
        EXPECT_EQ(JoystickSpeeds(a.x, a.y, a.z), a.speeds) << a.x << "," << a.y << "," << a.z;
    const std::pair<int, int> hats[] = {{0, 1},    {4500, 2},  {9000, 5},  {13500, 8}, {18000, 7},
                                        {22500, 6}, {27000, 3}, {31500, 0}, {-1, -100}, {36000, -100}, {100, -100}};
    for (auto [pov, dir] : hats)
        EXPECT_EQ(HatDirection(pov), dir) << pov;
    EXPECT_EQ(DirectionWord(0), "upleft");
    EXPECT_EQ(DirectionWord(10), "tele");
    EXPECT_EQ(DirectionWord(-1), "move stop,zoom,motor");
    EXPECT_EQ(DirectionWord(-2), "move stop,zoom,motor");
    EXPECT_EQ(DirectionWord(11), "");
}

TEST_F(PtzFlow, MovesWhileBusyLeaveOnlyTheNewest)
{
    // Events are handled on this thread: the first request cannot complete
    // before the next two moves are in.
    ptz->AxisMove(0, 1000, -1000, 0);
    ptz->AxisMove(0, 500, 0, 0);
    ptz->AxisMove(0, 300, 0, 0);
    EXPECT_TRUE(ptz->flow().busy());
    ASSERT_TRUE(settled());
    EXPECT_EQ(requests(), QStringList({move(100, 100), move(30, 0)}));
    EXPECT_EQ(log, QStringList({joyEntry(100, 100, 0), joyEntry(50, 0, 0), joyEntry(30, 0, 0)}));

    // The newest kept move equals the one in flight: nothing more goes.
    ptz->AxisMove(0, 700, 0, 0);
    ptz->AxisMove(0, 100, 0, 0);
    ptz->AxisMove(0, 700, 0, 0);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(ptz->flow().pendingUrl().isEmpty());
    EXPECT_EQ(requests(), QStringList({move(70, 0)}));

    // At rest: the same stop is sent and logged once.
    log.clear();
    ptz->AxisMove(0, 0, 0, 0);
    ASSERT_TRUE(settled());
    ptz->AxisMove(0, 5, -5, 0);
    EXPECT_FALSE(ptz->flow().busy());
    EXPECT_EQ(requests(), QStringList({move(0, 0)}));
    EXPECT_EQ(log, QStringList({joyEntry(0, 0, 0)}));
}

TEST_F(PtzFlow, PadStopAfterJoystickStopReachesTheCamera)
{
    ptz->AxisMove(0, 0, 0, 0); // the joystick's stop
    ASSERT_TRUE(settled());
    ptz->PadMove(50, 0);
    ptz->PadMove(0, 0); // released while the move is in flight
    ASSERT_TRUE(settled());
    // The joystick at rest again: the camera's last request was the stop.
    ptz->AxisMove(0, 0, 0, 0);
    EXPECT_FALSE(ptz->flow().busy());
    EXPECT_EQ(requests(), QStringList({move(0, 0), move(50, 0), move(0, 0)}));
    const QString padStop = QStringLiteral("5058:%1\tPan:0 Tilt:0\t%2\tGate").arg(text(5079), text(144));
    EXPECT_EQ(log.last(), padStop);

    // The shaped pad sends each move at once, replacing what is kept.
    ptz->AxisMove(0, 400, 0, 0);
    ptz->AxisMove(0, 600, 0, 0); // kept
    ptz->ShapedPadMove(0, 0);
    // The move replaced may or may not have reached the camera; the stop does.
    QStringList got;
    ASSERT_TRUE(spinUntil([&] { return got << requests(), got.contains(move(0, 0)); }));
    ASSERT_TRUE(settled());
    got << requests();
    EXPECT_EQ(got.last(), move(0, 0));
    EXPECT_FALSE(got.contains(move(60, 0)));
}

TEST_F(PtzFlow, AfterAnErrorTheNewestKeptMoveGoesAtOnce)
{
    peer.route(move(100, 100).toStdString(), 404, "");
    ptz->AxisMove(0, 1000, -1000, 0); // refused by the camera
    ptz->AxisMove(0, 500, 0, 0);
    ptz->AxisMove(0, 200, 0, 0);
    ASSERT_TRUE(settled());
    EXPECT_EQ(requests(), QStringList({move(100, 100), move(20, 0)}));

    // A failed request with nothing kept: the same position is tried again.
    ptz->AxisMove(0, 1000, -1000, 0);
    ASSERT_TRUE(settled());
    ptz->AxisMove(0, 1000, -1000, 0);
    ASSERT_TRUE(settled());
    EXPECT_EQ(requests(), QStringList({move(100, 100), move(100, 100)}));
}

// An operator dragging the pad while the camera answers slowly: the moves
// made meanwhile collapse into the newest one, and letting go is the stop
// the camera gets last.
TEST_F(PtzFlow, FiftyPadMovesDuringOneSlowRequestSendTwoAndTheStop)
{
    QJsonObject slow;
    slow["delay_ms"] = 800;
    peer.route(move(1, 1).toStdString(), 200, "", slow);
    ptz->PadMove(1, 1);
    ASSERT_TRUE(ptz->flow().busy());
    for (int i = 2; i < 50; ++i)
        ptz->PadMove(static_cast<std::int16_t>(i), static_cast<std::int16_t>(-i));
    ptz->PadMove(0, 0); // the fiftieth: the operator lets go
    ASSERT_TRUE(settled());
    EXPECT_EQ(requests(), QStringList({move(1, 1), move(0, 0)}));
    EXPECT_EQ(log.size(), 50);
}

TEST_F(PtzFlow, StepsAndZoomClicksGoOnTheirOwnQuery)
{
    QSignalSpy done(&stepQuery, &CCamQuery::OnStateChange);
    ptz->ArrowsClick(-2);
    ASSERT_TRUE(done.wait(30000));
    ptz->ZoomClickRel(50, 100);
    ASSERT_TRUE(done.wait(30000));
    EXPECT_EQ(requests(), QStringList({kPtz + "speed=100&camera=1&continuouszoommove=0",
                                       kPtz + "speed=100&camera=1&zoom=4999&imagerotation=0"}));
    const QString tail = "\t" + text(144) + "\tGate";
    EXPECT_EQ(log, QStringList({"5058:" + text(5079) + "\tmove stop,zoom,motor" + tail, "5082:Zoom\tx:50 w:100" + tail}));
    EXPECT_FALSE(ptz->flow().busy());

    log.clear();
    ptz->PadClosed();
    ptz->ShapedPadClosed();
    EXPECT_EQ(log, QStringList({"5081:" + text(5080) + tail, "5081:" + text(528) + tail}));
}

TEST_F(PtzFlow, JoystickButtonsActOnViewerAndAxes)
{
    mrv::controls::MRVJoystickControl joystick;
    const int before = joystick.Initialize();
    mrv::controls::test::VirtualPad pad(3, 4);
    ASSERT_GE(pad.index, 0) << SDL_GetError();
    ASSERT_NE(pad.handle, nullptr) << SDL_GetError();
    SDL_Joystick* handle = pad.handle;
    EXPECT_EQ(joystick.Initialize(), before + 1);
    ASSERT_EQ(joystick.UseJoystick(pad.index), 0);
    QObject::connect(&joystick, &mrv::controls::MRVJoystickControl::AxisMove, ptz.get(), &ViewerPtz::AxisMove);
    QObject::connect(&joystick, &mrv::controls::MRVJoystickControl::ButtonDown, ptz.get(),
                     [&](std::int32_t, std::int32_t b) { ptz->ButtonDown(joystick, b); });
    QObject::connect(&joystick, &mrv::controls::MRVJoystickControl::ButtonUp, ptz.get(),
                     [&](std::int32_t, std::int32_t b) { ptz->ButtonUp(joystick, b); });
    actions = {{0, kJoyActionRecord}, {1, kJoyActionRollback}, {2, kJoyActionSwapAxes}};
    joystick.Activate();

    // The joystick is read every 20 ms: each state is held until it is seen.
    const auto click = [&](int button) {
        QSignalSpy down(&joystick, &mrv::controls::MRVJoystickControl::ButtonDown);
        QSignalSpy up(&joystick, &mrv::controls::MRVJoystickControl::ButtonUp);
        SDL_JoystickSetVirtualButton(handle, button, 1);
        ASSERT_TRUE(down.wait(30000));
        SDL_JoystickSetVirtualButton(handle, button, 0);
        ASSERT_TRUE(up.wait(30000));
    };
    click(0);
    recording = true; // "rec" greyed: the button stops the recording
    click(0);
    click(1);
    click(3); // no action stored
    EXPECT_EQ(pressed, QStringList({"rec", "stop", "rollback"}));

    // Held swap button: axis 1 steers zoom; released, tilt again.
    QSignalSpy down(&joystick, &mrv::controls::MRVJoystickControl::ButtonDown);
    SDL_JoystickSetVirtualButton(handle, 2, 1);
    ASSERT_TRUE(down.wait(30000));
    SDL_JoystickSetVirtualAxis(handle, 1, 32767);
    ASSERT_TRUE(spinUntil([&] { return ptz->flow().lastUrl() == "http://127.0.0.1:" + QString::number(peer.port()) + move(0, 0, 100); }));
    QSignalSpy up(&joystick, &mrv::controls::MRVJoystickControl::ButtonUp);
    SDL_JoystickSetVirtualButton(handle, 2, 0);
    ASSERT_TRUE(up.wait(30000));
    SDL_JoystickSetVirtualAxis(handle, 1, 0);
    SDL_JoystickSetVirtualAxis(handle, 1, -32768);
    ASSERT_TRUE(spinUntil([&] { return ptz->flow().lastUrl().endsWith(move(0, 100, 0)); }));
    ASSERT_TRUE(settled());
    joystick.DeActivate();
}

TEST_F(PtzFlow, ChosenPositionGoesByModeAndMake)
{
    mrv::brennix::C_DBCam record;
    auto door = std::make_shared<mrv::brennix::C_Positions>();
    door->Nm = QStringLiteral("Door");
    door->X = 10;
    door->y = 20;
    door->z = 3000;
    door->vr = true;
    door->nPos = 7;
    door->nKey = QStringLiteral("P42");
    record.positionsCll().Add(door);
    const QString base = "http://127.0.0.1:" + QString::number(peer.port());
    struct Case {
        const char* brand;
        bool presetMode;
        bool vr;
        std::function<QString(mrv::quillon::C_Cam&)> expected;
    } cases[] = {
        {"AXIS", false, true, [](auto& c) { return c.PTZMoveTo(10, 20, 3000).toString(); }},
        {"AXIS", true, true, [](auto& c) { return c.PTZGotoPreset("DoorZZZ"); }},
        {"AXIS", true, false, [](auto& c) { return c.PTZGotoPreset("Door"); }},
        {"DAHUA", true, true, [](auto& c) { return c.PTZGotoPreset("7"); }},
    };
    QSignalSpy done(&stepQuery, &CCamQuery::OnStateChange);
    for (const Case& c : cases) {
        cam.setBrand(QString::fromLatin1(c.brand));
        cam.setip(QStringLiteral("127.0.0.1"));
        cam.setPort(peer.port());
        record.PresetMode = c.presetMode;
        door->vr = c.vr;
        const QString url = c.expected(cam);
        ASSERT_TRUE(url.startsWith(base)) << c.brand << " " << url.toStdString();
        log.clear();
        ASSERT_TRUE(ptz->GotoPosition(record, 1, QString::fromLatin1(c.brand)));
        ASSERT_TRUE(done.wait(30000)) << c.brand;
        EXPECT_EQ(requests(), QStringList({url.mid(base.size())})) << c.brand;
        EXPECT_EQ(log, QStringList({"5058:Preset\tDoor\t" + text(144) + "\tGate"}));
    }
    EXPECT_FALSE(ptz->GotoPosition(record, 2, "AXIS"));
    EXPECT_FALSE(ptz->GotoPosition(record, 0, "AXIS"));
}
