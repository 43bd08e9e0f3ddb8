#pragma once
// The recording player's start-up and the state its windows read: the
// command line (items joined by "$", fields by "#"), the local or remote
// database, the language texts, the login and the right to use the player,
// then the main window or one recording opened directly; and the closing
// sequence ExitApp.
//
// Passwords never travel on a command line: a LOGIN or REMOTE password field
// given as "-" is read as one line of standard input, in item order.
#include "mrvplayer/PlayerSession.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <functional>

class QWidget;

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::player {

class frmmain;

namespace mdl_main {

// Exit codes of a start that ends: 0 nothing to do (another player runs, a
// user gave up, no recording to open), 1 a failure, 2 a wrong command line.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitCommandLine = 2;
// Main returns this when the program now runs on its event loop.
inline constexpr int kRunning = -1;

// The player's own program id among the suite's desktop programs.
inline constexpr int kAppId = 2;
// Names the player to the start kit (instance, channel, run/apps); once.
void Identify();

using mrv::player::StartState;
// The player's state and database (the player windows' session).
StartState& State();
mrv::brennix::C_DBConnection& Db();

// Fills the state from a command line; false when an OPEN, SELECT or
// ROLLBACK item lacks its field or a field that must be a whole number is
// not one (the start then stops without a message).
bool ParseCommandLine(const QString& commandLine);

// The whole start; kRunning when a window is open, else the exit code.
// `input` gives the "-" password fields.
int Main(const QStringList& arguments, std::FILE* input = stdin);

// The closing sequence (user-log entry 1077, log and database closed,
// texts freed). Runs once per process.
void ExitApp();

using mrv::player::session::RecTypeName;

// A Qt date or time picture in the suite's form (yyyy mm dd hh nn ss AM/PM).
QString SuitePicture(const QString& qtPicture);
// The locale's short date and time pictures into the state; returns both
// joined by a blank.
QString GetDateTimeFormat();

// Whether the logged-in user holds privilege bit `bit` (root holds all).
bool HasPriv(int bit);

// The database version of the installation (local) or of the remote server
// (settings row APPVERSION, else a probe of its schema).
void SetVersion();
// The remote server's answer to a test query: 0, -1 unreachable or failed,
// -2 refused.
std::int16_t CheckServer();

// The main window while it exists.
frmmain* MainWindow();
void setMainWindow(frmmain* window);

// The steps of the player windows' library the start runs (that library's
// own unless replaced, as tests do).
struct UserSteps {
    // Opens a recording without a main window: the window recopenmode names,
    // or the single playback window for a replay; false when the recording
    // cannot be loaded.
    std::function<bool(std::int32_t recId, bool rollback)> openDirectly;
};
UserSteps DefaultUserSteps();
UserSteps& Steps();

// Forgets every state of a run (tests).
void ResetForTests();

} // namespace mdl_main
} // namespace mrv::player
