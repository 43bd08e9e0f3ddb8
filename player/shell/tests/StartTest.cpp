// The start of the player: who may start it, the login from the command
// line, and the recording a start opens directly.
#include "TessaroFixture.h"

#include "browser/frmSearch.h"
#include "browser/frmrecording.h"
#include "navigator/frmmosaico.h"
#include "recording/CRecording.h"
#include "playback/frmPlayerWindow.h"
#include "smartsearch/frmSmartSearch.h"
#include "playback/frmVideoPlayer.h"
#include "remote/frmAlarms.h"
#include "remote/frmEdgeStorage.h"
#include "remote/frmRmtServer.h"

#include "mrvlogin/UserState.h"

#include "database/DateValue.h"

#include <QDateTime>
#include <QLabel>

using namespace mrv::player;
using test::PlayerHome;

namespace {

// Tells the tests which window a direct opening brought up, since such a start leaves MainWindow()
// null. Hidden widgets are passed over, so a window that was built but not shown counts as not
// found.
QWidget* topLevel(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

TEST(TessaroStart, TheLoginSettingDecidesWhoStarts)
{
    // The same command line is used for each row, so only the USRS setting can change the outcome.
    // With "0" the user is root as well, but neither the login nor the closing is logged.
    const struct {
        const char* usrs;
        int result;
        const char* user; // logged in, or nullptr: no main window
        bool logged;      // entry 159 written
    } cases[] = {
        // No setting: the player does not guess; it names the fix.
        {nullptr, mdl_main::kExitFailed, nullptr, false},
        {"0", mdl_main::kRunning, "root", false},
        // Logins on: LOGIN#root#- with the password on standard input logs in
        // without a window.
        {"1", mdl_main::kRunning, "root", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.usrs ? c.usrs : "none");
        // A new home for each case keeps the log entries and boxes of one case out of the next.
        PlayerHome home(c.usrs);
        const int r = test::start({QStringLiteral("LOGIN#root#-")}, QByteArray(test::kRootPassword) + "\n");
        EXPECT_EQ(r, c.result);
        if (!c.user) {
            EXPECT_EQ(mdl_main::MainWindow(), nullptr);
            // ASSERT rather than EXPECT: the next lines index shown[0], which must not happen on
            // an empty list.
            ASSERT_EQ(home.boxes.shown.size(), 1);
            EXPECT_TRUE(home.boxes.shown[0].contains("mrvtool user passwd root -"));
            EXPECT_TRUE(home.boxes.shown[0].contains("mrvtool user login on|off"));
            continue;
        }
        ASSERT_NE(mdl_main::MainWindow(), nullptr);
        EXPECT_EQ(mrv::login::g_UserName, QString::fromLatin1(c.user));
        EXPECT_TRUE(home.boxes.shown.isEmpty()) << home.boxes.shown.join('|').toStdString();
        // The window is closed before the log is read, because 1077 is the closing entry and is
        // expected only after that.
        mdl_main::MainWindow()->close();
        EXPECT_EQ(home.userLogIds().contains(159), c.logged);
        EXPECT_EQ(home.userLogIds().contains(1077), c.logged);
    }
}

TEST(TessaroStart, WithoutThePlayerRightTheStartEndsWith1094)
{
    PlayerHome home("1");
    // Importing (bit 11) but not using the player (bit 6).
    home.addUser(QStringLiteral("ana"), QStringLiteral("Ana-Password-1"), 0x800);
    // The password is the right one, so the refusal can come only from the mask: 0x800 sets bit 11
    // and leaves bit 6 (0x40) clear.
    EXPECT_EQ(test::start({QStringLiteral("LOGIN#ana#-")}, "Ana-Password-1\n"), mdl_main::kExitDone);
    EXPECT_EQ(mdl_main::MainWindow(), nullptr);
    ASSERT_EQ(home.boxes.shown.size(), 1);
    const QList<int> ids = home.userLogIds();
    EXPECT_TRUE(ids.contains(1094));
    EXPECT_FALSE(ids.contains(159));
}

TEST(TessaroStart, OpenChoosesTheWindowByRecopenmode)
{
    PlayerHome home("0");
    const QString dsc = home.makeRecording(QStringLiteral("open"));
    if (dsc.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    // The id 3 is the one that OPEN#3 names below.
    home.exec(mrv::brennix::Sql("insert into recs (id,camid,rectype,inittime,file) values (3,1,0,45000,?)") << dsc);
    // A missing row and "1" both lead to frmmosaico. "7" stands for a value outside the known
    // modes: no window opens and the start ends with kExitDone.
    const struct {
        const char* mode; // nullptr: no row
        const char* window;
    } cases[] = {{nullptr, "frmmosaico"}, {"0", "frmVideoPlayer"}, {"1", "frmmosaico"}, {"2", "frmSmartSearch"},
                 {"7", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode ? c.mode : "none");
        // One home serves all the cases here, so the player's state has to be reset by hand on
        // each turn.
        mdl_main::ResetForTests();
        // Deleting first leaves no row for the nullptr case and exactly one for the others.
        home.exec("delete from prms where nm='recopenmode'");
        if (c.mode)
            home.exec(mrv::brennix::Sql("insert into prms (nm,val) values ('recopenmode',?)") << QString(c.mode));
        const int r = test::start({QStringLiteral("OPEN#3")});
        EXPECT_EQ(mdl_main::MainWindow(), nullptr);
        if (!c.window) {
            EXPECT_EQ(r, mdl_main::kExitDone);
            continue;
        }
        EXPECT_EQ(r, mdl_main::kRunning);
        QWidget* found = topLevel(QString::fromLatin1(c.window));
        ASSERT_NE(found, nullptr);
        QImage picture;
        // Each kind of window offers its recording through different members, so the cast picks
        // the matching checks. The first three branches scale their picture to 320x240, so that
        // the pixel looked at below is the same place in each.
        if (auto* player = qobject_cast<frmVideoPlayer*>(found)) {
            EXPECT_EQ(player->TotalFrames(), 10);
            EXPECT_EQ(player->CurrentFrame(), 1);
            EXPECT_EQ(QSize(player->ImageWidth(), player->ImageHeight()), QSize(320, 240));
            picture = player->CurrentPicture().scaled(320, 240);
        } else if (auto* nav = qobject_cast<mrv::navigator::frmmosaico*>(found)) {
            ASSERT_NE(nav->recording(), nullptr);
            EXPECT_EQ(nav->recording()->TotalFrames(), 10);
            // Cells count from 0 and frames from 1, so the tenth cell holds frame 10.
            EXPECT_EQ(nav->model()->Cells()[9].frame, 10);
            picture = nav->model()->Cells()[0].thumb.scaled(320, 240);
        } else if (auto* search = qobject_cast<mrv::smartsearch::frmSmartSearch*>(found)) {
            EXPECT_EQ(search->recording()->TotalFrames(), 10);
            EXPECT_EQ(search->m_CurrentFrame, 1);
            EXPECT_EQ(search->m_FrameSizePx, QSize(320, 240));
            picture = search->picture().scaled(320, 240);
        } else {
            auto* stand = qobject_cast<frmPlayerWindow*>(found);
            ASSERT_NE(stand, nullptr);
            picture = stand->picture();
            EXPECT_TRUE(stand->lblInfo->text().contains("frames=10"));
        }
        // The recording's first picture: the test pattern's colour bars.
        ASSERT_FALSE(picture.isNull());
        // The branches that scale have this size already; for the last one it checks the picture
        // as the window gives it.
        EXPECT_EQ(picture.size(), QSize(320, 240));
        // Upright: the pattern's colour strip lies low, red at its left end
        // (upside down that place is black).
        const QColor strip = picture.pixelColor(5, 200);
        // Limits instead of exact values, because lossy video compression shifts colours a little.
        EXPECT_GT(strip.red(), 180) << strip.name().toStdString();
        EXPECT_LT(strip.blue(), 80) << strip.name().toStdString();
        QWidget* window = found;
        // Without this, topLevel() could find the window of an earlier case: frmmosaico is
        // expected twice, and a leftover would let the second pass unopened.
        delete window;
    }
}

TEST(TessaroStart, RollbackOpensTheRecordingInProgressBegunTenSecondsAgo)
{
    PlayerHome home("0");
    const double now = mrv::brennix::toDayNumber(QDateTime::currentDateTime());
    // Day numbers count in days, so a second is 1/86400 and the 60 seconds below are about 0.0007.
    const double second = 1.0 / 86400;
    // Camera 1: one ended, one begun 60 s ago, one begun 2 s ago (too new).
    home.exec(mrv::brennix::Sql("insert into recs (id,camid,inittime,endtime) values (1,1,?,?)")
              << now - 600 * second << now - 300 * second);
    home.exec(mrv::brennix::Sql("insert into recs (id,camid,inittime) values (2,1,?)") << now - 60 * second);
    // Row 4 has both the highest id and the latest start, so choosing simply the newest recording
    // would give 4 instead of the expected 2.
    home.exec(mrv::brennix::Sql("insert into recs (id,camid,inittime) values (4,1,?)") << now - 2 * second);
    std::int32_t opened = -1;
    // Stands in for the opening of a window, so that only the choice of the recording is tested.
    // The id it is given lands in `opened`, where -1 means that it was not called.
    const auto opener = [&](std::int32_t id, bool rollback) {
        EXPECT_TRUE(rollback);
        opened = id;
        return true;
    };
    mdl_main::Steps().openDirectly = opener;
    EXPECT_EQ(test::start({QStringLiteral("ROLLBACK#1")}), mdl_main::kRunning);
    EXPECT_EQ(opened, 2);
    // Camera 2 records nothing: the start ends without a word.
    mdl_main::ResetForTests();
    // Set again after the reset, just as the first one was set after PlayerHome's constructor had
    // reset the player.
    mdl_main::Steps().openDirectly = opener;
    opened = -1;
    EXPECT_EQ(test::start({QStringLiteral("ROLLBACK#2")}), mdl_main::kExitDone);
    EXPECT_EQ(opened, -1);
    EXPECT_TRUE(home.boxes.shown.isEmpty());
}

TEST(TessaroStart, OpeningDirectlyAlsoNeedsTheRecordingsTypeRight)
{
    PlayerHome home("1");
    // Bits 6 and 29 (player, direct opening), 22 (listed, with bit 6) and
    // 7 (type 0) only.
    home.addUser(QStringLiteral("bea"), QStringLiteral("Bea-Password-1"), 0x20000040 | 0x400000 | 0x80);
    // This row and the next differ only in id and rectype, so a different result for them comes
    // from the right to the type: bit 7 covers type 0, and the user has none for type 2.
    home.exec("insert into recs (id,camid,rectype,inittime) values (5,1,0,45000)");
    home.exec("insert into recs (id,camid,rectype,inittime) values (6,1,2,45000)");
    std::int32_t opened = -1;
    const auto opener = [&](std::int32_t id, bool) {
        opened = id;
        return true;
    };
    for (const auto& [id, allowed] : {std::pair{5, true}, std::pair{6, false}}) {
        mdl_main::ResetForTests();
        mdl_main::Steps().openDirectly = opener;
        opened = -1;
        // The boxes belong to the home, which both turns share; without clearing, messages of one
        // turn would be counted in the next.
        home.boxes.shown.clear();
        const int r = test::start({QStringLiteral("LOGIN#bea#-"), QStringLiteral("OPEN#%1").arg(id)},
                                  "Bea-Password-1\n");
        EXPECT_EQ(r, allowed ? mdl_main::kRunning : mdl_main::kExitDone) << id;
        EXPECT_EQ(opened, allowed ? id : -1);
        // A refusal is told to the user in exactly one box, unlike a ROLLBACK that finds nothing,
        // which stays silent.
        EXPECT_EQ(home.boxes.shown.size(), allowed ? 0 : 1);
    }
}

} // namespace
