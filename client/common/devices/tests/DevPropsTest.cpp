// The device properties window: the tabs by database level and user, every
// page bound to the record, saving page by page up to the first refusal.
#include "DevicesHome.h"

#include "devices/DevicePages.h"
#include "devices/PrivilegesPage.h"
#include "devices/frmIODevProps.h"

#include "cameraprops/CameraPropertiesWindow.h"
#include "mrvprivs/frmprivs.h"

#include "cameraprops/GeneralPropertyPage.h"
#include "cameraprops/SecurityPage.h"

#include "mrvlogin/UserState.h"

#include "camera/C_DBCam.h"

#include <QLineEdit>
#include <QTreeWidget>
#include <QTabBar>
#include <QTest>

using devtest::DevicesHome;
using mrv::client::frmIODevProps;

namespace {

// One row of the tab table: the database level and the login state that go in, and the tab keys
// that must come out. The keys are compared as a whole list, so their order counts too.
struct Case {
    std::int16_t version;
    bool loginsOn;
    const char* user;
    QStringList tabs;
};

// Gives each row a home, a record and a window of its own, so no state of one database level
// reaches the next.
TEST(DevProps, TabsFollowTheDatabaseLevelAndTheUser)
{
    const QStringList all{"general", "connection", "inputs", "activations", "security", "alarms", "privileges"};
    const Case cases[] = {
        {69, true, "root", {"general", "connection", "inputs", "activations", "security", "alarms"}},
        {70, true, "root", {"general", "connection", "inputs", "activations", "alarms", "privileges"}},
        {70, false, "root", {"general", "connection", "inputs", "activations", "alarms"}},
        {70, true, "op", {"general", "connection", "inputs", "activations", "alarms"}},
        // Root is that exact name: nobody logged in, or another spelling, is not.
        {70, true, "", {"general", "connection", "inputs", "activations", "alarms"}},
        {70, true, "Root", {"general", "connection", "inputs", "activations", "alarms"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.version << " " << c.user);
        DevicesHome home(c.version);
        // The login state is set before the window is created and bound, since the tabs depend on
        // it.
        mrv::login::g_UsersOn = c.loginsOn;
        mrv::login::g_UserName = QString::fromLatin1(c.user);
        home.device(2, QStringLiteral("Door"), QStringLiteral("ioLogik E1210"), 1);
        mrv::brennix::C_DBIODevice record;
        record.setDBConn(&home.db);
        ASSERT_EQ(record.LoadDevice(2), 0);
        frmIODevProps window(home.db);
        window.setDBDev(&record);
        EXPECT_EQ(window.tabKeys(), c.tabs);
        EXPECT_EQ(window.pageCount(), 7) << "removed tabs keep their pages";
        // The security page is bound at level 70 as well, where it has no tab; the privileges page
        // is bound just when its tab is shown.
        EXPECT_TRUE(window.page(frmIODevProps::Security)->bound());
        EXPECT_EQ(window.page(frmIODevProps::Privileges)->bound(), c.tabs.contains(QStringLiteral("privileges")));
        EXPECT_EQ(window.RefreshData(), 0) << "an unbound privileges page and the hidden security page accept";
    }
}

// Uses level 69 because the security tab exists there, and two differing passwords are an easy way
// to make a page refuse. The same window is then corrected and saved again.
TEST(DevProps, SavingStopsAtTheFirstRefusingPage)
{
    DevicesHome home(69);
    home.device(2, QStringLiteral("Door"), QStringLiteral("ioLogik E1210"), 1);
    mrv::brennix::C_DBIODevice record;
    record.setDBConn(&home.db);
    ASSERT_EQ(record.LoadDevice(2), 0);
    mrv::desktoptest::ScriptedBoxes boxes;
    mrv::login::setMessageBoxes(&boxes);
    frmIODevProps window(home.db);
    window.setDBDev(&record);
    // The flag turns true once the connection tab has been opened, and the second setDBDev at the
    // end resets it.
    EXPECT_FALSE(window.ConnectionSet());
    window.tabStrip()->setCurrentIndex(window.tabKeys().indexOf(QStringLiteral("connection")));
    EXPECT_TRUE(window.ConnectionSet());

    auto* general = static_cast<mrv::client::GeneralPropertyPage*>(window.page(frmIODevProps::General));
    general->txt_nm->setText(QStringLiteral("Front door"));
    auto* security = static_cast<mrv::client::SecurityPage*>(window.page(frmIODevProps::Security));
    window.ShowPage(frmIODevProps::Security);
    QTest::keyClicks(security->txt_pass, QStringLiteral("a"));
    QTest::keyClicks(security->txt_conf, QStringLiteral("b"));
    // Going back to the first page matters for the check below: the window can stand on Security
    // afterwards only if RefreshData moved it there.
    window.ShowPage(frmIODevProps::General);
    // The general page comes before the security page, so its new name is already in the record
    // when the refusal ends the run.
    EXPECT_EQ(window.RefreshData(), -1);
    EXPECT_EQ(record.Nm, QStringLiteral("Front door")) << "the pages before the refusal have written";
    EXPECT_EQ(window.currentPage(), frmIODevProps::Security);
    EXPECT_EQ(boxes.messages.size(), 1);
    // With both fields equal the same call succeeds, and the record takes the typed text.
    security->txt_conf->clear();
    QTest::keyClicks(security->txt_conf, QStringLiteral("a"));
    EXPECT_EQ(window.RefreshData(), 0);
    EXPECT_EQ(record.RS, QStringLiteral("a"));
    window.setDBDev(&record);
    EXPECT_FALSE(window.ConnectionSet()) << "binding again clears it";
    // The boxes are local to this test, so the global pointer to them has to be cleared before
    // they go.
    mrv::login::setMessageBoxes(nullptr);
}

// The camera window's privileges tab is the suite's rights page: it lists
// the camera's users with their rights and hands a change back to the
// record, which stores it.
TEST(DevProps, TheCameraWindowEditsEachUsersRightsOnTheCamera)
{
    DevicesHome home;
    mrv::client::devices::Install(home.db);
    // Install leaves a page maker behind in a static slot. This guard empties the slot on leaving
    // the test, also when a failed ASSERT returns early, and it does so after the window is
    // destroyed but before the home is.
    struct Uninstall {
        ~Uninstall() { mrv::client::CameraPropertiesWindow::pageMaker(mrv::client::CameraPropertiesWindow::Privileges) = nullptr; }
    } uninstall;
    mrv::login::g_UsersOn = true;
    mrv::login::g_UserName = QStringLiteral("root");
    mrv::brennix::C_DBCam record;
    record.Nm = QStringLiteral("Gate");
    for (const auto& [user, priv] : {std::pair{"ann", 0x400000}, std::pair{"bob", 0x1}}) {
        auto entry = std::make_shared<mrv::brennix::c_UserPriv>();
        entry->usr = QString::fromLatin1(user);
        entry->priv = priv;
        // Entries are keyed by "k" plus the user name, which is why the lookups at the end ask for
        // "kann" and "kbob".
        record.UserPrivCll().Add(entry, QStringLiteral("k") + entry->usr);
    }
    mrv::client::CameraPropertiesWindow window;
    window.setDBCam(&record);
    ASSERT_TRUE(window.tabKeys().contains(QStringLiteral("privileges")));
    // The cast gives null if the tab holds some other kind of page, so the next check stops the
    // test before the editor is used.
    auto* page = dynamic_cast<mrv::client::PrivilegesPage*>(window.page(mrv::client::CameraPropertiesWindow::Privileges));
    ASSERT_NE(page, nullptr) << "a placeholder in the privileges tab";
    auto* editor = page->editor();
    ASSERT_EQ(editor->lvwUsers->topLevelItemCount(), 2);
    editor->selectUser(QStringLiteral("ann"));
    EXPECT_EQ(editor->node(0x400000)->checkState(0), Qt::Checked);
    editor->setNode(0x400000, false);
    // Changing the user must not lose the edit just made for ann; both changes are handed back by
    // one RefreshData.
    editor->selectUser(QStringLiteral("bob"));
    editor->setNode(0x400000, true);
    EXPECT_EQ(window.RefreshData(), 0);
    EXPECT_TRUE(record.PrivChanged);
    EXPECT_EQ(record.UserPrivCll().find(QStringLiteral("kann"))->priv, 0);
    // Bob had 0x1 and gains 0x400000, giving 0x400001: setting one right keeps the bits already
    // there. Ann loses her single right and ends at 0.
    EXPECT_EQ(record.UserPrivCll().find(QStringLiteral("kbob"))->priv, 0x400001);
}

} // namespace
