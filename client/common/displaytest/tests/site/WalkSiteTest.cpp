// Every window each desktop program opens from its ways in, on the site:
// each program started as the operator starts it from the desktop, beside
// the recording service (and the supervision service for its console), its
// main window's toolbar keys and menus, or its tray icon's menu, walked
// once; every window they open checked as each scenario checks its windows
// (inside the work area, every text from the catalogue and whole, a close
// the program handles), pictured and closed. On the default and the
// smallest screen.
#include "mrvdisplaytest/Site.h"
#include "mrvdisplaytest/SiteChecks.h"
#include "mrvdisplaytest/SiteWalk.h"

#include <gtest/gtest.h>
#include <mrv/test/TestPaths.h>

#include <signal.h>

using namespace mrv::displaytest;

namespace {

const QString kBin = QString(mrv::test::built("bin"));

// A program, how its ways in are reached, and what the walk leaves alone.
struct Program {
    const char* name;
    // The main window's title (a regular expression); empty: the program
    // lives in its tray icon.
    const char* main;
    WalkTable table;
    // A question the program asks at its start (a regular expression of
    // its title), answered with Return before the walk.
    const char* startQuestion = "";
};

const QList<Program>& programs()
{
    static const QList<Program> list{
        {"caldrix",
         "^Caldrix",
         {.skip = {{"Recordings", "starts the player, walked on its own"},
                   {"Scheduler", "starts the scheduler, walked on its own"},
                   {"Delete", "deletes the selected camera"}},
          .noWindow = {{"Cameras", "shows the camera manager docked in the main window"},
                       {"Arrange", "arranges the docked windows"},
                       {"Close all", "closes the docked windows"},
                       {"Maps", "docks the maps window in the main window"},
                       {"Open all", "docks a viewer of each camera in the main window"},
                       {"View > Icons", "shows the camera manager's list as icons"},
                       {"View > List", "shows the camera manager's list as a list"},
                       {"View > Details", "shows the camera manager's list with details"}}}},
        {"tessaro",
         "^Recording player",
         {.skip = {{"Delete", "deletes the selected recordings"}},
          .noWindow = {{"Find", "shows the search pane in the main window"},
                       {"Refresh", "reads the recordings list again"},
                       {"Download", "copies the selected recordings: the site has none to select"},
                       {"Information", "describes the selected recording: the site has none to select"},
                       {"Log", "the player's Log key has no action"}}}},
        {"scheduler",
         "^Scheduler$",
         {.skip = {{"Delete", "deletes the selected recording program"}},
          .noWindow = {{"Graph", "shows the month graph in the main window"},
                       {"Monitors", "shows the recording service's processes in the main window"},
                       {"Programs", "shows the program list in the main window"},
                       {"Log", "shows the recording service's log in the main window"}}}},
        {"kestrani",
         "^Net-ZEMB Manager$",
         {.skip = {}, .noWindow = {{"New", "starts a new alarm application in the main window"}}},
         "^Morvane Virtual ZEMB$"},
        {"varneth",
         "",
         {.skip = {{"Close", "ends the console"}},
          .noWindow = {{"Disable alarm reception", "switches alarm reception off"}}}},
        {"ombrisk", "", {.skip = {{"Close", "ends the console"}}, .noWindow = {}}},
    };
    return list;
}

struct Screen {
    const char* name;
    QSize size;
};

class WalkSite : public ::testing::TestWithParam<Screen> {};

TEST_P(WalkSite, EveryWindowEachProgramOpensFromItsMenusAndToolbarsShowsWhole)
{
    if (!Site::possible())
        GTEST_SKIP() << "the site makes system users: it needs root";
    Site site(kBin, GetParam().size);
    ASSERT_TRUE(site.error().isEmpty()) << site.error().toStdString();
    XDisplay& x = site.display();
    ASSERT_FALSE(site.addCamera(QStringLiteral("Gate")).isEmpty()) << site.error().toStdString();
    for (const char* service : {"corrimar", "tebbrin"}) {
        ASSERT_TRUE(site.installService(QLatin1String(service))) << site.error().toStdString();
        ASSERT_TRUE(site.startService(QLatin1String(service))) << site.error().toStdString();
    }

    QStringList faults;
    for (const Program& program : programs()) {
        const QString name = QLatin1String(program.name);
        SCOPED_TRACE(program.name);
        QProcess* p = site.startDesktop(name);
        ASSERT_TRUE(p) << site.error().toStdString();
        const qint64 pid = p->processId();
        QString main, icon;
        if (*program.startQuestion) {
            const QString box = x.waitForWindow(QLatin1String(program.startQuestion), pid);
            ASSERT_FALSE(box.isEmpty()) << site.faults().join(QLatin1Char('\n')).toStdString();
            for (const QString& f : windowProblems(x, box))
                faults << QStringLiteral("%1: its start question: %2").arg(name, f);
            ASSERT_TRUE(x.activate(box));
            ASSERT_TRUE(x.keys(box, {QStringLiteral("Return")}));
        }
        if (*program.main) {
            main = x.waitForWindow(QLatin1String(program.main), pid);
            ASSERT_FALSE(main.isEmpty()) << site.faults().join(QLatin1Char('\n')).toStdString();
            for (const QString& f : windowProblems(x, main))
                faults << QStringLiteral("%1: its main window: %2").arg(name, f);
        } else {
            icon = x.waitForTrayIcon(pid);
            ASSERT_FALSE(icon.isEmpty());
        }
        const QString shots = QStringLiteral("walk-site-%1-%2").arg(QLatin1String(GetParam().name), name);
        for (const QString& f : walkWaysIn(x, pid, main, icon, program.table, shots))
            faults << QStringLiteral("%1: %2").arg(name, f);
        // Logged off, as the session's end ends it.
        ::kill(static_cast<pid_t>(pid), SIGTERM);
        if (!site.waitForEnd(p))
            faults << QStringLiteral("%1: did not end at a log-off").arg(name);
        for (const QString& f : site.faults())
            faults << QStringLiteral("%1: %2").arg(name, f);
    }
    for (const QString& f : site.finish())
        faults << f;
    faults.removeDuplicates();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Screens, WalkSite,
                         ::testing::Values(Screen{"1280", QSize(1280, 800)}, Screen{"1024", QSize(1024, 768)}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                             return std::string("At") + info.param.name;
                         });

} // namespace
