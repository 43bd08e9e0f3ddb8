// The camera manager's new-view and view-properties commands inside the
// client: the dialog opens over the main window, and what it saves is in the
// manager's lists at once.
#include "ShellFixture.h"

#include "shell/frmMain.h"

#include "cameramanager/frmcammng.h"
#include "views/frmNewGrp.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace mrv::client;
using namespace mrv::client::shell;
using test::ShellHome;
using test::startMainWindow;

namespace {

QStringList groups(const frmcammng& manager)
{
    QStringList names;
    for (int i = 0; i < manager.lvwgrps->topLevelItemCount(); ++i)
        names << manager.lvwgrps->topLevelItem(i)->text(0);
    return names;
}

frmNewGrp* openDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<frmNewGrp*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

} // namespace

TEST(ViewDialog, ANewViewAndAnEditAreInTheManagersListsAtOnce)
{
    ShellHome home("0");
    frmMain* main = startMainWindow(home);
    ASSERT_TRUE(main->m_FrmCamManager);
    auto& commands = frmcammng::Hooks().commands;
    ASSERT_TRUE(commands.openWindow);
    // The device wizard waits over the main window too.
    ASSERT_TRUE(commands.openWindow(cammng::Window::NewDevice, -1));
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("mrv::client::frmNewZEMB") && w->isVisible()) {
            EXPECT_TRUE(w->isModal());
            w->close();
        }
    // The camera wizard waits over the main window; a camera that is not
    // there has no properties to show.
    ASSERT_TRUE(commands.openWindow(cammng::Window::NewCamera, -1));
    QWidget* wizard = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("mrv::client::FrmNewCam") && w->isVisible())
            wizard = w;
    ASSERT_NE(wizard, nullptr);
    EXPECT_TRUE(wizard->isModal());
    wizard->close();
    EXPECT_FALSE(commands.openWindow(cammng::Window::CameraProperties, 42));

    ASSERT_TRUE(commands.openWindow(cammng::Window::NewView, -1));
    frmNewGrp* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isModal());
    dialog->txt_nm->setText("Entrance");
    ASSERT_TRUE(dialog->selectLayout(1));
    dialog->Cmd_end->click();
    EXPECT_EQ(home.rows("select cod,nm,rgn,tm from vr"), QStringList{"0|Entrance|1|5S"});
    EXPECT_TRUE(groups(*main->m_FrmCamManager).contains("Entrance"));
    ASSERT_TRUE(mrv::testpeers::spinUntil([] { return openDialog() == nullptr; }, 10000));

    ASSERT_TRUE(commands.openWindow(cammng::Window::ViewProperties, 0));
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->txt_nm->text(), "Entrance");
    dialog->txt_nm->setText("Lobby");
    dialog->Cmd_end->click();
    EXPECT_EQ(home.rows("select nm from vr where cod=0"), QStringList{"Lobby"});
    EXPECT_TRUE(groups(*main->m_FrmCamManager).contains("Lobby"));
    // A view that is not there opens nothing.
    EXPECT_FALSE(commands.openWindow(cammng::Window::ViewProperties, 42));
    delete main;
}
