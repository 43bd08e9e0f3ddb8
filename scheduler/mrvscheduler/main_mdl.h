#pragma once
// The scheduler's start-up and the values its windows read: the command
// line (items joined by "$", fields by "#": REMOTE#name#host#port#password
// #dispatcher#address#readonly, LOGIN#user#password, -NP), the local
// database, the language texts, the local or remote connection, the login
// and the right to use the scheduler, then the main window; and the closing
// sequence ShutDown.
//
// Passwords never travel on a command line: a LOGIN or REMOTE password field
// given as "-" is read as one line of standard input, in item order.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::scheduler {

class frmmainb;

struct SchedulerState {
    bool RemoteMode = false;
    QString RemoteSrvName;
    QString RemoteSrvHost;
    std::int32_t RemoteSrvPort = 900;
    QString RemoteSrvPassword;
    bool RemoteReadOnly = false;
    bool RemoteSingleRoot = false;
    QString DispatcherAddr;
    bool IsWinNT = true;
    QString ListBackground = QStringLiteral("app00.dat");
    // The common controls' version code (major x 10 + minor; 0 unknown).
    std::uint8_t CommonControlsVersion = 0;
    bool LoginGiven = false;
    QString LoginUser;
    QString LoginPassword;
    bool SecondInstance = false; // "-NP"
};

namespace main_mdl {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitCommandLine = 2;
inline constexpr int kRunning = -1;

// The scheduler's program id among the suite's desktop programs (run/apps).
inline constexpr int kAppId = 11;
// The refusals' texts: a remote server opened read-only, and a service
// start or stop the service control refused.
inline constexpr int kReadOnlyText = 20117;
inline constexpr int kServiceDeniedText = 20118;

// Names the scheduler to the start kit; once.
void Identify();

SchedulerState& State();
mrv::brennix::C_DBConnection& Db();

// Fills the state from a command line; false when a REMOTE port is no
// number (the start then ends without a message).
bool ParseCommandLine(const QString& commandLine);

// The whole start; kRunning when the main window is open, else the exit
// code. `input` gives the "-" password fields.
int Main(const QStringList& arguments, std::FILE* input = stdin);

// The closing sequence (user-log entry 1077, log, database and texts
// closed, the instance released). Runs once per process.
void ShutDown();

// Whether the logged-in user holds all of `bits` (root holds every right).
bool HasPrivs(std::int32_t bits);
bool IsRoot();

// The full path of the list background picture (may not exist).
QString ListBackgroundFile();

frmmainb* MainWindow();
void setMainWindow(frmmainb* window);

// Forgets every state of a run (tests).
void ResetForTests();

} // namespace main_mdl
} // namespace mrv::scheduler
