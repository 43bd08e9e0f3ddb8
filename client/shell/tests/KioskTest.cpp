// Kiosk mode: the lock-down tool's flag, the keys the filter swallows or
// hands on, the kiosk dialog, and programs started from the toolbar.
#include "ShellFixture.h"

#include "shell/frmMain.h"
#include "shell/frmModoFunc.h"
#include "shell/modBlockWindowsUI.h"

#include "mrvwindows/StartKit.h"

#include <QLabel>
#include <QPushButton>

#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <unistd.h>
#include <mrv/test/TestPaths.h>

using namespace mrv::client;
using namespace mrv::client::shell;
using test::ShellHome;
using test::startMainWindow;

namespace {

int runKilbride(const QStringList& args)
{
    QProcess p;
    p.start(QString(mrv::test::built("bin/kilbride")), args);
    return p.waitForFinished(30000) ? p.exitCode() : -1;
}

// A key as the window system delivers it (filters included).
void sendKey(QWidget* to, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(type, key, modifiers);
    QApplication::sendEvent(to, &event);
}

void clickKey(QWidget* to, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    sendKey(to, QEvent::KeyPress, key, modifiers);
    sendKey(to, QEvent::KeyRelease, key, modifiers);
}

// Counts the keys that reach it.
class KeyCounter : public QLineEdit {
public:
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        ++presses;
        QLineEdit::keyPressEvent(e);
    }
};

} // namespace

TEST(Kiosk, TheLockDownToolSetsTheUsersFlag)
{
    ShellHome home("0");
    EXPECT_FALSE(modBlockWindowsUI::IsTaskMgrDisabled());
    const QString uid = QString::number(::getuid());
    ASSERT_EQ(runKilbride({"-lock", uid}), 0);
    EXPECT_TRUE(modBlockWindowsUI::IsTaskMgrDisabled());
    ASSERT_EQ(runKilbride({"/UNLOCK"}), 0); // its own user
    EXPECT_FALSE(modBlockWindowsUI::IsTaskMgrDisabled());
    // Only a user id names a key.
    ASSERT_EQ(runKilbride({"-lock", "..\\x"}), 0);
    EXPECT_FALSE(modBlockWindowsUI::IsTaskMgrDisabled());
}

TEST(Kiosk, KeysAreSwallowedOnlyInKioskModeAndHandedToTheViewers)
{
    ShellHome home("0");
    frmMain* main = startMainWindow(home);
    modBlockWindowsUI::InstallKeyboardHook();
    KeyCounter edit;
    edit.show();

    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool swallowedInKiosk;
    };
    const Key keys[] = {{Qt::Key_Tab, Qt::AltModifier, true},     {Qt::Key_Escape, Qt::AltModifier, true},
                        {Qt::Key_Escape, Qt::ControlModifier, true}, {Qt::Key_Meta, Qt::NoModifier, true},
                        {Qt::Key_Super_L, Qt::NoModifier, true},   {Qt::Key_A, Qt::AltModifier, false},
                        {Qt::Key_Tab, Qt::NoModifier, false}};
    for (bool kiosk : {false, true}) {
        gbl_main::State().kiosk = kiosk;
        for (const Key& k : keys) {
            edit.presses = 0;
            clickKey(&edit, k.key, k.modifiers);
            EXPECT_EQ(edit.presses, kiosk && k.swallowedInKiosk ? 0 : 1) << k.key << " kiosk " << kiosk;
        }
    }
    gbl_main::State().kiosk = false;

    // Esc also reaches the full-screen viewer in front.
    gbl_main::ShowCamViewer(1, 255, 255, false, 0, 0, true, -1);
    frmCamViewerb* viewer = gbl_main::CamViewers().Last();
    viewer->SetFullScreen(true);
    QApplication::setActiveWindow(viewer);
    edit.presses = 0;
    clickKey(&edit, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(edit.presses, 1);
    EXPECT_FALSE(viewer->FullScreen());

    // Ctrl+T goes to the viewer on top of the area, nowhere else.
    viewer->BringToTop();
    edit.presses = 0;
    clickKey(&edit, Qt::Key_T, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(viewer->textEventCommands, 1);
    EXPECT_EQ(edit.presses, 0);
    viewer->Unload();
    QCoreApplication::processEvents();
    clickKey(&edit, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(edit.presses, 1);

    // Ctrl+F10 opens the kiosk dialog once.
    bool shown = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = main->findChild<frmModoFunc*>();
        if (!dialog || !dialog->isVisible())
            return;
        shown = main->kioskDialogShowing();
        main->kioskDoubleClick(); // a second one while it shows: nothing
        watch.stop();
        dialog->reject();
    });
    watch.start();
    sendKey(&edit, QEvent::KeyRelease, Qt::Key_F10, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(shown, 30000);
    EXPECT_FALSE(main->kioskDialogShowing());
    EXPECT_EQ(main->findChildren<frmModoFunc*>().size(), 0);

    modBlockWindowsUI::RemoveKeyboardHook();
    gbl_main::EndProgram();
    delete main;
}

TEST(Kiosk, TheDialogSwitchesOnlyWithTheRootPasswordAndTheTool)
{
    ShellHome home("0");
    frmMain* main = startMainWindow(home);
    QTemporaryDir bin;
    mrv::windows::StartKit::setProgramFolder(bin.path());
    QString typed = "wrong";
    gbl_main::Steps().askPassword = [&](QWidget*, const QString&) { return typed; };
    gbl_main::Steps().rootPasswordAccepted = [&](const QString& p) { return p == "right"; };
    home.boxes.answer = QMessageBox::No;

    auto* modoFunc = new frmModoFunc(main); // the main window's child
    frmModoFunc& dialog = *modoFunc;
    EXPECT_TRUE(dialog.Image2->isVisibleTo(&dialog));
    dialog.PasswordTest();
    EXPECT_EQ(dialog.Label3->text(), mrv::lang::mdl_ml::GetText(1027));
    EXPECT_FALSE(gbl_main::State().kiosk);
    // Right password, but no lock-down tool: nothing changes, nothing asked.
    typed = "right";
    dialog.PasswordTest();
    EXPECT_FALSE(gbl_main::State().kiosk);
    EXPECT_TRUE(home.questions.isEmpty());
    // With the tool: locked, and the restart question asked.
    ASSERT_TRUE(QFile::copy(QString(mrv::test::built("bin/kilbride")), bin.filePath("kilbride")));
    dialog.PasswordTest();
    EXPECT_TRUE(gbl_main::State().kiosk);
    EXPECT_TRUE(dialog.Image1->isVisibleTo(&dialog));
    EXPECT_EQ(home.questions.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(modBlockWindowsUI::IsTaskMgrDisabled(), 30000);
    // Closing from the close box in kiosk mode wants the root password.
    typed = "wrong";
    main->userClose();
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(home.questions.size(), 1);
    typed = "right";
    dialog.PasswordTest(); // unlock
    EXPECT_FALSE(gbl_main::State().kiosk);
    EXPECT_TRUE(dialog.Image2->isVisibleTo(&dialog));
    QTRY_VERIFY_WITH_TIMEOUT(!modBlockWindowsUI::IsTaskMgrDisabled(), 30000);
    gbl_main::EndProgram();
    delete main;
}

TEST(Kiosk, RecordingPlayerStartsOnceAndIsRaisedAfterwards)
{
    ShellHome home("0");
    frmMain* main = startMainWindow(home);
    QTemporaryDir bin;
    mrv::windows::StartKit::setProgramFolder(bin.path());
    QFile script(bin.filePath("tessaro"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho \"$*\" >> \"$0.args\"\nread line\necho \"$line\" >> \"$0.stdin\"\n"
                 "exec sleep 60\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    mrv::login::SetCurrentUser("root", "s3cret pass", 0);
    main->tlbMain_ButtonClick("recs");
    ASSERT_NE(main->playerProcess(), nullptr);
    ASSERT_TRUE(main->playerProcess()->waitForStarted(30000));
    const qint64 pid = main->playerProcess()->processId();
    main->tlbMain_ButtonClick("recs");
    EXPECT_EQ(main->playerProcess()->processId(), pid);
    // The login goes on the player's standard input, never on its command line.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(bin.filePath("tessaro.stdin")), 30000);
    QFile args(bin.filePath("tessaro.args"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(args.readAll(), "LOGIN#root#-\n");
    QFile input(bin.filePath("tessaro.stdin"));
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    EXPECT_EQ(input.readAll(), "s3cret pass\n");
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    EXPECT_FALSE(cmdline.readAll().contains("s3cret"));

    // The window's close ends the player it started.
    QProcess* player = main->playerProcess();
    main->close();
    EXPECT_EQ(player->state(), QProcess::NotRunning);
    delete main;
}
