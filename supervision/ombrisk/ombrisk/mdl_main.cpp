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

namespace kit = mrv::windows::StartKit;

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

} // namespace

void Identify()
{
    mrv::windows::StartKit::Identify(QStringLiteral("ombrisk"), kAppId);
    mrv::windows::StartKit::setBoxTitle([] { return mrv::lang::mdl_ml::GetTextOrEnglish(778); });
    // What the start kit finds at the console's names goes into its log.
    mrv::windows::StartKit::setLog(logError);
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
    for (const auto& item : mrv::windows::StartKit::Items(commandLine)) {
        if (item.name == QLatin1String("LOGIN")) {
            st.LoginGiven = true;
            st.LoginUser = item.field(1);
            st.LoginPassword = item.field(2);
        } else if (item.name == QLatin1String("-NP")) {
            st.SecondInstance = true;
        } else if (item.name == QLatin1String("-NV")) {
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
    ParseCommandLine(kit::CommandItems(arguments, input, logError).join(QLatin1Char('$')));

    // One console per user unless -NP: a second start ends silently.
    if (!st.SecondInstance && !mrv::windows::StartKit::ClaimInstance())
        return kExitDone;
    if (InitVars() != 0)
        return kit::Ended(kExitFailed, ExitApp);
    st.ListBackPicture = QStringLiteral("app00.dat");
    st.SoundDevice = !QMediaDevices::audioOutputs().isEmpty();
    if (!kit::OpenDatabase(g().db, mrv::brennix::SqlConnection::programFile(), logError))
        return kit::Ended(kExitFailed, ExitApp);
    QString reason;
    if (mrv::lang::mdl_ml::LoadLanguage(g().db, &reason) != 0) {
        logError(QStringLiteral("SetLanguage Error 0: ") + reason);
        return kit::Ended(kExitFailed, ExitApp);
    }
    mrv::userlog::gbl_funcs::UserLog().setSource(GetText(778));
    // The console's name (the user log's source too) titles its boxes.
    if (!kit::LoadLoginSetting(g().db, GetText(778), logError))
        return kit::Ended(kExitFailed, ExitApp);
    if (!kit::SignIn(true, logError, SignIn))
        return kit::Ended(kExitDone, ExitApp);
    if (!HasConsoleRight()) {
        WriteUserLog(5120, QString());
        mrv::login::messageBoxes().show(nullptr, QMessageBox::Warning, GetText(778), GetText(709),
                                        QMessageBox::Ok);
        return kit::Ended(kExitDone, ExitApp);
    }
    auto* main = new frmMain;
    if (!st.Hidden)
        main->show();
    return kRunning;
}

void ExitApp()
{
    if (!mrv::windows::StartKit::FirstTime(g().exited))
        return;
    WriteUserLog(1077, QString());
    g().newConf.reset();
    mrv::windows::StartKit::ReleaseStart(g().db);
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
