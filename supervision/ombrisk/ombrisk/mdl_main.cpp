#include "ombrisk/mdl_main.h"

#include "ombrisk/frmMain.h"
#include "ombrisk/mdl_Log.h"

#include "mrvlang/mdl_ml.h"
#include "mrvlogin/FrmLogin.h"
#include "mrvlogin/LoginHandOff.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvlogin/UserState.h"
#include "mrvlogin/frmPasswordChange.h"
#include "mrvuserlog/UserLogWriter.h"
#include "mrvwindows/StartKit.h"
#include "mrvwindows/frmSkinAux.h"

#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/Sql.h"
#include "database/SqlConnection.h"

#include "mrv/platform/NamedEvent.h"

#include <QApplication>
#include <QFileInfo>
#include <QAudioDevice>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QMediaDevices>

#include <cerrno>
#include <cstring>

namespace mrv::ombrisk::mdl_main {
namespace {

using mrv::lang::mdl_ml::GetText;

struct Globals {
    StartState state;
    mrv::brennix::C_DBConnection db;
    std::unique_ptr<mrv::platform::NamedEvent> newConf;
    frmMain* mainWindow = nullptr;
    bool profileWindowOpen = false;
    bool exited = false;
};

Globals& g()
{
    static Globals* globals = new Globals; // outlives every window
    return *globals;
}

void logError(const QString& argument) { mdl_Log::WriteLog(1049, argument, 0); }

std::int16_t OpenDatabase()
{
    QString path = mrv::brennix::SqlConnection::programFile();
    if (path.endsWith(QChar(0)))
        path.chop(1);
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        logError(path.isEmpty() ? QStringLiteral("no database is registered (value FILE of the suite's key)")
                                : QStringLiteral("the database %1 does not exist").arg(path));
        return -1;
    }
    QString error;
    if (!g().db.ADODBConnection()->open(path, &error)) {
        logError(QStringLiteral("the database %1 does not open: %2").arg(path, error));
        return -1;
    }
    return 0;
}

// The sign-in: a LOGIN item first, silently; the dialog when that fails;
// the password change when the password has expired. True when a user is
// signed in (entry 159 written).
bool SignIn()
{
    const auto& st = g().state;
    if (!mrv::login::LoginWithItem(g().db, st.LoginGiven, st.LoginUser, st.LoginPassword))
        return false;
    WriteUserLog(159, QString());
    return true;
}

// The end of a start that failed or has nothing to do.
int closingPath(int code)
{
    ExitApp();
    return code;
}

} // namespace

void Identify()
{
    if (mrv::windows::StartKit::programName().isEmpty())
        mrv::windows::StartKit::setProgram(QStringLiteral("ombrisk"), kAppId);
}

StartState& State() { return g().state; }
mrv::brennix::C_DBConnection& Db() { return g().db; }
frmMain* MainWindow() { return g().mainWindow; }
void setMainWindow(frmMain* window) { g().mainWindow = window; }
bool& ProfileWindowOpen() { return g().profileWindowOpen; }
mrv::platform::NamedEvent* NewConfEvent() { return g().newConf.get(); }

QString ProgramFolder() { return mrv::windows::StartKit::ProgramFolder(); }

void ParseCommandLine(const QString& commandLine)
{
    auto& st = g().state;
    st.LoginGiven = false;
    st.LoginUser.clear();
    st.LoginPassword.clear();
    st.SecondInstance = false;
    st.Hidden = false;
    if (commandLine.isEmpty())
        return;
    for (const QString& item : commandLine.split(QLatin1Char('$'))) {
        if (item.isEmpty())
            continue;
        QStringList f = item.split(QLatin1Char('#'));
        const QString key = f.at(0).toUpper();
        if (key == QLatin1String("LOGIN")) {
            while (f.size() < 3)
                f.append(QString());
            st.LoginGiven = true;
            st.LoginUser = f.at(1);
            st.LoginPassword = f.at(2);
        } else if (key == QLatin1String("-NP")) {
            st.SecondInstance = true;
        } else if (key == QLatin1String("-NV")) {
            st.Hidden = true;
        }
    }
}

std::int16_t InitVars()
{
    // The service makes the same event; whichever starts first creates it.
    // The platform's events are the suite's user and group only (0660).
    errno = 0;
    g().newConf = mrv::platform::NamedEvent::create(kNewConfEvent, mrv::platform::NamedEvent::Reset::Manual, false);
    if (!g().newConf) {
        const int error = errno;
        logError(QStringLiteral("InitVars %1 : %2").arg(error).arg(QString::fromLocal8Bit(std::strerror(error))));
        return -1;
    }
    return 0;
}

bool SignalNewConf()
{
    if (!g().newConf)
        return false;
    g().newConf->set();
    return true;
}

QString MonitorName(int monitor)
{
    static const std::int32_t texts[] = {577, 575, 574, 576, 591, 592, 700};
    if (monitor < 0 || monitor > 6)
        return QString();
    return GetText(texts[monitor]);
}

QString ItemTypeName(int type)
{
    switch (type) {
    case 0: return GetText(228);
    case 1: return GetText(554);
    case 2: return GetText(706);
    case 3: return GetText(707);
    default: return QString();
    }
}

void WriteUserLog(std::int32_t id, const QString& text) { mrv::userlog::gbl_funcs::WriteUserLog(id, text); }

bool HasConsoleRight()
{
    return mrv::login::g_UserName == QLatin1String("root") || (mrv::login::g_UserPrivs & kConsoleRight) != 0;
}

int Main(const QStringList& arguments, std::FILE* input)
{
    auto& st = g().state;
    g().exited = false;
    Identify();
    if (qobject_cast<QApplication*>(qApp))
        mrv::windows::StartKit::LoadSkin();
    const QString commandLine = arguments.mid(1).join(QLatin1Char('$'));
    QStringList items = commandLine.split(QLatin1Char('$'));
    // A password written on the command line is readable by every user of the
    // machine: only "-" (the password on standard input) signs in; any other
    // text leaves the sign-in to the login window.
    bool literalPassword = false;
    for (const QString& item : items) {
        const QStringList f = item.split(QLatin1Char('#'));
        if (f.at(0).trimmed().toUpper() == QLatin1String("LOGIN") && f.value(2) != QLatin1String("-"))
            literalPassword = true;
    }
    mrv::login::LoginHandOff::ReadPasswords(items, input);
    ParseCommandLine(commandLine.isEmpty() ? QString() : items.join(QLatin1Char('$')));
    if (literalPassword) {
        st.LoginGiven = false;
        st.LoginPassword.clear();
        logError(QStringLiteral("a LOGIN password on the command line is not taken: give \"-\" and the password on "
                                "standard input"));
    }

    // One console per user unless -NP: a second start ends silently.
    if (!st.SecondInstance && !mrv::windows::StartKit::ClaimInstance())
        return kExitDone;
    if (InitVars() != 0)
        return closingPath(kExitFailed);
    st.ListBackPicture = QStringLiteral("app00.dat");
    st.SoundDevice = !QMediaDevices::audioOutputs().isEmpty();
    if (OpenDatabase() != 0)
        return closingPath(kExitFailed);
    QString reason;
    if (mrv::lang::mdl_ml::LoadLanguage(g().db, &reason) != 0) {
        logError(QStringLiteral("SetLanguage Error 0: ") + reason);
        return closingPath(kExitFailed);
    }
    mrv::userlog::gbl_funcs::UserLog().setSource(GetText(778));

    QString message;
    switch (mrv::login::LoadUserState(g().db, &message)) {
    case mrv::login::UserStateResult::Ok:
        break;
    case mrv::login::UserStateResult::NoLoginSetting:
        // A database that says nothing about logins is not taken as one
        // without them: the message names the commands that set it.
        std::fprintf(stderr, "ombrisk: %s\n", message.toLocal8Bit().constData());
        mrv::login::MsgError(nullptr, QStringLiteral("OMBRISK"), message);
        return closingPath(kExitFailed);
    case mrv::login::UserStateResult::Failed:
        logError(message);
        return closingPath(kExitFailed);
    }
    if (mrv::login::g_UsersOn) {
        if (mrv::userlog::gbl_funcs::OpenUserLog(&message) != 0)
            logError(QStringLiteral("the user action log could not be opened: ") + message);
        if (!SignIn())
            return closingPath(kExitDone);
    } else {
        mrv::login::SetCurrentUser(QStringLiteral("root"), QString(), 0);
    }
    if (!HasConsoleRight()) {
        WriteUserLog(5120, QString());
        mrv::login::messageBoxes().show(nullptr, QMessageBox::Warning, QStringLiteral("OMBRISK"), GetText(709),
                                        QMessageBox::Ok);
        return closingPath(kExitDone);
    }
    auto* main = new frmMain;
    if (!st.Hidden)
        main->show();
    return kRunning;
}

void ExitApp()
{
    if (g().exited)
        return;
    g().exited = true;
    WriteUserLog(1077, QString());
    mrv::windows::frmSkinAux::Unload();
    g().newConf.reset();
    mrv::lang::mdl_ml::FreeLanguage();
    if (g().db.state() != 0)
        g().db.CloseDB();
    mrv::userlog::gbl_funcs::CloseUserLog();
    mrv::windows::StartKit::ReleaseInstance();
}

void ResetForTests()
{
    auto& gl = g();
    gl.state = StartState{};
    gl.db.CloseDB();
    gl.newConf.reset();
    gl.mainWindow = nullptr;
    gl.profileWindowOpen = false;
    gl.exited = false;
    mrv::windows::StartKit::ReleaseInstance();
    mrv::login::SetCurrentUser(QString(), QString(), 0);
    mrv::login::g_UsersOn = false;
    mrv::userlog::gbl_funcs::UserLog().setEnabled(false);
    mrv::userlog::gbl_funcs::CloseUserLog();
}

bool ReplaceRows(QWidget* owner, std::int32_t failedText, const QString& highestId,
                 const std::function<QString(int highest)>& write, QString* failed)
{
    if (failed)
        failed->clear();
    auto& db = Db();
    mrv::brennix::C_Rcd rcd;
    if (rcd.OpenRcd(mrv::brennix::Sql(highestId), db) < 0)
        return false;
    const int highest = rcd.RECEOF() ? 0 : rcd.Values(0).toInt();
    rcd.CloseRcd();
    QSqlDatabase database = db.ADODBConnection()->database();
    const bool transaction = database.transaction();
    QString what = write(highest);
    if (what.isEmpty() && (!transaction || database.commit()))
        return true;
    if (what.isEmpty())
        what = QStringLiteral("commit");
    if (transaction)
        database.rollback();
    if (failed)
        *failed = what;
    mrv::login::messageBoxes().show(owner, QMessageBox::Critical, owner ? owner->windowTitle() : QString(),
                                    mrv::lang::mdl_ml::GetTextFmt(failedText, what, QStringLiteral("\t")),
                                    QMessageBox::Ok);
    return false;
}

} // namespace mrv::ombrisk::mdl_main
