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
#include "mrv/platform/Mailslot.h"
#include "mrv/platform/Service.h"
#include "mrv/platform/SiteFiles.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QAudioDevice>
#include <QMediaDevices>

#include <unistd.h>

namespace mrv::varneth::mdl_main {
namespace {

struct Globals {
    StartState state;
    mrv::brennix::C_DBConnection db;
    std::unique_ptr<mrv::platform::MailslotServer> mailslot;
    FrmMain* mainWindow = nullptr;
    KeyboardHook* keyboardHook = nullptr;
    bool exited = false;
};

Globals& g()
{
    static Globals* globals = new Globals; // outlives every window
    return *globals;
}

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

int closingPath(int code)
{
    ExitApp();
    return code;
}

} // namespace

void Identify()
{
    if (mrv::windows::StartKit::programName().isEmpty())
        mrv::windows::StartKit::setProgram(QStringLiteral("varneth"), kAppId);
}

StartState& State() { return g().state; }
mrv::brennix::C_DBConnection& Db() { return g().db; }
FrmMain* MainWindow() { return g().mainWindow; }
mrv::platform::MailslotServer* Mailslot() { return g().mailslot.get(); }
QString Text(std::int32_t number) { return mrv::lang::mdl_ml::GetText(number); }
void WriteUserLog(std::int32_t id, const QString& text) { mrv::userlog::gbl_funcs::WriteUserLog(id, text); }

bool ParseCommandLine(const QString& commandLine, QString* error)
{
    auto& st = g().state;
    const bool sound = st.SoundDevice;
    st = StartState{};
    st.SoundDevice = sound;
    for (const QString& item : commandLine.split(QLatin1Char('$'))) {
        if (item.isEmpty())
            continue;
        QStringList f = item.split(QLatin1Char('#'));
        while (f.size() < 5)
            f.append(QString());
        const QString key = f.at(0).toUpper();
        if (key == QLatin1String("REMOTE")) {
            bool ok = false;
            const int port = f.at(3).trimmed().toInt(&ok);
            if (!ok) {
                if (error)
                    *error = QStringLiteral("ParseCommandLine: the REMOTE port \"%1\" is not a number").arg(f.at(3));
                return false;
            }
            st.RemoteMode = true;
            st.RemoteHost = f.at(2);
            st.RemotePort = port;
            st.RemotePassword = f.at(4);
        } else if (key == QLatin1String("LOGIN")) {
            st.LoginGiven = true;
            st.LoginUser = f.at(1);
            st.LoginPassword = f.at(2);
        }
    }
    return true;
}

std::int16_t OpenDatabase()
{
    QString path = mrv::brennix::SqlConnection::defaultFile();
    if (path.endsWith(QChar(0)))
        path.chop(1);
    QString error;
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        error = path.isEmpty() ? QStringLiteral("no database is registered (value FILE of the suite's key)")
                               : QStringLiteral("the database %1 does not exist").arg(path);
    } else if (g().db.ADODBConnection()->open(path, &error)) {
        return 0;
    }
    logError(error);
    if (qobject_cast<QApplication*>(qApp))
        mrv::login::messageBoxes().show(nullptr, QMessageBox::Critical, QStringLiteral("Varneth"), error,
                                        QMessageBox::Ok);
    std::fprintf(stderr, "varneth: %s\n", error.toLocal8Bit().constData());
    return -1;
}

void CloseDatabase()
{
    if (g().db.state() != 0)
        g().db.CloseDB();
}

std::int16_t LoadLanguage()
{
    QString reason;
    if (mrv::lang::LoadCatalogue(g().db, mrv::lang::Catalogue::AlarmConsole, &reason) == 0)
        return 0;
    logError(QStringLiteral("Language library error .. ") + reason);
    return -1;
}

bool SenderAllowed(unsigned uid)
{
    const auto suite = mrv::platform::suiteUser();
    return uid == 0 || uid == ::geteuid() || (suite && uid == *suite);
}

std::vector<unsigned> CloseRequestSenders()
{
    std::vector<unsigned> uids{static_cast<unsigned>(::geteuid()), 0u};
    if (const auto suite = mrv::platform::suiteUser())
        uids.push_back(static_cast<unsigned>(*suite));
    return uids;
}

bool CreateMailslot(QString* error)
{
    if (g().mailslot)
        return true;
    std::string why;
    g().mailslot = mrv::platform::MailslotServer::create("\\\\.\\mailslot\\alm", kMailslotMax, &why);
    if (!g().mailslot && error)
        *error = QString::fromStdString(why);
    return g().mailslot != nullptr;
}

void CloseMailslot() { g().mailslot.reset(); }

void InstallKeyboardHook()
{
    if (g().keyboardHook || !qApp)
        return;
    g().keyboardHook = new KeyboardHook;
    qApp->installEventFilter(g().keyboardHook);
}

void RemoveKeyboardHook()
{
    delete g().keyboardHook; // an object's end takes its filter away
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
    const QString commandLine = arguments.mid(1).join(QLatin1Char('$'));
    QStringList items = commandLine.split(QLatin1Char('$'));
    mrv::login::LoginHandOff::ReadPasswords(items, input);
    QString error;
    if (!ParseCommandLine(commandLine.isEmpty() ? QString() : items.join(QLatin1Char('$')), &error)) {
        logError(error);
        return closingPath(kExitFailed);
    }
    st.SoundDevice = !QMediaDevices::audioOutputs().isEmpty();
    if (OpenDatabase() != 0)
        return closingPath(kExitFailed);
    auto& db = g().db;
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
        return closingPath(kExitFailed);
    // One console per user: a second start brings the first one forward.
    if (!mrv::windows::StartKit::ClaimInstance()) {
        mrv::windows::StartKit::RequestRaise(QStringLiteral("varneth"));
        return closingPath(kExitDone);
    }
    mrv::userlog::gbl_funcs::UserLog().setSource(QStringLiteral("Varneth"));
    // tmp/ holds files other programs leave for the suite's user alone.
    QDir().mkpath(QString::fromStdString(mrv::platform::InstallationFolder::tmpDir().string()));
    QFile::setPermissions(QString::fromStdString(mrv::platform::InstallationFolder::tmpDir().string()),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                              QFile::WriteGroup | QFile::ExeGroup);

    QString mailslotError;
    CreateMailslot(&mailslotError);
    if (qobject_cast<QApplication*>(qApp))
        mrv::windows::StartKit::LoadSkin();

    QString message;
    switch (mrv::login::LoadUserState(g().db, &message)) {
    case mrv::login::UserStateResult::Ok:
        break;
    case mrv::login::UserStateResult::NoLoginSetting:
        std::fprintf(stderr, "varneth: %s\n", message.toLocal8Bit().constData());
        mrv::login::MsgError(nullptr, QStringLiteral("Varneth"), message);
        return closingPath(kExitFailed);
    case mrv::login::UserStateResult::Failed:
        logError(message);
        return closingPath(kExitFailed);
    }
    if (mrv::login::g_UsersOn) {
        // The console's texts hold its own refusal of a login; its 1027 is
        // the missing right to use the console.
        mrv::login::setLoginTextNumbers({.refusal = 1028, .user = 68});
        if (mrv::userlog::gbl_funcs::OpenUserLog(&message) != 0)
            logError(QStringLiteral("the user action log could not be opened: ") + message);
        if (!SignIn())
            return closingPath(kExitFailed);
    } else {
        mrv::login::SetCurrentUser(QStringLiteral("root"), QString(), 0);
    }
    if (mrv::login::g_UserName != QLatin1String("root") && (mrv::login::g_UserPrivs & kConsoleRight) == 0) {
        WriteUserLog(5056, QString());
        mrv::login::messageBoxes().show(nullptr, QMessageBox::Warning, QStringLiteral("Varneth"), Text(1027),
                                        QMessageBox::Ok);
        return closingPath(kExitFailed);
    }
    WriteUserLog(550, QString());
    g().mainWindow = new FrmMain;
    QObject::connect(g().mainWindow, &QObject::destroyed, [] { g().mainWindow = nullptr; });
    g().mainWindow->Load();
    if (!g().mailslot)
        g().mainWindow->ReceptionFailed(mailslotError);
    mrv::windows::StartKit::ServeRaise(g().mainWindow);
    InstallKeyboardHook();
    mrv::windows::StartKit::RegisterApp();
    return kRunning;
}

void ExitApp()
{
    if (g().exited)
        return;
    g().exited = true;
    WriteUserLog(1077, QString());
    CloseMailslot();
    mrv::lang::mdl_ml::FreeLanguage();
    CloseDatabase();
    mrv::windows::frmSkinAux::Unload();
    RemoveKeyboardHook();
    mrv::windows::StartKit::StopServingRaise();
    mrv::windows::StartKit::ReleaseInstance();
    mrv::windows::StartKit::UnregisterApp();
    mrv::userlog::gbl_funcs::CloseUserLog();
}

void ResetForTests()
{
    auto& gl = g();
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
