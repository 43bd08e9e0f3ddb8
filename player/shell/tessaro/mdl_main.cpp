/*
 * Takes the program from its command line to a visible window and holds the state that the rest of
 * the player shares. Main parses the items, opens the database, loads the language, sets up a
 * local or remote session, signs the user in, checks rights and then shows the main window or
 * opens one recording directly. A start that stops on the way normally leaves through closingPath,
 * while a program that got further ends through ExitApp. The shared state lives in one Globals
 * object, whose constructor also connects the session hooks, so the first call of g() sets them
 * up.
 */
#include "tessaro/mdl_main.h"

#include "navigator/frmmosaico.h"
#include "playback/frmPlayerWindow.h"
#include "playback/frmVideoPlayer.h"
#include "browser/RecordingRights.h"
#include "browser/frmrecording.h"
#include "smartsearch/frmSmartSearch.h"
#include "MRVJoystickControl/MRVJoystickControl.h"
#include "tessaro/frmmain.h"

#include "mrvclient/CameraTables.h"
#include "mrvclient/gbl_funcs.h"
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
#include "database/DateValue.h"
#include "database/PrmSettings.h"
#include "database/SqlConnection.h"
#include "recording/TimeHelpers.h"
#include "records/UserPrivileges.h"
#include "security/LoginPassword.h"
#include "security/ModUserPro.h"


#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace mrv::player::mdl_main {
namespace {

using mrv::brennix::C_Rcd;
using mrv::brennix::Sql;
using mrv::lang::mdl_ml::GetText;

// state and db are references into the session, so what is written here is seen by everything that
// uses the session. The hooks capture this, which holds because g() never deletes the object. They
// look at mainWindow on each call: a recording opened directly has no main window, and then
// windows are not listed and the lists come back empty.
struct Globals {
    Globals()
    {
        // The player windows reach the main window and the closing
        // sequence through the session's hooks.
        auto& h = session::hooks();
        // The playback windows of the other modes.
        mrv::navigator::RegisterNavigatorWindow();
        mrv::smartsearch::RegisterSmartSearchWindow();
        h.hasMainWindow = [this] { return mainWindow != nullptr; };
        h.playerWindowOpened = [this](QWidget* w) {
            if (mainWindow)
                mainWindow->m_frmmosaiccll.append(w);
        };
        h.playerWindowClosed = [this](QWidget* w) {
            if (mainWindow)
                mainWindow->m_frmmosaiccll.removeAll(w);
        };
        h.exitApp = [] { ExitApp(); };
        h.playerWindows = [this] {
            QList<QWidget*> out;
            if (mainWindow)
                for (const auto& w : mainWindow->m_frmmosaiccll)
                    if (w)
                        out << w.data();
            return out;
        };
        h.jogDial = [this]() -> QObject* { return mainWindow ? mainWindow->MRVJoystick : nullptr; };
        h.recordingPrivileges = [this](std::int32_t id) -> std::optional<std::int32_t> {
            // No value means that there is no list to ask, which the caller can tell apart from a
            // recording without rights.
            if (!mainWindow || !mainWindow->m_frmrecording)
                return std::nullopt;
            return mainWindow->m_frmrecording->RecPriv(id);
        };
    }
    StartState& state = session::State();
    mrv::brennix::C_DBConnection& db = session::Db();
    frmmain* mainWindow = nullptr;
    UserSteps steps = DefaultUserSteps();
    bool exited = false;
};

Globals& g()
{
    static Globals* globals = new Globals; // outlives every window
    return *globals;
}

void log(const QString& text) { std::fprintf(stderr, "tessaro: %s\n", text.toLocal8Bit().constData()); }

void writeUserLog(std::int32_t id, const QString& text) { mrv::userlog::gbl_funcs::WriteUserLog(id, text); }

// Leaves *value untouched when the text is empty, not a number or too large for an int, and
// returns false. " 900 " passes, "9x" does not.
bool wholeNumber(const QString& text, std::int32_t* value)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok)
        *value = v;
    return ok;
}

// The end of a start that failed or has nothing to do.
int closingPath(int code)
{
    // A start can fail before the database is open, so the state is asked first.
    if (g().db.state() != 0)
        g().db.CloseDB();
    mrv::lang::mdl_ml::FreeLanguage();
    return code;
}

// The text number comes first and the title second. The box has no parent because it appears
// during the start, before there is a window.
void warn(std::int32_t text, std::int32_t title)
{
    mrv::login::messageBoxes().show(nullptr, QMessageBox::Warning, GetText(title), GetText(text), QMessageBox::Ok);
}

// The login of step 17: a LOGIN item first, silently; the window when that
// fails; the password change when the password has expired.
bool LoginUser()
{
    const auto& st = g().state;
    return mrv::login::LoginWithItem(g().db, st.LoginGiven, st.LoginUser, st.LoginPassword);
}

// The recording in progress of the replay's camera that began before the
// replay time; -1 when there is none.
std::int32_t FindRollbackRecording()
{
    auto& st = g().state;
    double when = st.RollbackTime;
    // The replay time is taken from the local clock, so it is converted when the installation
    // keeps its times in UTC; otherwise the comparison would be off by the zone's offset.
    if (mrv::brennix::modUTC::LoadUTCFlag())
        when = mrv::brennix::modTimeZones::LocalToUTC(when);
    C_Rcd rcd;
    std::int32_t id = -1;
    // Both sides are compared by magnitude, so the sign of a stored start time plays no part. Of
    // the recordings without an end the latest start wins: with starts at 45000.25 and 45000.5 and
    // a replay time of 45000.6 the second is taken. A database error gives -1, the same as no
    // match.
    if (rcd.OpenRcd(Sql("select id from recs where camid=? and endtime is null and abs(inittime)<? "
                        "order by abs(inittime) desc limit 1")
                        << st.RollbackCamId << std::abs(when),
                    g().db) == 0 &&
        !rcd.RECEOF())
        id = rcd.Values(0).toInt();
    rcd.CloseRcd();
    return id;
}

} // namespace

// Repeated by ClaimInstance and the main window's constructor, so those work even if Main has not
// run.
void Identify()
{
    mrv::windows::StartKit::Identify(QStringLiteral("tessaro"), kAppId);
    mrv::windows::StartKit::setBoxTitle([] { return QStringLiteral("Tessaro"); });
}

StartState& State() { return g().state; }
mrv::brennix::C_DBConnection& Db() { return g().db; }
frmmain* MainWindow() { return g().mainWindow; }
void setMainWindow(frmmain* window) { g().mainWindow = window; }

UserSteps DefaultUserSteps()
{
    UserSteps steps;
    steps.openDirectly = &OpenPlayerWindow;
    return steps;
}

// Hands out a reference, so a caller can replace the step that opens a recording before Main runs;
// ResetForTests puts the default back.
UserSteps& Steps() { return g().steps; }

// Fills the session state from the items and returns false at the first malformed one, leaving the
// state partly filled, so a caller must give up then. An item that occurs twice overwrites its
// earlier values, and unknown names are passed over.
bool ParseCommandLine(const QString& commandLine)
{
    auto& st = g().state;
    st.RemoteMode = false;
    st.RemoteName.clear();
    st.RemoteHost.clear();
    st.RemotePassword.clear();
    st.RemotePort = 900;
    st.SelectFilter.clear();
    st.DirectOpen = false;
    st.OpenGiven = false;
    st.LoginGiven = false;
    st.LoginUser.clear();
    st.LoginPassword.clear();
    for (const auto& item : mrv::windows::StartKit::Items(commandLine)) {
        const QStringList& f = item.fields;
        if (item.name == QLatin1String("REMOTE")) {
            st.RemoteMode = true;
            st.RemoteName = item.field(1);
            st.RemoteHost = item.field(2);
            // The port has a default only for starts without a REMOTE item; an item that is there
            // must bring a readable number.
            if (!wholeNumber(item.field(3), &st.RemotePort))
                return false;
            st.RemotePassword = item.field(4);
        } else if (item.name == QLatin1String("LOGIN")) {
            st.LoginUser = item.field(1);
            st.LoginPassword = item.field(2);
            st.LoginGiven = true;
        } else if (item.name == QLatin1String("OPEN")) {
            if (f.size() < 2 || !wholeNumber(f.at(1), &st.OpenItemId))
                return false;
            st.OpenGiven = true;
            st.DirectOpen = true;
        } else if (item.name == QLatin1String("-NP")) {
            // Sets no recording to open. Main therefore still shows the main window, but does not
            // claim the single instance for it.
            st.DirectOpen = true;
        } else if (item.name == QLatin1String("SELECT")) {
            if (f.size() < 2)
                return false;
            st.SelectFilter = f.at(1);
        } else if (item.name == QLatin1String("ROLLBACK")) {
            if (f.size() < 2 || !wholeNumber(f.at(1), &st.RollbackCamId))
                return false;
            st.RollbackMode = true;
            // Ten seconds before now, as a day number: started at 12:00:00, the replay aims at
            // 11:59:50, so only a recording that began before then qualifies.
            st.RollbackTime = mrv::brennix::toDayNumber(QDateTime::currentDateTime().addSecs(-10));
            st.DirectOpen = true;
        }
    }
    return true;
}

// Rewrites a Qt date or time picture into the suite's letters, where months are m and minutes n.
// "d/M/yyyy" becomes "dd/mm/yyyy" and "h:mm:ss AP" becomes "hh:nn:ss AM/PM". Single-letter days,
// months and hours are widened to two digits.
QString SuitePicture(const QString& qtPicture)
{
    // Qt: yyyy/yy, M/MM, d/dd, H/HH/h/hh, m/mm, s/ss, AP/ap; quoted text.
    QString out;
    for (int i = 0; i < qtPicture.size();) {
        const QChar c = qtPicture.at(i);
        // n is the length of the run of equal letters, which Qt uses to tell a number from a name:
        // MM is a month number, MMMM its full name.
        int n = 1;
        while (i + n < qtPicture.size() && qtPicture.at(i + n) == c)
            ++n;
        if (c == QLatin1Char('\'')) {
            // Quoted text is copied without its quotes, so "d 'de' M" gives "dd de mm". If the
            // closing quote is missing, the rest of the picture counts as text.
            const int end = qtPicture.indexOf(QLatin1Char('\''), i + 1);
            out += qtPicture.mid(i + 1, (end < 0 ? qtPicture.size() : end) - i - 1);
            i = end < 0 ? qtPicture.size() : end + 1;
            continue;
        }
        // A character outside Latin-1 turns into 0 here and reaches the default branch, which
        // copies the original character, so date signs of other scripts survive.
        switch (c.toLatin1()) {
        case 'y': out += n >= 3 ? QStringLiteral("yyyy") : QStringLiteral("yy"); break;
        case 'M': out += n >= 3 ? QString(n, QLatin1Char('m')) : QStringLiteral("mm"); break;
        case 'd': out += n >= 3 ? QString(n, QLatin1Char('d')) : QStringLiteral("dd"); break;
        case 'H':
        case 'h': out += QStringLiteral("hh"); break;
        case 'm': out += QStringLiteral("nn"); break;
        case 's': out += QStringLiteral("ss"); break;
        case 'A':
        case 'a':
            // The marker is two different letters, which the run length cannot see, so it is
            // matched as a pair and skipped by two. An "a" without a "p" after it is copied as it
            // is.
            if (i + 1 < qtPicture.size() && qtPicture.at(i + 1).toLower() == QLatin1Char('p')) {
                out += QStringLiteral("AM/PM");
                i += 2;
                continue;
            }
            out += QString(n, c);
            break;
        case 'z':
        case 't': break; // milliseconds and zone names are not shown
        default: out += QString(n, c); break;
        }
        i += n;
    }
    // Dropping a zone name leaves the blank before it: "HH:mm:ss t" has become "hh:nn:ss " at this
    // point, and the trailing space goes here.
    return out.simplified();
}

// Stores the date, time and combined pictures in the session state. An empty picture from the
// locale is replaced by a fixed one, so neither half is ever blank.
QString GetDateTimeFormat()
{
    auto& st = g().state;
    const QLocale locale;
    st.DateFormat = SuitePicture(locale.dateFormat(QLocale::ShortFormat));
    st.TimeFormat = SuitePicture(locale.timeFormat(QLocale::LongFormat));
    if (st.DateFormat.isEmpty())
        st.DateFormat = QStringLiteral("yyyy/mm/dd");
    if (st.TimeFormat.isEmpty())
        st.TimeFormat = QStringLiteral("hh:nn:ss");
    st.DateTimeFormat = st.DateFormat + QLatin1Char(' ') + st.TimeFormat;
    return st.DateTimeFormat;
}

bool HasPriv(int bit) { return rights::HasPriv(bit); }

// Only the result of opening the query matters, not the value it selects: 0 means the server
// answered, and Main treats -2 as a refusal and anything else as unreachable. The connection must
// already carry the remote host, port and password.
std::int16_t CheckServer()
{
    C_Rcd rcd;
    const std::int32_t r = rcd.OpenRcd(Sql("select max(cod) from ref"), g().db);
    rcd.CloseRcd();
    return static_cast<std::int16_t>(r);
}

void SetVersion()
{
    mrv::brennix::CGlobal cg;
    // The revision is cleared first, so a probe of a remote server that sets none does not leave
    // an old one standing.
    cg.setRevision(0);
    if (!g().state.RemoteMode) {
        cg.setVersion(70);
        cg.setRevision(63);
        return;
    }
    mrv::client::modVersion::ProbeRemoteVersion(g().db);
}

// Returns kRunning once a window is open and the event loop should go on, otherwise the exit code.
// The order of the steps carries meaning: texts need the database, message boxes need the texts,
// and rights need the signed-in user.
int Main(const QStringList& arguments, std::FILE* input)
{
    auto& st = g().state;
    st.OpenRecId = -1;
    st.ImageScale = st.ImageQuality = 255;
    Identify();
    // Without a widget application, as in a console run, there is nothing to put a skin on.
    if (qobject_cast<QApplication*>(qApp))
        mrv::windows::StartKit::LoadSkin();
    namespace kit = mrv::windows::StartKit;
    // The arguments are kept as given, without the program name. Parsing works on Items, and those
    // are also what the main window hands on to a second player.
    st.CommandLine = arguments.mid(1).join(QLatin1Char('$'));
    st.Items = kit::CommandItems(arguments, input, log);
    if (!ParseCommandLine(st.Items.join(QLatin1Char('$')))) {
        log(QStringLiteral("wrong command line"));
        // Nothing has been opened yet, so there is nothing for closingPath to release.
        return kExitCommandLine;
    }
    st.OSIsNT = 1;
    st.OSNotNT4 = 1;
    GetDateTimeFormat();
    if (!kit::OpenDatabase(g().db, mrv::brennix::SqlConnection::programFile(), log))
        return closingPath(kExitFailed);
    if (mrv::lang::mdl_ml::LoadLanguageShowingError(g().db, QStringLiteral("Tessaro")) != 0)
        return closingPath(kExitFailed);
    mrv::userlog::gbl_funcs::UserLog().setSource(GetText(5121));
    auto& db = g().db;
    // The connection turns to the remote server only after the language has been loaded, so the
    // message about an unreachable server below has its text.
    db.setRemote(st.RemoteMode);
    db.setRemoteHost(st.RemoteHost);
    db.setRemotePassword(st.RemotePassword);
    db.setRemotePort(st.RemotePort);
    if (!st.RemoteMode) {
        SetVersion();
        mrv::brennix::modUTC::LoadUTCFlag();
        mrv::brennix::modUserGranularity::ReadUserGranularity();
    } else {
        // A remote session does not take over this machine's UTC flag and user granularity; both
        // get fixed values instead of being read.
        mrv::brennix::modUTC::SetForTests(false);
        mrv::brennix::modUserGranularity::setGranularityValue(0);
        // Asked before SetVersion, whose probe needs a server that answers.
        const std::int16_t reach = CheckServer();
        if (reach != 0) {
            QString text = GetText(1098);
            if (reach == -2)
                text += QLatin1Char('\n') + GetText(1099);
            log(QStringLiteral("the server %1:%2 %3").arg(st.RemoteHost).arg(st.RemotePort)
                    .arg(reach == -2 ? QStringLiteral("refused the request") : QStringLiteral("cannot be reached")));
            mrv::login::messageBoxes().show(nullptr, QMessageBox::Critical, GetText(904), text, QMessageBox::Ok);
            return closingPath(kExitFailed);
        }
        SetVersion();
        // The setting is asked for only from version 70 on. A missing row or a value other than
        // "1" means false.
        if (mrv::brennix::CGlobal::version() >= 70) {
            C_Rcd rcd;
            if (rcd.OpenRcd(Sql("select val from prms where nm='SQLSERVER'"), db) != 0)
                return closingPath(kExitFailed);
            st.SqlServer = !rcd.RECEOF() && rcd.Values(0).toString() == QLatin1String("1");
            rcd.CloseRcd();
        }
    }
    mrv::client::gbl_funcs::GetComctlVersion();
    const int version = mrv::brennix::CGlobal::version();
    // Version 60 counts from revision 11 on, so 60.10 is false, 60.11 true, and anything from 61
    // up is true whatever its revision. A local start is always 70.63 and therefore true.
    st.NewServer = (version == 60 && mrv::brennix::CGlobal::revision() > 10) || version > 60;

    // One main window per user: a start that would show one ends while
    // another holds it; OPEN, ROLLBACK and -NP starts may run beside it.
    if (st.OpenGiven)
        st.OpenRecId = st.OpenItemId;
    // Claimed before the login, so a surplus start ends without asking for a password. That is a
    // normal end, hence kExitDone.
    if (!st.DirectOpen && !frmmain::ClaimInstance())
        return closingPath(kExitDone);
    st.ListBackPicture = QStringLiteral("app00.dat");

    // A remote server without the login setting keeps logins on.
    std::function<void()> remoteKeepsLogins;
    if (st.RemoteMode)
        remoteKeepsLogins = [&db] {
            const auto policy = mrv::brennix::PasswordPolicy::read(db);
            mrv::login::g_UsersOn = true;
            mrv::login::g_PwdPolicyOn = policy.ageRule;
            mrv::login::g_PwdMaxMonths = static_cast<std::int16_t>(policy.maxMonths);
            mrv::userlog::gbl_funcs::UserLog().setEnabled(true);
        };
    if (!kit::LoadLoginSetting(db, QStringLiteral("Tessaro"), log, remoteKeepsLogins))
        return closingPath(kExitFailed);
    if (!kit::SignIn(true, log, LoginUser))
        return closingPath(kExitDone);
    // The right to use the program belongs to the user, so it can be tested only after the
    // sign-in. A refused start leaves entry 1094 in the user log and never reaches the sign-in
    // entry 159 below.
    if (!HasPriv(6)) {
        writeUserLog(1094, QString());
        warn(1094, 203);
        return closingPath(kExitDone);
    }
    if (mrv::login::g_UsersOn)
        writeUserLog(159, QString());

    if (st.RollbackMode) {
        // Replaces the id of an OPEN item when both were given.
        st.OpenRecId = FindRollbackRecording();
        if (st.OpenRecId < 0) {
            log(QStringLiteral("camera %1 has no recording in progress to replay").arg(st.RollbackCamId));
            return closingPath(kExitDone);
        }
    }
    if (st.OpenRecId == -1) {
        // No pointer is kept here: the window registers itself with setMainWindow and deletes
        // itself when it is closed.
        auto* main = new frmmain;
        main->show();
        main->RefreshRecordings();
        return kRunning;
    }
    // Opened this way, the recording does not pass through the list in the main window, so its own
    // rights are checked here.
    if (!rights::MayOpenDirectly(st.OpenRecId)) {
        writeUserLog(1094, QString());
        warn(1094, 203);
        return closingPath(kExitDone);
    }
    if (!g().steps.openDirectly || !g().steps.openDirectly(st.OpenRecId, st.RollbackMode)) {
        // The user is signed in by now, so this end goes through ExitApp, which also writes the
        // closing entry to the user log.
        ExitApp();
        return kExitDone;
    }
    return kRunning;
}

// Reached from the main window's close event, from the exitApp hook and from a failed direct
// opening. The exited flag lets one call through and makes later ones return. The log entry is
// written before ReleaseStart is given the database.
void ExitApp()
{
    if (!mrv::windows::StartKit::FirstTime(g().exited))
        return;
    writeUserLog(1077, QString());
    mrv::windows::StartKit::ReleaseStart(g().db);
    frmmain::ReleaseInstance();
}

// Puts the shared state back for another run of Main in the same process. The Globals object
// itself stays, and with it the hooks. The main window is only forgotten, not deleted, so it has
// to be closed beforehand. Clearing exited lets ExitApp work again.
void ResetForTests()
{
    auto& gl = g();
    gl.state = StartState{};
    gl.db.setRemote(false);
    gl.db.CloseDB();
    gl.mainWindow = nullptr;
    gl.steps = DefaultUserSteps();
    gl.exited = false;
    frmmain::ReleaseInstance();
    mrv::login::SetCurrentUser(QString(), QString(), 0);
    mrv::login::g_UsersOn = false;
    mrv::userlog::gbl_funcs::CloseUserLog();
}

} // namespace mrv::player::mdl_main
