// The PTZ side of a live viewer showing a PTZ camera played by the scripted
// camera: its "control" key opens and closes the pads, whose moves reach the
// camera; the profile list restarts the stream; the preset list moves the
// camera; the joystick's moves reach it while the viewer holds it.
#include "liveviewer/ConnectionProfilePopup.h"
#include "liveviewer/PresetPopup.h"
#include "liveviewer/PtzPadWindow.h"
#include "liveviewer/ShapedPtzPad.h"
#include "liveviewer/ViewerPtz.h"
#include "liveviewer/frmCamViewerb.h"

#include "desktoptest/DesktopTest.h"
#include "TestPeer.h"

#include "mrvclient/CameraTables.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/UserState.h"

#include "Falloway/CCamQuery.h"
#include "MRVJoystickControl/MRVJoystickControl.h"
#include "MorvaneCamControl/CMorvaneCamCtrl.h"
#include "database/C_DBConnection.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonObject>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include "VirtualPad.h"

using mrv::client::frmCamViewerb;
using mrv::desktoptest::spinUntil;

namespace {

const QString kViewerPtzCgi = QStringLiteral("/axis-cgi/com/ptz.cgi?");

// An installation with one PTZ camera on the scripted camera's port, and a
// viewer showing it as root.
class PtzViewerWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_GT(peer.port(), 0);
        peer.route("*", 200, "");
        mrv::client::modVersion::SetAppVersion();
        ASSERT_TRUE(home.openConnection(db));
        mrv::login::g_UserName = QStringLiteral("root");
        home.exec(mrv::brennix::Sql("insert into ref (cod,nm,brnd,mdl,ip,port,num,flags,imageproc,rtspport) "
                                    "values (7,'Dome','AXIS','AXIS Q6135-LE PTZ Network Camera','127.0.0.1',?,0,0,'',?)")
                  << peer.port() << peer.port());
        home.exec("insert into cxprofiles (camid,id,nm,stream,qu,fs,comp,flags) values (7,0,'##DEFAULT##',5,0,25,50,15)");
        home.exec("insert into cxprofiles (camid,id,nm,stream,qu,fs,comp,flags) values (7,1,'Small MJPEG',0,1,5,60,3)");
        home.exec("insert into refpos (ccam,nm,x,y,z,vr) values (7,'Gate',10,20,3000,0)");
        viewer = new frmCamViewerb;
        viewer->setDBConn(&db);
        viewer->writeUserLog = home.userLogWriter();
        ASSERT_EQ(viewer->ShowCamera(7, 255, 255, 0), 0);
        viewer->show();
    }
    void TearDown() override
    {
        home.expectUserLogShows();
        delete viewer.data();
        db.CloseDB();
        mrv::login::g_UserName.clear();
    }
    QStringList requests()
    {
        QStringList out;
        for (const auto& r : peer.takeLog())
            out << r.toObject().value("path").toString();
        return out;
    }
    // The pad window of the setting's default, opened by the control key.
    mrv::client::PtzPadWindow* openPad()
    {
        home.exec("delete from prms where nm='CPTZ'");
        return viewer->runCommand("control") ? qobject_cast<mrv::client::PtzPadWindow*>(viewer->m_MotionPad.data())
                                             : nullptr;
    }
    bool logged(const QString& path)
    {
        QStringList seen;
        return spinUntil([&] { return seen << requests(), seen.contains(path); });
    }

    mrv::desktoptest::TestHome home;
    mrv::falloway::test::Peer peer;
    mrv::brennix::C_DBConnection db;
    QPointer<frmCamViewerb> viewer;
    QStringList& log = home.log; // the viewer's user-log entries
};

} // namespace

TEST_F(PtzViewerWindow, ControlKeyOpensThePadOfTheSettingAndClosesIt)
{
    struct Case {
        const char* cptz;
        bool shaped;
    } cases[] = {{"0", false}, {"1", true}};
    for (const Case& c : cases) {
        home.exec("delete from prms where nm='CPTZ'");
        home.exec(mrv::brennix::Sql("insert into prms (nm,val) values ('CPTZ',?)") << QString::fromLatin1(c.cptz));
        ASSERT_TRUE(viewer->runCommand("control")) << c.cptz;
        ASSERT_EQ(!viewer->m_MotionPadB.isNull(), c.shaped);
        ASSERT_EQ(!viewer->m_MotionPad.isNull(), !c.shaped);
        if (c.shaped) {
            auto* pad = qobject_cast<mrv::client::ShapedPtzPad*>(viewer->m_MotionPadB.data());
            ASSERT_NE(pad, nullptr);
            EXPECT_EQ(pad->parentWidget(), viewer.data());
            emit pad->PadMove(-15, 0);
        } else {
            auto* pad = qobject_cast<mrv::client::PtzPadWindow*>(viewer->m_MotionPad.data());
            ASSERT_NE(pad, nullptr);
            EXPECT_EQ(pad->ptzMode(), 127);
            EXPECT_EQ(pad->windowTitle(), "Dome");
            QStringList options;
            for (const QRadioButton* o : pad->findChildren<QRadioButton*>())
                options << o->text();
            EXPECT_EQ(options, (QStringList{mrv::lang::mdl_ml::GetTextOrEnglish(171),
                                            mrv::lang::mdl_ml::GetTextOrEnglish(172)}));
            emit pad->PadMove(-15, 0);
        }
        EXPECT_TRUE(logged(kViewerPtzCgi + "camera=1&continuouspantiltmove=-15,0&continuouszoommove=0")) << c.cptz;
        log.clear();
        ASSERT_TRUE(viewer->runCommand("control"));
        EXPECT_TRUE(viewer->m_MotionPad.isNull());
        EXPECT_TRUE(viewer->m_MotionPadB.isNull());
        ASSERT_FALSE(log.isEmpty());
        EXPECT_TRUE(log.last().startsWith("5081 ")) << log.last().toStdString();
        EXPECT_TRUE(log.last().endsWith("\tDome"));
        ASSERT_TRUE(viewer->ptz()->flow().busy() ? spinUntil([&] { return !viewer->ptz()->flow().busy(); }) : true);
    }
}

// The pad holds an arrow while it is pressed (mode 127), but the camera's
// arrows are steps: a click as short as a hand's reaches the camera as the
// step, and the release asks for nothing that would take its place.
TEST_F(PtzViewerWindow, AQuickClickOnAnArrowReachesTheCameraAsTheStep)
{
    mrv::client::PtzPadWindow* pad = openPad();
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(pad->holdMode());
    pad->option2()->click();
    requests();
    QSignalSpy done(viewer->camQuery(), &mrv::falloway::CCamQuery::OnStateChange);
    QTest::mouseClick(pad->dir(1), Qt::LeftButton);
    // The first request of the click answered: a step, or the request that
    // took its place.
    ASSERT_TRUE(spinUntil([&] { return done.count() > 0; }));
    EXPECT_EQ(requests().filter(kViewerPtzCgi), QStringList{kViewerPtzCgi + "speed=100&camera=1&move=up"});
    ASSERT_GE(log.size(), 2);
    EXPECT_TRUE(log.at(log.size() - 2).contains("\tup\t")) << log.at(log.size() - 2).toStdString();
    EXPECT_TRUE(log.last().contains("\tmove stop,zoom,motor\t")) << log.last().toStdString();
    ASSERT_TRUE(viewer->runCommand("control"));
}

// The zoom keys hold a continuous zoom while pressed: a click as short as a
// hand's reaches the camera as the zoom's start and then its stop, the stop
// never in the start's place.
TEST_F(PtzViewerWindow, AQuickClickOnAZoomKeyReachesTheCameraAsStartThenStop)
{
    mrv::client::PtzPadWindow* pad = openPad();
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(pad->holdMode());
    const QString stop = kViewerPtzCgi + "speed=100&camera=1&continuouszoommove=0";
    const struct {
        QPushButton* key;
        const char* start;
    } keys[] = {{pad->teleButton(), "continuouszoommove=100"}, {pad->wideButton(), "continuouszoommove=-100"}};
    for (const auto& k : keys) {
        requests();
        QTest::mouseClick(k.key, Qt::LeftButton);
        QStringList seen;
        EXPECT_TRUE(spinUntil([&] { return seen << requests().filter(kViewerPtzCgi), seen.contains(stop); }))
            << seen.join(' ').toStdString();
        EXPECT_EQ(seen, (QStringList{kViewerPtzCgi + "speed=100&camera=1&" + k.start, stop})) << k.start;
    }
    ASSERT_TRUE(viewer->runCommand("control"));
}

// The pad stands beside its viewer on the screen, also when the viewer is
// docked in the main window's area away from the screen's corner.
TEST_F(PtzViewerWindow, TheDockedViewersPadOpensAtItsTopRightOnTheScreen)
{
    QMdiArea area;
    area.setGeometry(140, 90, 700, 500);
    area.show();
    struct Undock {
        ~Undock() { frmCamViewerb::setDockArea(nullptr); }
    } undock;
    frmCamViewerb::setDockArea(&area);
    delete viewer.data();
    viewer = new frmCamViewerb;
    viewer->setDBConn(&db);
    ASSERT_EQ(viewer->ShowCamera(7, 255, 255, 0), 0);
    viewer->Show();
    ASSERT_NE(viewer->frameWindow(), viewer.data());
    ASSERT_TRUE(viewer->runCommand("control"));
    ASSERT_FALSE(viewer->m_MotionPad.isNull());
    // A pixel either way: the viewer may settle its size after the pad
    // opened.
    const QPoint off = viewer->m_MotionPad->frameGeometry().topLeft() - viewer->outerRect().topRight();
    EXPECT_LE(off.manhattanLength(), 2) << off.x() << "," << off.y();
    ASSERT_TRUE(viewer->runCommand("control"));
}

TEST_F(PtzViewerWindow, ProfileListRestartsTheStreamAndPresetListMovesTheCamera)
{
    auto* control = viewer->findChild<mrv::camctrl::CMorvaneCamCtrl*>();
    ASSERT_NE(control, nullptr);
    const QString before = control->MediaURL();
    ASSERT_TRUE(viewer->runCommand("resolution"));
    auto* profiles = qobject_cast<mrv::client::ConnectionProfilePopup*>(viewer->m_CxProfiles.data());
    ASSERT_NE(profiles, nullptr);
    const int last = profiles->list()->count() - 1;
    ASSERT_GE(last, 0);
    EXPECT_EQ(profiles->list()->item(last)->text(), "Small MJPEG");
    viewer->m_CxProfiles_CxProfileClick(static_cast<std::int16_t>(last + 1), "Small MJPEG");
    EXPECT_EQ(viewer->CxProfile, last + 1);
    EXPECT_EQ(control->MediaType(), "mjpeg-unicast");
    EXPECT_NE(control->MediaURL(), before);
    // The profile sets stream type and resolution; the frame rate stays.
    EXPECT_TRUE(control->MediaURL().contains("/mjpg/video.cgi?camera=1&resolution=1280x720&fps=25"))
        << control->MediaURL().toStdString();
    EXPECT_EQ(viewer->StreamType, 0);
    EXPECT_TRUE(log.last().startsWith("5058 ")) << log.last().toStdString();
    EXPECT_TRUE(log.last().contains("\tSmall MJPEG\t"));
    // A second press closes the list.
    ASSERT_TRUE(viewer->runCommand("resolution"));
    EXPECT_TRUE(viewer->m_CxProfiles.isNull());

    ASSERT_TRUE(viewer->runCommand("prepos"));
    auto* presets = qobject_cast<mrv::client::PresetPopup*>(viewer->m_Prepos.data());
    ASSERT_NE(presets, nullptr);
    ASSERT_EQ(presets->list()->count(), 1);
    EXPECT_EQ(presets->list()->item(0)->text(), "Gate");
    emit presets->PosClick(1);
    EXPECT_TRUE(logged(kViewerPtzCgi + "speed=100&camera=1&pan=10&tilt=20&zoom=3000"));
    EXPECT_TRUE(log.last().startsWith("5058 Preset\tGate\t")) << log.last().toStdString();
}

TEST_F(PtzViewerWindow, HeldJoystickSteersTheCameraShown)
{
    mrv::controls::MRVJoystickControl joystick;
    const int before = joystick.Initialize();
    mrv::controls::test::VirtualPad pad(3, 2, 1);
    ASSERT_GE(pad.index, 0) << SDL_GetError();
    ASSERT_NE(pad.handle, nullptr) << SDL_GetError();
    SDL_Joystick* handle = pad.handle;
    ASSERT_EQ(joystick.Initialize(), before + 1);
    ASSERT_EQ(joystick.UseJoystick(pad.index), 0);
    viewer->setJoystick(&joystick);

    viewer->CaptureJoystick(false);
    EXPECT_TRUE(viewer->picJoyVisible());
    SDL_JoystickSetVirtualAxis(handle, 0, 32767);
    EXPECT_TRUE(logged(kViewerPtzCgi + "camera=1&continuouspantiltmove=100,0&continuouszoommove=0"));
    SDL_JoystickSetVirtualAxis(handle, 0, 0);
    EXPECT_TRUE(logged(kViewerPtzCgi + "camera=1&continuouspantiltmove=0,0&continuouszoommove=0"));
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().startsWith("5058 ")) << log.last().toStdString();
    EXPECT_TRUE(log.last().contains("Pan:0 Tilt:0 Zoom:0"));

    // The hat steps the camera in its direction; back in the middle the
    // axes at rest stop it.
    SDL_JoystickSetVirtualHat(handle, 0, SDL_HAT_RIGHTDOWN);
    EXPECT_TRUE(logged(kViewerPtzCgi + "speed=100&camera=1&move=downright"));
    EXPECT_TRUE(log.last().startsWith("5058 ")) << log.last().toStdString();
    EXPECT_TRUE(log.last().contains("\tdownright\t")) << log.last().toStdString();
    SDL_JoystickSetVirtualHat(handle, 0, SDL_HAT_CENTERED);
    EXPECT_TRUE(logged(kViewerPtzCgi + "camera=1&continuouspantiltmove=0,0&continuouszoommove=0"));

    viewer->ReleaseJoystick(false);
    EXPECT_FALSE(viewer->picJoyVisible());
    joystick.DeActivate();
    viewer->setJoystick(nullptr);
    spinUntil([&] { return !viewer->ptz()->flow().busy(); });
}
