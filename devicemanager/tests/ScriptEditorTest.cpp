// The script editor: what it stores (always kind 10), what it refuses, and
// its file dialog on this machine.
#include "EditorTestSupport.h"

#include "kestraniui/frmScript.h"

#include "kestrani/DeviceTransfer.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using namespace mrv::kestrani;
using namespace mrv::kestrani::test;

using ScriptEditor = EditorTest;

// Checks how frmScript turns its script, parameter and description boxes into an action, and how
// its browse button fills the script box. The storing tests set the boxes, call store and compare
// the action in the model or the message shown. The browse tests have to queue an answer before
// they click, because the click blocks in a modal dialog until something closes it. Local and
// remote mode open different dialogs, chosen by the start-up state.
TEST_F(ScriptEditor, BoxesGiveTheParameterTextAndShowAgain)
{
    struct Case {
        const char* script;
        const char* pars;
        const char* desc;
        std::string params;
        std::string description;
    } cases[] = {
        {"  /opt/scripts/lights.sh  ", " -on 3 ", " Script ", "SCRIPT=/opt/scripts/lights.sh$CLPARS=-on 3$", " Script "},
        {"lights", "", "Script", "SCRIPT=lights$CLPARS=$", "Script"},
        {"C:\\bin\\siren.bat", "", "  ", "SCRIPT=C:\\bin\\siren.bat$CLPARS=$", ""},
    };
    for (const Case& c : cases) {
        // A fresh model for each case, so that the stored action is at index 0.
        AlarmAppModel m;
        auto editor = openEditor<frmScript>(m, 7, -1, 10);
        EXPECT_EQ(editor->TxtDesc()->text(), "Script");
        editor->txtScript()->setText(c.script);
        editor->txtCLParams()->setText(c.pars);
        editor->TxtDesc()->setText(c.desc);
        ASSERT_TRUE(store(*editor)) << c.script;
        const ActionRecord& r = m.sensor(7).Actions.at(0);
        EXPECT_EQ(r.Kind, 10);
        EXPECT_EQ(shown(r.Params), c.params);
        EXPECT_EQ(r.Description, c.description);

        auto again = openEditor<frmScript>(m, 7, 0, 10);
        EXPECT_EQ(again->txtScript()->text(), QString(c.script).trimmed());
        EXPECT_EQ(again->txtCLParams()->text(), QString(c.pars).trimmed());
        EXPECT_EQ(again->TxtDesc()->text().toStdString(), c.description);
    }
}

TEST_F(ScriptEditor, AnAccessActionOpensEmptyAndIsStoredAsAScript)
{
    model.AddAction(3, 6, "Access", nuls("AC=1$USRB=ann$FR=0$"), {});
    // The action's kind is 6 and its items are not those of a script, so both boxes start empty.
    // Storing replaces the whole text and the kind; nothing of AC or USRB remains.
    auto editor = openEditor<frmScript>(model, 3, 0, 6);
    EXPECT_EQ(editor->txtScript()->text(), "");
    EXPECT_EQ(editor->txtCLParams()->text(), "");
    editor->txtScript()->setText("door.sh");
    ASSERT_TRUE(store(*editor));
    EXPECT_EQ(action(3, 0).Kind, 10);
    EXPECT_EQ(shown(action(3, 0).Params), "SCRIPT=door.sh$CLPARS=$");
}

TEST_F(ScriptEditor, BlankNameStoresNothingSilentlyAndBadCharactersAreRefused)
{
    struct Case {
        const char* script;
        const char* pars;
        const char* desc;
        int message; // the refusal's text, 0: refused silently
    } cases[] = {
        {"   ", "-a", "Script", 0},
        {"", "", "Script", 0},
        {"run\tme.sh", "", "Script", 931},
        {"run.sh", "-a\n-b", "Script", 931},
        {"run\x1b.sh", "", "Script", 931},
        {"run.sh", "a;b", "Script", 905},
        {"$HOME/run.sh", "", "Script", 905},
        {"run.sh", "", "Script;", 905},
    };
    for (const Case& c : cases) {
        AlarmAppModel m;
        // The message list outlives a case, so it is emptied to keep one refusal from showing up
        // in the next.
        boxes.messages.clear();
        auto editor = openEditor<frmScript>(m, 2, -1, 10);
        editor->txtScript()->setText(QString::fromLatin1(c.script));
        editor->txtCLParams()->setText(QString::fromLatin1(c.pars));
        editor->TxtDesc()->setText(c.desc);
        EXPECT_FALSE(store(*editor)) << c.script;
        EXPECT_EQ(m.sensor(2).ActionCount, 0);
        EXPECT_EQ(boxes.messages, c.message ? QStringList{Text(c.message)} : QStringList()) << c.script << "|" << c.pars;
    }
}

// Answers the file dialog that the browse opens: chooses `file`, or cancels
// when it is empty.
void answerFileDialog(const QString& file, bool* seen)
{
    // The timer is queued before the browse opens its dialog and fires inside that dialog's own
    // event loop. The file name is copied because this function has returned by then; the flag
    // behind the pointer must still exist.
    QTimer::singleShot(0, [file, seen] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // Without a file dialog the flag stays false, which the caller's check on it reports.
        if (!dialog)
            return;
        *seen = true;
        if (file.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(file);
        // accept is a protected slot of QFileDialog, so it is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

TEST_F(ScriptEditor, BrowseTakesTheChosenFileAndACancelKeepsTheName)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("siren.bat");
    // The file is really created, so the dialog has an existing one to select.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    auto editor = openEditor<frmScript>(model, 0, -1, 10);
    editor->CDlg.InitDir = dir.path();
    editor->txtScript()->setText("typed.sh");
    bool seen = false;
    // An empty name means cancel. One call answers one dialog, so it has to be repeated before
    // each browse.
    answerFileDialog(QString(), &seen);
    editor->cmdBrowse_Click();
    EXPECT_TRUE(seen);
    EXPECT_EQ(editor->txtScript()->text(), "typed.sh") << "a cancel keeps the typed name";
    EXPECT_TRUE(editor->CDlg.CancelError);
    EXPECT_FALSE(editor->CDlg.Remote);

    // Reset so that the first dialog cannot make the second check pass.
    seen = false;
    answerFileDialog(file, &seen);
    editor->cmdBrowse_Click();
    EXPECT_TRUE(seen);
    EXPECT_EQ(editor->txtScript()->text(), file);
}

TEST_F(ScriptEditor, InRemoteModeTheServersListIsOfferedWithTheStartUpLogin)
{
    StartUpState& state = mdl_main::State();
    // Set before the editor opens and browses, as the dialog's remote settings are expected to
    // come from this state.
    state.RemoteMode = true;
    state.RemoteHost = QStringLiteral("127.0.0.1");
    state.RemotePort = 1; // nothing listens: the list stays empty
    state.RemotePassword = QStringLiteral("s3cret");
    auto editor = openEditor<frmScript>(model, 0, -1, 10);
    editor->txtScript()->setText("typed.sh");
    bool remoteList = false;
    // Capturing by reference works here because the timer fires while the click below is still
    // blocked, with the locals alive. Any modal window other than a QFileDialog counts as the
    // server's list, and closing it lets the click return.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        remoteList = dialog && !qobject_cast<QFileDialog*>(dialog);
        if (dialog)
            dialog->close();
    });
    editor->cmdBrowse_Click();
    EXPECT_TRUE(remoteList) << "the remote server's list, not this machine's dialog";
    // Closing the list without a choice acts like a cancel: the typed name stays.
    EXPECT_EQ(editor->txtScript()->text(), "typed.sh");
    EXPECT_TRUE(editor->CDlg.Remote);
    EXPECT_EQ(editor->CDlg.RemoteHost, "127.0.0.1");
    EXPECT_EQ(editor->CDlg.RemotePort, 1);
    EXPECT_EQ(editor->CDlg.RemotePassword, "s3cret");
}

} // namespace
