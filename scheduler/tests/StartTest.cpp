// The scheduler's start and main window: the login rule, what the user log
// says of a run, the wizard storing a program, the program list's rights
// and the "raise" of a second start.
#include "SchedulerFixture.h"

#include "mrvscheduler/C_Prog.h"
#include "mrvscheduler/FrmAnual.h"
#include "mrvscheduler/frmCams.h"
#include "mrvscheduler/frmNewProg.h"
#include "mrvscheduler/frmPrivsPage.h"
#include "mrvscheduler/frmProgProps.h"
#include "mrvscheduler/frmSem.h"
#include "mrvscheduler/frmgen.h"
#include "mrvscheduler/frmproglist.h"

#include "mrvplayer/TimePicker.h"
#include "mrvprivs/frmprivs.h"

#include "mrv/platform/AppRegistry.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace mrv::scheduler::test {
namespace {

using mrv::desktoptest::spinUntil;
using mrv::lang::mdl_ml::GetText;

const QByteArray kRootInput = QByteArray(kRootPassword) + '\n';

TEST(SchedulerStart, ARunLogsItsStartItsPanelsAndItsEnd)
{
    SchedulerHome home("1");
    ASSERT_EQ(start({"LOGIN#root#-"}, kRootInput), main_mdl::kRunning);
    frmmainb* main = main_mdl::MainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->windowTitle(), GetText(240));
    EXPECT_NE(qobject_cast<frmproglist*>(main->panel()), nullptr);
    for (const char* key : {"add", "del", "graph", "procs", "proglist", "log", "service"})
        EXPECT_NE(main->button(QString::fromLatin1(key)), nullptr) << key;
    EXPECT_TRUE(main->button("add")->isEnabled());
    // Flat keys: the toolkit drawing them is past the version that has them.
    ASSERT_GE(main_mdl::State().CommonControlsVersion, 55);
    for (QAction* a : main->Tb->actions()) {
        if (auto* key = qobject_cast<QToolButton*>(main->Tb->widgetForAction(a))) {
            EXPECT_TRUE(key->autoRaise()) << a->objectName().toStdString();
        }
    }
    // Listed among the user's programs with the scheduler's own id.
    bool listed = false;
    for (const auto& app : mrv::platform::AppRegistry::list())
        listed = listed || (app.pid == ::getpid() && app.appId == main_mdl::kAppId);
    EXPECT_TRUE(listed);
    main->close();
    EXPECT_EQ(home.userLogIds(), (QList<int>{159, 5068, 1077}));
}

TEST(SchedulerStart, APasswordOnTheCommandLineDoesNotSignIn)
{
    // The right password, but in argv: the login window asks instead; closed
    // without a sign-in, the start ends with no main window.
    SchedulerHome home("1");
    const int windows = mrv::desktoptest::closingModals([] {
        EXPECT_EQ(start({QStringLiteral("LOGIN#root#") + QString::fromLatin1(kRootPassword)}), main_mdl::kExitDone);
    });
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(main_mdl::MainWindow(), nullptr);
    EXPECT_FALSE(home.userLogIds().contains(159));
}

TEST(SchedulerStart, TheLoginRuleAndTheRightToUseTheScheduler)
{
    {
        // No login setting: the scheduler refuses to start.
        SchedulerHome home(nullptr);
        EXPECT_EQ(start({}), main_mdl::kExitFailed);
        EXPECT_EQ(main_mdl::MainWindow(), nullptr);
        ASSERT_EQ(home.boxes.shown.size(), 1);
    }
    {
        // A user without 0x4000 is refused with message 1095; one without
        // 0x8000 sees the add and delete keys disabled.
        SchedulerHome home("1");
        home.addUser(QStringLiteral("anna"), QStringLiteral("Anna-Password-1"), 0x1);
        home.addUser(QStringLiteral("bob"), QStringLiteral("Bob-Password-1"), 0x4000);
        EXPECT_EQ(start({"LOGIN#anna#-"}, "Anna-Password-1\n"), main_mdl::kExitDone);
        EXPECT_EQ(home.boxes.shown, QStringList{mrv::lang::mdl_ml::GetTextOrEnglish(1095)});
        main_mdl::ResetForTests();
        ASSERT_EQ(start({"LOGIN#bob#-"}, "Bob-Password-1\n"), main_mdl::kRunning);
        EXPECT_FALSE(main_mdl::MainWindow()->button("add")->isEnabled());
        EXPECT_FALSE(main_mdl::MainWindow()->button("del")->isEnabled());
        main_mdl::MainWindow()->ButtonClick("graph");
        main_mdl::MainWindow()->ButtonClick("proglist");
        EXPECT_FALSE(main_mdl::MainWindow()->button("add")->isEnabled());
        main_mdl::MainWindow()->close();
        const QList<int> ids = home.userLogIds();
        EXPECT_TRUE(ids.contains(1095));
    }
}

TEST(SchedulerStart, TheWizardStoresAControlInputProgramWithOneCamera)
{
    SchedulerHome home("0");
    ASSERT_EQ(start({}), main_mdl::kRunning);
    frmmainb* main = main_mdl::MainWindow();
    main->ButtonClick("add");
    frmNewProg* wizard = main->wizard();
    ASSERT_NE(wizard, nullptr);
    EXPECT_FALSE(main->isEnabled());
    EXPECT_TRUE(wizard->Option4->isEnabled());
    wizard->Option4->click();
    EXPECT_EQ(wizard->prog().Tpe, 3);
    wizard->Cmd_next->click();
    frmProgProps* props = wizard->props();
    EXPECT_EQ(props->TabS->count(), 5); // logins off: no privileges tab
    qobject_cast<frmgen*>(props->page(1))->txtName->setText(QStringLiteral("Gate's input"));

    auto* week = qobject_cast<frmSem*>(props->page(2));
    week->tmps->setTime(QStringLiteral("08:30"));
    week->tmpe->setTime(QStringLiteral("12:00"));
    week->imgAdd->click();
    auto* dated = qobject_cast<FrmAnual*>(props->page(3));
    dated->cboDate1->setDate(QDate(2019, 1, 1));
    dated->tmps->setTime(QStringLiteral("12:00"));
    dated->cboDate2->setDate(QDate(2019, 1, 2));
    dated->tmpe->setTime(QStringLiteral("06:00"));
    dated->imgAdd->click();

    // Without a camera the cameras page refuses and is shown.
    wizard->Cmd_end->click();
    EXPECT_EQ(home.boxes.shown.value(0), mrv::lang::mdl_ml::GetTextOrEnglish(1044));
    EXPECT_EQ(props->TabS->currentIndex(), 3);
    EXPECT_EQ(home.rows("select count(*) from prog"), QStringList{"0"});

    ASSERT_TRUE(qobject_cast<frmCams*>(props->page(4))->AddCamera(2));
    QPointer<frmNewProg> watch(wizard);
    wizard->Cmd_end->click();
    EXPECT_TRUE(spinUntil([&] { return watch.isNull(); }, 30000));
    EXPECT_TRUE(main->isEnabled());
    EXPECT_EQ(home.rows("select cod,tpe,nm from prog"), QStringList{"0|3|Gate's input"});
    EXPECT_EQ(home.rows("select cpr,ccam from progcam"), QStringList{"0|2"});
    EXPECT_EQ(home.rows("select d,tms,tme from progsem"), QStringList{"1|2078|3072"});
    // Day numbers with "." whatever the locale.
    EXPECT_EQ(home.rows("select cpr,cast(dates as text),cast(datee as text) from progan"),
              QStringList{"0|43466.5|43467.25"});
    auto* list = qobject_cast<frmproglist*>(main->panel());
    ASSERT_EQ(list->Lvw->count(), 1);
    EXPECT_EQ(list->Lvw->item(0)->text(), QStringLiteral("Gate's input"));

    // Deleting asks first, then removes every row of the program.
    list->Lvw->setCurrentRow(0);
    home.boxes.answer = QMessageBox::No;
    main->ButtonClick("del");
    EXPECT_EQ(home.rows("select count(*) from prog"), QStringList{"1"});
    home.boxes.answer = QMessageBox::Yes;
    main->ButtonClick("del");
    EXPECT_EQ(home.boxes.questions.value(0), mrv::lang::mdl_ml::GetTextOrEnglish(2013));
    EXPECT_EQ(list->Lvw->count(), 0);
    for (const char* table : {"prog", "progsem", "progcam"})
        EXPECT_EQ(home.rows(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))), QStringList{"0"});
    main->close();
}

TEST(SchedulerStart, RootWithLoginsOnGivesUsersTheirRightsOnANewProgram)
{
    SchedulerHome home("1");
    home.addUser(QStringLiteral("bob"), QStringLiteral("Bob-Password-1"), 0x4000);
    ASSERT_EQ(start({"LOGIN#root#-"}, kRootInput), main_mdl::kRunning);
    frmmainb* main = main_mdl::MainWindow();
    main->ButtonClick("add");
    frmNewProg* wizard = main->wizard();
    wizard->Cmd_next->click();
    frmProgProps* props = wizard->props();
    ASSERT_EQ(props->TabS->count(), 6);
    auto* privs = qobject_cast<frmPrivsPage*>(props->page(6))->privs;
    EXPECT_EQ(privs->userMask("bob"), 0x4000);
    privs->selectUser("bob");
    privs->setNode(0x10000, true);
    ASSERT_TRUE(qobject_cast<frmCams*>(props->page(4))->AddCamera(1));
    QPointer<frmNewProg> watch(wizard);
    wizard->Cmd_end->click();
    EXPECT_TRUE(spinUntil([&] { return watch.isNull(); }, 30000));
    EXPECT_EQ(home.rows("select usr,priv from objpriv where ObjType=7 order by usr"),
              (QStringList{"bob|81920"}));
    // The stored program opened from the list; closing the main window
    // closes its dialog first.
    auto* list = qobject_cast<frmproglist*>(main->panel());
    list->Lvw->setCurrentRow(0);
    list->OpenSelected();
    ASSERT_NE(list->dialog(), nullptr);
    // The properties alone: the wizard's type step is not there to go to.
    EXPECT_TRUE(list->dialog()->Cmd_next->isHidden());
    EXPECT_TRUE(list->dialog()->Cmd_end->isEnabled());
    main->close();
    const QList<int> ids = home.userLogIds();
    EXPECT_TRUE(ids.contains(5108));
    EXPECT_TRUE(ids.contains(5069));
    ASSERT_GE(ids.size(), 3);
    EXPECT_EQ(ids.mid(ids.size() - 3), (QList<int>{5062, 5081, 1077}));
}

TEST(SchedulerStart, TheListShowsWhatTheUserMaySee)
{
    SchedulerHome home("1");
    home.addUser(QStringLiteral("bob"), QStringLiteral("Bob-Password-1"), 0x4000);
    for (int cod : {0, 1, 2})
        home.exec(mrv::brennix::Sql("insert into prog (cod,nm,tpe,actv,rtm,wm,wmsc) values (?,?,0,0,0,0,0)")
                  << cod << QStringLiteral("P%1").arg(cod));
    // P1: a row for bob without 0x4000; P2: a row for another user only.
    home.exec(mrv::brennix::Sql("insert into objpriv (idObj,ObjType,usr,priv) values (1,7,'bob',65536),(2,7,'eve',16384)"));
    ASSERT_EQ(start({"LOGIN#bob#-"}, "Bob-Password-1\n"), main_mdl::kRunning);
    auto* list = qobject_cast<frmproglist*>(main_mdl::MainWindow()->panel());
    ASSERT_EQ(list->Lvw->count(), 1);
    EXPECT_EQ(list->Lvw->item(0)->text(), QStringLiteral("P0"));
    // Opening needs 0x10000, which bob's role lacks: refused, and told why.
    list->Lvw->setCurrentRow(0);
    list->OpenSelected();
    EXPECT_EQ(list->dialog(), nullptr);
    EXPECT_EQ(home.boxes.messages, QStringList{mrv::lang::mdl_ml::GetTextOrEnglish(29860)});

    // A right changed meanwhile counts only for a list made anew.
    home.exec(mrv::brennix::Sql("update objpriv set priv=? where idObj=1 and usr='bob'") << (0x4000 | 0x10000));
    list->LoadProgList();
    EXPECT_EQ(list->Lvw->count(), 1);
    main_mdl::MainWindow()->ButtonClick("proglist");
    list = qobject_cast<frmproglist*>(main_mdl::MainWindow()->panel());
    EXPECT_EQ(list->Lvw->count(), 2);

    // A database below level 60 has no control-input programs.
    mrv::brennix::CGlobal::setGlobalVersion(50);
    main_mdl::MainWindow()->setEnabled(true);
    auto* old = new frmNewProg(main_mdl::MainWindow()); // closed with the main window
    EXPECT_FALSE(old->Option4->isEnabled());
    mrv::brennix::CGlobal::setGlobalVersion(70);
    main_mdl::MainWindow()->close();
    EXPECT_TRUE(home.userLogIds().contains(1040));
}

TEST(SchedulerStart, ASecondStartRaisesTheFirstWindow)
{
    SchedulerHome home("0");
    ASSERT_EQ(start({}), main_mdl::kRunning);
    frmmainb* main = main_mdl::MainWindow();
    main->setWindowState(Qt::WindowMinimized);
    QProcess second;
    second.setProcessEnvironment(home.environment());
    second.start(QString(mrv::test::program("scheduler")), {});
    ASSERT_TRUE(second.waitForStarted(60000));
    EXPECT_TRUE(spinUntil([&] { return !(main->windowState() & Qt::WindowMinimized); }, 120000));
    EXPECT_TRUE(spinUntil([&] { return second.state() == QProcess::NotRunning; }, 120000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(main_mdl::MainWindow(), main);
    main->close();
}

} // namespace
} // namespace mrv::scheduler::test
