/*
 * Builds the player's main window and turns toolbar clicks, jog dial buttons and window events
 * into calls on the recordings list, the search pane, the alarms window and the importer. Toolbar
 * actions are found by object name, so the key strings in the button table tie together
 * construction, rights and click handling. Child panes have no layout: layoutChildren places them
 * after a resize and after the search pane opens or closes. Open player windows sit in a list that
 * the session hooks fill and that the jog dial walks. Closing tears these parts down in a fixed
 * order and ends with mdl_main::ExitApp.
 */
#include "tessaro/frmmain.h"

#include "browser/frmSearch.h"
#include "browser/frmrecording.h"
#include "playback/frmPlayerWindow.h"
#include "remote/frmAlarms.h"
#include "remote/frmEdgeStorage.h"
#include "remote/frmRmtServer.h"
#include "tessaro/RecordingImporter.h"
#include "tessaro/mdl_main.h"

#include "mrvplayer/gbl_BrowseFolder.h"
#include "mrvplayer/modTaskbar.h"

#include "MRVJoystickControl/MRVJoystickControl.h"
#include "mrvclient/gbl_funcs.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/LoginHandOff.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvlogin/UserState.h"
#include "mrvlogin/frmPassword.h"
#include "mrvuserlog/UserLogWriter.h"
#include "mrvwindows/IconTable.h"
#include "mrvwindows/StartKit.h"
#include "mrvwindows/WindowLoop.h"

#include "mrv/platform/IniFile.h"
#include "mrv/platform/InstallationFolder.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QToolBar>

#include <signal.h>
#include <unistd.h>

namespace mrv::player {
namespace {

using mrv::lang::mdl_ml::GetText;

// One toolbar entry. The key becomes the action's object name, its icon name and the string that
// ButtonClick compares, so renaming it here means changing those places too.
struct ButtonDef {
    const char* key;
    const char* caption; // a language text number
};
// In toolbar order; an empty key is a separator (named by its position).
constexpr ButtonDef kButtons[] = {
    {"find", "322"},       {"refresh", "323"},  {"", nullptr},        {"add", "324"},
    {"delete", "315"},     {"download", "351"}, {"", nullptr},        {"timeline", "20012"},
    {"alarms", "325"},     {"edgestorage", "20013"}, {"server", "2011"},
    {"", nullptr},         {"info", "228"},     {"log", "917"},
};

// A field of a command-line item may hold neither separator.
bool plainField(const QString& text)
{
    return !text.contains(QLatin1Char('$')) && !text.contains(QLatin1Char('#')) &&
           !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'));
}

} // namespace

// Identify comes first so that StartKit knows which program is asking before the claim is made.
bool frmmain::ClaimInstance()
{
    mdl_main::Identify();
    return mrv::windows::StartKit::ClaimInstance();
}

void frmmain::ReleaseInstance() { mrv::windows::StartKit::ReleaseInstance(); }

frmmain::frmmain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmmain"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("203"));
    // Registered before anything else is built, because the session hooks and the child windows
    // reach this window through mdl_main.
    mdl_main::setMainWindow(this);

    tlbTessaro = new QToolBar(this);
    tlbTessaro->setObjectName(QStringLiteral("tlbTessaro"));
    tlbTessaro->setMovable(false);
    tlbTessaro->setIconSize(QSize(24, 24));
    tlbTessaro->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addToolBar(Qt::TopToolBarArea, tlbTessaro);
    int pos = 0;
    for (const ButtonDef& b : kButtons) {
        ++pos;
        QAction* a = nullptr;
        if (!*b.key) {
            a = tlbTessaro->addSeparator();
            // Separators are counted with the buttons from 1, so the one between "download" and
            // "timeline" is sep7. Adding or moving an entry in kButtons shifts these names, and
            // the remote-mode list below has to follow.
            a->setObjectName(QStringLiteral("sep%1").arg(pos));
            continue;
        }
        a = tlbTessaro->addAction(QString::fromLatin1(b.caption));
        a->setObjectName(QString::fromLatin1(b.key));
        a->setIcon(mrv::windows::IconTable::icon(a->objectName(), QStringLiteral("tessaro")));
        const QString key = a->objectName();
        // The key is captured by value because the loop variable is gone when the click arrives.
        connect(a, &QAction::triggered, this, [this, key] { ButtonClick(key); });
    }
    button(QStringLiteral("find"))->setCheckable(true);

    // Load.
    mrv::lang::mdl_ml::TranslateForm(this);
    // By now the toolbar exists and its captions and the window title still hold text numbers such
    // as 322 and 203, which is why the translation runs here and not earlier.
    mdl_main::Identify();
    modTaskbar::FindSuiteTaskbar();
    MRVJoystick = new mrv::controls::MRVJoystickControl(this);
    if (MRVJoystick->Initialize() > 0 && MRVJoystick->UseJoystick(0) == 0)
        MRVJoystick->Activate();
    connect(MRVJoystick, &mrv::controls::MRVJoystickControl::ButtonDown, this,
            [this](std::int32_t id, std::int32_t b) { JogButtonDown(id, b); });
    m_frmrecording = new frmrecording(this);
    m_frmrecording->show();
    if (!mrv::client::gbl_funcs::FlatToolbars())
        tlbTessaro->setStyleSheet(QStringLiteral("QToolButton { border: 1px outset palette(mid); }"));
    const auto& st = mdl_main::State();
    if (st.RemoteMode) {
        // A remote session works on another server's recordings, so these keys are hidden, not
        // just disabled. The server name joins the title only after the translation, since until
        // then the title is the bare text number.
        for (const char* key : {"add", "delete", "alarms", "server", "sep7"})
            button(QString::fromLatin1(key))->setVisible(false);
        setWindowTitle(windowTitle() + QStringLiteral(" - ") + st.RemoteName);
    }
    button(QStringLiteral("download"))->setVisible(true);
    if (!mdl_main::HasPriv(11)) {
        button(QStringLiteral("add"))->setEnabled(false);
        button(QStringLiteral("delete"))->setEnabled(false);
    }
    if (!mdl_main::HasPriv(13))
        button(QStringLiteral("alarms"))->setEnabled(false);

    // Other programs of this user raise the window through its channel; the
    // window that holds the user's one instance answers there before it is
    // listed in run/apps, so whoever finds it listed can raise it. A player
    // beside it ("-NP") is listed but leaves the channel to that window.
    if (mrv::windows::StartKit::HoldsInstance())
        mrv::windows::StartKit::ServeRaise(this);
    mrv::windows::StartKit::RegisterApp();
    // The size matters only later: the window starts maximized, and this is what it returns to
    // when the user restores it.
    resize(1024, 700);
    setWindowState(windowState() | Qt::WindowMaximized);
}

frmmain::~frmmain()
{
    // Clears the registration only if it still points here, so a main window registered in the
    // meantime keeps its place.
    if (mdl_main::MainWindow() == this)
        mdl_main::setMainWindow(nullptr);
}

// Returns null for a name that is not on the toolbar. The callers in this class use the result
// unchecked, so they may pass only keys from kButtons or an existing sep name.
QAction* frmmain::button(const QString& key) const { return tlbTessaro->findChild<QAction*>(key); }

void frmmain::RefreshRecordings()
{
    // The list is rebuilt when it is gone; the empty string passed below asks for no particular
    // recording or filter text.
    if (!m_frmrecording)
        m_frmrecording = new frmrecording(this);
    m_frmrecording->RefreshRecordings(QString());
}

void frmmain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    layoutChildren();
}

void frmmain::layoutChildren()
{
    // Kept clear of the suite's taskbar when maximized beside it.
    const auto& bar = modTaskbar::TaskbarInfo();
    // The left edge must lie within 9 pixels of zero, which allows for a window frame around the
    // desktop's edge. A window maximized on a second screen that starts at x = 1920 is therefore
    // left alone.
    if (modTaskbar::IsMaximized(this) && bar.present && geometry().left() >= -9 && geometry().left() <= 9) {
        // The bottom edge ends 4 pixels below the bar's top: with the bar at 1040 and the window's
        // top at 30 the height is 1014, which reaches 1044. Setting the geometry raises another
        // resize event and so calls this method again; the comparison with the present height ends
        // that recursion.
        const int height = bar.top + 4 - geometry().top();
        if (height > 0 && height != geometry().height())
            setGeometry(geometry().left(), geometry().top(), geometry().width(), height);
    }
    const int top = tlbTessaro->geometry().bottom() + 1;
    const int w = width();
    const int h = height() - top;
    int left = 0;
    // The search pane keeps its own width and the list takes the rest. In a window 1024 wide a
    // pane of 250 leaves the list 774, starting at x = 250; without a pane the list starts at 0.
    if (m_frmsearch) {
        left = m_frmsearch->width();
        m_frmsearch->setGeometry(0, top, left, h);
    }
    if (m_frmrecording)
        m_frmrecording->setGeometry(left, top, w - left, h);
}

void frmmain::ButtonClick(const QString& key)
{
    const QString title = windowTitle();
    if (key == QLatin1String("find")) {
        // Qt flips a checkable action before it emits triggered, so a checked button here means
        // the pane has just been asked for, and an unchecked one that it has to go.
        if (button(key)->isChecked()) {
            auto* pane = new frmSearch(this);
            pane->setParentForm(this);
            pane->LoadInfo();
            pane->show();
            m_frmsearch = pane;
        } else {
            delete m_frmsearch;
            m_frmsearch = nullptr;
        }
        // Opening or closing the pane raises no resize event of the main window, so the list's new
        // share of the width has to be set by hand.
        layoutChildren();
    } else if (key == QLatin1String("refresh")) {
        RefreshRecordings();
    } else if (key == QLatin1String("delete")) {
        m_frmrecording->DeleteRecordings();
    } else if (key == QLatin1String("download")) {
        m_frmrecording->DownloadRecordings();
    } else if (key == QLatin1String("add")) {
        // The right is tested again although the button is disabled without it, because
        // ButtonClick can also be called directly with the key. A refusal is shown and also goes
        // to the user log under the same number as its text.
        if (mdl_main::HasPriv(11)) {
            ImportRecordings();
        } else {
            mrv::login::messageBoxes().show(this, QMessageBox::Warning, title, GetText(1037), QMessageBox::Ok);
            mrv::userlog::gbl_funcs::WriteUserLog(1037, QString());
        }
    } else if (key == QLatin1String("alarms")) {
        if (mdl_main::HasPriv(13)) {
            // One window: a second click brings the open one forward.
            if (!m_Alarms) {
                m_Alarms = new frmAlarms(this);
                // Forgetting the window when it closes makes the next click build a new one
                // instead of raising one that is on its way out.
                connect(m_Alarms, &frmAlarms::CloseQuery, this, [this] { m_Alarms = nullptr; });
                connect(m_Alarms, &frmAlarms::NewRecordings, this, [this] { RefreshRecordings(); });
            }
            m_Alarms->show();
            m_Alarms->raise();
            m_Alarms->activateWindow();
        } else {
            mrv::login::messageBoxes().show(this, QMessageBox::Warning, title, GetText(1038), QMessageBox::Ok);
            mrv::userlog::gbl_funcs::WriteUserLog(1038, QString());
        }
    } else if (key == QLatin1String("edgestorage")) {
        frmEdgeStorage edge(this);
        edge.exec();
        // The dialog is modal, so the list is read again once, after it has closed, and only if it
        // reports a change.
        if (edge.UpdatePending())
            RefreshRecordings();
    } else if (key == QLatin1String("timeline")) {
        m_frmrecording->ShowTimeLine();
    } else if (key == QLatin1String("server")) {
        startRemotePlayer();
    } else if (key == QLatin1String("info")) {
        m_frmrecording->ShowRecInfo();
    }
}

void frmmain::stopRemotePlayer()
{
    // Besides saving work, this keeps kill away from process id 0, which QProcess reports when
    // nothing runs: a signal to 0 would reach this program's own process group.
    if (!RemotePlayer || RemotePlayer->state() == QProcess::NotRunning)
        return;
    // The quit request of the other player: it closes its main window.
    ::kill(static_cast<pid_t>(RemotePlayer->processId()), SIGTERM);
    // Blocks the window for at most five seconds. A player still running after that is killed when
    // its QProcess object is destroyed.
    RemotePlayer->waitForFinished(5000);
}

void frmmain::startRemotePlayer()
{
    frmRmtServer dialog(this);
    dialog.exec();
    const QString host = dialog.HOST();
    const QString program = mrv::windows::StartKit::ProgramFolder() + QStringLiteral("/tessaro");
    if (host.isEmpty() || !QFileInfo(program).isFile())
        return;
    // The host becomes a field of an item split at "#", in a list joined with "$", so either
    // character would change how the other player splits its command line.
    if (!plainField(host)) {
        mrv::login::MsgError(this, windowTitle(),
                             mrv::lang::mdl_ml::GetTextOrEnglish(20015).replace(QLatin1String("%1"), host));
        return;
    }
    stopRemotePlayer();
    // Our own items go along with their passwords on standard input, then
    // the remote server and the user, whose passwords follow them there.
    QStringList items;
    QStringList passwords;
    for (const QString& item : mdl_main::State().Items) {
        if (item.isEmpty())
            continue;
        QStringList f = item.split(QLatin1Char('#'));
        const QString key = f.at(0).toUpper();
        // The index of the password field: LOGIN#user#password has it at 2,
        // REMOTE#name#host#port#password at 4, and other items have none.
        const int secret = key == QLatin1String("LOGIN") ? 2 : key == QLatin1String("REMOTE") ? 4 : -1;
        if (secret > 0 && f.size() > secret) {
            // The item keeps a "-" where the password stood, so the secret does not show in the
            // process list. Passwords are collected in the order of their items, and that order is
            // what pairs them up again; any item added here with a password must append to both
            // lists in step.
            passwords << mrv::login::LoginHandOff::HandedPassword(f.at(secret));
            f[secret] = QStringLiteral("-");
        }
        items << f.join(QLatin1Char('#'));
    }
    // With host srv and port 900 the item reads REMOTE#srv#srv#900#-#1, the host serving as
    // display name too. It follows our own items because ParseCommandLine lets a later REMOTE
    // overwrite an earlier one. -NP spares the second player the claim for the user's one main
    // window, which this program may hold.
    items << QStringLiteral("-NP")
          << QStringLiteral("REMOTE#%1#%1#%2#-#1").arg(host).arg(dialog.Port());
    passwords << dialog.Password();
    if (mrv::login::g_UsersOn) {
        items << mrv::login::LoginHandOff::LoginItem(mrv::login::g_UserName);
        passwords << mrv::login::g_UserPassword;
    }
    // The old object goes only after stopRemotePlayer has given its process time to end, as
    // deleting a QProcess kills what still runs.
    delete RemotePlayer;
    RemotePlayer = new QProcess(this);
    mrv::login::LoginHandOff::Start(*RemotePlayer, program, {items.join(QLatin1Char('$'))}, passwords,
                                    mrv::windows::StartKit::ProgramFolder());
    mrv::userlog::gbl_funcs::WriteUserLog(5004, host);
}

void frmmain::JogButtonDown(std::int32_t, std::int32_t buttonNumber)
{
    if (buttonNumber != 1 && buttonNumber != 6)
        return;
    QList<QWidget*> windows;
    // Entries are guarded pointers, so a window destroyed without leaving the list shows up as
    // null and is skipped.
    for (const auto& w : m_frmmosaiccll)
        if (w)
            windows << w;
    const int n = static_cast<int>(windows.size());
    if (n == 0)
        return;
    // Positions count from 1, and n + 1 stands for "none of them is in front". With three windows
    // and none active, button 1 goes to the third and button 6 to the first; with the second
    // active they go to the first and the third. Both directions wrap around at the ends.
    int k = n + 1;
    QWidget* front = QApplication::activeWindow();
    for (int i = 0; i < n; ++i)
        if (windows[i] == front)
            k = i + 1;
    int target = 0;
    if (buttonNumber == 1)
        target = k == 1 ? n : k - 1;
    else
        target = k >= n ? 1 : k + 1;
    QWidget* w = windows[target - 1];
    w->show();
    w->raise();
    w->activateWindow();
}

void frmmain::ImportRecordings()
{
    const QString filter = GetText(390) + QStringLiteral(" (*.dsc);;") + GetText(544) + QStringLiteral(" (*.arch)");
    // The player's end, meanwhile, ends the questions and the imports.
    mrv::windows::WindowLoop loop(this);
    const QStringList files = QFileDialog::getOpenFileNames(this, QString(), mrv::windows::StartKit::ProgramFolder(), filter);
    if (files.isEmpty() || !loop.pump())
        return;
    const auto answer = mrv::login::messageBoxes().show(this, QMessageBox::Question, windowTitle(), GetText(545),
                                                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel || loop.stopRequested())
        return;
    QString copyTo;
    // A folder dialog that gives back an empty path leads to an import in place, the same as
    // answering No.
    if (answer == QMessageBox::Yes)
        copyTo = gbl_BrowseFolder::BrowseForFolder(QString(), this);
    if (loop.stopRequested())
        return;
    mrv::login::frmPassword prompt(this);
    prompt.setMsg(GetText(391));
    prompt.exec();
    if (loop.stopRequested())
        return;
    const QString password = prompt.Password();
    for (const QString& chosen : files) {
        // The set is found on the local file system; the row then names a
        // recording on a share by the share's own path, unless it is copied.
        QString path = RecordingImporter::Resolve(chosen);
        if (path.isEmpty())
            continue;
        if (copyTo.isEmpty())
            path = GetUNCPath(path);
        ImportRec(path, -1, password, copyTo);
        // Pending events are handled between two recordings. A request to end the program stops
        // the loop here, after the current import has finished, and the recordings already
        // imported stay.
        if (!loop.pump())
            break;
    }
}

// fileName is also an output: after the call it holds the path the importer settled on. The list
// is read again after each successful import, so a long selection fills it step by step.
ImportResult frmmain::ImportRec(QString& fileName, std::int32_t cameraId, const QString& password,
                                const QString& copyToFolder)
{
    RecordingImporter importer(mdl_main::Db());
    const ImportResult r = importer.ImportRec(fileName, cameraId, password, copyToFolder);
    if (r.outcome == ImportResult::Outcome::Failed)
        mrv::login::MsgError(this, windowTitle(), r.error);
    else
        RefreshRecordings();
    return r;
}

QString frmmain::GetUNCPath(const QString& path)
{
    mrv::platform::IniFile file(mrv::platform::InstallationFolder::path("\\config.ini"));
    file.load();
    const QString cleaned = QDir::cleanPath(path.trimmed());
    for (const std::string& share : file.keys("Shares")) {
        const QString mount = QDir::cleanPath(QString::fromStdString(file.value("Shares", share, "")));
        // An empty mount point has to be skipped, since with the added slash it would match every
        // absolute path.
        if (mount.isEmpty())
            continue;
        // The slash keeps /mnt/rec from matching /mnt/rec2. With share \\srv\rec mounted at
        // /mnt/rec, the path /mnt/rec/a/b.dsc becomes \\srv\rec\a\b.dsc. The first matching share
        // wins, so with nested mounts their order decides.
        if (cleaned == mount || cleaned.startsWith(mount + QLatin1Char('/')))
            return QString::fromStdString(share) +
                   cleaned.mid(mount.size()).replace(QLatin1Char('/'), QLatin1Char('\\'));
    }
    return path;
}

void frmmain::closeEvent(QCloseEvent* event)
{
    // The windows go with this one: a search, an export or a copy that
    // runs in one of them, and a question open over them, end first.
    if (!closed_ && mrv::windows::WindowLoop::PutOffProgramEnd(this, event))
        return;
    // A second close event finds the parts already gone and must not take them down again.
    if (closed_) {
        event->accept();
        return;
    }
    closed_ = true;
    // Walks from the end because a closing player window may take itself out of this list through
    // the playerWindowClosed hook; the lower indexes stay valid when it does.
    for (qsizetype i = m_frmmosaiccll.size() - 1; i >= 0; --i)
        if (m_frmmosaiccll[i])
            delete m_frmmosaiccll[i];
    m_frmmosaiccll.clear();
    delete m_frmsearch;
    stopRemotePlayer();
    delete m_frmrecording;
    // Set to null because this is a plain pointer, which the rights hook and layoutChildren test
    // before using it.
    m_frmrecording = nullptr;
    if (MRVJoystick)
        MRVJoystick->DeActivate();
    if (m_Alarms)
        m_Alarms->close();
    mrv::windows::StartKit::StopServingRaise();
    mrv::windows::StartKit::UnregisterApp();
    // Comes after the windows have gone, because it releases the database that they work with.
    mdl_main::ExitApp();
    event->accept();
}

} // namespace mrv::player
