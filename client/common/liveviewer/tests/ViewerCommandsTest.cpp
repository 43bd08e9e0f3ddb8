// The viewer's toolbar commands on a fixture installation: what each key
// asks of the camera and writes to the user log, which keys the user's
// rights leave and refuse, the instant replay's child process, the
// resolution picker, and the audio switch against real peers (the scripted
// camera answering the audio question, the RTSP peer sending PCMU).
#include "ViewerHome.h"

#include "camerapages/frmActivations.h"
#include "liveviewer/ResolutionPopup.h"

#include "TestPeer.h"
#include "TestPeers.h"

#include "mrvlang/mdl_ml.h"
#include "mrvwindows/StartKit.h"

#include "MorvaneCamControl/CMorvaneCamCtrl.h"
#include "database/CGlobal.h"

#include <QAction>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTest>

using mrv::desktoptest::spinUntil;
using namespace mrv::client::test;

namespace {

// The camera control's wanted-filter bits of the video delay (filter 2) and
// the dewarping (filter 3).
constexpr std::uint32_t kDelayFilter = 0x100;
constexpr std::uint32_t kDewarpFilter = 0x200;

constexpr const char* kPtzModel = "AXIS Q6135-LE PTZ Network Camera"; // no audio of its own

QString text(int n) { return mrv::lang::mdl_ml::GetTextOrEnglish(n); }

// The path and query a request URL asks the camera for.
QString pathOf(const QString& url)
{
    const qsizetype slash = url.indexOf(QLatin1Char('/'), url.indexOf(QLatin1String("//")) + 2);
    return slash < 0 ? QString() : url.mid(slash);
}

// A PTZ camera of the scripted peer shown by root; its stream points at a
// closed port, so that the peer's log holds only the commands' requests.
class CommandViewer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_GT(peer.port(), 0);
        peer.route("*", 200, "");
        home.addCamera(1, "AXIS", peer.port(), 5);
        home.exec(mrv::brennix::Sql("update ref set mdl=?, rtspport=1 where cod=1") << QString::fromLatin1(kPtzModel));
        viewer = home.viewer();
        ASSERT_EQ(viewer->ShowCamera(1, 255, 255, 0), 0);
        viewer->show();
    }
    QStringList requests()
    {
        QStringList out;
        for (const auto& r : peer.takeLog())
            out << r.toObject().value("path").toString();
        return out;
    }

    ViewerHome home;
    mrv::falloway::test::Peer peer;
    frmCamViewerb* viewer = nullptr;
};

} // namespace

TEST_F(CommandViewer, KeysSendTheirRequestAndWriteTheirEntry)
{
    using Request = QString (mrv::quillon::C_Cam::*)();
    const QString tail = QLatin1Char('\t') + text(144) + QStringLiteral("\tCamera 1");
    const struct {
        const char* key;
        Request request; // none: the camera is not asked
        QString entry;   // the last user-log entry afterwards
    } cases[] = {
        {"irlighton", &mrv::quillon::C_Cam::IrLightOn, "5077 " + text(5087) + tail},
        {"irlightoff", &mrv::quillon::C_Cam::IrLightOff, "5078 " + text(5087) + tail},
        {"ircutfilteron", &mrv::quillon::C_Cam::IrCutFilterOn, "5077 " + text(5088) + tail},
        {"ircutfilteroff", &mrv::quillon::C_Cam::IrCutFilterOff, "5078 " + text(5088) + tail},
        {"backlighton", &mrv::quillon::C_Cam::BackLightOn, "5077 " + text(5089) + tail},
        {"backlightoff", &mrv::quillon::C_Cam::BackLightOff, "5078 " + text(5089) + tail},
        // The keep-up starts with one request at once (5078), then stops (5077).
        {"controlb", &mrv::quillon::C_Cam::MoveToHomeDLock, "5078 " + text(5086) + tail},
        {"controlb", nullptr, "5077 " + text(5086) + tail},
        {"stretch", nullptr, "5077 StretchWindow" + tail},
        {"zoom", nullptr, "5062 Zoom" + tail},
        // Released, the zoom window closes and its closing is logged.
        {"zoom", nullptr, "5081 Zoom" + tail},
        {"imageproc", nullptr, "5062 " + text(2039) + tail},
        {"imageproc", nullptr, "5081 " + text(2039) + tail},
        {"fullscreen", nullptr, "5077 " + text(434) + tail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(viewer->runCommand(QString::fromLatin1(c.key)));
        ASSERT_FALSE(home.log.isEmpty());
        EXPECT_EQ(home.log.last(), c.entry);
        if (c.request) {
            const QString path = pathOf((viewer->camDriver()->*c.request)());
            ASSERT_FALSE(path.isEmpty());
            QStringList seen;
            EXPECT_TRUE(spinUntil([&] { return seen << requests(), seen.contains(path); }))
                << seen.join(", ").toStdString();
        }
    }
    EXPECT_FALSE(viewer->ptzControlKept());
    // The keep-up key says what it keeps, in the words of its entries; the
    // PTZ pad is another key.
    EXPECT_TRUE(viewer->button("controlb")->toolTip().startsWith(text(5086)))
        << viewer->button("controlb")->toolTip().toStdString();
    EXPECT_TRUE(viewer->FullScreen());
    EXPECT_FALSE(viewer->zoomDecoding());
    EXPECT_FALSE(viewer->camControl()->wantedFilters() & kDelayFilter);

    // A key that is no command does nothing.
    const qsizetype entries = home.log.size();
    EXPECT_FALSE(viewer->runCommand(QStringLiteral("Rec")));
    EXPECT_EQ(home.log.size(), entries);
}

// The activations list: the camera's stored activations; the one clicked
// is sent to the camera and logged.
TEST_F(CommandViewer, ActivationsListSendsTheChosenOne)
{
    home.exec("insert into refactvs (ccam,nm,actv) values (1,'Gate',3)");
    home.exec("insert into refactvs (ccam,nm,actv) values (1,'Siren',7)");
    ASSERT_EQ(viewer->ShowCamera(1, 255, 255, 0), 0);
    ASSERT_TRUE(viewer->runCommand(QStringLiteral("activations")));
    auto* popup = qobject_cast<mrv::client::frmActivations*>(viewer->m_Activations.data());
    ASSERT_NE(popup, nullptr);
    // Each simple activation is an ON and an OFF entry.
    QListWidget* list = popup->lvwActivations();
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->item(3)->text(), "Siren OFF");
    list->setCurrentRow(3);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(3)).center());
    ASSERT_TRUE(spinUntil([&] { return viewer->m_Activations.isNull(); }));
    const QString path = pathOf(viewer->camDriver()->ActivationConnectionString("07OFF"));
    QStringList seen;
    EXPECT_TRUE(spinUntil([&] { return seen << requests(), seen.contains(path); })) << seen.join(", ").toStdString();
    EXPECT_EQ(home.log.last(), "5073 " + text(136) + "\tSiren OFF\t" + text(144) + "\tCamera 1");
}

// Dewarping hands the filter its parameter block at the first press only;
// the event text entry opens once, growing the window by its line.
TEST_F(CommandViewer, DewarpBlockOnceAndEventTextEntry)
{
    mrv::camctrl::CMorvaneCamCtrl* control = viewer->camControl();
    for (int press = 0; press < 2; ++press) {
        ASSERT_TRUE(viewer->runCommand(QStringLiteral("dewarp")));
        EXPECT_TRUE(control->wantedFilters() & kDewarpFilter);
        if (press == 0) {
            const QByteArray block = control->keptProps(3);
            ASSERT_EQ(block.size(), 24);
            const auto& p = viewer->dewarpParams();
            EXPECT_EQ(p.enabled, 1);
            EXPECT_EQ(p.fieldOfView, 45.0f);
            EXPECT_EQ(p.tilt, 60.0f);
            EXPECT_EQ(block, QByteArray(reinterpret_cast<const char*>(&p), 24));
            // Changed by the operator's clicks in the picture meanwhile ...
            control->SetFilterProps(3, QByteArray(24, '\x01'));
        } else {
            // ... and not overwritten by the second press.
            EXPECT_EQ(control->keptProps(3), QByteArray(24, '\x01'));
        }
        ASSERT_TRUE(viewer->runCommand(QStringLiteral("dewarp")));
        EXPECT_FALSE(control->wantedFilters() & kDewarpFilter);
    }

    const int height = viewer->height();
    ASSERT_TRUE(viewer->runCommand(QStringLiteral("eventtext")));
    EXPECT_TRUE(viewer->textEntry()->isVisible());
    EXPECT_EQ(viewer->height(), height + 19);
    EXPECT_GT(viewer->m_EventTime, 0);
    viewer->textEntry()->setText(QStringLiteral("typed"));
    ASSERT_TRUE(viewer->runCommand(QStringLiteral("eventtext")));
    EXPECT_EQ(viewer->height(), height + 19);
    EXPECT_EQ(viewer->textEntry()->text(), QStringLiteral("typed"));
}

// Below schema 4 there is no events table: no event text key, and the "T"
// key does nothing.
TEST(ViewerEventText, NoEntryWithoutTheEventsTable)
{
    ViewerHome home;
    home.addCamera(1, "AXIS", 1, 5);
    const std::int16_t version = mrv::brennix::CGlobal::version();
    struct Restore {
        std::int16_t v;
        ~Restore() { mrv::brennix::CGlobal::setGlobalVersion(v); }
    } restore{version};
    mrv::brennix::CGlobal::setGlobalVersion(30);
    frmCamViewerb* v = home.viewer();
    // The camera is loaded with the fixture's tables, which are the newest.
    mrv::brennix::CGlobal::setGlobalVersion(version);
    ASSERT_EQ(v->ShowCamera(1, 255, 255, 0), 0);
    mrv::brennix::CGlobal::setGlobalVersion(30);
    EXPECT_FALSE(v->button(QStringLiteral("eventtext"))->isVisible());
    v->Form_KeyDown(Qt::Key_T, Qt::NoModifier);
    EXPECT_TRUE(v->textEntry()->isHidden());
    EXPECT_FALSE(v->runCommand(QStringLiteral("eventtext")));
}

// What the user's rights leave enabled when the camera is shown, and what
// the commands refuse whatever the key's state: a disabled key still runs
// for a user who holds its right.
TEST(ViewerRights, MaskGivesEnabledKeysAndRefusedCommands)
{
    ViewerHome home;
    home.addCamera(1, "AXIS", 1, 5);
    home.exec(mrv::brennix::Sql("update ref set mdl=? where cod=1") << QString::fromLatin1(kPtzModel));
    using V = frmCamViewerb;
    const QStringList pictureKeys = {"stretch", "fullscreen", "zoom", "irlighton", "irlightoff", "ircutfilteron",
                                     "ircutfilteroff", "backlighton", "backlightoff", "rollback", "eventtext"};
    const QStringList rightKeys = {"pause", "stop", "prepos", "activations", "control", "resolution", "controlb",
                                   "snapshot"};
    const QStringList tried = {"snapshot", "prepos", "controlb", "resolution", "eventtext", "audio", "joystick"};
    const struct {
        const char* user;
        std::int32_t mask;
        QStringList enabled;
        QStringList refused; // of `tried`
    } cases[] = {
        {"root", 0, rightKeys + pictureKeys, {}},
        {"watcher", kLive, pictureKeys, {"snapshot", "prepos", "controlb", "resolution", "joystick"}},
        {"recorder", kLive | V::kRightRecord | V::kRightSnapshot, QStringList{"pause", "stop", "snapshot"} + pictureKeys,
         {"prepos", "controlb", "resolution", "joystick"}},
        {"steerer", kLive | V::kRightPtz | V::kRightPresets | V::kRightResolution,
         QStringList{"prepos", "control", "controlb", "resolution"} + pictureKeys, {"snapshot"}},
        // Bit 22 without bit 28: no picture, nothing to do.
        {"blind", 1 << 22, {}, tried},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        if (c.mask)
            home.grant(QString::fromLatin1(c.user), 1, c.mask);
        frmCamViewerb* v = home.viewer(QString::fromLatin1(c.user));
        ASSERT_EQ(v->ShowCamera(1, 255, 255, 0), 0);
        QStringList enabled;
        for (QAction* a : v->mainToolbar()->actions())
            if (a->isEnabled())
                enabled << a->objectName();
        enabled.sort();
        QStringList expected = c.enabled;
        expected.sort();
        EXPECT_EQ(enabled, expected);
        for (const QString& key : tried) {
            const qsizetype entries = home.log.size();
            const bool refused = c.refused.contains(key);
            EXPECT_EQ(v->runCommand(key), !refused) << key.toStdString();
            if (refused) {
                EXPECT_EQ(home.log.size(), entries) << key.toStdString();
            }
        }
        EXPECT_EQ(v->ptzControlKept(), !c.refused.contains("controlb"));
    }
}

// The instant replay starts the player with the user and the camera; the
// password reaches it on its standard input, never on its command line.
TEST(ViewerRollback, PlayerGetsTheCameraAndNoPasswordOnItsCommandLine)
{
    ViewerHome home;
    home.addCamera(1, "AXIS", 1, 5);
    home.grant("op", 1, kLive);
    QTemporaryDir programs;
    const QString out = programs.filePath("seen");
    {
        QFile script(programs.filePath("tessaro"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nIFS= read -r pw\nprintf '%s\\n' \"$@\" > \"$0.args\"\n"
                     "tr '\\0' ' ' < /proc/$$/cmdline > \"$0.cmdline\"\nprintf '%s' \"$pw\" > \"$0.stdin\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString password = QStringLiteral("pa55-w0rd!");
    mrv::login::g_UserPassword = password;
    const QString entry = QStringLiteral("5083 Rollback\t") + text(144) + QStringLiteral("\tCamera 1");
    const auto read = [&](const char* suffix) {
        QFile f(programs.filePath(QStringLiteral("tessaro") + QLatin1String(suffix)));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };

    for (bool installed : {true, false}) {
        SCOPED_TRACE(installed);
        mrv::windows::StartKit::setProgramFolder(installed ? programs.path() : programs.filePath("none"));
        home.log.clear();
        frmCamViewerb* v = home.viewer("op");
        ASSERT_EQ(v->ShowCamera(1, 255, 255, 0), 0);
        ASSERT_TRUE(v->runCommand(QStringLiteral("rollback")));
        EXPECT_EQ(home.log, QStringList{entry});
        if (!installed) {
            EXPECT_EQ(v->rollbackProcess(), nullptr);
            continue;
        }
        ASSERT_NE(v->rollbackProcess(), nullptr);
        ASSERT_TRUE(spinUntil([&] { return !read(".stdin").isEmpty() && v->rollbackProcess() == nullptr; }, 60000));
        EXPECT_EQ(read(".args"), QStringLiteral("LOGIN#op#-$ROLLBACK#1\n"));
        EXPECT_EQ(read(".stdin"), password);
        EXPECT_FALSE(read(".cmdline").contains(password)) << read(".cmdline").toStdString();
    }
    mrv::login::g_UserPassword.clear();
    mrv::windows::StartKit::setProgramFolder(QString());
}

TEST(ResolutionPicker, SizePicturesAndNames)
{
    mrv::desktoptest::ensureApp();
    const struct {
        int count;
        std::vector<int> icons;
    } sizes[] = {{4, {1, 2, 3, 3}}, {3, {1, 2, 3}}, {1, {1}}, {6, {1, 1, 2, 3, 3, 3}}};
    for (const auto& s : sizes) {
        std::vector<int> got;
        for (int i = 0; i < s.count; ++i)
            got.push_back(mrv::client::ResolutionPopup::SizeIcon(i, s.count));
        EXPECT_EQ(got, s.icons) << s.count;
    }
    EXPECT_EQ(mrv::client::ResolutionPopup::ShownName("#12", 0), text(12));
    EXPECT_EQ(mrv::client::ResolutionPopup::ShownName("#12", 30), text(42));
    EXPECT_EQ(mrv::client::ResolutionPopup::ShownName("HD", 30), QStringLiteral("HD"));
}

// A camera without connection profiles: "resolution" lists its model's
// resolutions; a choice restarts the stream at the new resolution whatever
// its kind, and none is taken while a local recording runs.
TEST(ResolutionPicker, ChoiceReaddressesTheStreamUnlessRecording)
{
    ViewerHome home;
    const struct {
        int stream;
        bool recording;
    } cases[] = {{0, false}, {5, false}, {5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "stream " << c.stream << " recording " << c.recording);
        home.exec("delete from ref");
        home.exec("delete from cxprofiles");
        home.addCamera(1, "AXIS", 1, c.stream);
        home.exec("delete from cxprofiles");
        home.log.clear();
        frmCamViewerb* v = home.viewer();
        ASSERT_EQ(v->ShowCamera(1, static_cast<std::uint8_t>(c.stream), 0, 0), 0);
        const QString before = v->camControl()->MediaURL();
        ASSERT_EQ(before, addressOf(home, 1, static_cast<std::uint8_t>(c.stream), 0));

        ASSERT_TRUE(v->runCommand(QStringLiteral("resolution")));
        auto* picker = qobject_cast<mrv::client::ResolutionPopup*>(v->m_Resolutions.data());
        ASSERT_NE(picker, nullptr);
        QListWidget* list = picker->lvwResolutions();
        const int count = v->camDriver()->ResNum();
        ASSERT_EQ(list->count(), count);
        ASSERT_GE(count, 2);
        EXPECT_EQ(picker->height(), count * 17 + 4);
        EXPECT_EQ(list->item(1)->text(), v->camDriver()->GetResName(1, 0) + " (" + v->camDriver()->GetRes(1, 0) + ")");

        v->m_Recording = c.recording;
        list->setCurrentRow(1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        ASSERT_TRUE(spinUntil([&] { return v->m_Resolutions.isNull(); }));
        if (c.recording) {
            EXPECT_EQ(v->Resolution, 0);
            EXPECT_EQ(v->camControl()->MediaURL(), before);
            EXPECT_TRUE(home.log.filter(QRegularExpression("^5058 ")).isEmpty());
        } else {
            EXPECT_EQ(v->Resolution, 1);
            const QString after = addressOf(home, 1, static_cast<std::uint8_t>(c.stream), 1);
            EXPECT_NE(after, before);
            EXPECT_EQ(v->camControl()->MediaURL(), after);
            EXPECT_TRUE(v->waitingForImage());
            EXPECT_EQ(home.log.last(), "5058 " + text(288) + "\t" + list->item(1)->text() + "\t" + text(144) + "\tCamera 1");
        }
        v->m_Recording = false;
        // A second press closes what the first opened.
        ASSERT_TRUE(v->runCommand(QStringLiteral("resolution")));
        ASSERT_NE(v->m_Resolutions, nullptr);
        ASSERT_TRUE(v->runCommand(QStringLiteral("resolution")));
        EXPECT_EQ(v->m_Resolutions, nullptr);
    }
}

// Audio on a model that has it, and on one that is asked: the camera's
// answer decides, and audio that is on plays the stream's sound (the RTSP
// peer's /av, PCMU, tunnelled through the camera's HTTP port, so the asked
// cameras, whose HTTP port is the scripted camera's, show no picture); off,
// the record keeps the operator's volumes and the picture no longer waits
// for the sound.
TEST(ViewerAudio, SwitchPlaysTheStreamsSound)
{
    ViewerHome home;
    mrv::testpeers::PeerProcess rtsp;
    const int rtspPort = rtsp.start({"/usr/bin/python3", mrv::test::source("media/testpeers/rtsp_peer.py"), "--alias",
                                     "/axis-media/media.amp=/av"});
    ASSERT_GT(rtspPort, 0);
    mrv::falloway::test::Peer camera;
    ASSERT_GT(camera.port(), 0);
    const struct {
        const char* model;
        const char* answer; // of the audio question (models without audio)
        bool on;
    } cases[] = {
        {"AXIS M1065-L Network Camera", "", true},
        {kPtzModel, "root.Audio.A0.Enabled=yes", true},
        {kPtzModel, "AUDIO none", true},
        {kPtzModel, "Error: none", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.model << " " << c.answer);
        camera.route("*", 200, c.answer);
        const bool builtIn = std::string(c.model) != kPtzModel;
        home.exec("delete from ref");
        home.exec("delete from cxprofiles");
        home.addCamera(1, "AXIS", builtIn ? rtspPort : camera.port(), 5);
        home.exec(mrv::brennix::Sql("update ref set mdl=?, audio=? where cod=1")
                  << QString::fromLatin1(c.model) << (40 * 256 + 70));
        home.log.clear();
        frmCamViewerb* v = home.viewer();
        ASSERT_EQ(v->ShowCamera(1, 255, 255, 0), 0);
        v->show();
        mrv::camctrl::CMorvaneCamCtrl* control = v->camControl();
        QSignalSpy sound(control, &mrv::camctrl::CMorvaneCamCtrl::OnNewAudio);
        // Disabled for a model without audio, the command still runs.
        ASSERT_TRUE(v->runCommand(QStringLiteral("audio")));
        EXPECT_TRUE(v->isEnabled());
        EXPECT_EQ(!v->audioBar()->isHidden(), c.on);
        EXPECT_EQ(control->Audio() != 0, c.on);
        EXPECT_EQ(bool(control->wantedFilters() & kDelayFilter), c.on);
        EXPECT_EQ(home.log.value(0), "5077 " + text(537) + "\t" + text(144) + "\tCamera 1");
        // An H.264 stream carries its own sound: no separate receive address.
        EXPECT_TRUE(control->AudioReceiveURL().isEmpty());
        if (!c.on)
            continue;
        EXPECT_EQ(v->audioBar()->ReceiveVolume(), 70);
        EXPECT_EQ(v->audioBar()->TransmitVolume(), 40);
        if (builtIn) {
            ASSERT_TRUE(spinUntil([&] { return sound.count() >= 10; }, 60000)) << sound.count();
        }

        v->audioBar()->setReceiveVolume(90);
        ASSERT_TRUE(v->runCommand(QStringLiteral("audio")));
        EXPECT_TRUE(v->audioBar()->isHidden());
        EXPECT_EQ(control->Audio(), 0);
        EXPECT_TRUE(control->AudioTransmitURL().isEmpty());
        EXPECT_FALSE(control->wantedFilters() & kDelayFilter);
        EXPECT_EQ(v->camRecord().RXVol, 90);
        EXPECT_FALSE(v->camRecord().Audio);
        EXPECT_EQ(home.log.last(), "5078 " + text(537) + "\t" + text(144) + "\tCamera 1");
    }
}
