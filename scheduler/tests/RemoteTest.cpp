// The scheduler in remote mode against a real publishing service over the
// installation's database: it lists and stores programs there (names with
// apostrophes intact, the program and its rows in one statement batch), and
// a wrong channel password stops the start with messages 1098 and 1099.
#include "SchedulerFixture.h"

#include "mrvscheduler/C_Prog.h"
#include "mrvscheduler/frmAddCam.h"
#include "mrvscheduler/frmCams.h"
#include "mrvscheduler/frmNewProg.h"
#include "mrvscheduler/frmProgProps.h"
#include "mrvscheduler/frmgen.h"
#include "mrvscheduler/frmlog.h"
#include "mrvscheduler/frmproglist.h"

#include "mrvlang/mdl_ml.h"

#include "desktoptest/PublishingPeer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>

namespace mrv::scheduler::test {
namespace {

using mrv::desktoptest::spinUntil;
using mrv::lang::mdl_ml::GetTextOrEnglish;

// The real publishing service over the home's database.
class Server : public mrv::desktoptest::PublishingPeer {
public:
    // The password given here must equal the line the tests feed to start() as standard input;
    // only AWrongChannelPasswordStopsTheStart passes a different one.
    explicit Server(const SchedulerHome& home) : PublishingPeer(withPassword(home, "Chan-Secret1")) {}
    QString item(const char* readOnly = "") const
    {
        // Whatever follows "###" is the read-only mark: item() ends right after the marks, while
        // item("1") ends in "###1" and makes the scheduler refuse changes.
        return remoteItem(QStringLiteral("Depot")) + QStringLiteral("###") + QString::fromLatin1(readOnly);
    }
};

TEST(SchedulerRemote, ListsAndStoresProgramsOnTheServer)
{
    SchedulerHome home("0");
    // The doubled apostrophes are SQL escaping, so the stored name is O'Hara's yard. The row takes
    // code 0, which is why the wizard's program below is expected under code 1.
    home.exec(mrv::brennix::Sql("insert into prog (cod,nm,tpe,actv,rtm,wm,wmsc) values (0,'O''Hara''s yard',1,0,0,0,0)"));
    Server server(home);
    ASSERT_EQ(start({server.item()}, "Chan-Secret1\n"), main_mdl::kRunning);
    frmmainb* main = main_mdl::MainWindow();
    ASSERT_TRUE(main_mdl::Db().Remote());
    // The keys for the service and its processes are hidden when the connection is remote.
    EXPECT_FALSE(main->button("service")->isVisible());
    EXPECT_FALSE(main->button("procs")->isVisible());
    auto* list = qobject_cast<frmproglist*>(main->panel());
    ASSERT_EQ(list->Lvw->count(), 1);
    EXPECT_EQ(list->Lvw->item(0)->text(), QStringLiteral("O'Hara's yard"));

    main->ButtonClick("add");
    frmNewProg* wizard = main->wizard();
    // This choice decides the type of the new program: the stored row below is expected with tpe
    // 1.
    wizard->Option2->click();
    wizard->Cmd_next->click();
    frmProgProps* props = wizard->props();
    qobject_cast<frmgen*>(props->page(1))->txtName->setText(QStringLiteral("D'Arcy's gate"));
    ASSERT_TRUE(qobject_cast<frmCams*>(props->page(4))->AddCamera(1));
    // The wizard deletes itself once it has finished, so a guarded pointer tells when that has
    // happened; the raw pointer must not be used after the click on Cmd_end.
    QPointer<frmNewProg> watch(wizard);
    wizard->Cmd_end->click();
    EXPECT_TRUE(spinUntil([&] { return watch.isNull(); }, 60000));
    // The rows are read straight from the home's database, not through the scheduler, so they
    // prove that the service stored them. Columns are joined with "|": "1|1|D'Arcy's gate" is code
    // 1, type 1 and the name with its single apostrophe.
    EXPECT_EQ(home.rows("select cod,tpe,nm from prog order by cod"),
              (QStringList{"0|1|O'Hara's yard", "1|1|D'Arcy's gate"}));
    // Program 1 with camera 1, the camera added on page 4.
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
    // The answer has to be set before the key is pressed, because the deletion asks for
    // confirmation while ButtonClick runs.
    home.boxes.answer = QMessageBox::Yes;
    main->ButtonClick("del");
    EXPECT_EQ(home.rows("select cod from prog"), QStringList{"0"});
    // The camera row must go together with its program, or it would be left pointing at code 1,
    // which no longer exists.
    EXPECT_EQ(home.rows("select count(*) from progcam"), QStringList{"0"});
    EXPECT_EQ(list->Lvw->count(), 1);
    main->close();
}

// The program pages and the log viewer on a server: archive locations and
// cameras come from its database, an own folder is looked for among the
// server's folders, and the log shown is the server's recording service's.
TEST(SchedulerRemote, PagesAndTheLogViewerWorkOnTheServer)
{
    SchedulerHome home("0");
    home.exec("insert into archlocations (id,nm,path) values (3,'Kelly''s vault','/v')");
    // Camera 3 joins the two the fixture created. Its name is bound as a parameter, so the
    // apostrophe needs no doubling here.
    home.exec(mrv::brennix::Sql("insert into ref (cod,nm,imageproc) values (3,?,'')") << QStringLiteral("A's door"));
    // Profile 0 is added for the three cameras; "or ignore" keeps a profile that already exists.
    for (int cam : {1, 2, 3})
        home.exec(mrv::brennix::Sql("insert or ignore into cxprofiles (camid,id,nm) values (?,0,'##DEFAULT##')") << cam);
    ASSERT_TRUE(QDir().mkpath(home.path("rec")));
    QFile ini(home.path("config.ini"));
    ASSERT_TRUE(ini.open(QIODevice::Append));
    // The folder is made and written to the configuration before the server starts, and it is the
    // one Accept() takes further down.
    ini.write(("\n[Publishing]\nFolder1=" + home.path("rec") + "\n").toUtf8());
    ini.close();
    // The date is taken once, so that the file's name, the stamp inside it and the range given to
    // the viewer agree.
    const QDate today = QDate::currentDate();
    QFile log(home.path("log/" + today.toString("yyyyMMdd") + ".log"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    // The \x01 after the tab marks an error line. The literal is split after it because a hex
    // escape takes every hex digit that follows: unsplit, the "Ca" of "Camera" would become part
    // of the character.
    log.write(today.toString("yyyy/MM/dd").toLatin1() + " 09:15:00\t\x01" "Camera lost\r\n");
    log.close();
    Server server(home);
    ASSERT_EQ(start({server.item()}, "Chan-Secret1\n"), main_mdl::kRunning);
    ASSERT_TRUE(main_mdl::Db().Remote());

    frmgen general;
    general.LoadArchLocations();
    ASSERT_EQ(general.cboArchLocations->count(), 1);
    EXPECT_EQ(general.cboArchLocations->itemText(0), QStringLiteral("Kelly's vault"));

    QList<C_ProgCam> cams;
    C_ProgCam one;
    // Camera 1 is already in the list handed to the dialog, so the dialog must not offer it again.
    one.Ccam = 1;
    cams << one;
    frmAddCam dialog(cams);
    dialog.setDBprogTpe(0);
    QStringList listed;
    for (int i = 0; i < dialog.Lvwcams->topLevelItemCount(); ++i)
        listed << dialog.Lvwcams->topLevelItem(i)->text(0);
    // Camera 3 comes before camera 2, so the order is by name and not by code.
    EXPECT_EQ(listed, (QStringList{"A's door", "Camera 2"}));
    ASSERT_TRUE(dialog.SelectCamera(3));
    dialog.Add();
    dialog.Chk_Dir->setChecked(true);
    dialog.Txt_Dir->setText(home.path("rec/missing"));
    // A folder that does not exist under the server's is refused with message 1092, and the dialog
    // stays usable: the same object accepts the corrected folder next.
    EXPECT_FALSE(dialog.Accept());
    EXPECT_EQ(home.boxes.messages, QStringList{mrv::lang::mdl_ml::GetText(1092)});
    dialog.Txt_Dir->setText(home.path("rec"));
    ASSERT_TRUE(dialog.Accept());
    ASSERT_EQ(cams.size(), 1);
    // The dialog writes its result into the caller's own list, which is where the chosen folder is
    // looked up.
    EXPECT_EQ(cams[0].pth, home.path("rec"));

    frmlog viewer;
    viewer.setRange(today, today);
    ASSERT_EQ(viewer.lvw->topLevelItemCount(), 1);
    EXPECT_EQ(viewer.lvw->topLevelItem(0)->text(1), QStringLiteral("Camera lost"));
    // The viewer keeps the kind of line in the first column's user data: 2 for a line marked with
    // \x01.
    EXPECT_EQ(viewer.lvw->topLevelItem(0)->data(0, Qt::UserRole).toInt(), 2);
    main_mdl::MainWindow()->close();
}

TEST(SchedulerRemote, AWrongChannelPasswordStopsTheStart)
{
    SchedulerHome home("0");
    Server server(home);
    EXPECT_EQ(start({server.item()}, "Wrong-Secret\n"), main_mdl::kExitFailed);
    // A failed start leaves no main window behind, so there is nothing to close in this test.
    EXPECT_EQ(main_mdl::MainWindow(), nullptr);
    ASSERT_EQ(home.boxes.shown.size(), 1);
    // Both messages come in a single box, joined by a line break, and not as two boxes one after
    // the other.
    EXPECT_EQ(home.boxes.shown[0], GetTextOrEnglish(1098) + QStringLiteral("\r\n") + GetTextOrEnglish(1099));
    EXPECT_EQ(home.boxes.titles[0], GetTextOrEnglish(240));
}

TEST(SchedulerRemote, AReadOnlyServerRefusesAddingAndDeleting)
{
    SchedulerHome home("0");
    Server server(home);
    ASSERT_EQ(start({server.item("1")}, "Chan-Secret1\n"), main_mdl::kRunning);
    frmmainb* main = main_mdl::MainWindow();
    main->ButtonClick("add");
    // The refusal comes before the wizard is made, so no half-filled program can exist.
    EXPECT_EQ(main->wizard(), nullptr);
    main->ButtonClick("del");
    // One box for each key pressed and nothing else: the deletion is refused without first asking
    // for confirmation.
    EXPECT_EQ(home.boxes.shown, (QStringList{GetTextOrEnglish(20117), GetTextOrEnglish(20117)}));
    main->close();
}

} // namespace
} // namespace mrv::scheduler::test
