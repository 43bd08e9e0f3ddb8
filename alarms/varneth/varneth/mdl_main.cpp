/*
 * Starts the alarm console step by step and ends it again. Main reads the command line, opens the
 * database, loads the texts, claims the user's single instance, makes the mailslot, signs the user
 * in and builds the main window; most steps need what an earlier one set up. A step that stops the
 * start returns through kit::Ended, which is given ExitApp, while a missing mailslot is only
 * reported. The steps share one Globals object, reached through g(), and the accessors hand out
 * references or pointers into it.
 */
#include "varneth/mdl_main.h"

#include "varneth/FrmMain.h"
#include "varneth/KeyboardHook.h"
#include "varneth/mdl_Log.h"

#include "mrvclient/CameraTables.h"

#include "mrvlang/mdl_ml.h"
#include "mrvlogin/FrmLogin.h"
#include "mrvlogin/LoginHandOff.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvlogin/UserState.h"
#include "mrvuserlog/UserLogWriter.h"
#include "mrvwindows/StartKit.h"
#include "mrvwindows/frmSkinAux.h"

#include "database/C_DBConnection.h"
#include "database/CGlobal.h"
#include "recording/TimeHelpers.h"
#include "database/SqlConnection.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/MailslotServer.h"
#include "mrv/platform/SiteFiles.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QAudioDevice>
#include <QMediaDevices>

#include <unistd.h>

namespace mrv::varneth::mdl_main {
namespace {

namespace kit = mrv::windows::StartKit;

struct Globals {
    StartState state;
    mrv::brennix::C_DBConnection db;
    std::unique_ptr<mrv::platform::MailslotServer> mailslot;
    FrmMain* mainWindow = nullptr;
    KeyboardHook* keyboardHook = nullptr;
    // Lets ExitApp do its work once per start; Main and ResetForTests set it back to false.
    bool exited = false;
};

// Made at the first call and never deleted, so no destructor of its members runs at the program's
// end. What has to be released then needs an explicit call, as ExitApp makes for the mailslot and
// the keyboard hook.
Globals& g()
{
    static Globals* globals = new Globals; // outlives every window
    return *globals;
}

// The text becomes the argument of message 1049. While the catalogue gives no text for that
// number, WriteLog falls back to "%1", so an error found before the language is loaded still
// reaches the log.
void logError(const QString& text) { mdl_Log::WriteLog(1049, text); }

// The login of a LOGIN item, its password whole, then the login window
// when that fails or no item came.
bool SignIn()
{
    auto& st = g().state;
    if (st.LoginGiven) {
        mrv::login::FrmLogin login(g().db);
        login.setUserName(st.LoginUser);
        login.setUserPwd(st.LoginPassword);
        if (login.Accept())
            return true;
    }
    return mrv::login::LoginWithItem(g().db, false, st.LoginUser, QString());
}

} // namespace

void Identify()
{
    mrv::windows::StartKit::Identify(QStringLiteral("varneth"), kAppId);
    // The function itself is passed, not its result, because the texts are not loaded yet at this
    // point of the start.
    mrv::windows::StartKit::setBoxTitle(BoxTitle);
    // What the start kit finds at the console's names goes into its log.
    mrv::windows::StartKit::setLog(logError);
}

StartState& State() { return g().state; }
mrv::brennix::C_DBConnection& Db() { return g().db; }
FrmMain* MainWindow() { return g().mainWindow; }
mrv::platform::MailslotServer* Mailslot() { return g().mailslot.get(); }
QString Text(std::int32_t number) { return mrv::lang::mdl_ml::GetText(number); }
QString BoxTitle() { return mrv::lang::GetTextOrEnglish(mrv::lang::Catalogue::AlarmConsole, kBoxTitleText); }
void WriteUserLog(std::int32_t id, const QString& text) { mrv::userlog::gbl_funcs::WriteUserLog(id, text); }

// Starts from the defaults, so nothing stays from an earlier parse except SoundDevice, which is
// not a command-line value. Items with other names are skipped, and a later item of the same name
// overwrites the earlier one.
bool ParseCommandLine(const QString& commandLine, QString* error)
{
    auto& st = g().state;
    const bool sound = st.SoundDevice;
    st = StartState{};
    st.SoundDevice = sound;
    for (const auto& item : mrv::windows::StartKit::Items(commandLine)) {
        if (item.name == QLatin1String("REMOTE")) {
            bool ok = false;
            const int port = item.field(3).trimmed().toInt(&ok);
            // Blanks around the number are accepted, so " 900 " gives 900, while "90x" or an empty
            // field is an error. The check comes before any REMOTE value is stored, so a bad item
            // changes nothing, though items read before it keep their effect.
            if (!ok) {
                if (error)
                    *error = QStringLiteral("ParseCommandLine: the REMOTE port \"%1\" is not a number").arg(item.field(3));
                return false;
            }
            st.RemoteMode = true;
            st.RemoteHost = item.field(2);
            st.RemotePort = port;
            st.RemotePassword = item.field(4);
        } else if (item.name == QLatin1String("LOGIN")) {
            st.LoginGiven = true;
            st.LoginUser = item.field(1);
            st.LoginPassword = item.field(2);
        }
    }
    return true;
}

// Returns 0 or -1. A failure goes to the log and to stderr in every case; the message box needs a
// QApplication and is left out under a plain core application.
std::int16_t OpenDatabase()
{
    const auto report = [](const QString& error) {
        logError(error);
        if (qobject_cast<QApplication*>(qApp))
            mrv::login::messageBoxes().show(nullptr, QMessageBox::Critical, BoxTitle(), error,
                                            QMessageBox::Ok);
        std::fprintf(stderr, "varneth: %s\n", error.toLocal8Bit().constData());
    };
    return mrv::windows::StartKit::OpenDatabase(g().db, mrv::brennix::SqlConnection::defaultFile(), report) ? 0 : -1;
}

void CloseDatabase()
{
    if (g().db.state() != 0)
        g().db.CloseDB();
}

// Returns 0 or -1 and reads through Db(), so the database must be open first.
std::int16_t LoadLanguage()
{
    QString reason;
    if (mrv::lang::LoadCatalogue(g().db, mrv::lang::Catalogue::AlarmConsole, &reason) == 0)
        return 0;
    logError(QStringLiteral("Language library error .. ") + reason);
    return -1;
}

// With the console run by user 1000 and a suite user 900, the numbers 0, 900 and 1000 pass and
// 1001 is refused. Where no suite user is known, only root and the console's own user pass.
bool SenderAllowed(unsigned uid)
{
    const auto suite = mrv::platform::suiteUser();
    return uid == 0 || uid == ::geteuid() || (suite && uid == *suite);
}

// A number can appear twice, as 0 does when root runs the console; the list is meant for looking
// up a sender, not for counting.
std::vector<unsigned> CloseRequestSenders()
{
    std::vector<unsigned> uids{static_cast<unsigned>(::geteuid()), 0u};
    if (const auto suite = mrv::platform::suiteUser())
        uids.push_back(static_cast<unsigned>(*suite));
    return uids;
}

// Keeps a mailslot that already exists and returns true, so it can be called again at will. *error
// is written only on failure, when Mailslot() stays null.
bool CreateMailslot(QString* error)
{
    if (g().mailslot)
        return true;
    std::string why;
    g().mailslot = mrv::platform::MailslotServer::create("\\\\.\\mailslot\\alm", kMailslotMax, &why);
    if (!g().mailslot && error)
        *error = QString::fromStdString(why);
    // Another user's leftovers at the name: the services still reach the
    // console at a name of its user's; the log says whose they are.
    if (g().mailslot && !g().mailslot->readsElsewhere().empty())
        logError(QString::fromStdString(g().mailslot->readsElsewhere()));
    return g().mailslot != nullptr;
}

void CloseMailslot() { g().mailslot.reset(); }

void InstallKeyboardHook()
{
    // A second filter would leave the first without an owner, and without an application object
    // there is nothing to filter.
    if (g().keyboardHook || !qApp)
        return;
    g().keyboardHook = new KeyboardHook;
    qApp->installEventFilter(g().keyboardHook);
}

void RemoveKeyboardHook()
{
    delete g().keyboardHook; // an object's end takes its filter away
    // The null lets InstallKeyboardHook work again and makes KeyboardHookInstalled answer false.
    g().keyboardHook = nullptr;
}

bool KeyboardHookInstalled() { return g().keyboardHook != nullptr; }

int Main(const QStringList& arguments, std::FILE* input)
{
    auto& st = g().state;
    g().exited = false;
    // The shared components act as for the oldest database until the real
    // level is known.
    mrv::brennix::CGlobal().setVersion(40);
    Identify();
    QString error;
    if (!ParseCommandLine(kit::CommandItems(arguments, input, logError).join(QLatin1Char('$')), &error)) {
        logError(error);
        return kit::Ended(kExitFailed, ExitApp);
    }
    // Set after the parsing, which only carries the old value over.
    st.SoundDevice = !QMediaDevices::audioOutputs().isEmpty();
    if (OpenDatabase() != 0)
        return kit::Ended(kExitFailed, ExitApp);
    auto& db = g().db;
    // The remote settings must be in place before the version probe below, which works on this
    // connection.
    db.setRemote(st.RemoteMode);
    db.setRemoteHost(st.RemoteHost);
    db.setRemotePassword(st.RemotePassword);
    db.setRemotePort(st.RemotePort);
    if (st.RemoteMode)
        mrv::client::modVersion::ProbeRemoteVersion(db);
    else
        mrv::client::modVersion::SetAppVersion();
    mrv::brennix::modUTC::LoadUTCFlag();
    if (LoadLanguage() != 0)
        return kit::Ended(kExitFailed, ExitApp);
    // One console per user: a second start brings the first one forward.
    if (!kit::ClaimInstanceOrRaise(true))
        return kit::Ended(kExitDone, ExitApp);
    mrv::userlog::gbl_funcs::UserLog().setSource(QStringLiteral("Varneth"));
    // tmp/ holds files other programs leave for the suite's user alone: made
    // with the set-up's mode where missing, never changed.
    mrv::platform::makeSiteFolders(mrv::platform::InstallationFolder::tmpDir(), nullptr, mrv::platform::kSharedFolderMode);

    // Kept until the main window exists to show it, since the console starts even without its
    // mailslot. The instance is claimed before this, so a second start ends without touching the
    // first one's mailslot.
    QString mailslotError;
    CreateMailslot(&mailslotError);
    if (qobject_cast<QApplication*>(qApp))
        mrv::windows::StartKit::LoadSkin();

    if (!kit::LoadLoginSetting(g().db, BoxTitle(), logError))
        return kit::Ended(kExitFailed, ExitApp);
    // The console's texts hold its own refusal of a login; its 1027 is the
    // missing right to use the console.
    if (mrv::login::g_UsersOn)
        mrv::login::setLoginTextNumbers({.refusal = 1028, .user = 68});
    if (!kit::SignIn(true, logError, SignIn))
        return kit::Ended(kExitFailed, ExitApp);
    // root passes whatever its rights. For others the one bit counts: 0x20001 passes, 0x1FFFF does
    // not.
    if (mrv::login::g_UserName != QLatin1String("root") && (mrv::login::g_UserPrivs & kConsoleRight) == 0) {
        WriteUserLog(5056, QString());
        mrv::login::messageBoxes().show(nullptr, QMessageBox::Warning, BoxTitle(), Text(1027),
                                        QMessageBox::Ok);
        return kit::Ended(kExitFailed, ExitApp);
    }
    WriteUserLog(550, QString());
    g().mainWindow = new FrmMain;
    // Clears the pointer however the window ends, so MainWindow() gives null afterwards instead of
    // a deleted window.
    QObject::connect(g().mainWindow, &QObject::destroyed, [] { g().mainWindow = nullptr; });
    g().mainWindow->Load();
    g().mainWindow->RecoverAlarms();
    if (!g().mailslot)
        g().mainWindow->ReceptionFailed(mailslotError);
    mrv::windows::StartKit::ServeRaise(g().mainWindow);
    InstallKeyboardHook();
    mrv::windows::StartKit::RegisterApp();
    // The value -1 differs from both exit codes, which tells the caller to let the program run on.
    return kRunning;
}

// Has to work at any stage, because Main also hands it to kit::Ended when the start stops early: a
// mailslot or hook not yet made is null, and releasing it does nothing. The database goes to
// ReleaseStart last, after the other steps.
void ExitApp()
{
    if (!mrv::windows::StartKit::FirstTime(g().exited))
        return;
    WriteUserLog(1077, QString());
    CloseMailslot();
    RemoveKeyboardHook();
    mrv::windows::StartKit::ReleaseStart(g().db);
}

void ResetForTests()
{
    auto& gl = g();
    // The window goes first, while the state, mailslot and database it can reach through the
    // accessors still exist.
    delete gl.mainWindow;
    gl.mainWindow = nullptr;
    gl.state = StartState{};
    gl.mailslot.reset();
    CloseDatabase();
    gl.exited = false;
    mrv::windows::StartKit::UnregisterApp();
    mrv::login::SetCurrentUser(QString(), QString(), 0);
    mrv::login::g_UsersOn = false;
    mrv::userlog::gbl_funcs::UserLog().setEnabled(false);
    mrv::userlog::gbl_funcs::CloseUserLog();
}

} // namespace mrv::varneth::mdl_main
