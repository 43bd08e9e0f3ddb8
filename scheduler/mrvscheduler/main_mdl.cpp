/*
 * Takes the scheduler from process start to an open main window and closes it down again. Main
 * works in a fixed order: command line, single instance, local database, language texts and login
 * settings, then the switch to the local or remote server, the sign-in and the check of right
 * 0x4000. The steps share one Globals record, which windows reach through State, Db and
 * MainWindow. From the opening of the database on, an early end hands its exit code and ShutDown
 * to kit::Ended; the two earlier exits return directly.
 */
#include "mrvscheduler/main_mdl.h"

#include "mrvscheduler/frmmainb.h"
#include "mrvscheduler/mdl_funcs.h"

#include "mrvclient/CameraTables.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/FrmLogin.h"
#include "mrvlogin/LoginHandOff.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvlogin/UserState.h"
#include "mrvlogin/frmPasswordChange.h"
#include "mrvuserlog/UserLogWriter.h"
#include "mrvwindows/StartKit.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/PrmSettings.h"
#include "database/SqlConnection.h"
#include "files/C_FileSystem.h"
#include "records/UserPrivileges.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>

namespace mrv::scheduler::main_mdl {
namespace {

namespace kit = mrv::windows::StartKit;

using mrv::brennix::C_Rcd;
using mrv::brennix::Sql;
using mrv::lang::mdl_ml::GetText;

struct Globals {
    SchedulerState state;
    mrv::brennix::C_DBConnection db;
    frmmainb* mainWindow = nullptr;
    bool shutDown = false;
};

Globals& g()
{
    static Globals* globals = new Globals; // outlives every window
    return *globals;
}

void log(const QString& text) { std::fprintf(stderr, "scheduler: %s\n", text.toLocal8Bit().constData()); }

void writeUserLog(std::int32_t id, const QString& text) { mrv::userlog::gbl_funcs::WriteUserLog(id, text); }

// Handed to kit::SignIn as a callback. It reads the LOGIN item's values from the state when it is
// called, so the command line must be parsed by then.
bool LoginUser()
{
    const auto& st = g().state;
    return mrv::login::LoginWithItem(g().db, st.LoginGiven, st.LoginUser, st.LoginPassword);
}

} // namespace

void Identify()
{
    mrv::windows::StartKit::Identify(QStringLiteral("scheduler"), kAppId);
    // The title is given as a function because Identify runs before the language texts are loaded;
    // a string fetched here would be fixed too early.
    mrv::windows::StartKit::setBoxTitle([] { return mrv::lang::mdl_ml::GetTextOrEnglish(240); });
}

SchedulerState& State() { return g().state; }
mrv::brennix::C_DBConnection& Db() { return g().db; }
frmmainb* MainWindow() { return g().mainWindow; }
void setMainWindow(frmmainb* window) { g().mainWindow = window; }

// Starts from a fresh state, so nothing of an earlier start survives. REMOTE#Office#srv1#900####1
// gives name Office, host srv1, port 900, an empty password and, from field 7, read-only; fields 5
// and 6 are not read. On false the state stays partly filled.
bool ParseCommandLine(const QString& commandLine)
{
    auto& st = g().state;
    st = SchedulerState{};
    for (const auto& item : mrv::windows::StartKit::Items(commandLine)) {
        if (item.name == QLatin1String("REMOTE")) {
            st.RemoteMode = true;
            st.RemoteSrvName = item.field(1);
            st.RemoteSrvHost = item.field(2);
            bool ok = false;
            // An empty port is no number either and refuses the whole line, so the default 900
            // holds only when there is no REMOTE item.
            st.RemoteSrvPort = item.field(3).trimmed().toInt(&ok);
            if (!ok)
                return false;
            st.RemoteSrvPassword = item.field(4);
            st.RemoteReadOnly = item.field(7) == QLatin1String("1");
        } else if (item.name == QLatin1String("LOGIN")) {
            st.LoginGiven = true;
            st.LoginUser = item.field(1);
            st.LoginPassword = item.field(2);
        } else if (item.name == QLatin1String("-NP")) {
            st.SecondInstance = true;
        }
    }
    return true;
}

bool IsRoot() { return mrv::login::g_UserName == QLatin1String("root"); }

// The comparison with `bits` asks for all of them: a user holding 0x4000 asked for 0xC000 yields
// 0x4000, which is not equal, so the answer is false.
bool HasPrivs(std::int32_t bits) { return IsRoot() || (mrv::login::g_UserPrivs & bits) == bits; }

QString ListBackgroundFile()
{
    return mrv::windows::StartKit::ProgramFolder() + QLatin1Char('/') + g().state.ListBackground;
}

int Main(const QStringList& arguments, std::FILE* input)
{
    Identify();
    // The skin needs a widget application; with a plain core application, or none, the cast gives
    // null and the skin is skipped.
    if (qobject_cast<QApplication*>(qApp))
        mrv::windows::StartKit::LoadSkin();
    if (!ParseCommandLine(kit::CommandItems(arguments, input, log).join(QLatin1Char('$')))) {
        log(QStringLiteral("wrong command line"));
        return kExitCommandLine;
    }
    auto& st = g().state;
    // Cleared before the first exit that goes through ShutDown; a mark left by an earlier run in
    // this process would make ShutDown return at once.
    g().shutDown = false;
    // One main window per user: a second start brings the first forward.
    if (!st.SecondInstance && !kit::ClaimInstanceOrRaise(true))
        return kExitDone;
    if (!kit::OpenDatabase(g().db, mrv::brennix::SqlConnection::programFile(), log))
        return kit::Ended(kExitFailed, ShutDown);
    auto& db = g().db;
    // Read while the connection is still local, so a remote start too takes this installation's
    // value.
    st.DispatcherAddr = mrv::brennix::GetPrmDef(db, QStringLiteral("DISPATCHER"), QString());
    if (mrv::lang::mdl_ml::LoadLanguageShowingError(db, QStringLiteral("Scheduler")) != 0)
        return kit::Ended(kExitFailed, ShutDown);
    mrv::userlog::gbl_funcs::UserLog().setSource(GetText(240));

    // Logins follow the local installation's settings, in remote mode too.
    if (!kit::LoadLoginSetting(db, GetText(240), log))
        return kit::Ended(kExitFailed, ShutDown);

    // The one connection object is turned to the server only here: what was read above came from
    // the local database, and later queries through it follow the mode set now.
    db.setRemote(st.RemoteMode);
    db.setRemoteHost(st.RemoteSrvHost);
    db.setRemotePassword(st.RemoteSrvPassword);
    db.setRemotePort(st.RemoteSrvPort);
    if (!st.RemoteMode) {
        mrv::client::modVersion::SetAppVersion();
        mrv::brennix::modUserGranularity::ReadUserGranularity();
    } else {
        mrv::brennix::modUserGranularity::setGranularityValue(0);
        const std::int16_t reach = mdl_funcs::ProbeDatabase(db);
        // Any result but 0 ends the start; -2, a refusal by the server, adds a second line to the
        // message.
        if (reach != 0) {
            QString text = GetText(1098);
            if (reach == -2)
                text += QStringLiteral("\r\n") + GetText(1099);
            log(QStringLiteral("the server %1:%2 %3")
                    .arg(st.RemoteSrvHost)
                    .arg(st.RemoteSrvPort)
                    .arg(reach == -2 ? QStringLiteral("refused the request") : QStringLiteral("cannot be reached")));
            mrv::login::messageBoxes().show(nullptr, QMessageBox::Critical, GetText(240), text, QMessageBox::Ok);
            return kit::Ended(kExitFailed, ShutDown);
        }
        mrv::client::modVersion::ProbeRemoteVersion(db);
        mrv::brennix::C_FileSystem fs;
        fs.setRemote(true);
        fs.setRemoteHost(st.RemoteSrvHost);
        fs.setRemotePort(st.RemoteSrvPort);
        fs.setRemotePassword(st.RemoteSrvPassword);
        QStringList drives;
        // A failed listing does not stop the start; RemoteSingleRoot then keeps its default,
        // false. Only the first entry decides.
        if (fs.GetDrives(drives) == 0)
            st.RemoteSingleRoot = !drives.isEmpty() && drives.first() == QLatin1String("/");
        if (mrv::brennix::CGlobal::version() >= 70) {
            C_Rcd rcd;
            // Only the result of opening counts, the value is not read. The record set is closed
            // before the test, so neither way out leaves it open.
            const std::int32_t r = rcd.OpenRcd(Sql("select val from prms where nm='SQLSERVER'"), db);
            rcd.CloseRcd();
            if (r != 0)
                return kit::Ended(kExitFailed, ShutDown);
        }
    }

    mdl_funcs::GetCommonControlsVersion();
    // A sign-in that does not succeed ends with kExitDone, not as a failure.
    if (!kit::SignIn(true, log, LoginUser))
        return kit::Ended(kExitDone, ShutDown);
    // Must follow the sign-in, because HasPrivs reads the name and rights of the current user.
    if (!HasPrivs(0x4000)) {
        mrv::login::messageBoxes().show(nullptr, QMessageBox::Warning, GetText(240), GetText(1095), QMessageBox::Ok);
        writeUserLog(1095, QString());
        return kit::Ended(kExitDone, ShutDown);
    }
    writeUserLog(159, QString());
    // Created on the heap because Main returns while the window is open. kRunning is -1, apart
    // from the exit codes 0 to 2, so the caller can tell the two outcomes apart.
    auto* main = new frmmainb;
    main->show();
    return kRunning;
}

void ShutDown()
{
    if (!mrv::windows::StartKit::FirstTime(g().shutDown))
        return;
    // Written first, while the log and database that ReleaseStart gives up are still there.
    writeUserLog(1077, QString());
    mrv::windows::StartKit::ReleaseStart(g().db);
}

void ResetForTests()
{
    auto& gl = g();
    gl.state = SchedulerState{};
    gl.db.setRemote(false);
    gl.db.CloseDB();
    // The window is only forgotten here, not deleted.
    gl.mainWindow = nullptr;
    gl.shutDown = false;
    mrv::windows::StartKit::ReleaseInstance();
    mrv::login::SetCurrentUser(QString(), QString(), 0);
    mrv::login::g_UsersOn = false;
    mrv::userlog::gbl_funcs::CloseUserLog();
}

} // namespace mrv::scheduler::main_mdl
