// The recording properties window and the list command that opens it: who
// is offered it, what OK and Cancel save, and the owner disabled meanwhile.
#include "BrowserFixture.h"

#include "browser/frmrecording.h"
#include "browser/frmrecprops.h"

#include "cameraprops/PropertyHost.h"
#include "mrvclient/PopupMenu.h"
#include "mrvprivs/frmprivs.h"

#include <QPushButton>
#include <QTreeWidget>

namespace mrv::player::test {
namespace {

// Menu items are numbered from 1, so the loop includes ItemCount itself. The answer is false both
// when the menu does not load and when no item has the key.
bool offersProps(frmrecording& list)
{
    if (!list.m_PUM->LoadMenu(QStringLiteral("RECORDING")))
        return false;
    for (int i = 1; i <= list.m_PUM->ItemCount(); ++i)
        if (list.m_PUM->ItemKey(i) == QLatin1String("RecPropGen"))
            return true;
    return false;
}

TEST(RecProps, OfferedToRootWithLoginsFromVersion70)
{
    struct Case {
        const char* name;
        int version;
        bool root;
        bool logins;
        bool offered;
    };
    // The last three rows each change one field of the first, so each condition is shown to
    // withhold the command by itself.
    const Case cases[] = {
        {"root, logins, 70", 70, true, true, true},
        {"logins off", 70, true, false, false},
        {"version 60", 60, true, true, false},
        {"an operator", 70, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrowserHome home(c.version);
        if (!c.root)
            home.asOperator(kSeesAll);
        // The switch is global, so every case sets it, and does so before the list and its menu
        // are built.
        mrv::login::g_UsersOn = c.logins;
        frmrecording list;
        EXPECT_EQ(offersProps(list), c.offered);
    }
}

TEST(RecProps, OkSavesThePrivilegesCancelNothing)
{
    BrowserHome home;
    home.addUser(QStringLiteral("anna"), QStringLiteral("Anna-Password-1"), 0x2 | 0x40 | 0x1000);
    home.exec("insert into recs (id,camid,rectype,inittime,whenexpired) values (9,1,1,46000,-1)");
    QWidget main;
    // The list is a child of main, and main is the window that ShowRecProps disables and that
    // closing must enable again.
    auto* list = new frmrecording(&main);
    list->RefreshRecordings();
    ASSERT_EQ(list->ids(), QList<std::int32_t>{9});
    const auto rows = [&] { return home.rows("select priv from objpriv where ObjType=6 and idObj=9 and usr='anna'"); };

    // Cancel: nothing written, the main window usable again.
    QPointer<frmrecprops> props = list->ShowRecProps();
    ASSERT_NE(props, nullptr);
    EXPECT_FALSE(main.isEnabled());
    EXPECT_EQ(props->RecID(), 9);
    ASSERT_NE(props->privileges(), nullptr);
    props->privileges()->selectUser(QStringLiteral("anna"));
    props->privileges()->setNode(0x40, true);
    props->cmdCancel->click();
    // Deferred deletions wait for an event loop, and none runs here, so they are delivered by hand
    // before the pointer is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(props, nullptr);
    EXPECT_TRUE(main.isEnabled());
    EXPECT_TRUE(rows().isEmpty());

    // A save that fails keeps the window open on its page; OK again saves.
    props = list->ShowRecProps();
    props->privileges()->selectUser(QStringLiteral("anna"));
    props->privileges()->setNode(0x40, true);
    // With the table renamed the privilege write has nowhere to go. Renaming it back later lets
    // the same open window save.
    home.exec("alter table objpriv rename to objpriv_away");
    props->cmdOK->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(props, nullptr);
    EXPECT_TRUE(props->isVisible());
    EXPECT_EQ(props->Tab_props->currentPage(), 1);
    EXPECT_FALSE(main.isEnabled());
    home.exec("alter table objpriv_away rename to objpriv");
    // The node is not set again, so this save also proves that the failed one kept the edit.
    props->cmdOK->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(props, nullptr);
    EXPECT_TRUE(main.isEnabled());
    ASSERT_EQ(rows().size(), 1);
    // Only the bit that was set is compared, so other bits in the stored mask do not matter.
    EXPECT_EQ(rows().first().toInt() & 0x40, 0x40);
}

} // namespace
} // namespace mrv::player::test
