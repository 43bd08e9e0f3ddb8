// The settings dialog on a real installation: the tabs each user sees, the
// general settings as stored and read back, OK's one transaction, the users
// with their passwords and rights, and the privilege tree's rules.
#include "SettingsHome.h"
#include "settings/frmgrabaciones.h"

#include "QtTestLoop.h"
#include "records/UserPrivileges.h"
#include "security/PasswordHash.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

namespace {

using namespace settingstest;

// The keys come in strip order, so a key's position in this list is also its tab index; the click
// test below relies on that when it passes indexOf() to tabRect().
QStringList tabKeys(const frmConfig& dialog)
{
    QStringList keys;
    for (int i = 0; i < dialog.tabConfig->count(); ++i)
        keys << dialog.tabConfig->tabData(i).toString();
    return keys;
}

TEST(Settings, RootSeesEveryTabAnyoneElseOnlyTheUsersTab)
{
    constexpr std::int32_t kAdministers = 1 << 27; // the right to administer users
    // The panel a user is expected to see on the users tab: Own is picPwd, Admin is picOptUsers
    // together with PicChkUsers, and None means that neither is visible.
    enum Panel { Own, Admin, None };
    struct Case {
        QString user;
        std::int32_t rights;
        bool usersOn;
        QStringList tabs;
        Panel panel;
    };
    // Root gets the Admin panel even while logins are off, because the switch that turns them on
    // sits there. An ordinary user with logins off still has the users tab but finds neither panel
    // on it.
    const QList<Case> cases{
        {"root", 0, false, {"main", "users", "mante", "archiving", "joystick"}, Admin},
        {"root", 0, true, {"main", "users", "mante", "archiving", "joystick"}, Admin},
        {"oper", 1, true, {"users"}, Own},
        {"oper", 1, false, {"users"}, None},
        // An administrator sees the users and their rights; changing them,
        // the login switch and root's password are root's.
        {"admn", kAdministers | 1, true, {"users"}, Admin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user.toStdString() + (c.usersOn ? " logins on" : " logins off"));
        Home home;
        // Stored before open(), because the dialog decides its tabs and panels from the state it
        // finds while opening.
        home.setPrm("USRS", c.usersOn ? "1" : "0");
        home.asUser(c.user, "Pass1!", c.rights, c.usersOn);
        auto dialog = home.open();
        EXPECT_EQ(tabKeys(*dialog), c.tabs);
        // isVisible() is true only when every ancestor is shown as well, so the users page has to
        // be the current one before its panels are checked.
        dialog->ShowTab("users");
        const UsersPage& users = dialog->users();
        EXPECT_EQ(users.picPwd->isVisible(), c.panel == Own);
        EXPECT_EQ(users.picOptUsers->isVisible(), c.panel == Admin);
        EXPECT_EQ(users.PicChkUsers->isVisible(), c.panel == Admin);
        if (c.panel == Admin) {
            const bool root = c.user == "root";
            EXPECT_EQ(users.chkUsers->isEnabled(), root);
            // The list depends on the login switch alone: an administrator who is not root can
            // still pick a user in it, while the boxes checked next also need root.
            EXPECT_EQ(users.lvwUsers->isEnabled(), c.usersOn);
            for (QWidget* w : std::initializer_list<QWidget*>{users.txtUser, users.txtRootPwd, users.tvwPriv})
                EXPECT_EQ(w->isEnabled(), root && c.usersOn) << w->metaObject()->className();
            EXPECT_EQ(users.imgAdd->isVisible(), root && c.usersOn);
            // Each field's label is greyed with it.
            const QList<QLabel*> labels = users.picOptUsers->findChildren<QLabel*>();
            // The loop further down passes over labels without a buddy and would succeed with no
            // label at all, so this first proves that each of the three fields really has one.
            for (QWidget* field : std::initializer_list<QWidget*>{users.txtRootPwd, users.txtUser, users.txtPassword})
                EXPECT_TRUE(std::any_of(labels.cbegin(), labels.cend(), [field](const QLabel* l) { return l->buddy() == field; }));
            // A label is compared with its own buddy and not with a fixed state, so the rule holds
            // in root's and the administrator's case alike, whichever fields are greyed.
            for (const QLabel* label : labels)
                if (label->buddy()) {
                    EXPECT_EQ(label->isEnabled(), label->buddy()->isEnabled()) << label->text().toStdString();
                }
        }
        dialog->close();
    }
}

TEST(Settings, TheDialogKeepsOneFixedSizeOnEveryTab)
{
    Home home;
    auto dialog = home.open();
    const QSize size = dialog->size();
    // Minimum and maximum equal to the current size mean that the window can be neither dragged
    // larger nor smaller.
    EXPECT_EQ(dialog->minimumSize(), size);
    EXPECT_EQ(dialog->maximumSize(), size);
    for (const QString& key : tabKeys(*dialog)) {
        dialog->ShowTab(key);
        // Layout requests raised by the tab change are only posted; they must run before the size
        // is compared, or a page that pushes the window larger would go unnoticed.
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog->size(), size) << key.toStdString();
    }
    dialog->close();
}

TEST(Settings, AFailedCheckOfOkShowsItsTabAndTheStripPointsAtIt)
{
    struct Case {
        const char* clicked;
        std::function<void(frmConfig&)> mismatch;
        int message;
        QString shown;
    };
    // Each case makes two password boxes differ on one page and then leaves for another tab. In
    // the first the publishing passwords differ on "main" while "joystick" is in front, so OK has
    // to answer with text 437 and return to "main".
    const QList<Case> cases{
        {"joystick",
         [](frmConfig& d) {
             d.general().ChkPub->setChecked(true);
             d.general().TxtPubUsr->setText("Secret1");
             d.general().TxtPubUsr2->setText("Secret2");
         },
         437, "main"},
        {"mante",
         [](frmConfig& d) {
             d.users().chkUsers->setChecked(true);
             d.users().txtRootPwd->setText("Root!Passw0rd12");
             d.users().txtRootPwd2->setText("Root!Passw0rd13");
         },
         442, "users"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        Home home;
        auto dialog = home.open();
        c.mismatch(*dialog);
        QTabBar* strip = dialog->tabConfig;
        const int clicked = tabKeys(*dialog).indexOf(c.clicked);
        // A real mouse click on the strip takes the operator's own path, so the strip's index and
        // the shown page change together as they would in use.
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(clicked).center());
        // Proves that the click left the faulty tab. Without it the last checks could succeed
        // although ok() never switched back.
        ASSERT_EQ(strip->currentIndex(), clicked);
        EXPECT_FALSE(dialog->ok());
        // value(0) gives an empty string when no message was shown, so the comparison fails in an
        // orderly way instead of reading past the end of the list.
        EXPECT_EQ(home.boxes.messages.value(0), GetText(c.message));
        const QWidget* shown = c.shown == "main" ? static_cast<QWidget*>(&dialog->general()) : &dialog->users();
        EXPECT_TRUE(shown->isVisible());
        // The page and the strip are checked separately: showing the page while the strip still
        // marks the clicked tab would mislead the operator.
        EXPECT_EQ(strip->tabData(strip->currentIndex()).toString(), c.shown);
        dialog->close();
    }
}

TEST(Settings, CancelAndEscapeStoreNothingAndClosingIsLogged)
{
    for (bool escape : {false, true}) {
        Home home;
        home.setPrm("CPTZ", "0");
        QWidget owner;
        // Both ways out have to work with a disabled owner window, so the owner is disabled before
        // the dialog is opened on it.
        owner.setEnabled(false);
        auto dialog = home.open(&owner);
        // An edit that OK would store as "1"; it gives the later check that CPTZ is still "0"
        // something to prove.
        dialog->general().chkCtrlPtz->setChecked(true);
        if (escape)
            QTest::keyClick(dialog.data(), Qt::Key_Escape);
        else
            dialog->Cmd_cancel->click();
        // The dialog may already be deleted or merely hidden after closing. The null test comes
        // first, so isVisible() is not called on a deleted dialog.
        EXPECT_TRUE(dialog.isNull() || !dialog->isVisible()) << escape;
        EXPECT_EQ(home.prm("CPTZ"), "0");
        // Leaving without storing writes entry 5069 to the user log, while a stored OK writes
        // 5093; the tests tell the two ways out apart by these numbers.
        EXPECT_TRUE(home.log.contains("5069 " + GetText(5094)));
        EXPECT_TRUE(home.toolRuns.isEmpty());
    }
}

TEST(General, LoadsTheStoredSettingsAndStoresThemBack)
{
    Home home;
    home.setPrm("PUB", "Secret1");
    // A stored "2" loads as unticked, and the OK below writes it back as "0": the box knows two
    // states, so another stored value does not survive a save.
    home.setPrm("CPTZ", "2");
    home.setPrm("DISPATCHER", "relay.example:9000");
    // One row holds both the switch and the number. "0" loads as switched off with 10 offered in
    // the box; ticking the option and choosing 7 later stores "7".
    home.setPrm("NBDG", "0");
    home.setPrm("recopenmode", "2");
    auto dialog = home.open();
    // Publishing is on while its row exists; the password is never shown.
    EXPECT_TRUE(dialog->general().ChkPub->isChecked());
    EXPECT_TRUE(dialog->general().TxtPubUsr->text().isEmpty());
    EXPECT_FALSE(dialog->general().chkCtrlPtz->isChecked());
    EXPECT_EQ(dialog->general().txtDispatcher->text(), "relay.example:9000");
    EXPECT_FALSE(dialog->maintenance().chkDunmore->isChecked());
    EXPECT_EQ(dialog->maintenance().udBack->value(), 10);
    EXPECT_EQ(dialog->maintenance().cmbModOpen->currentIndex(), 2);
    // No PUBPORT row was set, so the box offers 900 by default. OK then writes the row, here with
    // the 901 typed below.
    EXPECT_EQ(dialog->maintenance().txtPubPort->text(), "900");

    dialog->maintenance().chkDunmore->setChecked(true);
    dialog->maintenance().udBack->setValue(7);
    dialog->maintenance().txtPubPort->setText("901");
    // The blanks show two treatments of one text: the stored DISPATCHER row is trimmed to
    // "relay2", while home.dispatcher receives the text as it stands in the box.
    dialog->general().txtDispatcher->setText(" relay2 ");
    ASSERT_TRUE(dialog->ok());
    EXPECT_EQ(home.prm("NBDG"), "7");
    EXPECT_EQ(home.prm("CPTZ"), "0");
    // The password boxes were left empty, which means "unchanged" and not "no password", so the
    // stored one has to survive the OK.
    EXPECT_EQ(home.prm("PUB"), "Secret1");
    EXPECT_EQ(home.prm("PUBPORT"), "901");
    EXPECT_EQ(home.prm("recopenmode"), "2");
    EXPECT_EQ(home.prm("DISPATCHER"), "relay2");
    EXPECT_EQ(home.dispatcher, " relay2 ");
    // Publishing stays on as it was: only the new port's restart.
    EXPECT_EQ(home.toolRuns, (QList<QStringList>{{"u_vssvcpubpro", "/restart"}}));
    EXPECT_TRUE(home.log.contains("5093 " + GetText(5094)));
    // The user log holds no password, only its length.
    for (const QString& line : home.log)
        EXPECT_FALSE(line.contains("Secret1"));
}

// Eight "#" are a password like any other (the publishing service takes
// them): publishing loads as on and OK keeps it on with that password.
TEST(General, AStoredPasswordOfEightHashesKeepsPublishingOn)
{
    Home home;
    home.setPrm("PUB", "########");
    auto dialog = home.open();
    EXPECT_TRUE(dialog->general().ChkPub->isChecked());
    EXPECT_TRUE(dialog->general().TxtPubUsr->text().isEmpty());
    ASSERT_TRUE(dialog->ok());
    EXPECT_EQ(home.prm("PUB"), "########");
    EXPECT_TRUE(home.toolRuns.isEmpty());
}

// The publishing service is told of a change of the publishing section
// only: an OK that leaves it as it was runs no service tool, so it asks for
// no rights and reports no failure of a service that is not even installed.
TEST(General, ThePublishingServiceIsToldOnlyOfAChange)
{
    struct Case {
        const char* name;
        bool stored;   // publishing on at load
        bool on;       // ... and at OK
        const char* password;
        QList<QStringList> runs;
    };
    const QList<Case> cases{
        {"off, untouched", false, false, "", {}},
        {"on, untouched", true, true, "", {}},
        {"switched on", false, true, "Secret2", {{"u_vssvcpubpro", "/setautostart", "/start"}}},
        {"switched off", true, false, "", {{"u_vssvcpubpro", "/setdemandstart", "/stop"}}},
        {"new password", true, true, "Secret2", {{"u_vssvcpubpro", "/setautostart", "/start"}}},
    };
    for (const Case& c : cases) {
        Home home;
        // Each run of the tool now fails, so message 2029 appears exactly when the tool was
        // called. That lets one case check both the list of runs and the operator's view of them.
        home.toolFails = true;
        if (c.stored)
            home.setPrm("PUB", "Secret1");
        auto dialog = home.open();
        // In the untouched cases this sets the state the box already has and the texts below are
        // empty, so OK finds no difference from what was loaded.
        dialog->general().ChkPub->setChecked(c.on);
        dialog->general().TxtPubUsr->setText(c.password);
        dialog->general().TxtPubUsr2->setText(c.password);
        // OK succeeds even though the tool fails: the settings are stored, and the service's
        // failure is only reported in a message.
        ASSERT_TRUE(dialog->ok()) << c.name;
        EXPECT_EQ(home.toolRuns, c.runs) << c.name;
        // Runs and message must agree. "On, untouched" has no runs and must stay silent, while
        // "new password" has one run and must show 2029.
        EXPECT_EQ(home.boxes.messages.contains(GetText(2029)), !c.runs.isEmpty()) << c.name;
    }
}

TEST(General, PublishingOffDeletesThePasswordAndStopsTheService)
{
    Home home;
    home.setPrm("PUB", "Secret1");
    home.setPrm("PUBPORT", "900");
    auto dialog = home.open();
    dialog->general().ChkPub->setChecked(false);
    ASSERT_TRUE(dialog->ok());
    EXPECT_EQ(home.prm("PUB"), "<none>");
    EXPECT_EQ(home.toolRuns, (QList<QStringList>{{"u_vssvcpubpro", "/setdemandstart", "/stop"}}));
}

TEST(General, RefusesWhatThePublishingServiceCannotUse)
{
    struct Case {
        bool pubStored;
        QString password;
        QString port;
        int message; // 0: stored
    };
    // The port must be a whole number from 1 to 65535: 1 and 65535 are stored, while 0, 65536 and
    // a word are refused with 6404. An empty password is refused only when none is stored yet.
    const QList<Case> cases{
        {false, "", "900", 6403},     // publishing on without any password
        {false, "Secret2", "0", 6404},
        {false, "Secret2", "65536", 6404},
        {false, "Secret2", "port", 6404},
        {true, "", "65535", 0},       // the stored password stays
        {false, "  Secr3t", "1", 0}, // stored without the leading blanks
    };
    for (const Case& c : cases) {
        Home home;
        if (c.pubStored)
            home.setPrm("PUB", "Secret1");
        auto dialog = home.open();
        dialog->general().ChkPub->setChecked(true);
        dialog->general().TxtPubUsr->setText(c.password);
        dialog->general().TxtPubUsr2->setText(c.password);
        dialog->maintenance().txtPubPort->setText(c.port);
        const bool stored = dialog->ok();
        EXPECT_EQ(stored, c.message == 0) << c.port.toStdString();
        if (c.message) {
            EXPECT_EQ(home.boxes.messages.value(0), GetText(c.message));
            // No PUBPORT row may exist after a refusal: the checks come before the writes, so a
            // bad password or port leaves nothing half stored.
            EXPECT_EQ(home.prm("PUBPORT"), "<none>");
            EXPECT_TRUE(home.toolRuns.isEmpty());
            dialog->close();
        } else {
            // With a stored password and empty boxes "Secret1" stays; the typed "  Secr3t" arrives
            // without its two leading blanks.
            EXPECT_EQ(home.prm("PUB"), c.pubStored ? "Secret1" : "Secr3t");
            EXPECT_EQ(home.prm("PUBPORT"), c.port);
        }
    }
}

TEST(General, AFailingStepStoresNothingAndNamesTheStep)
{
    Home home;
    home.setPrm("NBDG", "5");
    home.setPrm("CPTZ", "0");
    // Created after the NBDG row is set, since the trigger would refuse that insert too. From here
    // on a write of NBDG aborts with a known text, which makes one chosen step of OK fail.
    home.exec("create trigger refuse_nbdg before insert on prms when new.nm='NBDG' "
              "begin select raise(abort, 'refused by the test'); end");
    auto dialog = home.open();
    // A change belonging to another section than the failing one. CPTZ still being "0" afterwards
    // shows that the failure of NBDG also holds this value back.
    dialog->general().chkCtrlPtz->setChecked(true);
    dialog->users().txtUser->setText("newuser");
    dialog->users().AddUser();
    dialog->maintenance().Lvw->clear();
    EXPECT_FALSE(dialog->ok());
    // One message only, which names the failed step (text 443) and carries the database's own
    // reason, so the operator learns both where and why.
    ASSERT_EQ(home.boxes.messages.size(), 1);
    EXPECT_TRUE(home.boxes.messages[0].contains(GetText(443))) << home.boxes.messages[0].toStdString();
    EXPECT_TRUE(home.boxes.messages[0].contains("refused by the test"));
    // The dialog stays open after a failed OK, so the edits are still there to correct or repeat.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(home.prm("CPTZ"), "0");
    // The new user was only in the dialog's list; the sc table must still be empty because the
    // whole transaction was taken back.
    EXPECT_TRUE(home.rows("select cod from sc").isEmpty());
    EXPECT_TRUE(home.toolRuns.isEmpty());
    // Entry 5093 stands for settings that were stored, so a failed OK must not write it.
    EXPECT_FALSE(home.log.contains("5093 " + GetText(5094)));
    dialog->close();
}

// The last step of OK failing (a recording unit's limit) takes back every
// earlier write of the same OK: the stored users, joystick map and units
// stay as they were.
TEST(General, AFailingLastStepLeavesUsersJoystickAndUnitsAsStored)
{
    Home home;
    home.addUser("ann", "Old-pass1", 1 << 22);
    home.exec("insert into joystick (button, action) values (4, 100)");
    // Rows whose name begins with F hold the recording units' limits. This one starts at 25 and is
    // the value the last step of OK will try to change.
    home.setPrm("F/", "25");
    home.setPrm("PUB", "Secret1");
    // The trigger looks at the value as well as the name, so 25 could still be written and only
    // the new limit of 40 is refused. The failure therefore falls on the unit edited below.
    home.exec("create trigger refuse_unit before insert on prms when substr(new.nm,1,1)='F' and new.val='40' "
              "begin select raise(abort, 'refused by the test'); end");
    // A snapshot of the three tables as sorted text lines, taken before and after OK. The coalesce
    // calls matter because joining a NULL with || makes the whole line NULL in SQLite, which would
    // hide the row's other columns.
    const auto stored = [&home] {
        return home.rows("select cod||'|'||coalesce(sc,'')||'|'||coalesce(rtm,'') from sc order by cod")
               + home.rows("select button||'>'||action from joystick order by button")
               + home.rows("select nm||'='||val from prms where substr(nm,1,1)='F' order by nm");
    };
    const QStringList before = stored();
    // Guards the final comparison: two empty snapshots would also be equal, so the joystick row
    // must be seen in the first one.
    ASSERT_EQ(before.filter("4>100").size(), 1);
    auto dialog = home.open();
    // OK leaves out a section that could not be loaded. If one of these were not loaded, its table
    // would stay unchanged for that reason and the test would prove nothing about taking writes
    // back.
    for (const char* tab : {"users", "joystick", "units"})
        ASSERT_TRUE(dialog->loaded(QString::fromLatin1(tab))) << tab;
    dialog->users().txtUser->setText("newuser");
    dialog->users().AddUser();
    // An emptied list would remove the stored assignment of button 4 at OK, so the row's survival
    // shows that this step was undone.
    dialog->joystick().lvwJoystick->clear();
    ASSERT_GT(dialog->maintenance().Lvw->topLevelItemCount(), 0);
    // The limit box edits the unit that is current in the list, so a unit has to be selected
    // before the value is set.
    dialog->maintenance().Lvw->setCurrentItem(dialog->maintenance().Lvw->topLevelItem(0));
    dialog->maintenance().UpEspFree->setValue(40);
    EXPECT_FALSE(dialog->ok());
    ASSERT_EQ(home.boxes.messages.size(), 1);
    EXPECT_TRUE(home.boxes.messages[0].contains(GetText(448))) << home.boxes.messages[0].toStdString();
    EXPECT_TRUE(home.boxes.messages[0].contains("refused by the test"));
    // User, joystick and unit rows are compared at once: "newuser" is absent, button 4 still gives
    // 100 and the limit still reads 25.
    EXPECT_EQ(stored(), before);
    dialog->close();
}

// A stored value a control cannot take: the operator is told which section
// was not read, its controls take no edits, and OK stores the other sections
// and leaves that one as stored.
TEST(General, ASectionThatCannotBeReadIsToldAndGreyed)
{
    // Both values are beyond what their control can show: 25 for the number box of NBDG, and 7 for
    // the list of recopenmode.
    struct Case {
        const char* nm;
        const char* val;
    } cases[] = {{"NBDG", "25"}, {"recopenmode", "7"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nm);
        Home home;
        home.setPrm("CPTZ", "0");
        home.setPrm("recopenmode", "1");
        // Set last so that it replaces the good value above when the case is recopenmode. In the
        // NBDG case recopenmode stays at 1, so just one value is at fault each time.
        home.setPrm(c.nm, c.val);
        auto dialog = home.open();
        // One message per unreadable section, not one per control: text 6440 with the section's
        // name (451) filled in.
        ASSERT_EQ(home.boxes.messages.size(), 1);
        EXPECT_EQ(home.boxes.messages[0], GetText(6440).arg(GetText(451)));
        EXPECT_FALSE(dialog->loaded("mante"));
        const auto& mante = dialog->maintenance();
        for (QWidget* w : std::initializer_list<QWidget*>{mante.chkDunmore, mante.udBack, mante.cmbModOpen, mante.txtPubPort})
            EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
        // The sections that loaded stay open to edits.
        EXPECT_TRUE(dialog->general().chkCtrlPtz->isEnabled());
        // The unit list is on the same page but belongs to the section "units", which loaded.
        // Greying therefore goes by section and not by page.
        EXPECT_TRUE(dialog->maintenance().Lvw->isEnabled());
        dialog->general().chkCtrlPtz->setChecked(true);
        ASSERT_TRUE(dialog->ok());
        EXPECT_EQ(home.prm("CPTZ"), "1");
        // The value that could not be shown has to survive the OK; writing the control's
        // substitute would silently change the installation.
        EXPECT_EQ(home.prm(c.nm), c.val);
        // The port belongs to the same unread section, so its default is not written either.
        EXPECT_EQ(home.prm("PUBPORT"), "<none>");
    }
    // Everything read: no message.
    Home home;
    auto dialog = home.open();
    EXPECT_TRUE(home.boxes.messages.isEmpty());
    // The number box follows its tick box, so it may rightly be disabled when the option is off;
    // only "ticked but disabled" would be wrong.
    EXPECT_TRUE(dialog->maintenance().udBack->isEnabled() || !dialog->maintenance().chkDunmore->isChecked());
    EXPECT_TRUE(dialog->maintenance().cmbModOpen->isEnabled());
    dialog->close();
}

TEST(General, AlarmProgramAtLogonGoesToTheRegistryAndTheAutostartFolder)
{
    Home home;
    home.setPrm("PUB", "Secret1");
    const QString entry = home.path("autostart/AlarmsReception.desktop");
    {
        // The inner block ends this dialog's use before the second one opens, so the tick seen
        // later comes from what was stored and not from a live control.
        auto dialog = home.open();
        dialog->general().chkAutoAlarms->setChecked(true);
        ASSERT_TRUE(dialog->ok());
    }
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The autostart entry has to name the program by its full path in this installation.
    EXPECT_TRUE(file.readAll().contains(home.path("varneth").toUtf8()));
    // Closed before the second OK deletes the file; on Windows an open handle can prevent the
    // removal.
    file.close();
    auto dialog = home.open();
    EXPECT_TRUE(dialog->general().chkAutoAlarms->isChecked());
    dialog->general().chkAutoAlarms->setChecked(false);
    ASSERT_TRUE(dialog->ok());
    EXPECT_FALSE(QFileInfo::exists(entry));
}

TEST(General, ALanguageChangeIsStoredAndAnnounced)
{
    Home home;
    // The table is emptied first so that the count of two and the active language depend only on
    // the rows inserted here.
    home.exec("delete from lng");
    home.exec("insert into lng (value, file, actv) values (271, 'lang/english.txt', 1)");
    home.exec("insert into lng (value, file, actv) values (270, 'lang/other.txt', 0)");
    home.setPrm("PUB", "Secret1");
    auto dialog = home.open();
    ASSERT_EQ(dialog->general().CmbLng->count(), 2);
    EXPECT_EQ(dialog->general().CmbLng->currentData().toInt(), 271);
    // The entry is looked up by its stored value, because the order of the list is no part of what
    // is tested.
    dialog->general().CmbLng->setCurrentIndex(dialog->general().CmbLng->findData(270));
    ASSERT_TRUE(dialog->ok());
    // Exactly one row may be active: choosing 270 has to switch 271 off as well as switch 270 on.
    EXPECT_EQ(home.rows("select value from lng where actv=1"), QStringList{"270"});
    EXPECT_TRUE(home.boxes.messages.contains(GetText(1045)));
}

// ---- Users ----

struct LoginHome : Home {
    // Starts an installation with logins on, publishing on and root signed in. Root's password is
    // kept in the prms row RPWD and not in sc, which is why the user list of a fresh LoginHome is
    // empty.
    LoginHome() : Home("1")
    {
        addUser("root", "Root!Passw0rd12");
        setPrm("PUB", "Secret1");
        asUser("root", "Root!Passw0rd12", 0, true);
    }
};

TEST(Users, ANewPasswordIsCheckedByThePolicyAndStoredAsAHash)
{
    LoginHome home;
    home.setPrm("USRSCONF", "1#3");
    auto dialog = home.open();
    // The USRSCONF row set above has to load as a ticked policy box; otherwise the refusal of
    // "weak" below would not be tested.
    ASSERT_TRUE(dialog->users().chkPwdPro->isChecked());
    dialog->users().txtUser->setText("oper");
    dialog->users().txtPassword->setText("weak");
    dialog->users().txtPassword2->setText("weak");
    dialog->users().AddUser();
    EXPECT_EQ(home.boxes.messages.value(0), GetText(104) + " 'oper': " + GetText(5279));
    // A password that breaks the policy stops AddUser before the list changes, so the same boxes
    // can be filled again and the user added once.
    EXPECT_EQ(dialog->users().lvwUsers->topLevelItemCount(), 0);

    dialog->users().txtPassword->setText("Str0ng!pass");
    dialog->users().txtPassword2->setText("Str0ng!pass");
    // Bit 22 alone gives the mask 4194304, the number expected in rtm below.
    dialog->users().tvwPriv->privilegeNode(22)->setCheckState(0, Qt::Checked);
    dialog->users().AddUser();
    ASSERT_EQ(dialog->users().lvwUsers->topLevelItemCount(), 1);
    ASSERT_TRUE(dialog->ok());
    const QStringList row = home.rows("select sc, rtm from sc where cod='oper'");
    ASSERT_EQ(row.size(), 1);
    // rows() joins the columns of a row with "|", so section 0 is the stored hash and section 1
    // the rights. The hash is checked with verify() and not compared with the password's text.
    EXPECT_TRUE(mrv::brennix::PasswordHash::verify("Str0ng!pass", row[0].section('|', 0, 0)));
    EXPECT_EQ(row[0].section('|', 1), "4194304");
    // A new user gets a row in prms beside the one in sc; the removal test further down checks
    // that this row goes again.
    EXPECT_EQ(home.rows("select count(*) from prms where nm='USR:oper'"), QStringList{"1"});
    for (const QString& line : home.log)
        EXPECT_FALSE(line.contains("Str0ng!pass"));
}

TEST(Users, EmptyBoxesKeepStoredPasswordsAndRemovedUsersLoseTheirRows)
{
    LoginHome home;
    home.addUser("keep", "Keep!Pass1", 5);
    home.addUser("gone", "Gone!Pass1", 7);
    // A right on a single object held by the user who will be removed. It must go too, or a later
    // user of the same name would inherit it.
    home.exec("insert into objpriv (idObj, ObjType, usr, priv) values (1, 1, 'gone', 3)");
    // The stored text itself is kept for comparison, so a rewrite of root's row with another hash
    // of the same password would also be noticed.
    const QString rootBefore = home.rows("select valb from prms where nm='RPWD'").value(0);
    auto dialog = home.open();
    ASSERT_EQ(dialog->users().lvwUsers->topLevelItemCount(), 2);
    EXPECT_TRUE(dialog->users().txtRootPwd->text().isEmpty());
    // The user is found by name, since DeleteUser works on whichever entry is current.
    for (int i = 0; i < dialog->users().lvwUsers->topLevelItemCount(); ++i)
        if (dialog->users().lvwUsers->topLevelItem(i)->text(0) == "gone")
            dialog->users().lvwUsers->setCurrentItem(dialog->users().lvwUsers->topLevelItem(i));
    dialog->users().DeleteUser();
    ASSERT_TRUE(dialog->ok());
    EXPECT_EQ(home.rows("select cod, rtm from sc"), QStringList{"keep|5"});
    EXPECT_TRUE(mrv::brennix::PasswordHash::verify("Keep!Pass1", home.rows("select sc from sc").value(0)));
    EXPECT_EQ(home.rows("select valb from prms where nm='RPWD'").value(0), rootBefore);
    EXPECT_TRUE(home.rows("select usr from objpriv").isEmpty());
    // The removed user's "USR:" row is gone, while root's stays although root has no entry in the
    // list.
    EXPECT_EQ(home.rows("select nm from prms where nm like 'USR:%' order by nm"), (QStringList{"USR:keep", "USR:root"}));
}

// A user stored with a longer name than the user box takes (as an older
// tool made them) keeps that name through a Save; no new name goes past
// the rule.
TEST(Users, ALongerStoredNameIsKeptAndNoNewOneIsMade)
{
    LoginHome home;
    // Inserted by SQL because AddUser refuses it: "operator01" has ten characters and the rule
    // allows eight.
    home.exec("insert into sc (cod, sc, rtm) values ('operator01', '', 5)");
    auto dialog = home.open();
    UsersPage& users = dialog->users();
    ASSERT_EQ(users.lvwUsers->topLevelItemCount(), 1);
    QTreeWidgetItem* stored = users.lvwUsers->topLevelItem(0);
    users.lvwUsers->setCurrentItem(stored);
    // setCurrentItem() does not emit itemClicked, so the signal is sent by hand; a click on an
    // entry is what brings it into the edit boxes.
    emit users.lvwUsers->itemClicked(stored, 0);
    users.txtPassword->setText("Oper!Pass2");
    users.txtPassword2->setText("Oper!Pass2");
    users.imgSave->click();
    // Save has to accept the long name, because it is the entry's own stored name and not a new
    // one.
    EXPECT_TRUE(home.boxes.messages.isEmpty()) << home.boxes.messages.join(' ').toStdString();

    users.txtUser->setText("operator02");
    users.AddUser();
    EXPECT_EQ(home.boxes.messages.value(0).toStdString(),
              "A user name has at most 8 characters: \"operator02\" is no user of this installation.");
    ASSERT_TRUE(dialog->ok());
    // Name and rights are unchanged and "operator02" was not added. A name cut to eight characters
    // would show here as "operator".
    EXPECT_EQ(home.rows("select cod, rtm from sc"), QStringList{"operator01|5"});
    EXPECT_TRUE(mrv::brennix::PasswordHash::verify("Oper!Pass2", home.rows("select sc from sc").value(0)));
}

// A rights word shows as the operator gives it to `mrvtool user rights`,
// every right too, and goes back to the database as it came.
TEST(Users, TheListShowsRightsWordsInHexadecimalAndStoresThemBack)
{
    LoginHome home;
    home.addUser("every", "Every!Pass1", -1);
    // As a decimal this mask is 809500672, which is the form the database returns below.
    home.addUser("watch", "Watch!Pass1", 0x30400000);
    home.addUser("plain", "Plain!Pass1", 5);
    auto dialog = home.open();
    QStringList listed;
    for (int i = 0; i < dialog->users().lvwUsers->topLevelItemCount(); ++i)
        listed << dialog->users().lvwUsers->topLevelItem(i)->text(0) + '|' +
                      dialog->users().lvwUsers->topLevelItem(i)->text(UsersPage::ColMask);
    // The signed -1 has all 32 bits set and shows as 0xFFFFFFFF, and small masks are filled to
    // eight digits. The list is sorted by name, so "plain" precedes "watch" although it was added
    // later.
    EXPECT_EQ(listed, (QStringList{"every|0xFFFFFFFF", "plain|0x00000005", "watch|0x30400000"}));
    ASSERT_TRUE(dialog->ok());
    // The way back matters most for "every": 0xFFFFFFFF has to return as -1 and not as 4294967295.
    EXPECT_EQ(home.rows("select cod, rtm from sc order by cod"),
              (QStringList{"every|-1", "plain|5", "watch|809500672"}));
}

TEST(Users, CopiesComeFromTheRightsAsTheyWereBeforeOk)
{
    LoginHome home;
    for (const char* user : {"alice", "bobby", "carol"})
        home.addUser(user, "Some!Pass1", 1);
    home.exec("insert into objpriv (idObj, ObjType, usr, priv) values (1, 1, 'alice', 5)");
    home.exec("insert into objpriv (idObj, ObjType, usr, priv) values (2, 3, 'bobby', 7)");
    auto dialog = home.open();
    for (int i = 0; i < dialog->users().lvwUsers->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = dialog->users().lvwUsers->topLevelItem(i);
        // ColObj names the user whose object rights are copied at OK. Bobby takes alice's while
        // carol takes bobby's, so one user is both target and source.
        if (item->text(0) == "bobby")
            item->setText(UsersPage::ColObj, "alice");
        if (item->text(0) == "carol")
            item->setText(UsersPage::ColObj, "bobby");
    }
    ASSERT_TRUE(dialog->ok());
    // Carol gets 2, 3, 7, which bobby held before OK. Copying one user after the other from the
    // live table would give her alice's 1, 1, 5, because bobby's rows had just been replaced.
    EXPECT_EQ(home.rows("select usr, idObj, ObjType, priv from objpriv order by usr, idObj"),
              (QStringList{"alice|1|1|5", "bobby|1|1|5", "carol|2|3|7"}));
}

TEST(Users, LoginOnNeedsARootPassword)
{
    Home home("0");
    home.setPrm("PUB", "Secret1");
    auto dialog = home.open();
    EXPECT_FALSE(dialog->users().chkUsers->isChecked());
    dialog->users().chkUsers->setChecked(true);
    // With no root password stored or typed, switching logins on would leave nobody able to sign
    // in as root, so OK refuses with 6406 and USRS stays "0".
    EXPECT_FALSE(dialog->ok());
    EXPECT_EQ(home.boxes.messages.value(0), GetText(6406));
    EXPECT_EQ(home.prm("USRS"), "0");
    dialog->users().txtRootPwd->setText("Root!Passw0rd12");
    dialog->users().txtRootPwd2->setText("Root!Passw0rd12");
    // The same dialog goes on after the refusal: the tick is still set, and supplying the password
    // twice is enough for the next OK.
    ASSERT_TRUE(dialog->ok());
    EXPECT_EQ(home.prm("USRS"), "1");
    EXPECT_TRUE(mrv::brennix::PasswordHash::verify("Root!Passw0rd12", home.rows("select valb from prms where nm='RPWD'").value(0)));
}

TEST(Users, AnotherUserChangesOnlyTheOwnPasswordAfterTheCurrentOne)
{
    struct Case {
        QString current;
        QString next;
        QString next2;
        int message; // 0: stored
    };
    // The first case has the right current password but two different new ones, the second a wrong
    // current one, and only the third has everything right. Each refusal has its own text.
    const QList<Case> cases{
        {"Oper!Pass1", "New!Pass22", "New!Pass2x", 1133},
        {"wrong", "New!Pass22", "New!Pass22", 6407},
        {"Oper!Pass1", "New!Pass22", "New!Pass22", 0},
    };
    for (const Case& c : cases) {
        LoginHome home;
        home.addUser("oper", "Oper!Pass1", 1);
        home.setPrm("CPTZ", "0");
        // LoginHome has signed root in; this replaces root by the user whose own password is to be
        // changed.
        home.asUser("oper", "Oper!Pass1", 1, true);
        auto dialog = home.open();
        dialog->users().txtUsrPwdOld->setText(c.current);
        dialog->users().txtUsrPwd->setText(c.next);
        dialog->users().txtUsrPwd2->setText(c.next2);
        EXPECT_EQ(dialog->ok(), c.message == 0);
        const QString stored = home.rows("select sc from sc where cod='oper'").value(0);
        // After a refusal the old password must still match the stored hash, and after success the
        // new one.
        EXPECT_EQ(mrv::brennix::PasswordHash::verify(c.message ? "Oper!Pass1" : c.next, stored), true);
        if (c.message) {
            EXPECT_EQ(home.boxes.messages.value(0), GetText(c.message));
            dialog->close();
        } else {
            // The running session keeps the signed-in user's password, so it has to follow the
            // change along with the database.
            EXPECT_EQ(mrv::login::g_UserPassword, c.next);
        }
        // Nothing else is touched by a user who is not root.
        EXPECT_EQ(home.prm("CPTZ"), "0");
        EXPECT_TRUE(home.toolRuns.isEmpty());
    }
}

// An administrator who is not root: a password typed for a listed user,
// the own entry too, is kept with Save and stored at OK; the rights,
// the login switch and the other tabs stay as they are.
TEST(Users, AnAdministratorStoresTheListWithTheNewPasswords)
{
    constexpr std::int32_t kAdministers = 1 << 27;
    LoginHome home;
    // The mask is the administering right plus bit 0, and it has to come back unchanged in rtm
    // after OK.
    home.addUser("admn", "Admn!Pass1", kAdministers | 1);
    home.addUser("oper", "Oper!Pass1", 5);
    home.setPrm("CPTZ", "0");
    home.asUser("admn", "Admn!Pass1", kAdministers | 1, true);
    auto dialog = home.open();
    ASSERT_TRUE(dialog->loaded("users"));
    // isVisibleTo() asks whether the button would show once the dialog does, so the answer does
    // not depend on the window being on screen.
    ASSERT_TRUE(dialog->users().imgSave->isVisibleTo(dialog.data()));
    // Repeats what an administrator does: click the entry so that the boxes take it over, type the
    // password twice and press Save. Save only keeps it in the list; the database changes at OK.
    auto give = [&](const QString& user, const QString& password) {
        for (int i = 0; i < dialog->users().lvwUsers->topLevelItemCount(); ++i)
            if (dialog->users().lvwUsers->topLevelItem(i)->text(0) == user) {
                dialog->users().lvwUsers->setCurrentItem(dialog->users().lvwUsers->topLevelItem(i));
                emit dialog->users().lvwUsers->itemClicked(dialog->users().lvwUsers->topLevelItem(i), 0);
            }
        dialog->users().txtPassword->setText(password);
        dialog->users().txtPassword2->setText(password);
        dialog->users().imgSave->click();
    };
    give("oper", "Oper!Pass2");
    give("admn", "Admn!Pass2");
    ASSERT_TRUE(dialog->ok());
    EXPECT_TRUE(home.boxes.messages.isEmpty()) << home.boxes.messages.join(' ').toStdString();
    EXPECT_TRUE(mrv::brennix::PasswordHash::verify("Oper!Pass2", home.rows("select sc from sc where cod='oper'").value(0)));
    EXPECT_TRUE(mrv::brennix::PasswordHash::verify("Admn!Pass2", home.rows("select sc from sc where cod='admn'").value(0)));
    EXPECT_EQ(home.rows("select cod, rtm from sc order by cod"),
              (QStringList{"admn|" + QString::number(kAdministers | 1), "oper|5"}));
    // The second change was to the administrator's own entry, so the session's password has to
    // change as well, just as it does on the own-password panel.
    EXPECT_EQ(mrv::login::g_UserPassword, "Admn!Pass2");
    EXPECT_EQ(home.prm("USRS"), "1");
    EXPECT_EQ(home.prm("CPTZ"), "0");
    EXPECT_TRUE(home.toolRuns.isEmpty());
}

// ---- The privilege tree ----

TEST(PrivTree, TicksCarryDownAndUpByTheirOwnRules)
{
    struct Case {
        const char* name;
        QList<std::pair<int, bool>> clicks; // bit (-1..-6: branch 0..5), ticked
        std::int32_t mask;
        QList<int> tickedBits;   // further checks: ticked
        QList<int> untickedBits; // unticked
    };
    Home home;
    // Must come before open(), because the tree's nodes are made with the dialog and the nodes for
    // single types exist only with granularity on.
    mrv::brennix::modUserGranularity::setGranularityValue(1);
    auto dialog = home.open();
    PrivilegeTree* tree = dialog->users().tvwPriv;
    // The shift is done unsigned so that bit 31 would also be formed without signed overflow.
    auto bit = [](int n) { return static_cast<std::int32_t>(1u << n); };
    // Two directions are traced here. Ticking bit 11 brings 23 to 26 with it, and unticking 25
    // then leaves 11, 23, 24 and 26. Ticking 14, 15 and 16 one by one ticks their branch, and
    // unticking 15 takes the branch's tick away but leaves 14 and 16.
    const QList<Case> cases{
        {"a type right grants bit 11", {{24, true}}, bit(24) | bit(11), {11}, {23}},
        {"unticking a type right keeps bit 11", {{11, true}, {25, false}}, bit(11) | bit(23) | bit(24) | bit(26), {11}, {25}},
        {"bit 11 ticks its type rights", {{11, true}}, bit(11) | bit(23) | bit(24) | bit(25) | bit(26), {}, {}},
        {"the last child ticks the branch", {{14, true}, {15, true}, {16, true}}, bit(14) | bit(15) | bit(16), {-3}, {}},
        {"unticking unticks the ticked ancestors", {{14, true}, {15, true}, {16, true}, {15, false}}, bit(14) | bit(16), {}, {-3}},
        {"a branch ticks all its nodes", {{-4, true}}, bit(17), {17}, {}},
    };
    for (const Case& c : cases) {
        // The tree is shared by the cases, so each one starts from an empty mask.
        tree->ShowMask(0);
        for (auto [b, on] : c.clicks) {
            // Bits start at 0, so branches are counted from -1 to stay distinct: -4 becomes
            // topLevelItem(3).
            QTreeWidgetItem* node = b >= 0 ? tree->privilegeNode(b) : tree->topLevelItem(-b - 1);
            ASSERT_NE(node, nullptr) << c.name;
            // Changing the check state in code makes the widget report a changed item as a click
            // does, and the rules react to that. The clicks run in order because each rule works
            // on the state left by the one before.
            node->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        }
        EXPECT_EQ(tree->PrivilegeMaskFromTree(), c.mask) << c.name;
        auto nodeOf = [&](int b) { return b >= 0 ? tree->privilegeNode(b) : tree->topLevelItem(-b - 1); };
        for (int b : c.tickedBits)
            EXPECT_EQ(nodeOf(b)->checkState(0), Qt::Checked) << c.name << " " << b;
        for (int b : c.untickedBits)
            EXPECT_EQ(nodeOf(b)->checkState(0), Qt::Unchecked) << c.name << " " << b;
    }
    dialog->close();
    // Granularity is one value for the whole program; it is put back to 0 so that later tests do
    // not build their tree with the extra nodes.
    mrv::brennix::modUserGranularity::setGranularityValue(0);
}

// Every right's caption whole: the column as wide as the longest, the tree
// scrolling sideways to its end.
TEST(PrivTree, ShowsEveryCaptionWhole)
{
    Home home;
    mrv::brennix::modUserGranularity::setGranularityValue(1);
    auto dialog = home.open();
    dialog->show();
    dialog->ShowTab("users");
    PrivilegeTree* tree = dialog->users().tvwPriv;
    // Captions inside closed branches do not count towards the column's width, so everything is
    // opened before measuring.
    tree->expandAll();
    QApplication::processEvents();
    ASSERT_TRUE(tree->isVisible());
    // QTreeView redeclares sizeHintForColumn() as protected, while QAbstractItemView has it
    // public. The call is virtual, so the tree's own measurement still runs.
    const int widest = static_cast<const QAbstractItemView*>(tree)->sizeHintForColumn(0);
    EXPECT_GE(tree->header()->sectionSize(0), widest);
    // The greatest scroll offset plus the visible width is the furthest point that can be reached.
    // With a caption of 300 pixels and a view of 200, the bar must go to at least 100.
    EXPECT_GE(tree->horizontalScrollBar()->maximum() + tree->viewport()->width(), widest);
    dialog->close();
    mrv::brennix::modUserGranularity::setGranularityValue(0);
}

// The recordings' rights say what each lets the user do in the player:
// lock and unlock the list's recordings (bit 12), import the cameras' alarm
// clips (bit 13), export recordings and frames (bit 19).
TEST(PrivTree, TheRecordingsRightsNameWhatTheyAllow)
{
    Home home;
    auto dialog = home.open();
    const PrivilegeTree* tree = dialog->users().tvwPriv;
    for (auto [bit, caption] : {std::pair{12, "Lock and unlock"}, std::pair{13, "Camera alarm clips"}, std::pair{19, "Export"}}) {
        const QTreeWidgetItem* node = tree->privilegeNode(bit);
        // privilegeNode() may give null for a bit without a node, so the test stops here before
        // text() would use it.
        ASSERT_NE(node, nullptr) << bit;
        EXPECT_EQ(node->text(0), QLatin1String(caption)) << bit;
    }
    dialog->close();
}

TEST(PrivTree, HasTheGranularNodesOnlyWithUserGranularity)
{
    // The user's granularity adds eight nodes, 28 against 36; branches are counted too, because
    // the iterator visits the tree on every level.
    for (auto [granularity, nodes] : {std::pair{0, 28}, std::pair{1, 36}}) {
        Home home;
        mrv::brennix::modUserGranularity::setGranularityValue(granularity);
        auto dialog = home.open();
        int count = 0;
        for (QTreeWidgetItemIterator it(dialog->users().tvwPriv); *it; ++it)
            ++count;
        EXPECT_EQ(count, nodes) << granularity;
        // An entry's mask shows without carrying ticks up.
        dialog->users().tvwPriv->ShowMask(static_cast<std::int32_t>((1u << 14) | (1u << 15) | (1u << 16)));
        // All three children of branch 2 are ticked and yet the branch is not. Clicking the same
        // bits one after another does tick it, so showing a stored mask has to bypass the rules
        // that follow a click.
        EXPECT_EQ(dialog->users().tvwPriv->topLevelItem(2)->checkState(0), Qt::Unchecked);
        dialog->close();
    }
    mrv::brennix::modUserGranularity::setGranularityValue(0);
}

} // namespace

TEST(Settings, TheListsAndTheTreeSayTheirWordsInTheOperatorsLanguage)
{
    // English texts for an English operator, each saying what it stands for.
    Home home;
    auto dialog = home.open();
    // Reads the first two column headings as one string, so that a list's headings are compared in
    // one step.
    const auto header = [](const QTreeWidget* list) {
        return list->headerItem()->text(0) + '|' + list->headerItem()->text(1);
    };
    EXPECT_EQ(header(dialog->maintenance().Lvw), "Recording unit|Free space");
    EXPECT_EQ(header(dialog->joystick().lvwJoystick), "Button|Action");
    EXPECT_EQ(header(dialog->users().lvwUsers), "User|Privileges");
    EXPECT_EQ(dialog->users().tvwPriv->topLevelItem(0)->child(0)->text(0), "View cameras");
    QStringList labels;
    for (const QLabel* label : dialog->joystick().findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains("Button:")) << labels.join(" / ").toStdString();
    dialog->close();
}

namespace {

// Whether a caption holds words of no text of the catalogue, once every text
// of the catalogue has been replaced by its mark "<n>": whatever letters
// remain beside the marks were written into the program.
bool holdsLiteral(const QString& caption)
{
    static const QRegularExpression mark(QStringLiteral("<\\d+>"));
    // Letters of any script count, digits and punctuation do not: "<451>: 10" passes, while "<451>
    // GB" is reported.
    static const QRegularExpression letter(QStringLiteral("\\p{L}"));
    // remove() changes the string it is called on, so it works on a copy of the caption.
    return QString(caption).remove(mark).contains(letter);
}

// The captions a person reads on `window` that hold literals. Picture
// buttons carry their picture's key until the client's image list replaces
// it: only their tips are read.
QStringList literalCaptions(const QWidget& window)
{
    QStringList found;
    const auto read = [&](const QString& where, const QString& caption) {
        if (holdsLiteral(caption))
            found << where + QStringLiteral(": ") + caption;
    };
    read(QStringLiteral("title"), window.windowTitle());
    // findChildren() does not return the window itself, so it is put in first; otherwise its own
    // tip would not be read.
    QList<const QWidget*> widgets{&window};
    for (const QWidget* w : window.findChildren<QWidget*>())
        widgets << w;
    for (const QWidget* w : widgets) {
        // Widgets without an object name are reported by their class, so that a failure still says
        // where to look.
        const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        read(name + QStringLiteral(" tip"), w->toolTip());
        // A QToolButton is also a QAbstractButton, so picture buttons have to be excluded here by
        // name of their class.
        if (const auto* b = qobject_cast<const QAbstractButton*>(w); b && !qobject_cast<const QToolButton*>(w))
            read(name, b->text());
        if (const auto* l = qobject_cast<const QLabel*>(w))
            read(name, l->text());
        if (const auto* g = qobject_cast<const QGroupBox*>(w))
            read(name, g->title());
        if (const auto* t = qobject_cast<const QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i)
                read(name, t->tabText(i));
        if (const auto* c = qobject_cast<const QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i)
                read(name, c->itemText(i));
        // Only the headings are read here. Hidden columns are passed over because nobody sees
        // them, and the rows are left to the caller.
        if (const auto* tree = qobject_cast<const QTreeWidget*>(w))
            for (int i = 0; i < tree->columnCount(); ++i)
                if (!tree->isColumnHidden(i))
                    read(name + QStringLiteral(" header"), tree->headerItem()->text(i));
    }
    return found;
}

// Every text of the installed catalogue becomes "<n>", keeping its markers,
// and is loaded.
void markEveryText(Home& home)
{
    QHash<std::int32_t, QString> all;
    QString error;
    // ASSERT leaves the function with a plain return, which is why this helper returns void and
    // hands its result over through `home`.
    ASSERT_TRUE(mrv::lang::readTextsFile(home.path(QString::fromLatin1(mrv::lang::kDefaultLanguageFile)), &all, &error))
        << error.toStdString();
    static const QRegularExpression marker(QStringLiteral("%\\d"));
    for (auto it = all.begin(); it != all.end(); ++it) {
        // The number is filled in before any marker is appended; the other way round, arg() would
        // replace the text's own markers as well. A text 6440 with one marker becomes "<6440> %1".
        QString marked = QStringLiteral("<%1>").arg(it.key());
        // Markers are kept because the program still calls arg() on these texts, and the value it
        // fills in has to appear in the caption for the check to see it.
        for (auto m = marker.globalMatch(it.value()); m.hasNext();)
            marked += QLatin1Char(' ') + m.next().captured();
        it.value() = marked;
    }
    home.loadChangedTexts(all);
}

} // namespace

TEST(Settings, EveryCaptionOfTheWindowsComesFromTheCatalogue)
{
    Home home;
    // Must come before open(): the windows take their captions from the catalogue when they are
    // built, so a later change would leave the old words in place.
    markEveryText(home);
    auto dialog = home.open();
    EXPECT_EQ(literalCaptions(*dialog), QStringList{}) << "settings window";
    // The privilege tree's rows, and the sections named when their loading
    // fails, are captions too.
    QStringList rows;
    // literalCaptions() reads a tree's headings but not its rows, so the rows are collected here.
    for (QTreeWidgetItemIterator it(dialog->users().tvwPriv); *it; ++it)
        rows << (*it)->text(0);
    for (const char* section : {"alarms", "main", "users", "mante", "units", "archiving", "joystick"})
        rows << frmConfig::sectionCaption(QString::fromLatin1(section));
    // Keeps only the offending captions, so a failure prints exactly the words that do not come
    // from the catalogue.
    rows.removeIf([](const QString& r) { return !holdsLiteral(r); });
    EXPECT_EQ(rows, QStringList{});
    dialog->close();

    // The page is built without a camera, since only its fixed captions are read. It uses the
    // connection of `home`, which is declared earlier and therefore outlives it.
    mrv::client::settings::frmgrabaciones page(home.db);
    EXPECT_EQ(literalCaptions(page), QStringList{}) << "camera recording page";
}
