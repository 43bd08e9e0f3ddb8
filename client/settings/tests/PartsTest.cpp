// The settings dialog's units, archive locations and joystick map, the
// publishing service's control through the service tool, the camera
// recording page and the handheld export, on real installations and peers
// (a fixture mount table and the machine's own, SDL's virtual joystick, the
// service tool with the pid-file services, sqlite3).
#include "SettingsHome.h"
#include "LoopbackPort.h"

#include "RecPaths.h"
#include "VirtualPad.h"
#include "settings/Handheld.h"
#include "settings/frmPDASync.h"
#include "settings/frmgrabaciones.h"

#include "cameraprops/PageEditLogger.h"

#include "MRVJoystickControl/MRVJoystickControl.h"
#include "QtTestLoop.h"

#include "camera/C_DBCam.h"
#include "files/DiskMounts.h"

#include "mrv/platform/Registry.h"
#include "mrv/platform/ServiceControl.h"
#include "mrv/platform/ServiceHost.h"

#include <QCheckBox>
#include <QDir>
#include <QFocusEvent>
#include <QFile>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTreeWidget>

namespace {

using namespace settingstest;
using mrv::brennix::Sql;

// Each row becomes "column 0|column 1" in list order, for example "/data|10%", so one comparison
// checks the content, the order and the number of rows at once. Child items are not visited.
QStringList listed(const QTreeWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(0) + QLatin1Char('|') + list->topLevelItem(i)->text(1);
    return out;
}

// ---- Units ----

struct MountFixture {
    // The file written here stands in for the machine's mount table until the destructor resets
    // the setting. The setting lives outside this object, so it would otherwise reach later tests.
    // Declare the fixture after the Home whose folder holds the file, so that it is destroyed
    // first.
    explicit MountFixture(const QString& file, const QByteArray& text)
    {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(text) == text.size());
        mrv::brennix::setMountTableFile(file);
    }
    ~MountFixture() { mrv::brennix::setMountTableFile({}); }
};

// The list joins disks from the mount table, shares from the recording folders and mounted shares,
// with 10% where no limit is stored. The tmpfs at /run, the folder stored under cpr -1, the name
// "\\lonely" without a share part and the value without a '#' give no row.
TEST(Units, ListsDisksSharesRecordingUnitsAndStoredLimitsAsTheRecordingServiceReadsThem)
{
    Home home;
    MountFixture mounts(home.path("mountinfo"),
                        "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
                        "23 22 8:17 / /data rw,relatime - xfs /dev/sdb1 rw\n"
                        "24 22 0:40 / /run rw - tmpfs tmpfs rw\n"
                        "25 22 0:41 / /mnt/arch rw - cifs //nas/arch rw\n");
    home.exec(Sql("insert into progcam (cpr, pth) values (1, ?)") << QStringLiteral("\\\\nas\\rec\\cam1\tops@S3cret"));
    home.exec(Sql("insert into progcam (cpr, pth) values (-1, ?)") << QStringLiteral("\\\\old\\gone"));
    home.exec(Sql("insert into progcam (cpr, pth) values (2, ?)") << QStringLiteral("\\\\lonely"));
    home.setPrm("F/", "25");
    // A share's limit is stored as limit, '#', folder, tab and login:
    // "30#\\nas\rec<tab>ops@S3cret" gives a 30% limit for \\nas\rec. The folder stands in the
    // value and not in the key, unlike a disk's limit, whose key is F and the path, as in F/.
    home.setPrm("F\\\\9", QStringLiteral("30#\\\\nas\\rec\tops@S3cret"));
    home.setPrm("F\\\\8", "no hash here");
    auto dialog = home.open();
    EXPECT_EQ(listed(dialog->maintenance().Lvw), (QStringList{"/|25%", "/data|10%", "\\\\nas\\rec|30%", "\\\\nas\\arch|10%"}));
    // The share's login is kept with the unit, never shown.
    EXPECT_FALSE(listed(dialog->maintenance().Lvw).join(' ').contains("S3cret"));

    // The limit is changed through the spin box, which acts on the current row, so the row has to
    // be selected first. Row 1 is /data and goes from 10 to 40; then row 0, the root, is deleted.
    dialog->maintenance().Lvw->setCurrentItem(dialog->maintenance().Lvw->topLevelItem(1));
    dialog->maintenance().UpEspFree->setValue(40);
    dialog->maintenance().Lvw->setCurrentItem(dialog->maintenance().Lvw->topLevelItem(0));
    dialog->maintenance().DeleteUnit();
    home.setPrm("PUB", "Secret1");
    ASSERT_TRUE(dialog->ok());
    // Saving replaces the stored set. F/ is gone with its row, the share read from F\\9 comes back
    // as F\\2, and the mounted share gets an entry of its own at the default 10, with nothing
    // after its tab because it has no login.
    EXPECT_EQ(home.rows("select nm||'='||val from prms where substr(nm,1,1)='F' order by nm"),
              (QStringList{"F/data=40", QStringLiteral("F\\\\2=30#\\\\nas\\rec\tops@S3cret"), QStringLiteral("F\\\\3=10#\\\\nas\\arch\t")}));
    // What the recording service reads for the same units.
    const QString connection = home.db.ADODBConnection()->database().connectionName();
    EXPECT_EQ(mrv::recording::GetUnitThreshold(connection, "/data", "/data"), "40");
    EXPECT_EQ(mrv::recording::GetUnitThreshold(connection, "\\\\nas\\rec", QStringLiteral("\\\\nas\\rec\tops@S3cret")), "30");
    // The root's 25 was removed with its row, so the recording service falls back to 10, the same
    // default that the dialog lists.
    EXPECT_EQ(mrv::recording::GetUnitThreshold(connection, "/", "/"), "10");
}

// A memory file system is not listed for merely being mounted, as /run shows in the test above,
// but it must appear once recordings go there. This runs on the machine's own mount table, with
// findmnt as the independent answer.
TEST(Units, ARecordingFolderOnAMemoryFileSystemIsItsMountPoint)
{
    const QString shm = QStringLiteral("/dev/shm");
    QProcess findmnt;
    findmnt.start(QStringLiteral("findmnt"), {"-n", "-o", "TARGET,FSTYPE", "--target", shm});
    // A findmnt that is not installed also ends here, because waitForFinished returns false for a
    // process that did not start.
    if (!findmnt.waitForFinished(30000) || findmnt.exitCode() != 0)
        GTEST_SKIP() << "findmnt cannot tell the mount of /dev/shm";
    // findmnt pads its columns with spaces; simplified() reduces them to one, so the split gives
    // the target and then the type. value() returns an empty string for a missing column, which
    // leads to the skip below instead of an index out of range.
    const QStringList oracle = QString::fromUtf8(findmnt.readAllStandardOutput()).simplified().split(' ');
    if (oracle.value(1) != QLatin1String("tmpfs"))
        GTEST_SKIP() << "/dev/shm is no tmpfs here";
    Home home;
    // The camera's folder lies below the mount and is not created here. The expected row names the
    // mount point and not the folder.
    home.exec(Sql("insert into progcam (cpr, pth) values (1, ?)") << shm + QStringLiteral("/cam7"));
    auto dialog = home.open();
    const QStringList units = listed(dialog->maintenance().Lvw);
    EXPECT_TRUE(units.contains(oracle.value(0) + QStringLiteral("|10%"))) << units.join(' ').toStdString();
    dialog->close();
}

// A unit's folder is shown whole while the list has room for it: it takes
// what the limit's column leaves.
TEST(Units, TheFolderTakesTheRoomTheLimitLeaves)
{
    Home home;
    const QString folder = QStringLiteral("/srv/recordings/second-floor-cameras");
    MountFixture mounts(home.path("mountinfo"), "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
                                                "23 22 8:17 / " + folder.toUtf8() + " rw,relatime - xfs /dev/sdb1 rw\n");
    auto dialog = home.open();
    dialog->ShowTab(QStringLiteral("mante"));
    QTreeWidget* list = dialog->maintenance().Lvw;
    // Column widths depend on the viewport's real size, so they are measured once the window is on
    // screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    ASSERT_TRUE(listed(list).contains(folder + QStringLiteral("|10%"))) << listed(list).join(' ').toStdString();
    const int needed = list->fontMetrics().horizontalAdvance(folder);
    // This is the test's precondition: with fonts so wide that the folder and a limit cannot stand
    // side by side, the width checks below would say nothing about how the columns share the room.
    ASSERT_LT(needed + list->fontMetrics().horizontalAdvance(QStringLiteral("Free space 100%")), list->viewport()->width())
        << "the list has no room for the folder";
    EXPECT_GE(list->columnWidth(0), needed);
    // Both columns together must fit the viewport. Otherwise the folder could be shown whole by
    // pushing the limit out of view.
    EXPECT_LE(list->columnWidth(0) + list->columnWidth(1), list->viewport()->width());
    dialog->close();
}

// The maintenance and users tabs show each number once, in its spin box:
// no read-only box beside it repeats it.
TEST(Settings, EachNumberStandsOnceInItsSpinBox)
{
    Home home;
    auto dialog = home.open();
    // A spin box holds a line edit of its own as a child, so the search finds those too. They are
    // let through by their parent's type; a read-only line edit with another parent fails the
    // test.
    for (QWidget* page : {static_cast<QWidget*>(&dialog->maintenance()), static_cast<QWidget*>(&dialog->users())})
        for (const QLineEdit* box : page->findChildren<QLineEdit*>())
            EXPECT_FALSE(box->isReadOnly() && !qobject_cast<QAbstractSpinBox*>(box->parentWidget()))
                << box->text().toStdString();
    dialog->close();
}

// With the table renamed, the query for the units fails and the list is incomplete. Writing that
// list back would delete limits that were simply not read, so OK must still succeed and leave the
// stored units alone.
TEST(Units, AFailedLoadKeepsTheStoredLimits)
{
    Home home;
    home.setPrm("F/", "25");
    home.setPrm("PUB", "Secret1");
    home.exec("alter table progcam rename to progcam_gone");
    auto dialog = home.open();
    EXPECT_FALSE(dialog->loaded("units"));
    ASSERT_TRUE(dialog->ok());
    EXPECT_EQ(home.prm("F/"), "25");
}

// ---- Archive locations ----

TEST(ArchLoc, AddChangeAndDeleteAtOnceWithTheDeletedLocationsRecordingsFallingBack)
{
    Home home;
    // The row with id -1 has to stay: it is where recordings fall back to when their location is
    // deleted, and the end of the test checks that it is still there.
    home.exec("delete from archlocations where id>=0");
    auto dialog = home.open();
    dialog->archiving().Txt_Name->setText("Vault");
    dialog->archiving().Txt_Dir->setText("\\\\nas\\vault");
    // A path that begins with two backslashes is a share, and that is what opens the password box.
    // The local folder typed further down closes it again.
    EXPECT_TRUE(dialog->archiving().txt_pwd->isEnabled());
    dialog->archiving().txt_usr->setText("ops");
    dialog->archiving().txt_pwd->setText("S3cret");
    ASSERT_TRUE(dialog->archiving().AddArchLocation());
    // With the other rows removed, the new location gets id 0. The list is written at once,
    // without pressing OK in the dialog.
    EXPECT_EQ(home.rows("select id||'|'||nm||'|'||usr||'|'||pwd from archlocations where id>=0"), QStringList{"0|Vault|ops|S3cret"});
    // Selecting it never shows the password; an empty box keeps it.
    dialog->archiving().lvwArchLocations->setCurrentItem(dialog->archiving().lvwArchLocations->topLevelItem(0));
    // Setting the current item does not emit itemClicked, so the signal is sent by hand to load
    // the row into the boxes as a click would.
    emit dialog->archiving().lvwArchLocations->itemClicked(dialog->archiving().lvwArchLocations->topLevelItem(0), 0);
    EXPECT_TRUE(dialog->archiving().txt_pwd->text().isEmpty());
    dialog->archiving().Txt_Name->setText("Vault 2");
    ASSERT_TRUE(dialog->archiving().SaveArchLocation());
    EXPECT_EQ(home.rows("select nm||'|'||pwd from archlocations where id=0"), QStringList{"Vault 2|S3cret"});
    // A local folder keeps no login.
    dialog->archiving().Txt_Dir->setText("/srv/vault");
    EXPECT_FALSE(dialog->archiving().txt_pwd->isEnabled());
    // Changing to a local folder clears the login in the database as well: both columns become
    // NULL, not just the boxes on the page.
    ASSERT_TRUE(dialog->archiving().SaveArchLocation());
    EXPECT_EQ(home.rows("select coalesce(usr,'NULL')||'|'||coalesce(pwd,'NULL') from archlocations where id=0"), QStringList{"NULL|NULL"});

    // Two cameras, a program and two recordings point at it; one of each
    // points elsewhere.
    for (const char* table : {"ref", "prog", "recs"})
        home.exec(QStringLiteral("delete from %1").arg(table));
    // A whenexpired of 0 points at the location with id 0, and 5 points at some other one. That
    // gives two cameras, one program and two recordings to move, and one row in each table that
    // must stay as it is.
    home.exec("insert into ref (cod, nm, whenexpired) values (1, 'a', 0), (2, 'b', 0), (3, 'c', 5)");
    home.exec("insert into prog (cod, nm, whenexpired) values (77, 'p', 0), (78, 'q', 5)");
    home.exec("insert into recs (id, camid, whenexpired) values (1, 1, 0), (2, 2, 0), (3, 3, 5)");
    home.boxes.answer = QMessageBox::No;
    EXPECT_FALSE(dialog->archiving().DeleteArchLocation());
    EXPECT_EQ(home.rows("select count(*) from archlocations where id=0"), QStringList{"1"});
    ASSERT_EQ(home.boxes.questions.size(), 1);
    // The question names the location and then the number of cameras, programs and recordings that
    // point at it. Answering No leaves the row in place, as checked just above.
    EXPECT_EQ(home.boxes.questions[0], GetText(6408).arg("Vault 2", "2", "1", "2"));
    home.boxes.answer = QMessageBox::Yes;
    ASSERT_TRUE(dialog->archiving().DeleteArchLocation());
    EXPECT_EQ(home.rows("select count(*) from archlocations where id=0"), QStringList{"0"});
    // After the deletion the rows that pointed at id 0 hold -1, while the rows with 5 are
    // untouched. An update without a condition on the old id would fail the second count.
    for (const auto& [table, pointed] : {std::pair{"ref", "2"}, std::pair{"prog", "1"}, std::pair{"recs", "2"}}) {
        EXPECT_EQ(home.rows(QStringLiteral("select count(*) from %1 where whenexpired=-1").arg(table)), QStringList{pointed})
            << table;
        EXPECT_EQ(home.rows(QStringLiteral("select count(*) from %1 where whenexpired=5").arg(table)), QStringList{"1"})
            << table;
    }
    EXPECT_EQ(home.rows("select count(*) from archlocations where id=-1"), QStringList{"1"});
    EXPECT_EQ(dialog->archiving().lvwArchLocations->topLevelItemCount(), 0);
    // The location was added, changed and deleted with a password at hand, so the whole log is
    // searched for it.
    for (const QString& line : home.log)
        EXPECT_FALSE(line.contains("S3cret"));
    dialog->close();
}

TEST(ArchLoc, ARefusedWriteChangesNeitherListNorLog)
{
    Home home;
    // The trigger makes SQLite itself refuse the insert, so the failure comes through the same
    // path as a real database error.
    home.exec("create trigger refuse_arch before insert on archlocations begin select raise(abort, 'full'); end");
    auto dialog = home.open();
    const int before = dialog->archiving().lvwArchLocations->topLevelItemCount();
    // Opening the dialog may log lines of its own; clearing here leaves just what the refused add
    // writes, which must be nothing.
    home.log.clear();
    dialog->archiving().Txt_Name->setText("Vault");
    dialog->archiving().Txt_Dir->setText("/srv/vault");
    EXPECT_FALSE(dialog->archiving().AddArchLocation());
    EXPECT_EQ(dialog->archiving().lvwArchLocations->topLevelItemCount(), before);
    EXPECT_TRUE(home.log.isEmpty());
    EXPECT_EQ(home.boxes.messages.size(), 1);
    dialog->archiving().Txt_Name->clear();
    // A missing name is refused with its own text, as the second message after the one for the
    // failed write.
    EXPECT_FALSE(dialog->archiving().AddArchLocation());
    EXPECT_EQ(home.boxes.messages.value(1), GetText(533));
    dialog->close();
}

// A camera's folder is no archive location, added or changed to: the
// recordings there would be archived onto themselves.
TEST(ArchLoc, AFolderThatHoldsRecordingsIsNeitherAddedNorSaved)
{
    Home home;
    home.exec("delete from archlocations where id>=0");
    const QString cam = home.path("rec/gate");
    QDir().mkpath(cam);
    home.exec(mrv::brennix::Sql("insert into ref (cod, nm, pth) values (9, 'Gate', ?)") << cam);
    auto dialog = home.open();
    auto& page = dialog->archiving();
    page.Txt_Name->setText("Vault");
    // The trailing "/." names the same folder in another spelling, so comparing the typed text
    // with the stored path would let it through.
    page.Txt_Dir->setText(cam + "/.");
    EXPECT_FALSE(page.AddArchLocation());
    EXPECT_EQ(home.rows("select count(*) from archlocations where id>=0"), QStringList{"0"});
    page.Txt_Dir->setText(home.path("vault"));
    ASSERT_TRUE(page.AddArchLocation());
    // The accepted location is selected so that the save below changes it. The refused save must
    // leave the stored path at the vault folder.
    page.lvwArchLocations->setCurrentItem(page.lvwArchLocations->topLevelItem(0));
    page.Txt_Dir->setText(cam);
    EXPECT_FALSE(page.SaveArchLocation());
    EXPECT_EQ(home.rows("select path from archlocations where id>=0"), QStringList{home.path("vault")});
    // One message came from the refused add and one from the refused save; the accepted add
    // between them showed none.
    ASSERT_EQ(home.boxes.messages.size(), 2);
    EXPECT_EQ(home.boxes.messages[1], GetText(29930).arg(cam));
    dialog->close();
}

// ---- Joystick ----

TEST(Joystick, APressedButtonIsMappedAndStoredAtOk)
{
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    // The virtual controller is attached before the control is made and the names are read, so
    // that it is in the list given to the dialog. SDL's joystick part has to be started before
    // that.
    mrv::controls::test::VirtualPad pad;
    ASSERT_GE(pad.index, 0) << SDL_GetError();
    Home home;
    mrv::controls::MRVJoystickControl control;
    home.joystick = &control;
    home.controllers = mrv::controls::MRVJoystickControl::ControllerNames();
    ASSERT_FALSE(home.controllers.isEmpty());
    home.setPrm("PUB", "Secret1");
    auto dialog = home.open();
    dialog->joystick().chkJoystick->setChecked(true);
    dialog->joystick().cboJoystick->setCurrentIndex(pad.index);
    // QComboBox emits activated for a choice made by the user and not for setCurrentIndex, so the
    // test sends it itself.
    emit dialog->joystick().cboJoystick->activated(pad.index);
    // Controllers are counted from 1 in the stored number and from 0 in the list, so index 0 is
    // stored as 1.
    EXPECT_EQ(home.joystickNumber, pad.index + 1);
    EXPECT_TRUE(control.active());
    // The fourth button, pressed and released on the controller.
    SDL_JoystickSetVirtualButton(pad.handle, 3, 1);
    // The control is polled while the button is down. If the press and the release both came
    // before the first poll, the state would be back where it began and no press would be seen.
    control.poll();
    SDL_JoystickSetVirtualButton(pad.handle, 3, 0);
    ASSERT_TRUE(mrv::testpeers::spinUntil([&] {
        control.poll();
        return !dialog->joystick().txtButton->text().isEmpty();
    }));
    // The button's index is 3 and the label counts from 1, so it reads 4. The stored row further
    // down keeps the 3.
    EXPECT_EQ(dialog->joystick().txtButton->text(), GetText(607) + " 4");
    dialog->joystick().cboActions->setCurrentIndex(dialog->joystick().cboActions->findData(100));
    dialog->joystick().AddJoystickRow();
    dialog->joystick().AddJoystickRow(); // the same button once
    EXPECT_EQ(dialog->joystick().lvwJoystick->topLevelItemCount(), 1);
    ASSERT_TRUE(dialog->ok());
    // One row is stored although the button was added twice: index 3 with the action whose item
    // data is 100.
    EXPECT_EQ(home.rows("select button||'|'||action from joystick"), QStringList{"3|100"});
    EXPECT_TRUE(home.joystickEnabled);
}

// No controller is handed to the dialog, while the settings say that the joystick is on. The check
// box is then disabled, and OK switches the joystick off.
TEST(Joystick, ClearingTheBoxStopsTheJoystickAndNoControllerSwitchesItOff)
{
    Home home;
    home.joystickEnabled = true;
    home.joystickNumber = 2;
    home.exec("insert into joystick (button, action) values (1, 2)");
    home.setPrm("PUB", "Secret1");
    auto dialog = home.open();
    EXPECT_FALSE(dialog->joystick().chkJoystick->isEnabled());
    // Stored button 1 is shown as 2, and action 2 is shown by its text instead of its number.
    EXPECT_EQ(listed(dialog->joystick().lvwJoystick), QStringList{GetText(607) + " 2|" + GetText(611)});
    dialog->joystick().lvwJoystick->setCurrentItem(dialog->joystick().lvwJoystick->topLevelItem(0));
    dialog->joystick().DeleteJoystickRow();
    ASSERT_TRUE(dialog->ok());
    EXPECT_FALSE(home.joystickEnabled);
    EXPECT_TRUE(home.rows("select * from joystick").isEmpty());
}

// ---- Publishing ----

TEST(Publishing, TheServiceToolGetsItsWordsAndAFailureShowsText2029)
{
    // The second round makes each run of the tool exit with 1, to show that a failed first run
    // does not keep the second from starting.
    for (bool fails : {false, true}) {
        Home home;
        ::setenv("MORVANE_SERVICE_BACKEND", "pidfiles", 1);
        const QString argv = home.path("argv.txt");
        QFile tool(home.path("ashwell"));
        ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
        // A run that finds another one under way notes it; each run takes a
        // while, as a service's start or stop does.
        const QString busy = home.path("busy");
        // %1 is the log, %2 the exit code and %3 the marker folder. mkdir either creates the
        // folder or fails in one step, so a run started while another sleeps adds a line "overlap"
        // to the log, and the exact comparison of the lines fails.
        tool.write(QStringLiteral("#!/bin/sh\nmkdir '%3' 2>/dev/null || echo overlap >> '%1'\necho \"$@\" >> '%1'\n"
                                  "sleep 0.3\nrmdir '%3' 2>/dev/null\nexit %2\n")
                       .arg(argv)
                       .arg(fails ? 1 : 0)
                       .arg(busy)
                       .toUtf8());
        tool.close();
        tool.setPermissions(tool.permissions() | QFileDevice::ExeOwner);
        QWidget owner;
        // The dialog is built here and not through Home::open(), because the starter has to be
        // replaced in the hooks before the constructor receives them.
        auto hooks = home.hooks();
        hooks.startTool = mrv::client::settings::PubService::elevatedStarter(&owner);
        QPointer<frmConfig> dialog = new frmConfig(home.db, &owner, hooks);
        dialog->show();
        dialog->general().ChkPub->setChecked(true);
        dialog->general().TxtPubUsr->setText("Secret1");
        dialog->general().TxtPubUsr2->setText("Secret1");
        dialog->maintenance().txtPubPort->setText("9000");
        ASSERT_TRUE(dialog->ok());
        // Two mentions of the service mean that both runs have begun; the missing marker folder
        // means that the last one is past its sleep. Reading earlier could miss a run or an
        // overlap.
        ASSERT_TRUE(mrv::testpeers::spinUntil([&] {
            QFile f(argv);
            return f.open(QIODevice::ReadOnly) && f.readAll().count("u_vssvcpubpro") == 2 && !QFile::exists(busy);
        }));
        QFile f(argv);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // One run after the other, in the order they were asked for, even
        // when the first one fails.
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        EXPECT_EQ(lines, (QStringList{"u_vssvcpubpro /setautostart /start", "u_vssvcpubpro /restart"}));
        if (fails) {
            // Each failed run shows its own message, hence two. They are waited for because the
            // dialog learns of a run's end only after the script has left.
            EXPECT_TRUE(mrv::testpeers::spinUntil([&] { return home.boxes.messages.count(GetText(2029)) == 2; }));
        } else {
            EXPECT_FALSE(home.boxes.messages.contains(GetText(2029)));
        }
        ::unsetenv("MORVANE_SERVICE_BACKEND");
    }
}

// What the tool says of a failure is English, whatever the reason.
TEST(Publishing, AshwellNamesItsFailureInEnglish)
{
    Home home;
    ::setenv("MORVANE_SERVICE_BACKEND", "pidfiles", 1);
    // The service is not installed in this Home, so both calls fail. The second asks for two steps
    // and is expected to report the start type, the first of them. The lines end at the bracket
    // because the reason after it may differ.
    const struct {
        QStringList args;
        QString line;
    } cases[] = {
        {{"u_vssvcpubpro", "/start"}, "ashwell: the service u_vssvcpubpro could not be started ("},
        {{"u_vssvcpubpro", "/setdemandstart", "/stop"},
         "ashwell: the start type of the service u_vssvcpubpro could not be changed ("},
    };
    for (const auto& c : cases) {
        QProcess p;
        p.setProcessEnvironment(home.environment());
        p.start(QString(mrv::test::program("ashwell")), c.args);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 1);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(err.startsWith(c.line)) << err.toStdString();
    }
    ::unsetenv("MORVANE_SERVICE_BACKEND");
}

// The tool's words are checked against a real process and its pid file. The cases run in order on
// one service, and each starts from the state that the one before left behind.
TEST(Publishing, AshwellRestartsAndSetsTheStartType)
{
    Home home;
    ::setenv("MORVANE_SERVICE_BACKEND", "pidfiles", 1);
    mrv::platform::ServiceDescription desc;
    desc.name = "lindqvar";
    desc.displayName = "publishing (test)";
    // A service that reports running as the suite's services do: its pid
    // file with the process's start time.
    QFile script(home.path("fakepub"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Field 22 of /proc/PID/stat is the process's start time, which tells this process from a
    // later one with the same pid. exec replaces the shell by sleep under the same pid, so the
    // line written before it stays true.
    script.write(QStringLiteral("#!/bin/sh\necho \"$$ $(cut -d' ' -f22 /proc/$$/stat)\" > '%1'\nexec sleep 600\n")
                     .arg(home.path("run/lindqvar.pid"))
                     .toUtf8());
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    desc.executable = home.path("fakepub").toStdString();
    desc.args = {};
    std::string error;
    ::setenv("MORVANE_UNIT_DIR", home.path("units").toLocal8Bit().constData(), 1);
    ASSERT_TRUE(mrv::platform::ServiceHost::install(desc, &error)) << error;
    auto run = [&](const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(home.environment());
        p.start(QString(mrv::test::program("ashwell")), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        const QByteArray err = p.readAllStandardError();
        // No case expects exit code 1, so it is reported at once together with the tool's own
        // error text, which the comparison of codes would not show.
        if (p.exitCode() == 1)
            ADD_FAILURE() << err.toStdString();
        return p.exitCode();
    };
    struct Case {
        QStringList args;
        int code;
        bool running;
    };
    // The name u_vssvcpubpro reaches the service lindqvar: starting the one makes the other run.
    // Contradicting words give 2 and leave the service running. The last case takes a dash and
    // capitals, and setting the start type alone does not start the stopped service.
    const QList<Case> cases{
        {{"u_vssvcpubpro", "/setautostart", "/start"}, 0, true},
        {{"lindqvar", "/restart"}, 0, true},
        {{"lindqvar", "/start", "/restart"}, 2, true},
        {{"lindqvar", "/setautostart", "/setdemandstart"}, 2, true},
        {{"u_vssvcpubpro", "/setdemandstart", "/stop"}, 0, false},
        {{"lindqvar", "-SETAUTOSTART"}, 0, false},
    };
    std::optional<int> firstPid;
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.args), c.code) << c.args.join(' ').toStdString();
        EXPECT_EQ(mrv::platform::ServiceControl::query("lindqvar") == mrv::platform::ServiceControl::State::Running, c.running)
            << c.args.join(' ').toStdString();
        // A restart that succeeds must give a new process. The refused one with code 2 is left
        // out, since there the old process goes on.
        if (c.args.contains("/restart") && c.code == 0) {
            EXPECT_NE(mrv::platform::ServiceControl::pid("lindqvar"), firstPid);
        }
        // The pid is taken once, after the first case has started the service, so it is known when
        // the restart in the second case is compared with it.
        if (!firstPid)
            firstPid = mrv::platform::ServiceControl::pid("lindqvar");
    }
    // The last case already expects a stopped service; this also ends the sleeping process when a
    // case above went wrong.
    mrv::platform::ServiceControl::stop("lindqvar");
    mrv::platform::ServiceHost::uninstall("lindqvar");
    ::unsetenv("MORVANE_SERVICE_BACKEND");
    ::unsetenv("MORVANE_UNIT_DIR");
}

// ---- The recording page ----

TEST(RecPage, ShowsAndWritesBackTheRecordingSettings)
{
    Home home;
    home.exec("delete from archlocations where id>=0");
    home.exec("insert into archlocations (id, nm, path) values (4, 'Vault', '/srv/vault')");
    // Each case binds a camera, edits the page and writes it back. The result is 0 when accepted
    // and -1 when refused, and a refusal must leave the camera's fields as they were. A message of
    // 0 means that none is shown.
    struct Case {
        const char* name;
        std::int32_t rtm;
        std::int32_t whenExpired;
        bool wm;
        // This runs after the page has been filled from the camera, so a case can also check what
        // the page shows before anything is changed.
        std::function<void(mrv::client::settings::frmgrabaciones&)> edit;
        std::int16_t result;
        std::int32_t rtmAfter;
        std::int32_t whenAfter;
        bool wmAfter;
        int message;
    };
    // rtm counts hours: 1080 / 24 = 45 days, shown as one month of 30 days and 15 days.
    // whenExpired is -1 for no location and otherwise a location's id, so 4 is the Vault and 9
    // matches no row. Clearing the expiry sets rtm to 0 and keeps the 4.
    const QList<Case> cases{
        {"45 days show as a month and 15 days", 1080, -1, false, [](auto& p) { EXPECT_EQ(p.udMonths->value(), 1); EXPECT_EQ(p.udDays->value(), 15); },
         0, 1080, -1, false, 0},
        {"archiving without a location is refused", 24, -1, false, [](auto& p) { p.optWhenExpired1->setChecked(true); p.cboArchLocations->setCurrentIndex(-1); },
         -1, 24, -1, false, 6409},
        {"a gone location shows none and is refused", 24, 9, false, [](auto& p) { EXPECT_EQ(p.cboArchLocations->currentIndex(), -1); },
         -1, 24, 9, false, 6409},
        {"archiving to a location", 24, -1, false, [](auto& p) { p.optWhenExpired1->setChecked(true); p.cboArchLocations->setCurrentIndex(0); },
         0, 24, 4, false, 0},
        {"clearing the expiry keeps the location", 24, 4, false, [](auto& p) { p.Chk_prdo->setChecked(false); }, 0, 0, 4, false, 0},
        {"a stored watermark is kept untouched", 0, -1, true, [](auto&) {}, 0, 0, -1, true, 0},
        {"a new watermark needs a key", 0, -1, false, [](auto& p) { p.chkWM->setChecked(true); }, -1, 0, -1, false, 6410},
        {"different watermark keys", 0, -1, false, [](auto& p) { p.chkWM->setChecked(true); p.txtWM->setText("a1"); p.txtWM2->setText("a2"); },
         -1, 0, -1, false, 1018},
    };
    for (const Case& c : cases) {
        home.boxes.messages.clear();
        mrv::brennix::C_DBCam cam;
        cam.Nm = "Gate";
        cam.rtm = c.rtm;
        cam.WhenExpired = c.whenExpired;
        cam.Wm = c.wm;
        mrv::client::settings::frmgrabaciones page(home.db);
        page.setDBCam(&cam);
        // The camera has no path of its own here, so the page shows a default folder that ends in
        // Records.
        EXPECT_TRUE(page.txtPath->text().endsWith("/Records")) << c.name;
        c.edit(page);
        EXPECT_EQ(page.RefreshData(), c.result) << c.name;
        EXPECT_EQ(cam.rtm, c.rtmAfter) << c.name;
        EXPECT_EQ(cam.WhenExpired, c.whenAfter) << c.name;
        EXPECT_EQ(cam.Wm, c.wmAfter) << c.name;
        // value(0) gives an empty string when no message was shown, which is what a case with
        // message 0 compares with.
        EXPECT_EQ(home.boxes.messages.value(0), c.message ? GetText(c.message) : QString()) << c.name;
    }
}

// A folder typed under a mounted share is stored as the share's path, on
// the recording page and in the archive locations: what is stored names the
// share, not this machine's mount of it.
TEST(RecPage, AFolderUnderAMountedShareIsStoredAsTheShare)
{
    Home home;
    const QString mount = home.path("mnt/rec");
    QDir().mkpath(mount);
    QFile config(home.path("config.ini"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    // In the file the line reads \\nas\rec=folder, so the share stands on the left and this
    // machine's mount of it on the right.
    config.write(QStringLiteral("[Shares]\r\n\\\\nas\\rec=%1\r\n").arg(mount).toUtf8());
    config.close();
    const QString share = QStringLiteral("\\\\nas\\rec\\cam1");

    QStringList entries;
    auto& writer = mrv::client::PageEditLogger::writer();
    // The writer is shared by all pages and the lambda holds a reference to the local list. The
    // old writer is therefore put back before the first ASSERT, which could leave the test early
    // and keep a dangling reference in place.
    const auto saved = std::exchange(writer, [&entries](std::int32_t id, const QString& text) {
        entries << QString::number(id) + ' ' + text;
    });
    mrv::brennix::C_DBCam cam;
    cam.Nm = "Gate";
    mrv::client::settings::frmgrabaciones page(home.db);
    page.setDBCam(&cam);
    page.show();
    page.txtPath->clear();
    // setText does not emit textEdited, the signal that tells typing from a change made by code,
    // so it is sent by hand.
    emit page.txtPath->textEdited({}); // typed by the operator
    page.txtPath->setText(mount + "/cam1");
    QFocusEvent left(QEvent::FocusOut);
    // The focus event is delivered directly, so the box acts as if the operator had left it,
    // whether or not the window has the focus. On leaving, the mount's part of the path is
    // replaced by the share and the slashes become backslashes.
    QCoreApplication::sendEvent(page.txtPath, &left);
    writer = saved;
    EXPECT_EQ(page.txtPath->text(), share);
    // The page's entry names the folder as it is stored.
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_TRUE(entries.last().contains(share)) << entries.last().toStdString();
    ASSERT_EQ(page.RefreshData(), 0);
    EXPECT_EQ(cam.Path, share);

    auto dialog = home.open();
    dialog->archiving().Txt_Name->setText("Vault");
    dialog->archiving().Txt_Dir->setText(mount + "/cam1");
    // The archive page converts the folder when editing is finished, a signal that setText does
    // not send.
    emit dialog->archiving().Txt_Dir->editingFinished();
    EXPECT_EQ(dialog->archiving().Txt_Dir->text(), share);
    EXPECT_TRUE(dialog->archiving().txt_pwd->isEnabled()) << "a share takes a login";
    ASSERT_TRUE(dialog->archiving().AddArchLocation());
    EXPECT_EQ(home.rows("select path from archlocations where nm='Vault'"), QStringList{share});
    // Any other folder stays as typed.
    dialog->archiving().Txt_Dir->setText("/srv/vault");
    emit dialog->archiving().Txt_Dir->editingFinished();
    EXPECT_EQ(dialog->archiving().Txt_Dir->text(), "/srv/vault");
    dialog->close();
}

TEST(RecPage, LabelsFollowTheirFields)
{
    Home home;
    mrv::brennix::C_DBCam cam;
    cam.rtm = 24;
    mrv::client::settings::frmgrabaciones page(home.db);
    page.setDBCam(&cam);
    // Fields and their labels are checked as two groups, the watermark's and the expiry's, and
    // each group must be enabled or disabled as a whole.
    const auto expect = [&page](bool watermark, bool expiry, const char* when) {
        for (QWidget* w : std::initializer_list<QWidget*>{page.txtWM, page.txtWM2, page.lblWM, page.lblWM2})
            EXPECT_EQ(w->isEnabled(), watermark) << when << " " << w->metaObject()->className();
        for (QWidget* w : std::initializer_list<QWidget*>{page.udMonths, page.udDays, page.udHours, page.lblMonths,
                                                          page.lblDays, page.lblHours, page.Label6, page.optWhenExpired0,
                                                          page.optWhenExpired1})
            EXPECT_EQ(w->isEnabled(), expiry) << when << " " << w->metaObject()->className();
    };
    // A rtm of 24 hours turns the expiry on and the camera has no watermark. Both are then flipped
    // in opposite directions, so a group tied to the wrong box would show.
    expect(false, true, "bound");
    page.chkWM->setChecked(true);
    page.Chk_prdo->setChecked(false);
    expect(true, false, "switched");
}

TEST(RecPage, ANewKeyTypedTwiceSetsTheWatermark)
{
    Home home;
    mrv::brennix::C_DBCam cam;
    cam.Path = "/srv/rec";
    mrv::client::settings::frmgrabaciones page(home.db);
    page.setDBCam(&cam);
    page.chkWM->setChecked(true);
    page.txtWM->setText("k3y");
    // The signal stands for typing in the first key box, because setText alone does not send it.
    emit page.txtWM->textEdited("k3y");
    page.txtWM2->setText("k3y");
    ASSERT_EQ(page.RefreshData(), 0);
    EXPECT_TRUE(cam.Wm);
    // The typed key must leave a value other than 0 in WMSC, and the page must not change the
    // folder while storing it.
    EXPECT_NE(cam.WMSC, 0);
    EXPECT_EQ(cam.Path, "/srv/rec");
}

// ---- Handheld ----

TEST(Handheld, TheExportWritesAPlainCopyThatSqlite3Reads)
{
    Home home;
    home.exec("insert into vr (cod, nm) values (5, 'Lobby')");
    const QString folder = home.path("device");
    QDir().mkpath(folder);
    // The export runs as a separate process on the Home's database, so its exit code and its
    // printed lines are checked along with the file it writes.
    const auto r = home.tool({"handheld", "--db", home.dbPath(), "--folder", folder});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("result=0"));
    EXPECT_TRUE(r.out.contains("tables=ref,refactvs,refpos,vr,vrcam") || r.out.contains("tables=ref,refm,refactvs,refpos,vr,vrcam"))
        << r.out.toStdString();
    // Everything above has been checked by now; what is skipped is reading the copy with a program
    // other than this one.
    if (QStandardPaths::findExecutable("sqlite3").isEmpty())
        GTEST_SKIP() << "no sqlite3";
    QProcess sqlite;
    // Each select prints its own line: first the row inserted above, then the number of cameras,
    // which is compared with the source database.
    sqlite.start("sqlite3", {QDir(folder).filePath("vureda.cdb"), "select cod||'|'||nm from vr; select count(*) from ref;"});
    ASSERT_TRUE(sqlite.waitForFinished(30000));
    EXPECT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(sqlite.readAllStandardOutput());
    EXPECT_EQ(out.split('\n').value(0), "5|Lobby");
    EXPECT_EQ(out.split('\n').value(1), home.rows("select count(*) from ref").value(0));
}

TEST(Handheld, TheSequenceNamesEveryFailureAndSaysDoneOnlyWhenDone)
{
    // A case prepares the registry value and the folder, and says which message the window shows
    // and whether a copy exists afterwards. cancelAt names the step at which the cancel button is
    // clicked.
    struct Case {
        const char* name;
        const char* folder; // registry value; nullptr none
        bool makeFolder;
        bool readOnlyDb;
        int cancelAt; // step, 0 none
        int message;  // 0: none
        bool written;
    };
    const QList<Case> cases{
        {"no handheld", nullptr, false, false, 0, 384, false},
        {"folder missing", "device", false, false, 0, 374, false},
        {"cancelled", "device", true, false, 3, 0, false},
        {"export refused", "device", true, true, 0, 377, false},
        {"done", "device", true, false, 0, 380, true},
    };
    for (const Case& c : cases) {
        Home home;
        const QString folder = home.path("device");
        if (c.folder)
            mrv::platform::Registry().writeString(mrv::platform::kSuiteKey, "HandheldFolder", folder.toStdString());
        if (c.makeFolder)
            QDir().mkpath(folder);
        // A folder where the copy should go: the new copy cannot take its place.
        if (c.readOnlyDb)
            QDir().mkpath(QDir(folder).filePath("vureda.cdb/x"));
        // The registry value and the folder are prepared before the window is made and shown,
        // because the sequence runs by itself from then on.
        mrv::client::settings::frmPDASync window(home.db);
        if (c.cancelAt)
            window.onPause = [&](int step) {
                // The click comes from within the pause of the chosen step, so the sequence is
                // cancelled midway and not before or after it.
                if (step == c.cancelAt)
                    window.cmdCancel->click();
            };
        window.show();
        // A fixed window, which offers no minimising or maximising.
        EXPECT_EQ(window.minimumSize(), window.maximumSize()) << c.name;
        EXPECT_FALSE(window.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)) << c.name;
        // The window closes itself at the end of every case here, whether done, failed or
        // cancelled.
        ASSERT_TRUE(mrv::testpeers::spinUntil([&] { return !window.isVisible(); })) << c.name;
        // Only the first line of the message is compared, so further lines with details may follow
        // it.
        EXPECT_EQ(home.boxes.messages.value(0).section('\n', 0, 0), c.message ? GetText(c.message) : QString()) << c.name;
        if (!c.message) {
            // An empty first entry would pass the comparison above, so a cancelled run is also
            // checked for having shown no message at all.
            EXPECT_TRUE(home.boxes.messages.isEmpty()) << c.name;
        }
        // In the refused case a folder bears the copy's name, so the test asks for a regular file;
        // asking whether the name exists would be true there too.
        EXPECT_EQ(QFileInfo(QDir(folder).filePath("vureda.cdb")).isFile(), c.written) << c.name;
    }
}

} // namespace

namespace {

// The port the dialog stores is the one the publishing service listens on.
TEST(Publishing, ThePublishingServiceListensOnTheStoredPort)
{
    Home home;
    home.setPrm("PUB", "Secret1");
    const auto port = static_cast<quint16>(mrv::brennix::test::freeLoopbackPort());
    auto dialog = home.open();
    // The spaces around the number must be dropped before it is stored, as the comparison with the
    // plain number shows.
    dialog->maintenance().txtPubPort->setText(QStringLiteral(" %1 ").arg(port));
    ASSERT_TRUE(dialog->ok());
    EXPECT_EQ(home.prm("PUBPORT"), QString::number(port));
    QProcess service;
    service.setProcessEnvironment(home.environment());
    service.start(QString(mrv::test::program("lindqvar")), {QStringLiteral("-DEBUG")});
    ASSERT_TRUE(service.waitForStarted(30000));
    // The service needs some time before it listens, so each try uses a new socket and waits 200
    // ms, for up to a minute in all.
    EXPECT_TRUE(mrv::testpeers::spinUntil(
        [&] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            return socket.waitForConnected(200);
        },
        60000));
    // The service has to end on a polite request within 15 seconds; waitForFinished returns false
    // if it is still running then.
    service.terminate();
    EXPECT_TRUE(service.waitForFinished(15000));
}

} // namespace
