// The client's pictures: every key of the main toolbar, root's keys
// included, and the program's icon on its windows.
#include "ShellFixture.h"
#include "desktoptest/ToolbarPictures.h"

#include "mrvwindows/IconTable.h"
#include "mrvwindows/StartKit.h"

#include <QFile>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QToolBar>
#include <mrv/test/TestPaths.h>

using namespace mrv::client;
using namespace mrv::client::shell;
using test::ShellHome;

TEST(ClientPictures, EveryToolbarKeyShowsItsPicture)
{
    ShellHome home("1");
    // Root with logins on gets "log"; an installed wizard gets "tolmar".
    QFile wizard(home.dir.filePath("pendrake"));
    ASSERT_TRUE(wizard.open(QIODevice::WriteOnly));
    wizard.close();
    UserSteps steps = gbl_main::DefaultUserSteps();
    steps.loginAtStart = [](QWidget*) {
        mrv::login::SetCurrentUser("root", "secret", 0);
        return true;
    };
    gbl_main::Steps() = steps;
    ASSERT_EQ(gbl_main::Main({"caldrix", "-np"}), -1);
    mrv::windows::StartKit::setProgramFolder(home.dir.path());
    frmSplash* splash = frmSplash::instance();
    ASSERT_NE(splash, nullptr);
    splash->Timer1.stop();
    splash->Timer1_Timer();
    frmMain* main = gbl_main::MainWindow();
    ASSERT_NE(main, nullptr);
    main->resize(1200, 900);

    QStringList keys;
    for (QAction* a : main->tlbMain->actions())
        keys << a->data().toString();
    EXPECT_EQ(keys, (QStringList{"cams", "sort", "closeall", "recs", "sched", "config", "log", "tolmar", "maps",
                                 "about"}));
    const QString out = QString(mrv::test::built("client-shell-grabs"));
    QDir().mkpath(out);
    mrv::desktoptest::expectKeysShowPictures(main->tlbMain, out + QStringLiteral("/toolbar.png"));

    // The main window and its docked windows carry the program's icon.
    const QImage icon = mrv::windows::IconTable::appIcon(QStringLiteral("caldrix")).pixmap(32, 32).toImage();
    EXPECT_EQ(main->windowIcon().pixmap(32, 32).toImage(), icon);
    const QList<QMdiSubWindow*> docked = main->mdiClient->subWindowList();
    ASSERT_FALSE(docked.isEmpty());
    for (QMdiSubWindow* w : docked)
        EXPECT_EQ(w->windowIcon().pixmap(32, 32).toImage(), icon) << w->windowTitle().toStdString();
    gbl_main::EndProgram();
    delete main;
    delete frmSplash::instance();
}
