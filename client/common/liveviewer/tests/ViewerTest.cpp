// The live viewer over a private installation: which camera it shows and
// how (user rights, stream type, connection profile), what each toolbar key
// lets the user do, the window's fit and keys, and real pictures from the
// GStreamer RTSP peer.
#include "ViewerHome.h"

#include "desktoptest/DesktopTest.h"
#include "TestPeer.h"
#include "TestPeers.h"

#include "mrvclient/CameraTables.h"
#include "mrvclient/modDragDrop.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/UserState.h"
#include "mrvwindows/modAnimWindow.h"

#include "Falloway/CCamQuery.h"
#include "MorvaneCamControl/CDataObj.h"
#include "MorvaneCamControl/CMorvaneCamCtrl.h"
#include "Quillon/C_Cam.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"

#include <QAction>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMdiArea>
#include <QPushButton>

#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QTest>

#include <mutex>
#include <string>
#include <vector>

using mrv::client::frmCamViewerb;
using mrv::desktoptest::spinUntil;

using namespace mrv::client::test;

TEST(LiveViewer, ShowCameraFollowsRightsStreamTypeAndProfile)
{
    ViewerHome home;
    home.addCamera(1, "AXIS", 1, 0);                 // MJPEG of its own
    home.addCamera(2, "BOSCH", 1, 3, /*num*/ 1);     // MPEG-4, channel 1
    home.addCamera(3, "AXIS", 1, 11);                // a stream kind no camera has
    home.addCamera(4, "AXIS", 1, 9);                 // H.265
    // Camera 1 has a second profile: H.264, its resolution untouched.
    home.exec("insert into cxprofiles (camid,id,nm,stream,qu,fs,comp,flags) values (1,1,'Main',5,1,25,50,1)");
    home.grant("viewer", 1, kLive);
    home.grant("nolive", 1, 1 << 22); // bit 22 without bit 28
    home.grant("nolive", 2, 1 << 28); // bit 28 without bit 22
    const QString mjpeg = addressOf(home, 1, 0, 0);
    const QString channel33 = addressOf(home, 2, 0x23, 0);
    ASSERT_FALSE(mjpeg.isEmpty());
    ASSERT_NE(channel33, addressOf(home, 2, 0x03, 0)); // the channel shows in the address

    const struct {
        const char* user;
        int cam;
        std::uint8_t mode;
        std::int16_t profile;
        int result;
        bool restricted;
        int streamType;
        QString url;
    } cases[] = {
        {"root", 1, 255, -1, 0, false, 0, mjpeg},
        {"viewer", 1, 255, -1, 0, false, 0, mjpeg},
        // Without bit 28 (or 22): no picture, no address, the refusal caption.
        {"nolive", 1, 255, -1, 0, true, 0, {}},
        {"nolive", 2, 255, -1, 0, true, 3, {}},
        // Encoder 2, kind 3: MPEG-4 on channel 32 + the camera's channel.
        {"root", 2, 0x23, -1, 0, false, 0x23, channel33},
        // A chosen profile's stream type beats the camera's own (255) ...
        {"root", 1, 255, 2, 0, false, 5, addressOf(home, 1, 5, 0)},
        // ... and an explicit stream type beats the profile.
        {"root", 1, 0, 2, 0, false, 0, mjpeg},
        // H.265 has an address of its own.
        {"root", 4, 255, -1, 0, false, 9, addressOf(home, 4, 9, 0)},
        // Not shown: no such camera, a profile it lacks, a kind without an
        // address, a user the camera does not list.
        {"root", 9, 255, -1, -1, false, 0, {}},
        {"root", 1, 255, 3, -1, false, 0, {}},
        {"root", 3, 255, -1, -1, false, 0, {}},
        {"stranger", 1, 255, -1, -1, false, 0, {}},
    };
    // Before any camera the window has its own caption, translated.
    EXPECT_EQ(home.viewer()->windowTitle(), mrv::lang::mdl_ml::GetTextOrEnglish(20001));
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.user << " camera " << c.cam << " mode " << int(c.mode) << " profile "
                                          << c.profile);
        frmCamViewerb* v = home.viewer(QString::fromLatin1(c.user));
        v->setCxProfile(c.profile);
        ASSERT_EQ(v->ShowCamera(static_cast<std::int16_t>(c.cam), c.mode, 255, 0), c.result);
        if (c.result != 0)
            continue;
        EXPECT_EQ(v->restricted(), c.restricted);
        EXPECT_EQ(v->camControl()->isHidden(), c.restricted);
        EXPECT_EQ(v->camControl()->MediaURL(), c.url);
        EXPECT_EQ(v->StreamType, c.streamType);
        // The caption names the camera, whether or not the user may watch
        // it (the body says why there is no picture).
        EXPECT_EQ(v->windowTitle(), QStringLiteral("Camera %1").arg(c.cam));
        // A BOSCH camera with a stream other than MJPEG is asked for its
        // I-frame distance of the encoder in use.
        EXPECT_EQ(v->iFrameCheckPending(), c.cam == 2 && !c.restricted);
        if (c.restricted) {
            for (const char* key : {"eventtext", "fullscreen", "zoom", "audio", "resolution"})
                EXPECT_FALSE(v->button(QString::fromLatin1(key))->isEnabled()) << key;
        }
    }
}

// Every key that needs a right is refused without it, whatever state the
// key is in; with the right it opens what it opens.
TEST(LiveViewer, EachKeyChecksItsRightWhenPressed)
{
    ViewerHome home;
    home.addCamera(1, "AXIS");
    int opened = 0;
    for (const char* key : {"prepos", "control", "resolution", "activations", "snapshot", "rec"})
        frmCamViewerb::setPopupOpener(QString::fromLatin1(key), [&](frmCamViewerb& v) {
            ++opened;
            auto* w = new QWidget;
            v.m_Prepos = w;
            return w;
        });
    const struct {
        const char* key;
        std::int32_t right;
    } keys[] = {
        {"prepos", frmCamViewerb::kRightPresets},         {"control", frmCamViewerb::kRightPtz},
        {"resolution", frmCamViewerb::kRightResolution}, {"activations", frmCamViewerb::kRightActivations},
        {"snapshot", frmCamViewerb::kRightSnapshot},      {"rec", frmCamViewerb::kRightRecord},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        const QString key = QString::fromLatin1(k.key);
        for (bool granted : {false, true}) {
            home.exec("delete from objpriv");
            home.grant("op", 1, kLive | (granted ? k.right : 0));
            frmCamViewerb* v = home.viewer("op");
            ASSERT_EQ(v->ShowCamera(1, 0, 255, 0), 0);
            if (!granted) {
                EXPECT_FALSE(v->button(key)->isEnabled());
            }
            v->button(key)->setEnabled(true); // as a stale or forced key would be
            opened = 0;
            EXPECT_EQ(v->runCommand(key), granted);
            EXPECT_EQ(opened, granted ? 1 : 0);
        }
    }

    // The joystick and the output activations, without their rights.
    home.exec("delete from objpriv");
    home.grant("op", 1, kLive);
    frmCamViewerb* v = home.viewer("op");
    ASSERT_EQ(v->ShowCamera(1, 0, 255, 0), 0);
    v->CaptureJoystick(false);
    EXPECT_FALSE(v->picJoyVisible());
    v->ActClick("1", "Gate");
    EXPECT_TRUE(home.log.filter(QRegularExpression("^5073 ")).isEmpty());
}

// Another camera in the same window: the pop-ups of the last one close, its
// keys are reset, and a joystick the user may not use on it is let go.
TEST(LiveViewer, AnotherCameraStartsFromACleanWindow)
{
    ViewerHome home;
    home.addCamera(1, "AXIS");
    home.addCamera(2, "AXIS");
    home.grant("op", 1, kLive | frmCamViewerb::kRightPtz | frmCamViewerb::kRightPresets);
    home.grant("op", 2, kLive);
    frmCamViewerb* v = home.viewer("op");
    ASSERT_EQ(v->ShowCamera(1, 0, 255, 0), 0);
    QPointer<QWidget> pad = new QWidget;
    v->m_MotionPad = pad;
    v->CaptureJoystick(false);
    ASSERT_TRUE(v->picJoyVisible());
    v->button("dewarp")->setEnabled(true);

    ASSERT_EQ(v->ShowCamera(2, 0, 255, 0), 0);
    EXPECT_TRUE(v->m_MotionPad.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pad.isNull());
    EXPECT_FALSE(v->picJoyVisible());
    EXPECT_FALSE(v->button("dewarp")->isEnabled());
    EXPECT_FALSE(v->button("joystick")->isChecked());
}

// The window takes the picture's size plus the strip; an inverted camera
// swaps the sides; an open event text entry adds the bottom line.
TEST(LiveViewer, CropWndFitsTheWindowToThePicture)
{
    ViewerHome home;
    home.addCamera(1, "AXIS", 1, 0, 0, 0);
    home.addCamera(2, "AXIS", 1, 0, 0, /*flags: inverted*/ 1);
    mrv::brennix::C_DBCam record;
    record.setDBConn(&home.db);
    ASSERT_EQ(record.LoadCamera(1), 0);
    const QStringList size = mrv::client::ViewerStream::DriverFor(record)->GetResWnd(0, 0).split('x');
    ASSERT_EQ(size.size(), 2);
    const int w = size[0].toInt(), h = size[1].toInt();
    ASSERT_GT(w, 0);
    const struct {
        int cam;
        bool entry;
        QSize expected;
    } cases[] = {
        {1, false, {w, h + 10}},
        {2, false, {h, w + 10}},
        {1, true, {w, h + 10 + 19}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "camera " << c.cam << " entry " << c.entry);
        frmCamViewerb* v = home.viewer();
        ASSERT_EQ(v->ShowCamera(static_cast<std::int16_t>(c.cam), 0, 0, 0), 0);
        v->resize(100, 100);
        if (c.entry)
            v->Form_KeyDown(Qt::Key_T, Qt::NoModifier);
        v->CropWnd();
        EXPECT_EQ(v->size(), c.expected);
        // The picture fills the window below the strip and above the line.
        EXPECT_EQ(v->camControl()->geometry(), QRect(0, 10, v->width(), c.expected.height() - 10 - (c.entry ? 19 : 0)));
    }
}

TEST(LiveViewer, WithoutTheLiveRightTheBodySaysWhyAtTheWindowsOwnSize)
{
    // No picture to fit: the window keeps its own size instead of the
    // camera's resolution, and paints its whole body, the reason in it,
    // rather than leaving what lies behind showing through.
    ViewerHome home;
    home.addCamera(1, "AXIS", 1, 0);
    home.grant("nolive", 1, 1 << 22);
    mrv::brennix::C_DBCam record;
    record.setDBConn(&home.db);
    ASSERT_EQ(record.LoadCamera(1), 0);
    const QStringList picture = mrv::client::ViewerStream::DriverFor(record)->GetResWnd(0, 0).split('x');
    ASSERT_EQ(picture.size(), 2);
    frmCamViewerb* v = home.viewer("nolive");
    const QSize own = v->size();
    ASSERT_NE(own, QSize(picture[0].toInt(), picture[1].toInt() + 10));
    ASSERT_EQ(v->ShowCamera(1, 0, 0, 0), 0);
    ASSERT_FALSE(v->liveAllowed());
    v->CropWnd();
    EXPECT_EQ(v->size(), own);

    constexpr QRgb kBehind = 0xffff00ff;
    QImage body(v->size(), QImage::Format_ARGB32);
    body.fill(kBehind);
    v->render(&body);
    int behind = 0, lettering = 0;
    for (int y = 0; y < body.height(); ++y)
        for (int x = 0; x < body.width(); ++x) {
            const QRgb p = body.pixel(x, y);
            behind += p == kBehind;
            lettering += v->camControl()->geometry().contains(x, y) && qGray(p) > 200;
        }
    EXPECT_EQ(behind, 0);
    EXPECT_GT(lettering, 0);
}

// In a cell of the alarm console's group window the picture keeps its
// proportions, in the middle of the cell; a free viewer's fills its window.
TEST(LiveViewer, InAnAlarmCellThePictureKeepsItsProportions)
{
    ViewerHome home;
    home.addCamera(1, "AXIS");
    for (const bool cell : {true, false}) {
        SCOPED_TRACE(cell ? "in a cell" : "free");
        frmCamViewerb* v = home.viewer();
        v->AlarmCamViewer = cell;
        ASSERT_EQ(v->ShowCamera(1, 0, 0, 0), 0);
        v->show();
        v->setGeometry(0, 0, 294, 290);
        emit v->camControl()->OnInfo(0, QStringLiteral("h264 640x360"));
        const QRect area(0, 10, 294, 280);
        const QRect picture = v->camControl()->geometry();
        if (!cell) {
            EXPECT_EQ(picture, QRect(0, 10, v->width(), v->height() - 10));
            continue;
        }
        EXPECT_EQ(v->size(), QSize(294, 290)) << "the cell's size stays";
        EXPECT_EQ(picture.width(), 294);
        EXPECT_NEAR(picture.height(), 294 * 360 / 640, 1);
        EXPECT_NEAR(picture.center().y(), area.center().y(), 1);
        EXPECT_TRUE(area.contains(picture));
    }
}

TEST(LiveViewer, EscAndTKeys)
{
    ViewerHome home;
    home.addCamera(1, "AXIS");
    home.grant("nolive", 1, 1 << 22);
    frmCamViewerb* v = home.viewer();
    ASSERT_EQ(v->ShowCamera(1, 0, 255, 0), 0);
    v->show();

    // T opens the event text entry; Esc outside full screen closes it and
    // logs nothing.
    QTest::keyClick(v, Qt::Key_T, Qt::ShiftModifier);
    EXPECT_TRUE(v->textEntry()->isVisible());
    EXPECT_EQ(v->textEventCommands, 1);
    QTest::keyClick(v, Qt::Key_Escape);
    EXPECT_FALSE(v->textEntry()->isVisible());
    EXPECT_TRUE(home.log.isEmpty());

    // Esc leaves full screen and logs it with the camera's name.
    v->SetFullScreen(true);
    EXPECT_EQ(v->camControl()->y(), 0); // no strip in full screen
    QTest::keyClick(v, Qt::Key_Escape);
    EXPECT_FALSE(v->FullScreen());
    EXPECT_EQ(home.log, QStringList{QStringLiteral("5078 %1\t%2\tCamera 1")
                                        .arg(mrv::lang::mdl_ml::GetTextOrEnglish(434),
                                             mrv::lang::mdl_ml::GetTextOrEnglish(144))});

    // Without the live right the entry is not there to open.
    frmCamViewerb* restricted = home.viewer("nolive");
    ASSERT_EQ(restricted->ShowCamera(1, 0, 255, 0), 0);
    restricted->Form_KeyDown(Qt::Key_T, Qt::NoModifier);
    EXPECT_TRUE(restricted->textEntry()->isHidden());
    EXPECT_EQ(restricted->textEventCommands, 0);
}

// Which way a camera's stream goes: to the camera itself, or through the
// installation's relay when the client works in remote mode or the camera's
// profile asks for the relay.
TEST(LiveViewer, RemoteModeAndTheRelayFlagSendTheStreamThroughTheRelay)
{
    ViewerHome home;
    std::mutex lock;
    std::vector<std::string> atCamera, atRelay;
    const auto recorder = [&lock](std::vector<std::string>& into) {
        return [&lock, &into](int fd) {
            const std::string head = mrv::testpeers::readRequestHeader(fd);
            std::lock_guard g(lock);
            into.push_back(head);
        };
    };
    mrv::testpeers::TcpServer camera(recorder(atCamera));
    mrv::testpeers::TcpServer relay(recorder(atRelay));
    home.addCamera(1, "AXIS", camera.port(), 0);
    home.addCamera(2, "AXIS", camera.port(), 0);
    home.exec("update cxprofiles set dispatch=1 where camid=2 and id=0");
    const QString relayAddress = QStringLiteral("127.0.0.1:%1").arg(relay.port());
    struct Restore {
        ~Restore()
        {
            mrv::client::ViewerStream::setRemote({});
            mrv::client::ViewerStream::setRelayAddress({});
        }
    } restore;
    mrv::client::ViewerStream::setRelayAddress(relayAddress);

    const struct {
        bool remote;
        int cam;
        bool relayed;
    } cases[] = {{false, 1, false}, {true, 1, true}, {false, 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "remote " << c.remote << " camera " << c.cam);
        mrv::client::ViewerStream::Remote remote;
        remote.mode = c.remote;
        mrv::client::ViewerStream::setRemote(remote);
        {
            std::lock_guard g(lock);
            atCamera.clear();
            atRelay.clear();
        }
        frmCamViewerb* v = home.viewer();
        ASSERT_EQ(v->ShowCamera(static_cast<std::int16_t>(c.cam), 255, 255, 0), 0);
        EXPECT_EQ(v->camControl()->Dispatcher(), c.relayed ? relayAddress : QString());
        ASSERT_TRUE(spinUntil([&] {
            std::lock_guard g(lock);
            return !(c.relayed ? atRelay : atCamera).empty();
        }));
        {
            std::lock_guard g(lock);
            if (c.relayed) {
                EXPECT_EQ(atRelay.front().rfind("GET /dispatcher.cgi?", 0), 0u) << atRelay.front();
            }
            EXPECT_TRUE((c.relayed ? atCamera : atRelay).empty());
        }
        delete v;
    }
}

// The strip slides the toolbar down from under it and back up; clicks that
// come while it slides turn it round, and it settles where the last click
// sends it.
TEST(LiveViewer, StripSlidesTheToolbarDownAndUp)
{
    ViewerHome home;
    home.addCamera(1, "AXIS");
    frmCamViewerb* v = home.viewer();
    ASSERT_EQ(v->ShowCamera(1, 0, 255, 0), 0);
    v->show();
    QWidget* box = v->toolbarBox();
    const int rest = v->strip()->height();
    const int height = box->height();
    ASSERT_GT(height, 0);
    using mrv::windows::modAnimWindow::Sliding;

    // The first click: the box starts wholly above its place, hidden behind
    // the strip's edge, and comes down.
    v->Cmd_Click();
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(Sliding(box));
    EXPECT_EQ(box->y(), rest - height);
    ASSERT_TRUE(spinUntil([&] { return !Sliding(box); }));
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->geometry(), QRect(0, rest, v->width(), height));
    EXPECT_TRUE(box->mask().isEmpty());

    const struct {
        int clicks;
        bool shown;
    } cases[] = {{1, false}, {2, false}, {3, true}, {2, true}, {1, false}};
    for (const auto& c : cases) {
        for (int i = 0; i < c.clicks; ++i)
            v->Cmd_Click();
        ASSERT_TRUE(spinUntil([&] { return !Sliding(box); })) << c.clicks;
        EXPECT_EQ(box->isVisible(), c.shown) << c.clicks;
        EXPECT_EQ(box->y(), rest) << c.clicks;
        EXPECT_TRUE(box->mask().isEmpty()) << c.clicks;
    }
}

// Real streams of the RTSP peer at the path the camera's driver asks for:
// pictures arrive, the window takes their size and the grab shows them.
TEST(LiveViewer, ShowsTheRealPictureOfH264AndMjpegStreams)
{
    ViewerHome home;
    // The size the window is fitted to: half-frame pictures (704x288 of an
    // analogue encoder) at full-frame proportions.
    const struct {
        const char* mount;
        const char* shown;
    } cases[] = {{"/h264", "320x240"}, {"/mjpeg", "320x240"}, {"/h264half", "704x576"}};
    for (const auto& c : cases) {
        const char* mount = c.mount;
        SCOPED_TRACE(mount);
        mrv::testpeers::PeerProcess peer;
        const int port = peer.start({"/usr/bin/python3", mrv::test::source("media/testpeers/rtsp_peer.py"), "--alias",
                                     std::string("/axis-media/media.amp=") + mount});
        ASSERT_GT(port, 0);
        home.exec("delete from ref");
        home.exec("delete from cxprofiles");
        home.addCamera(1, "AXIS", port, 5);
        frmCamViewerb* v = home.viewer();
        ASSERT_EQ(v->ShowCamera(1, 255, 255, 0), 0);
        v->CropWnd(); // as the openers do: the configured resolution's size
        v->show();
        ASSERT_TRUE(spinUntil([&] { return v->imagesShown() >= 10 && !v->imageSizeParts().isEmpty(); }, 60000))
            << "images " << v->imagesShown();
        EXPECT_FALSE(v->waitingForImage());
        EXPECT_TRUE(home.log.contains(QStringLiteral("5075 %1\tCamera 1").arg(mrv::lang::mdl_ml::GetTextOrEnglish(144))));
        // The window was fitted to the received picture (or the window size
        // of the camera's resolution of that size).
        QString expected = QString::fromLatin1(c.shown);
        for (int i = 0; i <= v->camDriver()->ResNum(); ++i)
            if (v->camDriver()->GetRes(static_cast<std::uint8_t>(i), 0) == expected) {
                expected = v->camDriver()->GetResWnd(static_cast<std::uint8_t>(i), 0);
                break;
            }
        EXPECT_EQ(v->imageSize(), expected);
        const QStringList fitted = v->imageSize().split('x');
        const QSize picture(fitted.value(0).toInt(), fitted.value(1).toInt());
        EXPECT_EQ(v->camControl()->size(), picture);
        const QImage grab = v->grab().toImage();
        const auto content = mrv::desktoptest::grabContent(grab, QRect(QPoint(0, 10), picture));
        EXPECT_GT(content.colours, 4);
        EXPECT_TRUE(content.drawn);
        v->close();
        EXPECT_TRUE(home.log.contains(QStringLiteral("5076 %1\tCamera 1").arg(mrv::lang::mdl_ml::GetTextOrEnglish(144))));
        home.log.clear();
    }
}

// A viewer opened as the client opens it (docked in the main window's area,
// or floating) first takes the window size of its configured resolution and
// then the size of the pictures it receives: its picture area ends at the
// stream's size.
TEST(LiveViewer, OpenedViewerEndsAtTheSizeOfItsStream)
{
    ViewerHome home;
    mrv::testpeers::PeerProcess peer;
    const int port = peer.start({"/usr/bin/python3", mrv::test::source("media/testpeers/rtsp_peer.py"), "--alias",
                                 "/axis-media/media.amp=/wide"});
    ASSERT_GT(port, 0);
    home.addCamera(1, "AXIS", port, 5);
    mrv::brennix::C_DBCam record;
    record.setDBConn(&home.db);
    ASSERT_EQ(record.LoadCamera(1), 0);
    auto driver = mrv::client::ViewerStream::DriverFor(record);
    // The received size, or the window size of the resolution of that size;
    // the camera is configured for a larger one.
    QString shown = QStringLiteral("640x360");
    for (int i = 0; i <= driver->ResNum(); ++i)
        if (driver->GetRes(static_cast<std::uint8_t>(i), 0) == shown) {
            shown = driver->GetResWnd(static_cast<std::uint8_t>(i), 0);
            break;
        }
    const QStringList parts = shown.split('x');
    const QSize picture(parts.value(0).toInt(), parts.value(1).toInt());
    int configured = -1;
    for (int i = 0; i <= driver->ResNum() && configured < 0; ++i) {
        const QStringList wnd = driver->GetResWnd(static_cast<std::uint8_t>(i), 0).split('x');
        if (wnd.value(0).toInt() > picture.width() && wnd.value(1).toInt() > picture.height())
            configured = i;
    }
    ASSERT_GE(configured, 0) << "the model has no resolution larger than the stream";
    home.exec(mrv::brennix::Sql("update cxprofiles set qu=? where camid=1") << configured);

    QMdiArea area;
    area.resize(1280, 800);
    area.show();
    struct Undock {
        ~Undock() { frmCamViewerb::setDockArea(nullptr); }
    } undock;
    for (const bool docked : {true, false}) {
        SCOPED_TRACE(docked ? "docked" : "floating");
        frmCamViewerb::setDockArea(docked ? &area : nullptr);
        QPointer<frmCamViewerb> v = home.viewer();
        EXPECT_EQ(v->frameWindow() != v.data(), docked);
        ASSERT_EQ(v->ShowCamera(1, 255, 255, 0), 0);
        v->CropWnd();
        v->Show();
        ASSERT_TRUE(spinUntil([&] { return !v->imageSizeParts().isEmpty() && v->camControl()->size() == picture; },
                              60000))
            << "picture area " << v->camControl()->width() << "x" << v->camControl()->height() << ", received "
            << v->imageSizeParts().join('x').toStdString();
        // The frame holds the client area with nothing to spare.
        EXPECT_EQ(v->size(), QSize(picture.width(), picture.height() + 10));
        if (docked) {
            EXPECT_EQ(v->frameWindow()->contentsRect().size(), v->size());
        }
        v->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A BOSCH camera's I-frame distance (tag 0x0604 of its RCP+ interface):
// asked for the encoder in use, set to 10 only when it differs and the user
// holds the properties right; an answer of another length leaves the check
// pending.
TEST(LiveViewer, BoschIFrameDistanceIsSetOnlyWithThePropertiesRight)
{
    ViewerHome home;
    mrv::falloway::test::Peer peer{"rcpp_peer.py"};
    ASSERT_GT(peer.port(), 0);
    home.addCamera(1, "BOSCH", peer.port(), 5);
    const struct {
        const char* distance;
        std::int32_t rights;
        bool set;
        bool pending;
    } cases[] = {
        {"00000005", kLive | frmCamViewerb::kRightProperties, true, false},
        {"00000005", kLive, false, false},
        {"0000000a", kLive | frmCamViewerb::kRightProperties, false, false},
        {"000005", kLive | frmCamViewerb::kRightProperties, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.distance << " rights " << c.rights);
        home.exec("delete from objpriv");
        home.grant("op", 1, c.rights);
        peer.control("/__ctl/tags", QByteArray("{\"0x0604\": \"") + c.distance + "\"}");
        peer.takeLog();
        frmCamViewerb* v = home.viewer("op");
        ASSERT_EQ(v->ShowCamera(1, 255, 255, 0), 0);
        ASSERT_TRUE(v->iFrameCheckPending());
        QStringList seen;
        const auto poll = [&] {
            for (const auto& r : peer.takeLog()) {
                const QJsonObject o = r.toObject();
                seen << o["command"].toString() + " " + o["direction"].toString() + " " + o["payload"].toString();
            }
        };
        ASSERT_TRUE(spinUntil([&] {
            poll();
            return seen.contains("0x0604 READ ") && v->iFrameCheckPending() == c.pending;
        })) << seen.join(", ").toStdString();
        // Whatever follows the answer goes before a later request on the
        // same query control.
        if (c.set) {
            ASSERT_TRUE(spinUntil([&] {
                poll();
                return seen.contains("0x0604 WRITE 0x0000000a");
            })) << seen.join(", ").toStdString();
        }
        v->camQuery()->Execute(QStringLiteral("http://127.0.0.1:%1/getmodel").arg(peer.port()));
        ASSERT_TRUE(spinUntil([&] {
            poll();
            return seen.contains("0x002e READ ");
        }));
        EXPECT_EQ(seen.contains("0x0604 WRITE 0x0000000a"), c.set);
        EXPECT_EQ(v->iFrameCheckPending(), c.pending);
        v->close();
    }
}

// Only the question's own answer is the I-frame distance: while the camera
// refused the question, a 4-byte answer to another request on the viewer's
// shared query (an input's state here) is no distance and changes nothing.
TEST(LiveViewer, BoschIFrameDistanceIsReadFromItsOwnAnswerOnly)
{
    ViewerHome home;
    mrv::falloway::test::Peer peer{"rcpp_peer.py"};
    ASSERT_GT(peer.port(), 0);
    home.addCamera(1, "BOSCH", peer.port(), 5);
    home.grant("op", 1, kLive | frmCamViewerb::kRightProperties);
    peer.control("/__ctl/tags", QByteArray(R"({"fail": ["0x0604"], "0x01c0": "00000005"})"));
    peer.takeLog();
    frmCamViewerb* v = home.viewer("op");
    ASSERT_EQ(v->ShowCamera(1, 255, 255, 0), 0);
    QStringList seen;
    const auto poll = [&] {
        for (const auto& r : peer.takeLog()) {
            const QJsonObject o = r.toObject();
            seen << o["command"].toString() + " " + o["direction"].toString() + " " + o["payload"].toString();
        }
    };
    ASSERT_TRUE(spinUntil([&] {
        poll();
        return seen.contains("0x0604 READ ");
    })) << seen.join(", ").toStdString();
    QSignalSpy answered(v->camQuery(), &mrv::falloway::CCamQuery::OnStateChange);
    v->camQuery()->Execute(QStringLiteral("http://127.0.0.1:%1/getinput?input=1").arg(peer.port()));
    ASSERT_TRUE(spinUntil([&] { return answered.count() > 0; }));
    EXPECT_TRUE(v->iFrameCheckPending());
    // A later request shows what the answer set off, had it set off anything.
    v->camQuery()->Execute(QStringLiteral("http://127.0.0.1:%1/getmodel").arg(peer.port()));
    ASSERT_TRUE(spinUntil([&] {
        poll();
        return seen.contains("0x002e READ ");
    }));
    EXPECT_FALSE(seen.contains("0x0604 WRITE 0x0000000a")) << seen.join(", ").toStdString();
    v->close();
}

// A camera dropped on a transcoded camera's viewer is handed to the
// transcoding server, only when the viewer's user may watch it live, by the
// rights the database holds at the drop; drags from another program are
// not taken.
TEST(LiveViewer, ADroppedCameraIsPassedOnOnlyWithTheLiveRight)
{
    ViewerHome home;
    mrv::falloway::test::Peer peer{"camera_peer.py"};
    ASSERT_GT(peer.port(), 0);
    peer.route("*", 200, "OK");
    home.exec(mrv::brennix::Sql("insert into ref (cod,nm,brnd,mdl,ip,port,num,flags,imageproc,rtspport) "
                                "values (1,'Mix','MORVANE','MORVANE Transcoded Camera','localhost',?,0,0,'',?)")
              << peer.port() << peer.port());
    home.exec("insert into cxprofiles (camid,id,nm,stream,qu,fs,comp,flags) values (1,0,'##DEFAULT##',0,0,25,50,15)");
    home.exec("insert into refpos (ccam,nm,x,y,z) values (1,'transcoded','5','7','')");
    home.addCamera(3, "AXIS");
    home.addCamera(4, "AXIS");
    home.grant("op", 1, kLive);
    home.grant("op", 3, kLive);
    home.grant("op", 4, 1 << 22); // half of the live right
    mrv::client::modDragDrop::RegisterDragFormats(); // as the program does at start
    frmCamViewerb* v = home.viewer("op");
    ASSERT_EQ(v->ShowCamera(1, 255, 255, 0), 0);

    const auto drop = [&](int code, qint64 pid = QCoreApplication::applicationPid()) {
        QByteArray record(2320, '\0');
        for (int i = 0; i < 4; ++i)
            record[i] = static_cast<char>((pid >> (8 * i)) & 0xFF);
        record[4] = static_cast<char>(code & 0xFF);
        record[5] = static_cast<char>((code >> 8) & 0xFF);
        QMimeData mime;
        mime.setData(mrv::client::modDragDrop::CameraFormat(), record);
        mrv::camctrl::CDataObj data;
        data.wrap(&mime);
        int effect = 0;
        emit v->camControl()->OLEDragOver(&data, &effect, 0, 0, 0, 0, 0);
        EXPECT_EQ(effect, 2);
        emit v->camControl()->OLEDragDrop(&data, &effect, 0, 0, 0, 0);
    };
    QStringList asked;
    const auto handedOver = [&](int code) {
        return spinUntil([&] {
            for (const auto& r : peer.takeLog()) {
                const QString path = r.toObject()["path"].toString();
                if (path.startsWith("/setcamera.cgi"))
                    asked << path;
            }
            return asked.contains(QStringLiteral("/setcamera.cgi?camera=%1&transcodedid=7").arg(code));
        });
    };
    // Refused first: had they gone out, they would be logged before the one
    // that is let through.
    drop(4);
    drop(3, QCoreApplication::applicationPid() + 1);
    drop(3);
    ASSERT_TRUE(handedOver(3)) << asked.join(", ").toStdString();
    EXPECT_EQ(asked.size(), 1) << asked.join(", ").toStdString();

    // The right taken away while the viewer stays open: the next drop stays.
    home.exec("update objpriv set priv=0 where idObj=3");
    drop(3);
    home.exec(mrv::brennix::Sql("update objpriv set priv=? where idObj=4") << kLive);
    drop(4);
    ASSERT_TRUE(handedOver(4)) << asked.join(", ").toStdString();
    EXPECT_EQ(asked.size(), 2) << asked.join(", ").toStdString();
    v->close();
}

// The audio settings word is written back at closing: the audio bar's
// values while audio is on, the record's (without the audio-on bit)
// otherwise.
TEST(LiveViewer, ClosingStoresTheAudioSettings)
{
    ViewerHome home;
    const struct {
        int stored;
        bool forceAudio;
        int expected;
    } cases[] = {
        // On, transmit muted, transmit volume 50, receive volume 80.
        {262144 + 131072 + 50 * 256 + 80, false, 406096},
        {131072 + 50 * 256 + 80, false, 131072 + 50 * 256 + 80},
        // Switched on by the opener: the record's volumes go on the bar.
        {65536 + 20 * 256 + 30, true, 262144 + 65536 + 20 * 256 + 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        home.exec("delete from ref");
        home.exec("delete from cxprofiles");
        home.addCamera(1, "AXIS");
        home.exec(mrv::brennix::Sql("update ref set audio=? where cod=1") << c.stored);
        frmCamViewerb* v = home.viewer();
        ASSERT_EQ(v->ShowCamera(1, 255, 255, c.forceAudio ? 1 : 0), 0);
        EXPECT_EQ(v->audioBar()->isHidden(), c.expected < 262144);
        v->close();
        EXPECT_EQ(home.rows("select audio from ref where cod=1"), QStringList{QString::number(c.expected)});
    }
}
