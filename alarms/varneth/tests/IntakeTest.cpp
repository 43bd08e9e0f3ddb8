// Alarms from the real alarm mailslot become tiles, one message per tick.
#include "ConsoleFixture.h"

#include "mrv/platform/Mailslot.h"
#include "mrv/platform/SuiteUser.h"
#include "mrv/platform/SiteFiles.h"
#include "varneth/mdl_Log.h"

#include <QMouseEvent>
#include <QScrollBar>

#include <grp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace varnethtest;
using mrv::varneth::AlarmControl;

namespace {

class Intake : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(h.start(), mdl_main::kRunning);
        h.main()->Timer1()->stop(); // the test ticks
    }
    ConsoleHome h;
};

TEST_F(Intake, ShortMessagesAddTilesAndLongOnesRefreshTheirCamerasTile)
{
    const struct {
        const char* name;
        QList<QByteArray> messages;
        int tiles;
        const char* lastText; // the description of the last tile
        int firstPopUpEx;
    } cases[] = {
        {"two short about camera 7", {alarmMessage(7, "Door"), alarmMessage(7, "Window")}, 2, "Window", 0},
        {"two long about camera 7", {alarmMessage(7, "Door", true), alarmMessage(7, "Window", true)}, 1, "Window", 1},
        {"long ones about two cameras",
         {alarmMessage(7, "Door", true), alarmMessage(8, "Gate", true), alarmMessage(7, "Again", true)},
         2,
         "Gate",
         1},
        // A text alarm (-1) never refreshes a tile.
        {"long text alarms", {alarmMessage(-1, "A\r\nx", true), alarmMessage(-1, "B\r\ny", true)}, 2, "B\r\ny", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mdl_main::ExitApp();
        mdl_main::ResetForTests();
        ASSERT_EQ(h.start(), mdl_main::kRunning);
        h.main()->Timer1()->stop();
        h.send(c.messages);
        h.take(static_cast<std::size_t>(c.messages.size()));
        ASSERT_EQ(h.main()->tileCount(), c.tiles);
        const AlarmControl* last = h.main()->tiles().back();
        EXPECT_EQ(last->Description, QString::fromLatin1(c.lastText));
        EXPECT_EQ(h.main()->tiles().front()->PopUpEx, c.firstPopUpEx);
        // Stacked in one column in order of arrival.
        for (int k = 0; k < c.tiles; ++k) {
            const AlarmControl* t = h.main()->tiles()[static_cast<std::size_t>(k)];
            EXPECT_FALSE(t->isHidden());
            EXPECT_EQ(t->AlarmState(), 1);
            EXPECT_EQ(t->y() - h.main()->tiles().front()->y(), k * mrv::varneth::FrmMain::kTileHeight);
        }
        EXPECT_EQ(h.main()->entries().size(), static_cast<std::size_t>(c.tiles) + 1);
    }
}

TEST_F(Intake, SizeDecidesTheKindAndFieldsAreReadInPlace)
{
    // 88 bytes is short; 89 is long (the missing bytes read as zero).
    QByteArray eightyNine = alarmMessage(6, "x");
    eightyNine.append('\0');
    QByteArray full50(50, 'a');
    QByteArray full500(500, 'b');
    h.send({alarmMessage(3, "x"), eightyNine, alarmMessage(4, full50, false, 235, 3, 46001.25, 12),
            alarmMessage(5, full500, true, 360, 2, 46002.0, 9)});
    h.take(4);
    ASSERT_EQ(h.main()->tileCount(), 4);
    const auto& e = h.main()->entries();
    EXPECT_EQ(h.main()->tiles()[0]->PopUpEx, 0);
    EXPECT_EQ(h.main()->tiles()[1]->PopUpEx, 1);
    EXPECT_EQ(e[1].logPosition, 0);
    // A description that fills its field is taken whole.
    EXPECT_EQ(e[2].description, QString(50, 'a'));
    EXPECT_EQ(e[2].logPosition, 235);
    EXPECT_EQ(e[2].flags, 1);
    EXPECT_EQ(e[2].deviceAlarm, 1);
    EXPECT_EQ(e[2].sensor, 12);
    EXPECT_DOUBLE_EQ(e[2].alarmTime, 46001.25);
    EXPECT_EQ(h.main()->tiles()[2]->sensorImage(), 16); // device alarm picture
    EXPECT_EQ(e[3].description, QString(500, 'b'));
    EXPECT_EQ(e[3].logPosition, 360);
    EXPECT_EQ(e[3].flags, 0);
    EXPECT_EQ(e[3].deviceAlarm, 1);
    for (const auto& entry : e)
        EXPECT_FALSE(entry.acknowledged);
}

TEST_F(Intake, ABurstIsTakenOneMessagePerTickInOrder)
{
    QList<QByteArray> burst;
    for (int i = 0; i < 30; ++i)
        burst << alarmMessage(i, "Alarm " + QByteArray::number(i));
    h.send(burst);
    ASSERT_TRUE(spinUntil([&] { return h.main()->waiting() == 30; }));
    h.main()->Timer1Tick();
    EXPECT_EQ(h.main()->tileCount(), 1);
    EXPECT_EQ(h.main()->waiting(), 29u);
    h.take(29);
    ASSERT_EQ(h.main()->tileCount(), 30);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(h.main()->tiles()[static_cast<std::size_t>(i)]->CamID, i);
    // The column is taller than the window: the scroll bar shows.
    EXPECT_FALSE(h.main()->Sb()->isHidden());
    EXPECT_TRUE(h.main()->Sb()->isEnabled());
}

// A writer that floods the mailslot: the console keeps the newest alarms
// up to its bound and the newest waiting messages up to theirs, and logs
// each one that goes.
TEST_F(Intake, AFloodKeepsTheNewestAlarmsWithinTheBoundsAndLogsWhatGoes)
{
    using mrv::varneth::FrmMain;
    const int alarms = FrmMain::kMaxAlarms + 2;
    for (int sent = 0; sent < alarms;) {
        QList<QByteArray> batch;
        while (batch.size() < 32 && sent < alarms)
            batch << alarmMessage(++sent, "Alarm");
        h.send(batch);
        h.take(static_cast<std::size_t>(batch.size()));
    }
    ASSERT_EQ(h.main()->tileCount(), FrmMain::kMaxAlarms);
    EXPECT_EQ(h.main()->tiles().front()->CamID, 3);
    EXPECT_EQ(h.main()->tiles().back()->CamID, alarms);
    EXPECT_EQ(h.main()->entries().size(), static_cast<std::size_t>(FrmMain::kMaxAlarms) + 1);

    const auto logText = [] {
        QFile log(mrv::varneth::mdl_Log::LogFile());
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    };
    const int flood = static_cast<int>(FrmMain::kMaxWaiting) + 44;
    QList<QByteArray> messages;
    for (int i = 0; i < flood; ++i)
        messages << alarmMessage(1000 + i, "Flood");
    h.send(messages);
    // Every message of the flood is in the queue or gone from it, logged.
    ASSERT_TRUE(spinUntil([&] {
        h.main()->DrainMailslot();
        return logText().count("an alarm waiting (id ") == 44;
    }));
    EXPECT_EQ(h.main()->waiting(), FrmMain::kMaxWaiting);
    h.main()->Timer1Tick();
    EXPECT_EQ(h.main()->tiles().back()->CamID, 1044);
    EXPECT_EQ(h.main()->tileCount(), FrmMain::kMaxAlarms);

    const QByteArray text = logText();
    EXPECT_TRUE(text.contains("the oldest alarm (id 1,")) << text.left(2000).toStdString();
    EXPECT_TRUE(text.contains("the oldest alarm (id 3,"));
    EXPECT_TRUE(text.contains("an alarm waiting (id 1000,"));
    EXPECT_TRUE(text.contains("an alarm waiting (id 1043,"));
    EXPECT_FALSE(text.contains("an alarm waiting (id 1044,"));
}

TEST_F(Intake, ACameraWithoutARowStillGetsItsTile)
{
    mdl_main::State().SoundDevice = true; // as if the machine had one
    h.home.exec(mrv::brennix::Sql("insert into ref (cod, nm, wv, wvl) values (7, 'Gate', '/x/bell.wav', 1)"));
    h.send({alarmMessage(99, "No camera", false, -1, 1), alarmMessage(7, "Gate", false, -1, 1)});
    h.take(1);
    EXPECT_EQ(h.main()->tileCount(), 1);
    EXPECT_EQ(h.main()->lastSound(), QString());
    h.take(1);
    EXPECT_EQ(h.main()->tileCount(), 2);
    EXPECT_EQ(h.main()->lastSound(), QStringLiteral("/x/bell.wav"));
    EXPECT_TRUE(h.main()->soundLooping());
}

// Posts `message` as another user (in a child, only system calls between
// fork and exit); 0 when the socket took it, 1 when it refused.
int postAs(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, const QByteArray& message)
{
    const auto path = mrv::platform::mailslotPath("alm");
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::send(fd, message.constData(), static_cast<std::size_t>(message.size()), 0) >= 0)
            ::_exit(0);
        ::_exit(1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// On a site the recording service posts as the suite's user into the
// console of an operator; the operators share the suite's group, which lets
// them reach the socket, but only the suite's user, root and the console's
// own user are heard.
TEST(IntakeUsers, TheSuitesUserPostsAndNobodyElse)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to post as other users";
    std::string error;
    ASSERT_TRUE(mrv::platform::ensureSuiteUser(&error)) << error;
    const uid_t service = *mrv::platform::suiteUser();
    const gid_t suite = *mrv::platform::suiteGroup();
    ConsoleHome h;
    // As -install leaves an installation: its run folder the suite's.
    ::chmod(QFile::encodeName(h.home.path(QString())).constData(), 0755);
    ASSERT_TRUE(mrv::platform::setSiteMode(h.home.path(QStringLiteral("run")).toStdString(), 0770));
    ASSERT_EQ(h.start(), mdl_main::kRunning);
    h.main()->Timer1()->stop(); // the test ticks
    const struct {
        const char* who;
        uid_t uid;
        gid_t gid;
        std::vector<gid_t> groups;
        int sent;
    } cases[] = {
        {"outside the suite's group: the socket refuses", 65534, 65534, {}, 1},
        {"another operator, even one in the console's group", 54321, ::getegid(), {suite}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(postAs(c.uid, c.gid, c.groups, alarmMessage(7, c.who)), c.sent) << c.who;
    ASSERT_EQ(postAs(service, suite, {}, alarmMessage(8, "From the service")), 0);
    // The suite's alarm after them is the first and only one.
    h.take(1);
    h.main()->DrainMailslot();
    EXPECT_EQ(h.main()->waiting(), 0u);
    EXPECT_EQ(h.main()->tileCount(), 1);
    EXPECT_EQ(h.main()->tiles()[0]->CamID, 8);
}

} // namespace

namespace {

TEST_F(Intake, TheScrollBarComesWithATooTallColumnAndGoesWithIt)
{
    using mrv::varneth::FrmMain;
    auto* main = h.main();
    main->resize(FrmMain::kTileWidth, 40); // shorter than one tile
    h.send({alarmMessage(1, "One")});
    h.take(1);
    EXPECT_FALSE(main->Sb()->isHidden());
    EXPECT_TRUE(main->Sb()->isEnabled());
    EXPECT_EQ(main->width(), FrmMain::kTileWidth + FrmMain::kBarWidth);
    EXPECT_EQ(main->height(), 48); // 120 twips taller
    EXPECT_EQ(main->Sb()->maximum(), FrmMain::kTileHeight - 48);
    main->Sb()->setValue(10);
    EXPECT_EQ(main->tiles()[0]->y(), -10);

    main->resize(main->width(), 300);
    EXPECT_TRUE(main->Sb()->isHidden());
    EXPECT_EQ(main->width(), FrmMain::kTileWidth);
    EXPECT_EQ(main->height(), 300);
    EXPECT_EQ(main->tiles()[0]->y(), 0); // back in its place
    // Docked, the bar stays, disabled while everything fits.
    main->setDockWindow(true);
    main->LayoutList();
    EXPECT_FALSE(main->Sb()->isHidden());
    EXPECT_FALSE(main->Sb()->isEnabled());
}

} // namespace

namespace {

TEST(IntakeDrawing, ANewTileShowsItsDescription)
{
    ConsoleHome h;
    ASSERT_EQ(h.start(), mdl_main::kRunning);
    h.main()->Timer1()->stop();
    h.send({alarmMessage(7, "Gate open")});
    h.take(1);
    auto* tile = h.main()->tiles().front();
    const QImage drawn = tile->grab().toImage();
    int dark = 0;
    for (int y = 24; y < 40; ++y)
        for (int x = 44; x < 120; ++x)
            dark += drawn.pixelColor(x, y).lightness() < 100;
    // Below the date strip, right of the sensor picture.
    EXPECT_GT(dark, 10);
}

TEST_F(Intake, ATileShowsItsTextAsToolTipBuiltOncePerVisit)
{
    h.send({alarmMessage(1, "Gate"), alarmMessage(2, "Door")});
    h.take(2);
    auto* main = h.main();
    EXPECT_EQ(main->toolTipIndex(), -1);
    main->TileMouseMove(1);
    EXPECT_EQ(main->toolTipIndex(), 1);
    EXPECT_EQ(main->tiles()[1]->toolTip(), QStringLiteral("Door"));
    EXPECT_EQ(main->tiles()[1]->toolTipDuration(), 20000);
    main->TileMouseMove(0);
    EXPECT_EQ(main->tiles()[0]->toolTip(), QStringLiteral("Gate"));
    EXPECT_TRUE(main->tiles()[1]->toolTip().isEmpty()); // one tip at a time
    // The tile's own pointer movements build it.
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 30), main->tiles()[1]->mapToGlobal(QPointF(30, 30)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(main->tiles()[1], &move);
    EXPECT_EQ(main->toolTipIndex(), 1);
}

} // namespace
