// The console's windows over the supervision client and the record files:
// the server-state view fed by a fake supervision service, the log viewer
// over three fixture days and its search panel.
#include "ConsoleFixture.h"

#include "C_Supfile.h"
#include "FakeSupService.h"
#include "SupClientCtrl.h"

#include "ombrisk/LogItems.h"
#include "ombrisk/frmAdviseRep.h"
#include "ombrisk/frmLog.h"
#include "ombrisk/frmMain.h"
#include "ombrisk/frmSearch.h"
#include "ombrisk/frmServerState.h"

#include "mrvlang/mdl_ml.h"
#include "mrvplayer/TimePicker.h"

#include <mrv/test/PeerProcess.h>

#include <QCalendarWidget>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QStackedWidget>
#include <QScopeGuard>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QTimer>
#include <QTreeWidget>

#include "mrv/platform/NamedMutex.h"

#include <thread>

using namespace mrv::ombrisk;
using namespace mrv::supervision::fake;
using mrv::desktoptest::spinUntil;
using mrv::lang::mdl_ml::GetText;
using test::ConsoleHome;

namespace {

// Node key and picture of each tree node.
QStringList supNodes(QTreeWidget* tree)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out << tree->topLevelItem(i)->data(0, Qt::UserRole).toString() + QLatin1Char('=') +
                   QString::number(tree->topLevelItem(i)->data(0, frmServerState::kPictureRole).toInt());
    return out;
}

class OmbriskServerState : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = std::make_unique<ConsoleHome>();
        ASSERT_EQ(test::start({}), mdl_main::kRunning);
        ASSERT_TRUE(service.listen());
    }
    void TearDown() override { home.reset(); }
    std::unique_ptr<ConsoleHome> home;
    FakeSupService service;
};

} // namespace

TEST_F(OmbriskServerState, ShowsTheStatesTheServiceSends)
{
    const QByteArray states = stateFrame({
        {1, itemText(0, 3, "Disk check", "1$C:@87.5@12.9@low$D:@40@60.2@ok$")},
        {1, itemText(1, 3, "Clock check", "0$")},
        {1, itemText(2, 3, "Reachability", "")},
        {1, itemText(3, 3, "Video check", "2$4@Gate@OK$7@Yard@ERROR$")},
        {1, itemText(4, 3, "Files", "2$a.dsc$$b.dsc")},
        {1, itemText(5, 1, "stopped", "")},
        {1, itemText(6, 3, "server", "")},
    });
    service.setStateReply(states);
    frmServerState view;
    view.ServerId = 0;
    view.ServerHost = QStringLiteral("127.0.0.1");
    view.ServerPort = service.port();
    view.LoginConf = QStringLiteral("3#1#0#0#1#1#1#1#1#1#1#1#1#1");
    view.Load();
    view.resize(900, 500);
    view.show();
    EXPECT_EQ(view.windowTitle(), GetText(688) + QStringLiteral(" : 127.0.0.1"));
    ASSERT_TRUE(spinUntil([&] { return view.lblFecha[5]->text().size() > 0; }));
    EXPECT_EQ(service.received(0), "3#1#0#0#1#1#1#1#1#1#1#1#1#1");

    const struct {
        int monitor;
        const char* count;
        int picture;
        QStringList rows;
    } cases[] = {
        {0, "1", 3, {"C:|87.5 %|12 %|low", "D:|40 %|60 %|ok"}},
        {1, "0", 1, {}},
        {2, "", 1, {}},
        {3, "2", 3, {"Gate|OK", "Yard|ERROR"}}, // the trailing empty entry ends the list
        {4, "2", 3, {"a.dsc", "", "b.dsc"}},    // empty entries stay in the file list
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.monitor);
        EXPECT_EQ(view.lblNumErr[c.monitor]->text(), QString::fromLatin1(c.count));
        EXPECT_EQ(view.statePicture(c.monitor), c.picture);
        EXPECT_EQ(test::rows(view.Lvw[c.monitor]), c.rows);
        EXPECT_EQ(view.lblproc[c.monitor]->text(), mdl_main::MonitorName(c.monitor));
    }
    EXPECT_EQ(view.Lvw[3]->topLevelItem(1)->data(0, Qt::UserRole).toString(), QStringLiteral("c1"));
    // The services monitor: type 1 without details names the recording service.
    EXPECT_EQ(view.statePicture(5), 2);
    EXPECT_EQ(view.lbldesc5->text(), QStringLiteral("stopped"));
    EXPECT_EQ(view.lblnm->text(), QStringLiteral("u_vssvcpro"));
    EXPECT_EQ(view.lbl1->text(), GetText(593));
    EXPECT_EQ(supNodes(view.tvwServers), (QStringList{"p0=3", "p1=1", "p2=1", "p3=3", "p4=3", "p5=2"}));
    EXPECT_EQ(view.lblFecha[3]->text(),
              QLocale().toString(QDateTime(QDate(2023, 3, 15), QTime(12, 0)), QLocale::ShortFormat));

    // A program path names its folder and file.
    view.NewServerState(0, 5, 0, 0, QStringLiteral("runs"), QStringLiteral("20230315120000"),
                        QStringLiteral("C:\\Program Files\\Morvane\\corrimar.exe$x"));
    EXPECT_EQ(view.lblnm->text(), QStringLiteral("C:\\Program Files\\Morvane\\"));
    EXPECT_EQ(view.lbldesc2->text(), QStringLiteral("corrimar"));
    EXPECT_EQ(view.statePicture(5), 1);

    // The panels follow the tabs and the tree.
    view.TabClick(4);
    EXPECT_EQ(view.panels->currentIndex(), 3);
    EXPECT_EQ(view.tvwServers->currentItem()->data(0, Qt::UserRole).toString(), QStringLiteral("p3"));
    view.NodeClick(view.tvwServers->topLevelItem(1));
    EXPECT_EQ(view.TabSt->currentIndex(), 1);
    EXPECT_EQ(view.panels->currentIndex(), 1);

    // The same column three times: ascending, descending, ascending.
    view.TabClick(4);
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        view.ColumnClick(3, 0);
        names << view.Lvw[3]->topLevelItem(0)->text(0);
    }
    EXPECT_EQ(names, (QStringList{"Gate", "Yard", "Gate"}));

    // The window shows what it holds.
    view.TabClick(1);
    const QImage grab = view.grab().toImage();
    EXPECT_TRUE(mrv::desktoptest::grabContent(view.Lvw[0]->grab().toImage()).drawn) << "the disk rows";
    EXPECT_GE(mrv::desktoptest::grabContent(grab, view.tvwServers->geometry()).colours, 3) << "names and pictures";

    // A lost connection leaves one node with the error picture.
    service.closeClients();
    ASSERT_TRUE(spinUntil([&] { return view.tvwServers->topLevelItemCount() == 1; }));
    EXPECT_EQ(supNodes(view.tvwServers), QStringList{"p-1=3"});
    EXPECT_EQ(view.tvwServers->topLevelItem(0)->text(0), GetText(698));
    view.CloseSupSession();
}

namespace {

// Three fixture days (14 to 16 March 2023) made from their hex dumps, as
// xxd -r makes them, in the installation's log folder.
void installFixtureDays(const ConsoleHome& home)
{
    for (const char* day : {"20230314", "20230315", "20230316"})
        for (const char* ext : {"sup", "sph"}) {
            const std::string hex =
                mrv::test::source(std::string("supervision/ombrisk/tests/fixtures/") + day + "." + ext + ".hex");
            const std::string out = home.path(QStringLiteral("log/%1.%2").arg(day, ext)).toStdString();
            const auto run = mrv::test::runProgram({"sh", "-c", "xxd -r -p '" + hex + "' > '" + out + "'"});
            ASSERT_EQ(run.exit, 0) << run.err;
        }
}

class OmbriskLogViewer : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = std::make_unique<ConsoleHome>();
        // The texts the saved list holds, as the golden file has them.
        home->changeTexts({{228, "Information"}, {554, "Warning"}, {706, "Error"}, {577, "Disk space"},
                           {575, "Camera clocks"}, {574, "Camera connection"}, {591, "Recording files"},
                           {592, "Services"}, {568, "Units in error"}});
        ASSERT_EQ(test::start({}), mdl_main::kRunning);
        installFixtureDays(*home);
    }
    void TearDown() override { home.reset(); }

    // Searches with the panel: every box ticked, the interval from day1 t1
    // to day2 t2.
    static void searchInterval(frmLog& log, const QDate& d1, const QString& t1, const QDate& d2, const QString& t2)
    {
        frmSearch* panel = log.searchPanel();
        panel->chkInterval->setChecked(true);
        panel->IntervalClick();
        panel->cboDate1->setText(QLocale().toString(d1, frmSearch::dateFormat()));
        panel->cboDate2->setText(QLocale().toString(d2, frmSearch::dateFormat()));
        panel->tpInitTime->setTime(t1);
        panel->tpEndTime->setTime(t2);
        panel->Find();
    }
    std::unique_ptr<ConsoleHome> home;
};

// The rows' text and time columns.
QStringList textsAndTimes(QTreeWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(2) + QLatin1Char('@') + list->topLevelItem(i)->text(3);
    return out;
}

} // namespace

TEST_F(OmbriskLogViewer, ListsTodayThenAnIntervalOverThreeDays)
{
    {
        mrv::supervision::C_Supfile today;
        ASSERT_EQ(today.LockFile(), 0);
        ASSERT_EQ(today.WriteFile(QStringLiteral("2#0#0#Written today#")), 0);
        today.UnLockFile();
    }
    frmLog log;
    log.show();
    ASSERT_EQ(log.lvw->topLevelItemCount(), 1) << "today's items only";
    EXPECT_EQ(log.lvw->topLevelItem(0)->text(2), QStringLiteral("Written today"));
    EXPECT_EQ(log.lvw->currentItem(), log.lvw->topLevelItem(0));

    log.ToolbarClick(QStringLiteral("search"), true);
    ASSERT_NE(log.searchPanel(), nullptr);
    searchInterval(log, QDate(2023, 3, 14), QStringLiteral("12:00"), QDate(2023, 3, 16), QStringLiteral("12:00"));
    EXPECT_EQ(log.ProcSearch, QStringLiteral("0#1#2#3#4#5#6#"));
    EXPECT_EQ(log.TypeSearch, QStringLiteral("0#1#2#"));
    EXPECT_EQ(textsAndTimes(log.lvw), (QStringList{
                                          "Yard answers late@14/03/2023 18:00:00",
                                          "Disk check ended@15/03/2023 12:00:00",
                                          QString::fromUtf8("Cámara sin señal@15/03/2023 21:36:00"),
                                          "Clock check failed@15/03/2023 22:48:00",
                                          "Orphan files@16/03/2023 06:00:00",
                                      }));
    // A result with failures shows the error icon and its count; a details
    // rule that finds no part to show lists the item's details as they are.
    const QTreeWidgetItem* result = log.lvw->topLevelItem(1);
    EXPECT_EQ(result->text(0), mdl_main::MessageTypeName(3));
    EXPECT_EQ(result->text(4), QStringLiteral("3 ") + GetText(568));
    EXPECT_EQ(log.lvw->topLevelItem(2)->text(4), QStringLiteral("4@Gate@ERROR"));
    EXPECT_EQ(log.lvw->topLevelItem(3)->text(4), QStringLiteral("no detail part"));
    EXPECT_EQ(log.lvw->topLevelItem(4)->text(4), QStringLiteral("2a.dsc"));

    // Only one monitor and one type ticked.
    log.searchPanel()->chkProc[2]->setChecked(false);
    log.searchPanel()->chkType[0]->setChecked(false);
    log.searchPanel()->Find();
    EXPECT_EQ(log.ProcSearch, QStringLiteral("0#1#3#4#5#6#"));
    EXPECT_EQ(textsAndTimes(log.lvw).size(), 2) << textsAndTimes(log.lvw).join('\n').toStdString();

    // An end before the start lists nothing; a day without files has its own row.
    searchInterval(log, QDate(2023, 3, 16), QStringLiteral("00:00"), QDate(2023, 3, 14), QStringLiteral("00:00"));
    EXPECT_EQ(log.lvw->topLevelItemCount(), 0);
    log.searchPanel()->chkProc[2]->setChecked(true);
    log.searchPanel()->chkType[0]->setChecked(true);
    searchInterval(log, QDate(2023, 3, 13), QStringLiteral("00:00"), QDate(2023, 3, 14), QStringLiteral("08:00"));
    ASSERT_EQ(log.lvw->topLevelItemCount(), 2);
    EXPECT_EQ(log.lvw->topLevelItem(0)->text(2), GetText(705));
    EXPECT_EQ(log.lvw->topLevelItem(1)->text(2), QStringLiteral("Gate answers"));
    bool opened = false;
    {
        // The real opener comes back however this block is left: the next
        // cases open real reports.
        const auto realOpener = frmLog::reportOpener();
        const auto restore = qScopeGuard([&] { frmLog::reportOpener() = realOpener; });
        frmLog::reportOpener() = [&](frmLog*, QTreeWidgetItem*) { opened = true; };
        log.DoubleClick(log.lvw->topLevelItem(0));
        EXPECT_FALSE(opened) << "the row of a missing day opens nothing";
        log.DoubleClick(log.lvw->topLevelItem(1));
        EXPECT_TRUE(opened);
    }

    // Releasing the search button forgets every criterion.
    log.ToolbarClick(QStringLiteral("search"), false);
    EXPECT_EQ(log.searchPanel(), nullptr);
    EXPECT_TRUE(log.ProcSearch.isEmpty());
    EXPECT_EQ(log.InitTimeSearch, 0);
}

TEST_F(OmbriskLogViewer, TheDaysLockIsFreeWhileTheRowsAreAdded)
{
    {
        mrv::supervision::C_Supfile today;
        ASSERT_EQ(today.LockFile(), 0);
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(today.WriteFile(QStringLiteral("2#0#0#Finding %1#").arg(i)), 0);
        today.UnLockFile();
    }
    // A monitor writing while the viewer lists the day: its lock (taken by
    // another thread, as another process would) is free whenever the viewer
    // lets events run.
    const std::string lockName =
        (mrv::supervision::C_Supfile::dayName(QDate::currentDate()) + QStringLiteral(".supMutex")).toStdString();
    int tries = 0, blocked = 0;
    QTimer monitor;
    monitor.setInterval(0);
    QObject::connect(&monitor, &QTimer::timeout, [&] {
        ++tries;
        std::thread([&] {
            mrv::platform::NamedMutex m(lockName);
            if (m.tryLock())
                m.unlock();
            else
                ++blocked;
        }).join();
    });
    monitor.start();
    frmLog log;
    monitor.stop();
    EXPECT_EQ(log.lvw->topLevelItemCount(), 5);
    EXPECT_GT(tries, 0);
    EXPECT_EQ(blocked, 0);
}

// Closing the console while the log viewer reads its days: the reading ends
// first, and the viewer goes with the console only then (under the address
// sanitizer a viewer deleted under its reading ends the test).
TEST_F(OmbriskLogViewer, ClosingTheConsoleWhileTheLogIsReadEndsTheReadingFirst)
{
    {
        mrv::supervision::C_Supfile today;
        ASSERT_EQ(today.LockFile(), 0);
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(today.WriteFile(QStringLiteral("2#0#0#Finding %1#").arg(i)), 0);
        today.UnLockFile();
    }
    QPointer<frmMain> main(mdl_main::MainWindow());
    ASSERT_NE(main, nullptr);
    main->MenuCommand(QStringLiteral("ViewLog"));
    QPointer<frmLog> log(qobject_cast<frmLog*>(main->m_FrmLog.data()));
    ASSERT_NE(log, nullptr);
    QTimer::singleShot(0, main, [main] { main->close(); });
    log->RefreshMessages();
    ASSERT_FALSE(log.isNull());
    EXPECT_LT(log->lvw->topLevelItemCount(), 5) << "the reading went on after the close";
    ASSERT_TRUE(mrv::desktoptest::spinUntil([&] { return log.isNull(); }, 30000));
}

TEST_F(OmbriskLogViewer, SearchPanelRules)
{
    frmLog log;
    log.show();
    log.ToolbarClick(QStringLiteral("search"), true);
    frmSearch* panel = log.searchPanel();
    // Nothing ticked: refused with a message, the list left as it was.
    for (QCheckBox* box : panel->chkProc)
        box->setChecked(false);
    log.ProcSearch = QStringLiteral("untouched");
    const qsizetype before = home->boxes.messages.size();
    panel->Find();
    EXPECT_EQ(log.ProcSearch, QStringLiteral("untouched"));
    ASSERT_EQ(home->boxes.messages.size(), before + 1);
    for (QCheckBox* box : panel->chkProc)
        box->setChecked(true);
    for (QCheckBox* box : panel->chkType)
        box->setChecked(false);
    panel->Find();
    EXPECT_EQ(home->boxes.messages.size(), before + 2);
    for (QCheckBox* box : panel->chkType)
        box->setChecked(true);

    // Switching the interval off: the next find lists today again.
    searchInterval(log, QDate(2023, 3, 14), QStringLiteral("00:00"), QDate(2023, 3, 16), QStringLiteral("23:59"));
    EXPECT_NE(log.InitTimeSearch, 0);
    panel->chkInterval->setChecked(false);
    panel->IntervalClick();
    EXPECT_FALSE(panel->cboDate1->isEnabled());
    panel->Find();
    EXPECT_EQ(log.InitTimeSearch, 0);
    EXPECT_EQ(log.EndTimeSearch, 0);

    // One calendar for both date boxes, driven by the mouse: a calendar that
    // closed at any click elsewhere would swallow these presses.
    log.resize(900, 700);
    log.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&log));
    panel->chkInterval->setChecked(true);
    panel->IntervalClick();
    QCalendarWidget* calendar = panel->DatePicker;
    const auto underBox = [&](QLineEdit* box) {
        const QPoint boxTop = box->mapTo(calendar->parentWidget(), QPoint(0, 0));
        return calendar->geometry().left() == boxTop.x() && calendar->geometry().bottom() + 1 == boxTop.y();
    };
    QTest::mouseClick(panel->dropDate1, Qt::LeftButton);
    ASSERT_TRUE(calendar->isVisible());
    EXPECT_TRUE(underBox(panel->cboDate1)) << "its bottom on the box's top, its left on the box's left";
    QTest::mouseClick(panel->cboDate2, Qt::LeftButton);
    EXPECT_TRUE(panel->cboDate2->hasFocus());
    EXPECT_TRUE(calendar->isVisible()) << "losing the focus does not close it";
    QTest::mouseClick(panel->dropDate1, Qt::LeftButton);
    EXPECT_FALSE(calendar->isVisible()) << "the same box twice closes it";
    QTest::mouseClick(panel->dropDate1, Qt::LeftButton);
    QTest::mouseClick(panel->dropDate2, Qt::LeftButton);
    ASSERT_TRUE(calendar->isVisible()) << "the other box moves it";
    EXPECT_TRUE(underBox(panel->cboDate2));
    emit calendar->clicked(QDate(2023, 3, 15));
    EXPECT_EQ(panel->cboDate2->text(), QLocale().toString(QDate(2023, 3, 15), frmSearch::dateFormat()));
    EXPECT_FALSE(calendar->isVisible());
    QTest::mouseClick(panel->dropDate1, Qt::LeftButton);
    QTest::keyClick(calendar, Qt::Key_Escape);
    EXPECT_FALSE(calendar->isVisible());
    // It lies on the viewer, so it goes with the panel.
    const QPointer<QCalendarWidget> held(calendar);
    log.ToolbarClick(QStringLiteral("search"), false);
    EXPECT_TRUE(held.isNull());
}

TEST_F(OmbriskLogViewer, DoubleClickOpensTheRowsReport)
{
    frmLog log;
    log.show();
    log.ToolbarClick(QStringLiteral("search"), true);
    searchInterval(log, QDate(2023, 3, 14), QStringLiteral("12:00"), QDate(2023, 3, 16), QStringLiteral("12:00"));
    ASSERT_EQ(log.lvw->topLevelItem(1)->text(2), QStringLiteral("Disk check ended"));
    // The report runs modal: it is read and closed from inside its own loop,
    // by a timer that ends with this case even when no report came.
    QStringList seen;
    QTimer poll;
    poll.setInterval(10);
    std::function<void()> readReport = [&] {
        auto* report = qobject_cast<frmAdviseRep*>(QApplication::activeModalWidget());
        if (!report)
            return;
        poll.stop();
        seen << report->label("lblproc")->text() + '|' + report->label("lbldesc")->text() + '|' +
                    report->label("lblFecha")->text() + '|' + report->label("lblUnitNum")->text() + '|' +
                    QString::number(report->Frame1[9]->isVisibleTo(report)) + '|' + rows(report->lvwUnit).join(';');
        report->close();
    };
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] { readReport(); });
    // Twice: each time a new window, filled anew.
    for (int pass = 0; pass < 2; ++pass) {
        poll.start();
        emit log.lvw->itemDoubleClicked(log.lvw->topLevelItem(1), 2);
        poll.stop();
    }
    const QString expected = mdl_main::MonitorName(0) + "|Disk check ended|15/03/2023 12:00:00|3|1|C:|87 %|13 %|low";
    EXPECT_EQ(seen, (QStringList{expected, expected}));
    EXPECT_TRUE(log.findChildren<frmAdviseRep*>().isEmpty()) << "closed reports go";
}

TEST_F(OmbriskLogViewer, SavedListMatchesTheGoldenFile)
{
    frmLog log;
    log.ToolbarClick(QStringLiteral("search"), true);
    searchInterval(log, QDate(2023, 3, 14), QStringLiteral("00:00"), QDate(2023, 3, 16), QStringLiteral("23:59"));
    ASSERT_EQ(log.lvw->topLevelItemCount(), 7);
    // The time column sorts by date, not by its day-first text.
    QStringList firsts;
    for (int i = 0; i < 3; ++i) {
        log.ColumnClick(3);
        firsts << log.lvw->topLevelItem(0)->text(3);
    }
    EXPECT_EQ(firsts, (QStringList{"14/03/2023 06:00:00", "16/03/2023 18:00:00", "14/03/2023 06:00:00"}));

    const QString saved = home->path(QStringLiteral("saved.slg"));
    {
        QFile longer(saved);
        ASSERT_TRUE(longer.open(QIODevice::WriteOnly));
        longer.write(QByteArray(5000, 'x'));
    }
    QString title;
    const frmLog::SaveDialog original = frmLog::saveDialog();
    frmLog::saveDialog() = [&](QWidget*, const QString& t, const QString&, const QString& suffix) {
        title = t;
        EXPECT_EQ(suffix, QStringLiteral("slg"));
        return saved;
    };
    log.ToolbarClick(QStringLiteral("saveas"));
    EXPECT_EQ(title, log.windowTitle());
    // The golden file was written in Windows-1252 with the English texts.
    const auto cmp = mrv::test::runProgram(
        {"cmp", saved.toStdString(), mrv::test::source("supervision/ombrisk/tests/fixtures/interval.slg")});
    EXPECT_EQ(cmp.exit, 0) << cmp.out;

    // Cancelled: nothing written.
    QFile::remove(saved);
    frmLog::saveDialog() = [](QWidget*, const QString&, const QString&, const QString&) { return QString(); };
    log.SaveMessagesAs();
    EXPECT_FALSE(QFile::exists(saved));
    frmLog::saveDialog() = original;
}

TEST(OmbriskLogItems, SavedLineWidths)
{
    const struct {
        QStringList columns;
        QString line;
    } cases[] = {
        {{QString(25, 'k'), "Disk space", "", "15/03/2023 12:00:00", "x"},
         QString(20, 'k') + "\tDisk space" + QString(30, ' ') + "\t" + QString(70, ' ') + "\t15/03/2023 12:00:00 \tx" +
             QString(99, ' ') + "\r\n"},
        {{}, QString(20, ' ') + "\t" + QString(40, ' ') + "\t" + QString(70, ' ') + "\t" + QString(20, ' ') + "\t" +
                 QString(100, ' ') + "\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LogItems::SaveLine(c.columns), c.line);
        EXPECT_EQ(LogItems::SaveLine(c.columns).count('\t'), 4);
    }
}
