// The scheduler in remote mode against a real publishing service over the
// installation's database: it lists and stores programs there (names with
// apostrophes intact, the program and its rows in one statement batch), and
// a wrong channel password stops the start with messages 1098 and 1099.
#include "SchedulerFixture.h"

#include "mrvscheduler/C_Prog.h"
#include "mrvscheduler/frmCams.h"
#include "mrvscheduler/frmNewProg.h"
#include "mrvscheduler/frmProgProps.h"
#include "mrvscheduler/frmgen.h"
#include "mrvscheduler/frmproglist.h"

#include "LoopbackPort.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace mrv::scheduler::test {
namespace {

using mrv::desktoptest::spinUntil;
using mrv::lang::mdl_ml::GetTextOrEnglish;

class Server {
public:
    explicit Server(const SchedulerHome& home)
    {
        home.exec("insert into prms (nm,val) values ('PUB','Chan-Secret1')");
        port = mrv::brennix::test::freeLoopbackPort();
        process.setProcessEnvironment(home.environment());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QString(mrv::test::program("lindqvar")), {QStringLiteral("-DEBUG$PORT#%1").arg(port)});
        EXPECT_TRUE(process.waitForStarted(30000));
        const QString log = home.path(QStringLiteral("log/pub%1.log").arg(QDate::currentDate().toString("yyyyMMdd")));
        QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired()) {
            QFile f(log);
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains("Listening on port"))
                break;
            process.waitForFinished(50);
        }
    }
    ~Server()
    {
        process.terminate();
        process.waitForFinished(30000);
    }
    QString item(const char* readOnly = "") const
    {
        return QStringLiteral("REMOTE#Depot#127.0.0.1#%1#-###%2").arg(port).arg(QString::fromLatin1(readOnly));
    }
    int port = 0;
    QProcess process;
};

TEST(SchedulerRemote, ListsAndStoresProgramsOnTheServer)
{
    SchedulerHome home("0");
    home.exec(mrv::brennix::Sql("insert into prog (cod,nm,tpe,actv,rtm,wm,wmsc) values (0,'O''Hara''s yard',1,0,0,0,0)"));
    Server server(home);
    ASSERT_EQ(start({server.item()}, "Chan-Secret1\n"), main_mdl::kRunning);
    frmmainb* main = main_mdl::MainWindow();
    ASSERT_TRUE(main_mdl::Db().Remote());
    EXPECT_FALSE(main->button("service")->isVisible());
    EXPECT_FALSE(main->button("procs")->isVisible());
    auto* list = qobject_cast<frmproglist*>(main->panel());
    ASSERT_EQ(list->Lvw->count(), 1);
    EXPECT_EQ(list->Lvw->item(0)->text(), QStringLiteral("O'Hara's yard"));

    main->ButtonClick("add");
    frmNewProg* wizard = main->wizard();
    wizard->Option2->click();
    wizard->Cmd_next->click();
    frmProgProps* props = wizard->props();
    qobject_cast<frmgen*>(props->page(1))->txtName->setText(QStringLiteral("D'Arcy's gate"));
    ASSERT_TRUE(qobject_cast<frmCams*>(props->page(4))->AddCamera(1));
    QPointer<frmNewProg> watch(wizard);
    wizard->Cmd_end->click();
    EXPECT_TRUE(spinUntil([&] { return watch.isNull(); }, 60000));
    EXPECT_EQ(home.rows("select cod,tpe,nm from prog order by cod"),
              (QStringList{"0|1|O'Hara's yard", "1|1|D'Arcy's gate"}));
    EXPECT_EQ(home.rows("select cpr,ccam from progcam"), QStringList{"1|1"});
    ASSERT_EQ(list->Lvw->count(), 2);

    // Opening a stored program loads it from the server.
    list->Lvw->setCurrentRow(1);
    list->OpenSelected();
    ASSERT_NE(list->dialog(), nullptr);
    EXPECT_EQ(list->dialog()->prog().nm, QStringLiteral("D'Arcy's gate"));
    EXPECT_EQ(list->dialog()->prog().Cams.size(), 1);
    list->dialog()->close();

    // Deleting removes its rows on the server.
    list->Lvw->setCurrentRow(1);
    home.boxes.answer = QMessageBox::Yes;
    main->ButtonClick("del");
    EXPECT_EQ(home.rows("select cod from prog"), QStringList{"0"});
    EXPECT_EQ(home.rows("select count(*) from progcam"), QStringList{"0"});
    EXPECT_EQ(list->Lvw->count(), 1);
    main->close();
}

TEST(SchedulerRemote, AWrongChannelPasswordStopsTheStart)
{
    SchedulerHome home("0");
    Server server(home);
    EXPECT_EQ(start({server.item()}, "Wrong-Secret\n"), main_mdl::kExitFailed);
    EXPECT_EQ(main_mdl::MainWindow(), nullptr);
    ASSERT_EQ(home.boxes.shown.size(), 1);
    EXPECT_EQ(home.boxes.shown[0], GetTextOrEnglish(1098) + QStringLiteral("\r\n") + GetTextOrEnglish(1099));
    EXPECT_EQ(home.boxes.titles[0], GetTextOrEnglish(904));
}

TEST(SchedulerRemote, AReadOnlyServerRefusesAddingAndDeleting)
{
    SchedulerHome home("0");
    Server server(home);
    ASSERT_EQ(start({server.item("1")}, "Chan-Secret1\n"), main_mdl::kRunning);
    frmmainb* main = main_mdl::MainWindow();
    main->ButtonClick("add");
    EXPECT_EQ(main->wizard(), nullptr);
    main->ButtonClick("del");
    EXPECT_EQ(home.boxes.shown, (QStringList{GetTextOrEnglish(1027), GetTextOrEnglish(1027)}));
    main->close();
}

} // namespace
} // namespace mrv::scheduler::test
