#pragma once
// The supervision console's start-up and the state its windows share: the
// command line (items joined by "$", fields by "#": LOGIN, -NP, -NV), one
// console per user, the configuration-changed event the supervision service
// watches, the database and language texts, the sign-in and the right to use
// the console, then the main window; and the closing sequence ExitApp.
//
// Passwords never travel on a command line: a LOGIN password field given as
// "-" is read as one line of standard input.
#include <QString>
#include <QStringList>

class QWidget;

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>

namespace mrv::brennix {
class C_DBConnection;
}
namespace mrv::platform {
class NamedEvent;
}

namespace mrv::ombrisk {

class frmMain;

namespace mdl_main {

// Exit codes of a start that ends: 0 nothing to do (another console runs,
// the user gave up or lacks the right), 1 a failure.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
// Main returns this when the program now runs on its event loop.
inline constexpr int kRunning = -1;

// The console's own program id among the suite's desktop programs.
inline constexpr int kAppId = 10;
// The right to use the console in a user's privilege mask.
inline constexpr std::int32_t kConsoleRight = 0x40000;
// The event the supervision service reloads its configuration on, and the
// one that tells it an on-demand run request is waiting.
inline constexpr const char* kNewConfEvent = "Global\\NewConf";
inline constexpr const char* kLaunchEvent = "Global\\launchproc";

struct StartState {
    bool LoginGiven = false;
    QString LoginUser;
    QString LoginPassword;
    bool SecondInstance = false; // -NP
    bool Hidden = false;         // -NV
    bool SoundDevice = false;    // an audio output exists
    QString ListBackPicture;     // "app00.dat" of the program folder
};

// Names the console to the start kit (instance, channel, run/apps); once.
void Identify();

StartState& State();
mrv::brennix::C_DBConnection& Db();

// Resets the four command-line items, then fills them from the line.
void ParseCommandLine(const QString& commandLine);

// Creates (or opens) the configuration-changed event: 0, or -1 after an
// error-log line.
std::int16_t InitVars();
// Sets the configuration-changed event; false when it is not open.
bool SignalNewConf();

// Replaces the rows of a table as a whole or not at all, so the service never
// reads half a set: `highestId` reads the table's highest id (ids up to it
// are the old rows); `write` gets it, deletes the old rows and inserts the
// new ones, and returns what failed ("" when everything went in), all in one
// transaction. A failure rolls back and says what failed in a box over
// `owner` (language text `failedText`, what failed in place of its "\t").
// True once committed; `failed` tells what failed ("" also when the highest
// id could not be read, which saves nothing and shows nothing).
bool ReplaceRows(QWidget* owner, std::int32_t failedText, const QString& highestId,
                 const std::function<QString(int highest)>& write, QString* failed = nullptr);
mrv::platform::NamedEvent* NewConfEvent();

// The whole start; kRunning when the main window runs, else the exit code.
// `input` gives the "-" password field.
int Main(const QStringList& arguments, std::FILE* input = stdin);

// The closing sequence (user-log entry 1077, skin, event, texts, database,
// user log). Runs once per process.
void ExitApp();

// Display texts of a monitor number and of a notice type ("" for others).
QString MonitorName(int monitor);
QString ItemTypeName(int type);
inline QString MessageTypeName(int type) { return ItemTypeName(type); }

// A user-log entry with the console's source text (nothing while logins
// are off).
void WriteUserLog(std::int32_t id, const QString& text);

// Whether the logged-in user may use the console (root always).
bool HasConsoleRight();

// The folder alarm.wav and app00.dat lie in (the programs' folder).
QString ProgramFolder();

// Process-wide: a profile window is open.
bool& ProfileWindowOpen();

// The main window while it exists.
frmMain* MainWindow();
void setMainWindow(frmMain* window);

// Forgets every state of a run (tests).
void ResetForTests();

} // namespace mdl_main
} // namespace mrv::ombrisk
