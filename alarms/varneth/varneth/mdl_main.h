#pragma once
// The alarm console's start and end: the command line (items "$", fields
// "#"; LOGIN and REMOTE, their "-" passwords read from standard input), the
// database, the console's language texts, the alarm mailslot, the login and
// the right to use the console, then the main window.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace mrv::brennix {
class C_DBConnection;
}
namespace mrv::platform {
class MailslotServer;
}

namespace mrv::varneth {
class FrmMain;
}

namespace mrv::varneth::mdl_main {

inline constexpr int kAppId = 4;
inline constexpr std::int32_t kConsoleRight = 0x20000;
// Main's results: the program runs on, it ended as asked, or it failed.
inline constexpr int kRunning = -1;
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;

struct StartState {
    bool RemoteMode = false;
    QString RemoteHost;
    std::int32_t RemotePort = 900;
    QString RemotePassword;
    bool LoginGiven = false;
    QString LoginUser;
    QString LoginPassword;
    bool SoundDevice = false;
};

void Identify();
StartState& State();
mrv::brennix::C_DBConnection& Db();
FrmMain* MainWindow();

// Sets the command-line values; false (with *error) when an item is
// malformed (a REMOTE port that is not a number).
bool ParseCommandLine(const QString& commandLine, QString* error = nullptr);

std::int16_t OpenDatabase();
void CloseDatabase();
std::int16_t LoadLanguage();

// The alarm mailslot: made at start and when reception is switched on;
// null while reception is off or the mailslot could not be made (*error
// says why).
mrv::platform::MailslotServer* Mailslot();
bool CreateMailslot(QString* error = nullptr);
void CloseMailslot();
// Whether a message's writer may post alarms: the suite's user (the
// recording service), root, or the console's own user. The operators share
// the suite's group, which lets them reach the socket, so the group admits
// nobody: one operator never posts into another's console.
bool SenderAllowed(unsigned uid);
// Who may ask the console to close (SIGTERM, the app registry's close):
// its own user, root and the suite's user.
std::vector<unsigned> CloseRequestSenders();

// The keyboard hook (Escape and Ctrl+T for the alarm windows' camera
// viewers): from the end of Main to ExitApp.
void InstallKeyboardHook();
void RemoveKeyboardHook();
bool KeyboardHookInstalled();

// Main with the program's arguments (arguments[0] the program);
// kRunning when the main window is up, else the exit code.
int Main(const QStringList& arguments, std::FILE* input = stdin);
void ExitApp();
void ResetForTests();

void WriteUserLog(std::int32_t id, const QString& text);
QString Text(std::int32_t number);
// The console's name, the title of its message boxes: its text, or the
// shipped English one before the texts are loaded.
inline constexpr std::int32_t kBoxTitleText = 29800;
QString BoxTitle();

} // namespace mrv::varneth::mdl_main
