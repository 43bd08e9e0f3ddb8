// The scheduler's windows of the recording service against a running
// corrimar: the service dialog starts and stops it through ashwell (the
// pid-file backend), the process list shows its recording, pause and stop
// act on it, and the list empties when the service ends without the event
// loop waiting on it; the log viewer reads the service's day files.
#include "ServicePeers.h"

#include "mrvscheduler/frmCams.h"
#include "mrvscheduler/frmSvc.h"
#include "mrvscheduler/frmlog.h"
#include "mrvscheduler/frmprocs.h"

#include "mrvlang/mdl_ml.h"
#include "mrvwindows/IconTable.h"

#include "almpipe/AlmPipe.h"
#include "mrv/platform/NamedEvent.h"
#include "mrv/platform/ServiceControl.h"
#include "database/DateValue.h"
#include "mrvlogin/UserState.h"
#include "mrvuserlog/UserLogWriter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace mrv::scheduler::test {
namespace {

using mrv::desktoptest::spinUntil;
using mrv::lang::mdl_ml::GetText;

// The pid-file backend for the test's installation, and corrimar stopped
// whatever the test's end.
struct PidFileBackend {
    explicit PidFileBackend(SchedulerHome& home)
    {
        ::setenv("MORVANE_SERVICE_BACKEND", "pidfiles", 1);
        ::setenv("MORVANE_UNIT_DIR", QFile::encodeName(home.path("units")).constData(), 1);
    }
    ~PidFileBackend()
    {
        mrv::platform::ServiceControl::stop("corrimar", std::chrono::milliseconds(60000));
        ::unsetenv("MORVANE_SERVICE_BACKEND");
        ::unsetenv("MORVANE_UNIT_DIR");
    }
};

QTreeWidgetItem* rowOf(frmprocs& list, const QString& camera)
{
    for (int i = 0; i < list.Lvw->topLevelItemCount(); ++i)
        if (list.Lvw->topLevelItem(i)->text(1) == camera)
            return list.Lvw->topLevelItem(i);
    return nullptr;
}

// Follows a start or stop of the dialog to its end.
bool follow(frmSvc& dialog, QToolButton* key)
{
    bool ended = false;
    const auto c = QObject::connect(&dialog, &frmSvc::changeEnded, [&] { ended = true; });
    key->click();
    const bool done = spinUntil([&] { return ended; }, 120000);
    QObject::disconnect(c);
    return done;
}

TEST(SchedulerServiceWindows, StartListPauseStopAndEndTheRecordingService)
{
    SchedulerHome home("0");
    home.openDb();
    Child camera;
    const int cam = addDemoCamera(home, camera);
    ASSERT_GE(cam, 0);
    const auto prog = home.tool({"prog", "add", "--cam", QString::number(cam), "--folder", home.path("rec"), "--always",
                                 "--mode", "continuous", "--name", "Demo's day"});
    ASSERT_EQ(prog.code, 0) << prog.err.toStdString();

    mrv::login::SetCurrentUser(QStringLiteral("root"), QString(), 0);
    PidFileBackend backend(home);
    QProcess install;
    install.setProcessEnvironment(home.environment());
    install.start(QString(mrv::test::program("corrimar")), {QStringLiteral("-INSTALL")});
    ASSERT_TRUE(install.waitForFinished(60000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
    {
        // The test's installation has no disk monitor to start first.
        QFile ini(home.path("run/services/corrimar.ini"));
        ASSERT_TRUE(ini.open(QIODevice::ReadWrite | QIODevice::Text));
        QStringList lines = QString::fromUtf8(ini.readAll()).split('\n');
        lines.removeIf([](const QString& l) { return l.startsWith("depends="); });
        ini.resize(0);
        ini.write(lines.join('\n').toUtf8());
    }

    // Started from the dialog through ashwell, in the installation's language.
    QString reason;
    ASSERT_EQ(mrv::lang::mdl_ml::LoadLanguage(main_mdl::Db(), &reason), 0) << reason.toStdString();
    struct FreeTexts {
        ~FreeTexts() { mrv::lang::mdl_ml::FreeLanguage(); }
    } freeTexts;
    frmSvc dialog;
    dialog.show();
    ASSERT_EQ(dialog.display(), frmSvc::Display::Stopped);
    ASSERT_TRUE(dialog.Image2->isVisible());
    ASSERT_TRUE(follow(dialog, dialog.Image2));
    ASSERT_EQ(dialog.display(), frmSvc::Display::Running);
    EXPECT_EQ(dialog.Lbl->text(), QStringLiteral("Stop the service"));
    EXPECT_TRUE(home.boxes.messages.contains(GetText(2009)));
    EXPECT_EQ(mrv::platform::ServiceControl::query("corrimar"), mrv::platform::ServiceControl::State::Running);

    frmprocs list;
    list.show();
    ASSERT_TRUE(spinUntil(
        [&] {
            const auto* row = rowOf(list, QStringLiteral("Demo camera"));
            return row && row->text(2) == GetText(263);
        },
        180000))
        << "the recording never showed";
    QTreeWidgetItem* row = rowOf(list, QStringLiteral("Demo camera"));
    EXPECT_EQ(row->text(0), QStringLiteral("Demo's day"));
    EXPECT_FALSE(row->text(3).isEmpty());
    // The tool asks the service on its own, later than the list did: on a
    // loaded machine the camera may be reconnecting just then, so wait for
    // the service to say it records rather than take one answer.
    const int procId = row->data(0, Qt::UserRole).toInt();
    QString procsOut;
    EXPECT_TRUE(spinUntil(
        [&] {
            const auto procs = home.tool({"svc", "procs"});
            procsOut = procs.out + procs.err;
            return procs.code == 0 && procs.out.contains(QStringLiteral("proc=%1 prog=").arg(procId)) &&
                   procs.out.contains(QStringLiteral("cam=%1 state=1").arg(cam));
        },
        120000))
        << procsOut.toStdString();

    // Pause shows it paused; a second pause resumes it.
    row->setSelected(true);
    list.PauseProcs();
    ASSERT_TRUE(spinUntil(
        [&] {
            const auto* r = rowOf(list, QStringLiteral("Demo camera"));
            return r && r->text(2) == GetText(264);
        },
        120000))
        << "pause did not show";
    rowOf(list, QStringLiteral("Demo camera"))->setSelected(true);
    list.PauseProcs();
    ASSERT_TRUE(spinUntil(
        [&] {
            const auto* r = rowOf(list, QStringLiteral("Demo camera"));
            return r && r->text(2) == GetText(263);
        },
        120000))
        << "the second pause did not resume";

    // Stop removes the row.
    rowOf(list, QStringLiteral("Demo camera"))->setSelected(true);
    list.StopProcs();
    ASSERT_TRUE(spinUntil([&] { return list.Lvw->topLevelItemCount() == 0; }, 120000)) << "stop left the row";

    // The table refresh brings the program's recording back.
    if (auto e = mrv::platform::NamedEvent::open(mrv::almpipe::kRefreshTableEvent))
        e->set();
    ASSERT_TRUE(spinUntil([&] { return rowOf(list, QStringLiteral("Demo camera")) != nullptr; }, 120000));

    // Stopped from the dialog: the list empties, and the event loop never
    // waits on the channel meanwhile.
    qint64 longest = 0;
    QElapsedTimer gap;
    gap.start();
    QTimer beat;
    beat.setInterval(10);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longest = std::max(longest, gap.restart());
    });
    beat.start();
    ASSERT_TRUE(follow(dialog, dialog.Image1));
    EXPECT_EQ(dialog.display(), frmSvc::Display::Stopped);
    EXPECT_TRUE(home.boxes.messages.contains(GetText(2005)));
    ASSERT_TRUE(spinUntil([&] { return list.Lvw->topLevelItemCount() == 0; }, 120000)) << "the list kept the rows";
    beat.stop();
    std::printf("longest pause of the event loop while the service stopped: %lld ms\n",
                static_cast<long long>(longest));
    // A request waiting on the user-interface thread would hold it for the
    // channel's whole time-out (5 s).
    EXPECT_LT(longest, 2500);
    EXPECT_EQ(list.Lvw->topLevelItemCount(), 0);
}

TEST(SchedulerServiceWindows, TheDialogRefusesUsersOtherThanRoot)
{
    SchedulerHome home("1");
    home.openDb();
    mrv::login::SetCurrentUser(QStringLiteral("op"), QString(), 0);
    int runs = 0;
    auto saved = frmSvc::toolRunner();
    frmSvc::toolRunner() = [&](QWidget*, const QStringList&) { return ++runs, true; };
    frmSvc dialog;
    dialog.StartService();
    frmSvc::toolRunner() = saved;
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(home.boxes.messages, QStringList{GetText(2014)});
}

// A state the service manager will not tell this user ends the stop at once
// with warning 20118 and entry 5066; the display stays as it was.
TEST(SchedulerServiceWindows, ARefusedStateQueryIsReported)
{
    SchedulerHome home("0");
    home.openDb();
    mrv::login::SetCurrentUser(QStringLiteral("root"), QString(), 0);
    ASSERT_TRUE(home.openUserLog());
    const auto savedRunner = frmSvc::toolRunner();
    const auto savedQuery = frmSvc::stateQuery();
    int queries = 0;
    frmSvc::toolRunner() = [](QWidget*, const QStringList&) { return true; };
    frmSvc::stateQuery() = [&] {
        using State = mrv::platform::ServiceControl::State;
        return ++queries == 1 ? frmSvc::ServiceState{State::Running, false} : frmSvc::ServiceState{State::Unknown, true};
    };
    {
        frmSvc dialog;
        ASSERT_EQ(dialog.display(), frmSvc::Display::Running);
        dialog.show();
        EXPECT_TRUE(follow(dialog, dialog.Image1));
        EXPECT_EQ(queries, 2) << "asked once after the stop, not again";
        EXPECT_EQ(dialog.display(), frmSvc::Display::Running);
        EXPECT_EQ(home.boxes.messages, QStringList{GetText(20118)});
        EXPECT_EQ(home.boxes.titles, QStringList{dialog.windowTitle()});
    }
    frmSvc::toolRunner() = savedRunner;
    frmSvc::stateQuery() = savedQuery;
    mrv::userlog::gbl_funcs::CloseUserLog();
    EXPECT_EQ(home.userLogIds(), (QList<int>{5072, 5066}));
}

// A state that cannot be read (the service's files closed to this user) is
// shown as such, with neither key: it is no stopped service to start.
TEST(SchedulerServiceWindows, AnUnreadableStateIsShownAsUnknownWithNeitherKey)
{
    SchedulerHome home("0");
    home.openDb();
    const auto savedQuery = frmSvc::stateQuery();
    frmSvc::stateQuery() = [] { return frmSvc::ServiceState{mrv::platform::ServiceControl::State::Unknown, true}; };
    frmSvc dialog;
    frmSvc::stateQuery() = savedQuery;
    EXPECT_EQ(dialog.display(), frmSvc::Display::Unknown);
    EXPECT_TRUE(dialog.Image1->isHidden());
    EXPECT_TRUE(dialog.Image2->isHidden());
    EXPECT_EQ(dialog.LblState->text(), GetText(219));
    EXPECT_EQ(dialog.Lbl->text(), GetText(29830));
}

// The open dialog follows the service: one that ended on its own (a kill)
// or was started elsewhere is shown as it is, not as it was at the opening.
TEST(SchedulerServiceWindows, TheOpenDialogFollowsAServiceThatEndsOrStartsOnItsOwn)
{
    SchedulerHome home("0");
    home.openDb();
    using State = mrv::platform::ServiceControl::State;
    const auto savedQuery = frmSvc::stateQuery();
    std::atomic<State> now{State::Running};
    frmSvc::stateQuery() = [&] { return frmSvc::ServiceState{now.load(), false}; };
    {
        frmSvc dialog;
        dialog.show();
        ASSERT_EQ(dialog.display(), frmSvc::Display::Running);
        now = State::Stopped;
        EXPECT_TRUE(spinUntil([&] { return dialog.display() == frmSvc::Display::Stopped; }, 60000));
        EXPECT_TRUE(dialog.Image2->isVisible());
        now = State::Running;
        EXPECT_TRUE(spinUntil([&] { return dialog.display() == frmSvc::Display::Running; }, 60000));
        EXPECT_TRUE(dialog.Image1->isVisible());
    }
    frmSvc::stateQuery() = savedQuery;
}

// ashwell: only the suite's services, start and stop words in any case,
// with "/" and "-".
TEST(SchedulerServiceWindows, AshwellTakesOnlyTheSuitesServices)
{
    SchedulerHome home("0");
    ::setenv("MORVANE_SERVICE_BACKEND", "pidfiles", 1);
    struct Case {
        QStringList args;
        int code;
    };
    for (const Case& c : {Case{{"sshd", "/stop"}, 2}, Case{{"u_vssvcpro"}, 2}, Case{{"u_vssvcpro", "/start", "/stop"}, 2},
                          Case{{"U_VSSVCPRO", "-STOP"}, 0}, Case{{"corrimar", "/Stop"}, 0}}) {
        QProcess p;
        p.setProcessEnvironment(home.environment());
        p.start(QString(mrv::test::program("ashwell")), c.args);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), c.code) << c.args.join(' ').toStdString();
    }
    ::unsetenv("MORVANE_SERVICE_BACKEND");
}

TEST(SchedulerServiceWindows, TheLogViewerShowsErrorLinesAndSkipsBadOnes)
{
    SchedulerHome home("0");
    const QDate today = QDate::currentDate();
    const QDate yesterday = today.addDays(-1);
    const auto write = [&](const QDate& day, const QByteArray& text) {
        QFile f(home.path("log/" + day.toString("yyyyMMdd") + ".log"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    const QByteArray stamp = yesterday.toString("yyyy/MM/dd").toLatin1();
    write(yesterday, stamp + " 10:00:00\tstarted\r\n" + "no tab here\r\n" + stamp + " 10:00:01\t\r\n" + stamp +
                         " 10:00:02\t\x01" "camera lost\r\n" + stamp + " 10:00:03\tthree\tparts\r\n");
    const QByteArray now = today.toString("yyyy/MM/dd").toLatin1();
    write(today, "20x1/01/01 00:00:00\tbad date\r\n" + now + " 08:00:00\tlater day\r\n");

    frmlog log;
    log.setRange(yesterday, today);
    QStringList rows;
    for (int i = 0; i < log.lvw->topLevelItemCount(); ++i) {
        const auto* item = log.lvw->topLevelItem(i);
        rows << item->text(0) + "|" + item->text(1) + "|" + item->data(0, Qt::UserRole).toString();
    }
    EXPECT_EQ(rows, (QStringList{stamp + " 10:00:00|started|1", stamp + " 10:00:02|camera lost|2",
                                 stamp + " 10:00:03|three|1", now + " 08:00:00|later day|1"}));
    const QIcon error = mrv::windows::IconTable::icon(QStringLiteral("logerror"), QStringLiteral("scheduler"));
    EXPECT_EQ(log.lvw->topLevelItem(1)->icon(0).cacheKey() == error.cacheKey() ||
                  log.lvw->topLevelItem(1)->icon(0).pixmap(16).toImage() == error.pixmap(16).toImage(),
              true);

    // A last day before the first reads the first day only.
    log.setRange(today, yesterday);
    ASSERT_EQ(log.lvw->topLevelItemCount(), 1);
    EXPECT_EQ(log.lvw->topLevelItem(0)->text(1), QStringLiteral("later day"));
}

// Rows of a reply: a deleted program or camera is named by the text "Error" and the
// other processes still show; names come back as stored; a refresh keeps the
// rows chosen.
TEST(SchedulerServiceWindows, TheListNamesDeletedProgramsAndCameras)
{
    SchedulerHome home("0");
    home.openDb();
    home.exec(mrv::brennix::Sql("insert into prog (cod,nm,tpe,actv) values (4,?,3,1)") << QStringLiteral("D'Arcy's gate"));
    frmprocs list;
    const double start = mrv::brennix::toDayNumber(QDateTime(QDate(2026, 12, 19), QTime(8, 30, 0)));
    list.ShowProcs({{11, 4, 1, 2, start, 0}, {12, 9, 77, 4, start, start - 1}, {13, 4, 2, 0, start, 0}});
    QStringList rows;
    for (int i = 0; i < list.Lvw->topLevelItemCount(); ++i) {
        const auto* item = list.Lvw->topLevelItem(i);
        rows << item->text(0) + "|" + item->text(1) + "|" + item->text(2) + "|" + item->text(4) + "|" + item->text(5);
    }
    const QString next = list.Lvw->topLevelItem(1)->text(4);
    EXPECT_FALSE(next.isEmpty());
    EXPECT_EQ(rows, (QStringList{"D'Arcy's gate|Camera 1|" + GetText(264) + "||",
                                 GetText(706) + "|" + GetText(706) + "|" + GetText(262) + "|" + next + "|00:00:00",
                                 "D'Arcy's gate|Camera 2|" + GetText(265) + "||"}));
    list.Lvw->topLevelItem(0)->setSelected(true);
    list.Lvw->topLevelItem(2)->setSelected(true);
    EXPECT_EQ(list.GetSelectedProcs(), (std::vector<std::int32_t>{11, 13}));
    // The next refresh, with process 12 gone and a new one, keeps the
    // operator's choice for the command about to be taken from the menu.
    list.Lvw->setCurrentItem(list.Lvw->topLevelItem(2), 0, QItemSelectionModel::NoUpdate);
    list.ShowProcs({{14, 4, 1, 0, start, 0}, {13, 4, 2, 1, start, 0}, {11, 4, 1, 2, start, 0}});
    EXPECT_EQ(list.GetSelectedProcs(), (std::vector<std::int32_t>{13, 11}));
    ASSERT_NE(list.Lvw->currentItem(), nullptr);
    EXPECT_EQ(list.Lvw->currentItem()->text(1), QStringLiteral("Camera 2"));
}

// The list as the main window shows it at 1024 × 768: the start and end
// dates whole while the row has room; the camera column takes what the
// others leave.
TEST(SchedulerServiceWindows, TheListShowsItsDatesWholeWhileTheRowHasRoom)
{
    SchedulerHome home("0");
    home.openDb();
    home.exec(mrv::brennix::Sql("insert into prog (cod,nm,tpe,actv) values (4,?,0,1)") << QStringLiteral("Night"));
    frmprocs list;
    list.resize(1024, 690);
    list.show();
    const double start = mrv::brennix::toDayNumber(QDateTime(QDate(2026, 12, 19), QTime(18, 30, 0)));
    const double end = mrv::brennix::toDayNumber(QDateTime(QDate(2026, 12, 20), QTime(7, 45, 30)));
    list.ShowProcs({{11, 4, 1, 1, start, end}});
    ASSERT_EQ(list.Lvw->topLevelItemCount(), 1);
    QTreeWidget& lvw = *list.Lvw;
    int total = 0;
    for (int c = 0; c < lvw.columnCount(); ++c) {
        SCOPED_TRACE(c);
        const QString text = lvw.topLevelItem(0)->text(c);
        // The text with the room a cell keeps round it (its icon's included).
        const int needed = std::max(lvw.header()->sectionSizeHint(c),
                                    static_cast<QAbstractItemView&>(lvw).sizeHintForIndex(lvw.model()->index(0, c)).width());
        EXPECT_GE(lvw.columnWidth(c), needed) << "\"" << text.toStdString() << "\" is cut";
        // The room left goes to the camera's name, not to another column.
        if (c != 1) {
            EXPECT_LE(lvw.columnWidth(c), needed + 16);
        }
        total += lvw.columnWidth(c);
    }
    EXPECT_LE(total, lvw.viewport()->width()) << "the row runs past the list";
    EXPECT_GE(total, lvw.viewport()->width() - 1) << "room left empty";
}

// The windows' own texts, in the installation's language (English), not
// those of other programs' numbers nor untranslated words.
TEST(SchedulerServiceWindows, HeadingsAreTheSchedulersOwnTexts)
{
    SchedulerHome home("0");
    home.openDb();
    const auto headers = [](QTreeWidget* list) {
        QStringList out;
        for (int c = 0; c < list->columnCount(); ++c)
            out << list->headerItem()->text(c);
        return out;
    };
    frmprocs list;
    EXPECT_EQ(list.Lvw->headerItem()->text(0), QStringLiteral("Program"));
    frmlog log;
    EXPECT_EQ(log.Frame1->title(), QStringLiteral("Search parameters"));
    EXPECT_EQ(headers(log.lvw), (QStringList{"Date and time", "Message"}));
    frmCams cams;
    EXPECT_TRUE(headers(cams.LvwCams).contains(QStringLiteral("Network user"))) << headers(cams.LvwCams).join('|').toStdString();
}

TEST(SchedulerServiceWindows, TheMainWindowsKeysShowTheServicePanels)
{
    SchedulerHome home("0");
    ASSERT_EQ(start({}), main_mdl::kRunning);
    frmmainb* main = main_mdl::MainWindow();
    main->ButtonClick("procs");
    EXPECT_NE(qobject_cast<frmprocs*>(main->panel()), nullptr);
    EXPECT_FALSE(main->button("add")->isEnabled());
    main->ButtonClick("log");
    EXPECT_NE(qobject_cast<frmlog*>(main->panel()), nullptr);
    main->close();
}

TEST(SchedulerServiceWindows, TimeLeftNeverGoesBelowZero)
{
    const QDateTime now(QDate(2026, 12, 19), QTime(12, 0, 0));
    struct Case {
        QDateTime next;
        const char* text;
    };
    for (const Case& c : {Case{now.addSecs(3725), "01:02:05"}, Case{now.addSecs(2 * 86400 + 61), "2 00:01:01"},
                          Case{now.addSecs(-30), "00:00:00"}, Case{now, "00:00:00"}})
        EXPECT_EQ(frmprocs::TimeLeft(now, c.next), QString::fromLatin1(c.text));
}

} // namespace
} // namespace mrv::scheduler::test
