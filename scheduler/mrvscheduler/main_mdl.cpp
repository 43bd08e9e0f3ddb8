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

std::int16_t OpenDatabase(QString path)
{
    if (path.endsWith(QChar(0)))
        path.chop(1);
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        log(path.isEmpty() ? QStringLiteral("no database is registered (value FILE of the suite's key)")
                           : QStringLiteral("the database %1 does not exist").arg(path));
        return -1;
    }
    QString error;
    if (!g().db.ADODBConnection()->open(path, &error)) {
        log(QStringLiteral("the database %1 does not open: %2").arg(path, error));
        return -1;
    }
    return 0;
}

// An early end after the database was opened.
int endStart(int code)
{
    ShutDown();
    return code;
}

bool LoginUser()
{
    const auto& st = g().state;
    return mrv::login::LoginWithItem(g().db, st.LoginGiven, st.LoginUser, st.LoginPassword);
}

} // namespace

void Identify()
{
    if (mrv::windows::StartKit::programName().isEmpty())
        mrv::windows::StartKit::setProgram(QStringLiteral("scheduler"), kAppId);
}

SchedulerState& State() { return g().state; }
mrv::brennix::C_DBConnection& Db() { return g().db; }
frmmainb* MainWindow() { return g().mainWindow; }
void setMainWindow(frmmainb* window) { g().mainWindow = window; }

bool ParseCommandLine(const QString& commandLine)
{
    auto& st = g().state;
    st = SchedulerState{};
    if (commandLine.isEmpty())
        return true;
    for (const QString& item : commandLine.split(QLatin1Char('$'))) {
        if (item.isEmpty())
            continue;
        QStringList f = item.split(QLatin1Char('#'));
        const QString key = f.at(0).toUpper();
        if (key == QLatin1String("REMOTE")) {
            while (f.size() < 8)
                f.append(QString());
            st.RemoteMode = true;
            st.RemoteSrvName = f.at(1);
            st.RemoteSrvHost = f.at(2);
            bool ok = false;
            st.RemoteSrvPort = f.at(3).trimmed().toInt(&ok);
            if (!ok)
                return false;
            st.RemoteSrvPassword = f.at(4);
            st.RemoteReadOnly = f.at(7) == QLatin1String("1");
        } else if (key == QLatin1String("LOGIN")) {
            while (f.size() < 3)
                f.append(QString());
            st.LoginGiven = true;
            st.LoginUser = f.at(1);
            st.LoginPassword = f.at(2);
        } else if (key == QLatin1String("-NP")) {
            st.SecondInstance = true;
        }
    }
    return true;
}

bool IsRoot() { return mrv::login::g_UserName == QLatin1String("root"); }

bool HasPrivs(std::int32_t bits) { return IsRoot() || (mrv::login::g_UserPrivs & bits) == bits; }

QString ListBackgroundFile()
{
    return mrv::windows::StartKit::ProgramFolder() + QLatin1Char('/') + g().state.ListBackground;
}

int Main(const QStringList& arguments, std::FILE* input)
{
    Identify();
    if (qobject_cast<QApplication*>(qApp))
        mrv::windows::StartKit::LoadSkin();
    const QString commandLine = arguments.mid(1).join(QLatin1Char('$'));
    QStringList items = commandLine.split(QLatin1Char('$'));
    mrv::login::LoginHandOff::ReadPasswords(items, input);
    if (!ParseCommandLine(commandLine.isEmpty() ? QString() : items.join(QLatin1Char('$')))) {
        log(QStringLiteral("wrong command line"));
        return kExitCommandLine;
    }
    auto& st = g().state;
    g().shutDown = false;
    // One main window per user: a second start brings the first forward.
    if (!st.SecondInstance && !mrv::windows::StartKit::ClaimInstance()) {
        mrv::windows::StartKit::RequestRaise(QStringLiteral("scheduler"));
        return kExitDone;
    }
    if (OpenDatabase(mrv::brennix::SqlConnection::programFile()) != 0)
        return endStart(kExitFailed);
    auto& db = g().db;
    st.DispatcherAddr = mrv::brennix::GetPrmDef(db, QStringLiteral("DISPATCHER"), QString());
    if (mrv::lang::mdl_ml::LoadLanguageShowingError(db, QStringLiteral("Scheduler")) != 0)
        return endStart(kExitFailed);
    mrv::userlog::gbl_funcs::UserLog().setSource(GetText(240));

    // Logins follow the local installation's settings, in remote mode too.
    QString message;
    switch (mrv::login::LoadUserState(db, &message)) {
    case mrv::login::UserStateResult::Ok:
        break;
    case mrv::login::UserStateResult::NoLoginSetting:
        log(message);
        mrv::login::MsgError(nullptr, GetText(240), message);
        return endStart(kExitFailed);
    case mrv::login::UserStateResult::Failed:
        log(message);
        return endStart(kExitFailed);
    }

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
        if (reach != 0) {
            QString text = GetText(1098);
            if (reach == -2)
                text += QStringLiteral("\r\n") + GetText(1099);
            log(QStringLiteral("the server %1:%2 %3")
                    .arg(st.RemoteSrvHost)
                    .arg(st.RemoteSrvPort)
                    .arg(reach == -2 ? QStringLiteral("refused the request") : QStringLiteral("cannot be reached")));
            mrv::login::messageBoxes().show(nullptr, QMessageBox::Critical, GetText(904), text, QMessageBox::Ok);
            return endStart(kExitFailed);
        }
        mrv::client::modVersion::ProbeRemoteVersion(db);
        mrv::brennix::C_FileSystem fs;
        fs.setRemote(true);
        fs.setRemoteHost(st.RemoteSrvHost);
        fs.setRemotePort(st.RemoteSrvPort);
        fs.setRemotePassword(st.RemoteSrvPassword);
        QStringList drives;
        if (fs.GetDrives(drives) == 0)
            st.RemoteSingleRoot = !drives.isEmpty() && drives.first() == QLatin1String("/");
        if (mrv::brennix::CGlobal::version() >= 70) {
            C_Rcd rcd;
            const std::int32_t r = rcd.OpenRcd(Sql("select val from prms where nm='SQLSERVER'"), db);
            rcd.CloseRcd();
            if (r != 0)
                return endStart(kExitFailed);
        }
    }

    mdl_funcs::GetCommonControlsVersion();
    if (mrv::login::g_UsersOn) {
        if (mrv::userlog::gbl_funcs::OpenUserLog(&message) != 0)
            log(QStringLiteral("the user action log could not be opened: ") + message);
        if (!LoginUser())
            return endStart(kExitDone);
    } else {
        mrv::login::SetCurrentUser(QStringLiteral("root"), QString(), 0);
    }
    if (!HasPrivs(0x4000)) {
        mrv::login::messageBoxes().show(nullptr, QMessageBox::Warning, GetText(240), GetText(1095), QMessageBox::Ok);
        writeUserLog(1095, QString());
        return endStart(kExitDone);
    }
    writeUserLog(159, QString());
    auto* main = new frmmainb;
    main->show();
    return kRunning;
}

void ShutDown()
{
    if (g().shutDown)
        return;
    g().shutDown = true;
    writeUserLog(1077, QString());
    mrv::userlog::gbl_funcs::CloseUserLog();
    if (g().db.state() != 0)
        g().db.CloseDB();
    mrv::lang::mdl_ml::FreeLanguage();
    mrv::windows::StartKit::ReleaseInstance();
}

void ResetForTests()
{
    auto& gl = g();
    gl.state = SchedulerState{};
    gl.db.setRemote(false);
    gl.db.CloseDB();
    gl.mainWindow = nullptr;
    gl.shutDown = false;
    mrv::windows::StartKit::ReleaseInstance();
    mrv::login::SetCurrentUser(QString(), QString(), 0);
    mrv::login::g_UsersOn = false;
    mrv::userlog::gbl_funcs::CloseUserLog();
}

} // namespace mrv::scheduler::main_mdl
