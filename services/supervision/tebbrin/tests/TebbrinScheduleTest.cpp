// The supervision service's parts in one process: the profile check and the
// schedule's matching, the log line forms and the log retention, the
// settings rows read one by one, the launcher against stand-in monitor
// programs, the report intake and the alarm, the events and the port.
#include "TebbrinTestSupport.h"

#include "MonitorLauncher.h"
#include "ProfileSchedule.h"
#include "ServiceClock.h"
#include "SupervisionSettings.h"
#include "frmcontainer.h"

#include "mdl_log.h"

#include "database/SqlConnection.h"
#include "mrvlang/mdl_ml.h"

#include "mrv/platform/NamedEvent.h"
#include "mrv/platform/ProcessIdentity.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>

#include <signal.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

using namespace mrv::tebbrin;
using namespace mrv::tebbrin::test;

// One row of the profile check: the text as stored, the return value, and what the entry's
// expanded text must be afterwards. A refused profile expects an empty expanded text, so a failure
// also has to wipe what the entry held before.
struct ProfileCase {
    const char* profile;
    int result;
    const char* expanded;
    const char* line; // error line expected ("" none)
};

// A profile has four fields split by '#': minute, hour, weekday, day of month. Lists and ranges
// become values joined by '$', so "8-18" turns into 8$9$...$18 and "0,30" into 0$30. A single
// value keeps its spelling ("05", " 8"), an empty list element is dropped ("1,,2" gives 1$2), and
// an empty field stays empty. A wholly empty profile is accepted with result 0.
TEST(TebbrinProfiles, CheckAndExpandEveryForm)
{
    Home home;
    const ProfileCase cases[] = {
        {"0,30#8-18#2-6#*", 0, "0$30#8$9$10$11$12$13$14$15$16$17$18#2$3$4$5$6#*", ""},
        {"*#*#*#*", 0, "*#*#*#*", ""},
        {"05# 8#5-7#*", 0, "05# 8#5$6$7#*", ""},
        {"0##1#1", 0, "0##1#1", ""},
        {"1,,2#*#*#*", 0, "1$2#*#*#*", ""},
        {"", 0, "", ""},
        {"*#*#0#*", -1, "", "CheckProfFormat - Error in format."},
        {"60#*#*#*", -1, "", "CheckProfFormat - Error in format."},
        {"10-5#*#*#*", -1, "", "CheckProfFormat - Error in format."},
        {"1-2-3#*#*#*", -1, "", "CheckProfFormat - Error in format."},
        {"*#*#*", -1, "", "CheckProfFormat - Error in format."},
        {"x#*#*#*", -1, "", "CheckProfFormat - Error in format."},
        {"5-*#*#*#*", -1, "", "CheckProfFormat13 : Type mismatch"},
        {"99999999999#*#*#*", -1, "", "CheckProfFormat6 : Overflow"},
    };
    for (const ProfileCase& c : cases) {
        // The log grows over the cases, so an accepted profile is judged by the count staying the
        // same, not by the absence of error lines. The searched prefix also covers the numbered
        // forms such as CheckProfFormat13.
        const int before = countOf(serviceLog(), QStringLiteral("ERROR CheckProfFormat"));
        ScheduleEntry e;
        // A non-empty start value shows that CheckProfFormat writes the expanded text in every
        // case, also when it returns -1.
        e.expanded = QStringLiteral("stale");
        EXPECT_EQ(CheckProfFormat(QString::fromLatin1(c.profile), e), c.result) << c.profile;
        EXPECT_EQ(e.expanded, QString::fromLatin1(c.expanded)) << c.profile;
        const QString log = serviceLog();
        if (*c.line) {
            EXPECT_TRUE(log.contains(QStringLiteral("!ERROR ") + QString::fromLatin1(c.line))) << c.profile;
        } else {
            EXPECT_EQ(countOf(log, QStringLiteral("ERROR CheckProfFormat")), before) << c.profile;
        }
    }
}

// Matching works on the expanded form that CheckProfFormat produces, with '$' between values.
// Weekdays count from Sunday as 1, so this Monday is 2 and "1$7" is Sunday and Saturday. The 40
// seconds play no part in the match.
TEST(TebbrinProfiles, MatchTheMinuteByValue)
{
    // Monday 21 December 2026, 08:05.
    const QDateTime monday(QDate(2026, 12, 21), QTime(8, 5, 40));
    struct Case {
        const char* expanded;
        bool match;
    } cases[] = {
        {"*#*#*#*", true},
        {"05#08#2#21", true},       // written with a leading zero: the same number
        {" 5#8#2#21", true},        // and with a blank
        {"0$30#8#2#21", false},     // another minute
        {"5#8#1$7#*", false},       // weekend only
        {"5##2#21", false},         // an empty field never matches
        {"5#8#2", false},           // not four fields
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProfileMatches(QString::fromLatin1(c.expanded), monday), c.match) << c.expanded;

    // Monitor 0 matches any minute and 4 matches 08:05 on a Monday, while 2 waits for minute 6.
    // The entry with -1 is skipped although its pattern fits: ReadSettings puts such an entry in
    // the schedule when every monitor is off. The second member, the raw profile, is left empty
    // because only the expanded text is matched. The result keeps the schedule's order.
    QList<ScheduleEntry> schedule{{0, {}, QStringLiteral("*#*#*#*")},
                                  {-1, {}, QStringLiteral("*#*#*#*")},
                                  {4, {}, QStringLiteral("5#8#2#*")},
                                  {2, {}, QStringLiteral("6#8#2#*")}};
    EXPECT_EQ(DueMonitors(schedule, monday), (QList<int>{0, 4}));
}

// The last argument selects the form. With 0 the text gets a closing blank and each tab becomes a
// blank, since a tab separates the time from the text in the file. With 1 the text is cut at its
// first tab and gets the ERROR mark in front, without a closing blank.
TEST(TebbrinLog, LineForms)
{
    EXPECT_EQ(mdl_Log::LineText(0, QStringLiteral("Start of main procedure.."), 0),
              QStringLiteral("Start of main procedure.. "));
    EXPECT_EQ(mdl_Log::LineText(0, QStringLiteral("a\tb"), 0), QStringLiteral("a b "));
    // The literal is split after \x01 because a hex escape takes every hex digit that follows:
    // written in one piece, the E of ERROR would be read as part of the number and give character
    // 0x1E.
    EXPECT_EQ(mdl_Log::LineText(1049, QStringLiteral("no tab here"), 1), QStringLiteral("\x01""ERROR no tab here"));
    EXPECT_EQ(mdl_Log::LineText(1049, QStringLiteral("first\tdropped"), 1), QStringLiteral("\x01""ERROR first"));

    Home home;
    // The blank error comes first and a plain line follows, so the day file surely exists and a
    // single line break in it shows that only the marker was written.
    mdl_Log::Error(QStringLiteral("   "));
    mdl_Log::Info(QStringLiteral("marker"));
    // The raw bytes are read here so that the tab, the closing blank and the CR LF ending are
    // compared exactly as they stand in the file.
    const QByteArray log =
        readFile(mrv::monitor::SupprocLog::folder() + mrv::monitor::SupprocLog::fileName(QDate::currentDate()));
    EXPECT_TRUE(log.endsWith("\tmarker \r\n")) << log.toStdString();
    EXPECT_EQ(log.count('\n'), 1) << "a blank error text writes nothing";
}

// All files are created during the run, so their modification times are alike and only the date in
// the name can tell old from kept.
TEST(TebbrinLog, RetentionJudgesEachDayFileByItsOwnDate)
{
    Home home;
    // With 19 December as the day and 30 days to keep, the limit lies between 18 November (31
    // days, deleted) and 19 November (30 days, kept).
    const QDateTime now(QDate(2026, 12, 19), QTime(10, 0));
    const QString day31 = now.date().addDays(-31).toString(QStringLiteral("yyyyMMdd"));
    const QString day30 = now.date().addDays(-30).toString(QStringLiteral("yyyyMMdd"));
    const QStringList old{day31 + ".sph", day31 + ".sup", "supproc" + day31 + ".log", "supproc" + day31 + ".log.1",
                          // a .sup and a log whose index file went first
                          day31.left(6) + "01.sup", "supproc" + day31.left(6) + "01.log"};
    // Besides the files exactly 30 days old, these stay for their names: "notadate" and "20261340"
    // (month 13, day 40) are no dates, "ombrisk" is another program's prefix even with an old
    // date, and README carries no date at all.
    const QStringList kept{day30 + ".sph", day30 + ".sup", "supproc" + day30 + ".log",
                           "notadate.sph", "20261340.sph", "ombrisk" + day31 + ".log", "README"};
    QDir log(home.path(QStringLiteral("log")));
    for (const QString& name : old + kept) {
        QFile f(log.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
    }
    const QStringList deleted = CheckLogDeletion(30, now);
    // Compared as sets, because the order in which the folder is walked does not matter.
    EXPECT_EQ(QSet<QString>(deleted.begin(), deleted.end()), QSet<QString>(old.begin(), old.end()));
    for (const QString& name : old)
        EXPECT_FALSE(log.exists(name)) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(log.exists(name)) << name.toStdString();
    // The deletion lines go to the log of the real current day. The date handed to
    // CheckLogDeletion decides only which files are too old, not where the lines are written.
    const QString lines = serviceLog(QDate::currentDate());
    EXPECT_TRUE(lines.contains(QStringLiteral("Log Deletion: ") + day31 + QStringLiteral(".sph")));
    EXPECT_TRUE(lines.contains(QStringLiteral("CheckLogDeletion")));
    EXPECT_FALSE(lines.contains(QStringLiteral("ERROR")));
}

TEST(TebbrinLog, TheFirstLineOfADayClearsTheReportPositions)
{
    ensureApp();
    Home home;
    const QString clock = home.path(QStringLiteral("clock.txt"));
    ::setenv("MORVANE_TEBBRIN_CLOCK", QFile::encodeName(clock).constData(), 1);
    const QDate day(2026, 12, 19);
    // The clock file is set before the host exists and before anything is logged, so the first
    // line already belongs to 19 December.
    setClock(clock, QDateTime(day, QTime(23, 59, 50)));
    frmcontainer host(false);
    mdl_Log::Info(QStringLiteral("before midnight"));
    // The state is filled only after "before midnight", because that first line of the day would
    // itself clear the position. The next line on the same day must then leave 49 alone.
    host.states()[4].position = 49;
    host.states()[4].errorState = 1;
    host.states()[4].item = QStringLiteral("4#3#0#Fin#0$#46010.5");
    mdl_Log::Info(QStringLiteral("the same day"));
    EXPECT_EQ(host.states()[4].position, 49);
    setClock(clock, QDateTime(day.addDays(1), QTime(0, 0, 5)));
    // No method of the host is called between setting the clock and the check: writing the line is
    // what notices the new day and resets the positions.
    mdl_Log::Info(QStringLiteral("after midnight"));
    // Positions name items of the day's record files; the rest stays.
    EXPECT_EQ(host.states()[4].position, 0);
    EXPECT_EQ(host.states()[4].errorState, 1);
    EXPECT_FALSE(host.states()[4].item.isEmpty());
    EXPECT_TRUE(serviceLog(day).contains(QStringLiteral("the same day")));
    EXPECT_FALSE(serviceLog(day).contains(QStringLiteral("after midnight")));
    EXPECT_TRUE(serviceLog(day.addDays(1)).contains(QStringLiteral("00:00:05\tafter midnight")));
    ::unsetenv("MORVANE_TEBBRIN_CLOCK");
}

// The database of the installation on a connection of the service's kind.
void openDatabase(Home& home, mrv::brennix::C_DBConnection& db)
{
    // The connection is opened first and handed over only when that worked; the move leaves db as
    // its holder. LoadLanguage then reads the texts through it, which GetText and the expected
    // display names depend on.
    auto c = std::make_shared<mrv::brennix::SqlConnection>();
    QString error;
    ASSERT_TRUE(c->open(home.database(), &error)) << error.toStdString();
    db.setADODBConnection(std::move(c));
    ASSERT_EQ(mrv::lang::mdl_ml::LoadLanguage(db), 0);
}

TEST(TebbrinSettings, EveryRowIsReadOnItsOwnWithItsDefault)
{
    Home home;
    mrv::brennix::C_DBConnection db;
    openDatabase(home, db);
    // Row 2 holds a usable profile and row 7 one that CheckProfFormat refuses for its minute 60.
    // The settings rows name them by id after the '#', as in "1#2" or "1#7".
    home.exec(QStringLiteral("insert into supprof (id, nm, prof) values (2, 'Night', '0#22#*#*')"));
    home.exec(QStringLiteral("insert into supprof (id, nm, prof) values (7, 'Bad', '60#*#*#*')"));

    // The port is optional because an unusable value such as "sixty" must give no port at all,
    // while a missing row gives the default 564. Days to keep behave differently: 300 falls back
    // to 30. When every monitor is switched off the schedule still has one entry, monitor -1 with
    // an empty profile, which DueMonitors passes over. Reading does not judge a profile, so
    // "60#*#*#*" comes back as written without a LoadNewConf error.
    struct Case {
        QList<QPair<const char*, const char*>> rows;
        QList<int> monitors; // scheduled, in order
        QStringList profiles;
        int keepDays;
        std::optional<quint16> port;
        bool errorLine;
    } cases[] = {
        // Nothing written: the defaults (camera clocks off).
        {{}, {0, 2, 3, 4}, {"0#22#*#*", "", "", ""}, 30, 564, false},
        // The console's five-field SUPCONF; a port; a second profile.
        {{{"SUPCONF", "1#1#1#12#0"}, {"SUPPORT", "565"}, {"SUPCAMIP", "0#1"}, {"SUPCAMVIDEO", "1#7"},
},
         {0, 3, 4}, {"0#22#*#*", "60#*#*#*", ""}, 12, 565, false},
        // Three fields: 30 days; a bad row of one monitor takes its default
        // and the others are still read.
        {{{"SUPCONF", "1#1#30"}, {"SUPDISK", ""}, {"SUPRECFILE", "1#x"}, {"SUPCAMDATE", "1#2"}},
         {0, 1, 2, 3, 4}, {"0#22#*#*", "0#22#*#*", "", "", ""}, 30, 564, true},
        // Numbers that cannot be used.
        {{{"SUPCONF", "1#1#1#300"}, {"SUPPORT", "sixty"}, {"SUPDISK", "0"},
          {"SUPCAMIP", "0"}, {"SUPCAMVIDEO", "0"}, {"SUPRECFILE", "0"}},
         {-1}, {""}, 30, std::nullopt, true},
    };
    for (const Case& c : cases) {
        // All seven rows are removed before each case. Otherwise a value from an earlier case
        // would stand in for a row the current case leaves out, and its default would go
        // unchecked.
        home.exec(QStringLiteral("delete from prms where nm in ('SUPCONF','SUPPORT','SUPDISK','SUPCAMDATE',"
                                 "'SUPCAMIP','SUPCAMVIDEO','SUPRECFILE')"));
        for (const auto& [name, value] : c.rows)
            setPrm(home, QString::fromLatin1(name), QString::fromLatin1(value));
        // Error lines of earlier cases stay in the log, so only a rise over this count belongs to
        // the current case.
        const int errorsBefore = countOf(serviceLog(), QStringLiteral("ERROR LoadNewConf"));
        const SupervisionSettings s = ReadSettings(db);
        QList<int> monitors;
        QStringList profiles;
        for (const ScheduleEntry& e : s.schedule) {
            monitors << e.monitor;
            profiles << e.profile;
        }
        const QString label = c.rows.isEmpty() ? QStringLiteral("defaults") : QString::fromLatin1(c.rows[0].second);
        EXPECT_EQ(monitors, c.monitors) << label.toStdString();
        EXPECT_EQ(profiles, c.profiles) << label.toStdString();
        EXPECT_EQ(s.keepDays, c.keepDays) << label.toStdString();
        EXPECT_EQ(s.port, c.port) << label.toStdString();
        EXPECT_EQ(countOf(serviceLog(), QStringLiteral("ERROR LoadNewConf")) > errorsBefore, c.errorLine)
            << label.toStdString();
    }
}

TEST(TebbrinLauncher, OneRunAtATimeAndNoMonitorOutlivesTheStop)
{
    ensureApp();
    Home home;
    mrv::brennix::C_DBConnection db;
    openDatabase(home, db);
    QTemporaryDir bin;
    const QString folder = bin.path();
    // A disk monitor that runs until told, one that ignores SIGTERM, and a
    // recording file monitor that ends at once.
    writeMonitorScript(folder, QStringLiteral("alcombe"), QStringLiteral("exec sleep 600"));
    // The empty trap makes the shell ignore SIGTERM, and the sleeps it starts inherit that. Only
    // SIGKILL can end this one, which forces QuitAll into its second step.
    writeMonitorScript(folder, QStringLiteral("ossland"), QStringLiteral("trap '' TERM\nwhile :; do sleep 1; done"));
    // The script writes its own nice value before exec, which keeps the process and its pid, so
    // the launcher's pid still names it afterwards.
    writeMonitorScript(folder, QStringLiteral("harnwick"), QStringLiteral("ps -o ni= -p $$ > '") + folder +
                                                              QStringLiteral("/harnwick.nice'\nexec sleep 600"));
    MonitorLauncher launcher;
    launcher.setProgramFolder(folder);
    int serviceStateStarts = 0;
    // Counts successful starts of the service-state monitor, number 5. No program exists for it
    // here, so the count has to stay 0.
    launcher.setServiceStateStarted([&] { ++serviceStateStarts; });

    ASSERT_EQ(launcher.Launch(0), 0);
    ASSERT_TRUE(waitFor([&] { return startsOf(folder, QStringLiteral("alcombe")) == 1; }, kWait));
    // A launch while the monitor runs also returns 0, so the return value alone does not tell a
    // new start from a running one. Text 601 in the log does, and so does the start count, which
    // is still only 2 after the later restart.
    EXPECT_EQ(launcher.Launch(0), 0);
    EXPECT_TRUE(serviceLog().contains(QStringLiteral("LaunchDisk: ") + mrv::lang::mdl_ml::GetText(601)));
    // Ended: the next launch starts it again.
    ::kill(launcher.Pid(0), SIGKILL);
    // SIGKILL takes effect after kill returns. Launching before the process is gone could find it
    // still running and start nothing.
    ASSERT_TRUE(waitFor([&] { return mrv::platform::processStartTime(launcher.Pid(0)) == std::nullopt; }, kWait));
    EXPECT_EQ(launcher.Launch(0), 0);
    ASSERT_TRUE(waitFor([&] { return startsOf(folder, QStringLiteral("alcombe")) == 2; }, kWait));

    // The recording file monitor runs below normal.
    ASSERT_EQ(launcher.Launch(4), 0);
    // The shell creates the file before ps has written to it, so the wait is for the content and
    // not for the file. The value is trimmed because ps pads its column.
    ASSERT_TRUE(waitFor([&] { return readFile(folder + QStringLiteral("/harnwick.nice")).trimmed() == "10"; },
                        kWait))
        << readFile(folder + QStringLiteral("/harnwick.nice")).toStdString();

    // A missing program: an error line, nothing held; the service-state
    // monitor's failed start is silent and leaves the process check alone.
    EXPECT_EQ(launcher.Launch(3), -1);
    EXPECT_TRUE(serviceLog().contains(
        QStringLiteral("LaunchCamVideo : An error occurred while launching this process (No such file or directory)")))
        << serviceLog().toStdString();
    EXPECT_FALSE(launcher.Held(3));
    EXPECT_EQ(launcher.Launch(5), -1);
    EXPECT_EQ(serviceStateStarts, 0);
    EXPECT_FALSE(serviceLog().contains(QStringLiteral("LaunchBellasis")));
    // Only the exact text of a launchable monitor is taken. " 1" is refused although it would read
    // as a number, and "6" is refused although 6 has a display name: it can be reported on but not
    // launched.
    for (const char* text : {"6", "7", " 1", ""})
        EXPECT_EQ(launcher.LaunchByText(QString::fromLatin1(text)), -1) << text;
    EXPECT_EQ(MonitorLauncher::DisplayName(6), QStringLiteral("Server connection"));
    EXPECT_EQ(MonitorLauncher::DisplayName(3), QStringLiteral("Analog video signal"));
    EXPECT_TRUE(MonitorLauncher::DisplayName(7).isEmpty());

    // The stop: SIGTERM, then SIGKILL for the one that stays; all reaped.
    ASSERT_EQ(launcher.Launch(2), 0);
    ASSERT_TRUE(waitFor([&] { return startsOf(folder, QStringLiteral("ossland")) == 1; }, kWait));
    // The pids are noted before QuitAll, because the launcher holds none of them afterwards.
    const pid_t stubborn = launcher.Pid(2), sleeper = launcher.Pid(0), walker = launcher.Pid(4);
    launcher.QuitAll();
    for (pid_t pid : {stubborn, sleeper, walker}) {
        // Signal 0 sends nothing and only asks whether the process exists. A child that has ended
        // but was not waited for still exists, so ESRCH shows that it was reaped as well as ended.
        EXPECT_EQ(::kill(pid, 0), -1) << pid << " still there";
        EXPECT_EQ(errno, ESRCH);
    }
    EXPECT_FALSE(launcher.Held(0));
}

// The host without its start-up: the database and texts of the
// installation, hooks that note each call.
struct HostCalls {
    // One line per hook call in the order made, so a single comparison checks which hooks ran,
    // with what values and in what sequence.
    QStringList calls;
    // Every port the host tried to open, including those refused.
    QList<quint16> ports;
    // The answer startServer gives; false plays a port that cannot be bound.
    bool bind = true;
};

void hookUp(frmcontainer& host, HostCalls& calls)
{
    SupervisionHooks& h = host.hooks();
    h.expandMsg = [&calls](qint32 pos, quint8 type, quint8 m, quint8 failed) {
        calls.calls << QStringLiteral("msg %1 %2 %3 %4").arg(pos).arg(type).arg(m).arg(failed);
    };
    // The error state is read at the moment of the call. "was 0" together with a state of 1
    // afterwards shows that the alert is asked for before the new state is stored, so it can still
    // see the change.
    h.checkSmsCmd = [&calls, &host](quint8 m, quint8 failed) {
        calls.calls << QStringLiteral("sms %1 %2 was %3").arg(m).arg(failed).arg(host.states()[m].errorState);
    };
    h.expandServerSt = [&calls](quint8 m, quint16 c) { calls.calls << QStringLiteral("state %1 %2").arg(m).arg(c); };
    h.startServer = [&calls](quint16 port) {
        calls.ports << port;
        return calls.bind;
    };
    h.recProcsOff = [&calls] { calls.calls << QStringLiteral("recprocs off"); };
}

// Builds one 7-byte notice: the position in bytes 0 to 3, lowest byte first, then severity, failed
// flag and monitor. notice(33, 2, 1, 0) is 21 00 00 00 02 01 00. The failed flag comes before the
// monitor here, while the hooks and their noted lines have the monitor first: "msg 33 2 0 1".
QByteArray notice(qint32 pos, quint8 severity, quint8 failed, quint8 monitor)
{
    QByteArray b(7, '\0');
    qToLittleEndian<qint32>(pos, b.data());
    b[4] = char(severity);
    b[5] = char(failed);
    b[6] = char(monitor);
    return b;
}

TEST(TebbrinIntake, NoticesMoveTheStatesAndReachTheChannelAndTheAlerts)
{
    ensureApp();
    Home home;
    frmcontainer host(false);
    openDatabase(home, host.db());
    HostCalls calls;
    hookUp(host, calls);

    // The cases share one host and run in order, so states carry over: the clean summary at 65
    // expects "was 1" because the one at 49 set it. For monitors other than 5, severity 2 and 3
    // reach the alert, and only 3 moves the position and sends the state.
    struct Case {
        QByteArray message;
        QStringList calls;
        int monitor;
        int position;
        int errorState;
    } cases[] = {
        // Information and errors of a probe: a MESSAGE only.
        {notice(1, 0, 0, 2) + notice(17, 1, 0, 2), {"msg 1 0 2 0", "msg 17 1 2 0"}, 2, 0, 0},
        // A failed check: the alert against the state before, the error
        // state set, the position kept, no state frame.
        {notice(33, 2, 1, 0), {"msg 33 2 0 1", "sms 0 1 was 0"}, 0, 0, 1},
        // Summaries set both and send the state; a clean one clears it.
        {notice(49, 3, 1, 4), {"msg 49 3 4 1", "sms 4 1 was 0", "state 4 0"}, 4, 49, 1},
        {notice(65, 3, 0, 4), {"msg 65 3 4 0", "sms 4 0 was 1", "state 4 0"}, 4, 65, 0},
        // The service-state monitor: every notice counts; severity 1 is an
        // error even without the flag.
        {notice(81, 0, 0, 5), {"msg 81 0 5 0", "sms 5 0 was 0", "state 5 0"}, 5, 81, 0},
        {notice(97, 1, 0, 5), {"msg 97 1 5 0", "sms 5 0 was 0", "state 5 0"}, 5, 97, 1},
        // 10 bytes: one notice, the 3 left are dropped with an error line.
        {notice(113, 0, 0, 1) + QByteArray(3, '\x05'), {"msg 113 0 1 0"}, 1, 0, 0},
        // A state notice of an unknown monitor ends the message.
        {notice(129, 2, 1, 9) + notice(145, 0, 0, 1), {}, 1, 0, 0},
        // A plain notice of one is handed on.
        {notice(161, 0, 0, 9), {"msg 161 0 9 0"}, 1, 0, 0},
    };
    for (const Case& c : cases) {
        calls.calls.clear();
        host.TakeReports(c.message);
        EXPECT_EQ(calls.calls, c.calls) << c.message.toHex().toStdString();
        EXPECT_EQ(host.states()[c.monitor].position, c.position) << c.message.toHex().toStdString();
        EXPECT_EQ(host.states()[c.monitor].errorState, c.errorState) << c.message.toHex().toStdString();
    }
    const QString log = serviceLog();
    // One line comes from the 3 bytes left over after a whole notice, the other from the severity
    // 2 notice of monitor 9. The severity 0 notice of the same monitor writes none.
    EXPECT_EQ(countOf(log, QStringLiteral("!ERROR TmrProcMs 9 : ")), 2) << log.toStdString();
}

TEST(TebbrinIntake, TheDebugListKeepsTheNewestLines)
{
    ensureApp();
    Home home;
    frmcontainer host(true);
    QByteArray message;
    // One notice more than the list holds, all in a single message: of 1001 notices the first is
    // pushed out, so the list runs from index 2 to 1001.
    for (int i = 1; i <= frmcontainer::kDebugLines + 1; ++i)
        message += notice(i, 0, 0, 2);
    host.TakeReports(message);
    ASSERT_EQ(host.debugList().size(), frmcontainer::kDebugLines);
    EXPECT_EQ(host.debugList().first(), QStringLiteral("Index: 2 MsgType: 0 Err: 0 proc: Camera connection"));
    EXPECT_EQ(host.debugList().last(),
              QStringLiteral("Index: 1001 MsgType: 0 Err: 0 proc: Camera connection"));
}

TEST(TebbrinIntake, BeepsFromNotWorkingUntilWorkingAgainOrSwitchedOff)
{
    ensureApp();
    Home home;
    ::setenv("MORVANE_TEBBRIN_BEEPS", QFile::encodeName(home.path(QStringLiteral("beeps.txt"))).constData(), 1);
    // The script below writes its pid and field 22 of its stat file, the start time. Both survive
    // the exec into sleep, so the pid file keeps describing the running process.
    QTemporaryDir bin;
    // A service-state monitor that tells it runs as bellasis does.
    writeMonitorScript(bin.path(), QStringLiteral("bellasis"),
                       QStringLiteral("echo \"$$ $(cut -d' ' -f22 /proc/$$/stat)\" > '") +
                           home.path(QStringLiteral("run/bellasis.pid")) + QStringLiteral("'\nexec sleep 600"));
    frmcontainer host(false);
    host.launcher().setProgramFolder(bin.path());
    openDatabase(home, host.db());
    HostCalls calls;
    hookUp(host, calls);
    mrv::monitor::MonitorLog bellasis(QStringLiteral("Bellasis"), 5);
    // A notice carries only a position, so the text is first written to monitor 5's record and the
    // host has to find it there. Text 949 starts the alarm and 948 ends it, and a position must be
    // above 0 to name a record.
    auto report = [&](int text) {
        const qint32 pos = bellasis.Report(mrv::lang::mdl_ml::GetText(text), text == 949 ? 2 : 0,
                                           QString::number(text), 8, 0);
        ASSERT_GT(pos, 0);
        host.TakeReports(notice(pos, text == 949 ? 2 : 0, text == 949 ? 1 : 0, 5));
    };
    report(949);
    EXPECT_TRUE(host.beeping());
    report(604); // any other text leaves the alarm as it is
    EXPECT_TRUE(host.beeping());
    report(948);
    EXPECT_FALSE(host.beeping());
    report(949);
    ASSERT_TRUE(host.beeping());

    // Switched off while beeping: the monitor is closed and the beep ends.
    setPrm(home, QStringLiteral("TEBBRIN"), QStringLiteral("1"));
    ASSERT_EQ(host.LoadNewConf(), 0);
    // The pid file has to be there before the monitor is switched off, because the switch-off goes
    // by what it records.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(home.path(QStringLiteral("run/bellasis.pid"))); }, kWait));
    // Noted now, since after the switch-off the launcher no longer holds this monitor and the end
    // of the process could not be followed.
    const pid_t monitor = host.launcher().Pid(5);
    // Reported once more so that the alarm is known to be on just before the switch-off, whatever
    // the start of the monitor did to it.
    report(949);
    ASSERT_TRUE(host.beeping());
    setPrm(home, QStringLiteral("TEBBRIN"), QStringLiteral("0"));
    ASSERT_EQ(host.LoadNewConf(), 0);
    EXPECT_FALSE(host.beeping());
    EXPECT_FALSE(host.launcher().Held(5));
    EXPECT_TRUE(calls.calls.contains(QStringLiteral("recprocs off")));
    ASSERT_TRUE(waitFor([&] { return !mrv::platform::processStartTime(monitor); }, kWait));
    // Switched on again: started anew.
    setPrm(home, QStringLiteral("TEBBRIN"), QStringLiteral("1"));
    ASSERT_EQ(host.LoadNewConf(), 0);
    EXPECT_TRUE(host.launcher().Held(5));
    ASSERT_TRUE(waitFor([&] { return startsOf(bin.path(), QStringLiteral("bellasis")) == 2; }, kWait));
    host.Unload();
    ::unsetenv("MORVANE_TEBBRIN_BEEPS");
}

// Switching the service-state monitor off signals only the process its pid
// file records as the writer's own, started then: a forged file naming
// another process (no start time, a wrong one, writable by the group) gets
// nobody a signal.
TEST(TebbrinIntake, SwitchingTheMonitorOffSignalsNoProcessAForgedPidFileNames)
{
    ensureApp();
    Home home;
    frmcontainer host(false);
    openDatabase(home, host.db());
    HostCalls calls;
    hookUp(host, calls);
    // A bystander that tells each SIGTERM and each SIGRTMIN through a pipe:
    // a SIGTERM sent before the test's SIGRTMIN arrives before it.
    int told[2];
    // The child writes one letter per signal and the parent reads them. The parent closes its own
    // write end, so if the child dies the read returns 0 and fails the check instead of waiting
    // for ever.
    ASSERT_EQ(::pipe(told), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A signal handler must be a plain function, so the lambda cannot capture; the descriptor
        // reaches it through a static. The handler calls only write, which is allowed inside a
        // signal handler.
        static int out = told[1];
        struct sigaction a{};
        a.sa_handler = [](int sig) { [[maybe_unused]] auto n = ::write(out, sig == SIGTERM ? "T" : "R", 1); };
        ::sigaction(SIGTERM, &a, nullptr);
        ::sigaction(SIGRTMIN, &a, nullptr);
        for (;;)
            ::pause();
    }
    ::close(told[1]);
    ASSERT_GT(pid, 0);
    const auto start = mrv::platform::processStartTime(pid);
    ASSERT_TRUE(start);
    // Each row has one flaw. The first two have an acceptable mode, so only the start time can
    // rule them out; the third has the right pid and start time, and only the group's write
    // permission speaks against it.
    const struct {
        std::string text;
        mode_t mode;
    } forged[] = {{std::to_string(pid) + " 0\n", 0644},
                  {std::to_string(pid) + " " + std::to_string(*start + 1) + "\n", 0644},
                  {std::to_string(pid) + " " + std::to_string(*start) + "\n", 0664}};
    const QByteArray file = QFile::encodeName(home.path(QStringLiteral("run/bellasis.pid")));
    for (const auto& f : forged) {
        SCOPED_TRACE(f.text);
        ::unlink(file.constData());
        // The file is created anew each round and gets its mode from fchmod, because the mode
        // given to open is reduced by the umask, which could take away the group write bit the
        // third row needs.
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, f.text.data(), f.text.size()), static_cast<ssize_t>(f.text.size()));
        ::fchmod(fd, f.mode);
        ::close(fd);
        setPrm(home, QStringLiteral("TEBBRIN"), QStringLiteral("0"));
        ASSERT_EQ(host.LoadNewConf(), 0);
        // SIGRTMIN serves as an end mark: once its 'R' arrives, a SIGTERM from the reload would
        // have been seen before it, so no waiting time has to be guessed.
        ASSERT_EQ(::kill(pid, SIGRTMIN), 0);
        char c = 0;
        ASSERT_EQ(::read(told[0], &c, 1), 1);
        EXPECT_EQ(c, 'R') << "the bystander got a SIGTERM";
        // After a 'T' the pipe still holds the 'R' of this round. Reading up to it keeps the next
        // round from taking it for its own.
        while (c == 'T' && ::read(told[0], &c, 1) == 1) {
        }
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(told[0]);
    host.Unload();
}

TEST(TebbrinConfiguration, APortChangesOnlyOnceBoundAndASetDuringTheReloadIsKept)
{
    ensureApp();
    Home home;
    frmcontainer host(false);
    openDatabase(home, host.db());
    HostCalls calls;
    hookUp(host, calls);
    // With the service-state monitor off, the reloads below start no process and only the port is
    // in play.
    setPrm(home, QStringLiteral("TEBBRIN"), QStringLiteral("0"));

    ASSERT_EQ(host.LoadNewConf(), 0);
    EXPECT_EQ(calls.ports, QList<quint16>{564});
    ASSERT_EQ(host.LoadNewConf(), 0);
    EXPECT_EQ(calls.ports, QList<quint16>{564}) << "an unchanged port keeps the connections";
    setPrm(home, QStringLiteral("SUPPORT"), QStringLiteral("565"));
    calls.bind = false;
    // A port that cannot be bound does not make the reload fail. channelPort stays at 564, so the
    // next reload sees 565 as a change again and tries it a second time.
    ASSERT_EQ(host.LoadNewConf(), 0);
    EXPECT_EQ(host.channelPort(), 564) << "the listener in use stays until the new one is bound";
    calls.bind = true;
    ASSERT_EQ(host.LoadNewConf(), 0);
    EXPECT_EQ(calls.ports, (QList<quint16>{564, 565, 565}));
    EXPECT_EQ(host.channelPort(), 565);

    // The console saves again while the reload runs: that set is not lost.
    ASSERT_TRUE(host.Load());
    auto newConf = mrv::platform::NamedEvent::open(frmcontainer::kNewConfEvent);
    ASSERT_TRUE(newConf);
    int loads = 0;
    // The hook stands in for reading the settings and sets the event during the first load, as a
    // second save at that moment would.
    host.hooks().loadSettings = [&](mrv::brennix::C_DBConnection&) {
        if (++loads == 1)
            newConf->set();
    };
    newConf->set();
    // The timer has to reset the event before it loads. Reset afterwards, the set made inside the
    // load would be wiped and the second save never read. So the first tick loads and leaves the
    // event set, the second loads and leaves it clear, and the third does nothing.
    host.tmrNew_Timer();
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(newConf->isSet());
    host.tmrNew_Timer();
    EXPECT_EQ(loads, 2);
    EXPECT_FALSE(newConf->isSet());
    host.tmrNew_Timer();
    EXPECT_EQ(loads, 2);
    host.Unload();
    mrv::platform::NamedEvent::unlink(frmcontainer::kNewConfEvent);
    mrv::platform::NamedEvent::unlink(frmcontainer::kLaunchEvent);
}

} // namespace
