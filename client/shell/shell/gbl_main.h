#pragma once
// The operator client's start-up and the state every window reads: the
// command line, the database location and its opening, the single-instance
// rule, the window collections with their openers and removers, the pop-up
// camera viewer, programs started for the user, and the end procedure that
// saves the desktop and closes everything.
#include "cameramanager/frmcammng.h"
#include "devices/frmDevViewer.h"
#include "liveviewer/frmCamViewerb.h"
#include "maps/frmMaps.h"
#include "views/frmGrpMain.h"
#include "views/frmVr.h"

#include "mrvwindows/ShellWindow.h"
#include "mrvwindows/WindowCollection.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QProcess;

namespace mrv::brennix {
class C_DBConnection;
}
namespace mrv::controls {
class MRVJoystickControl;
}

namespace mrv::client::shell {

using mrv::windows::ShellWindow;
using mrv::windows::WindowCollection;

class frmMain;

// The steps of the users' and the user log's libraries the shell runs (the
// login library's and the user log's own unless replaced, as tests do).
struct UserSteps {
    // The login at start (modal), with its user-log entries and the forced
    // password change: true when a user is logged in.
    std::function<bool(QWidget* parent)> loginAtStart;
    // The password prompt: the typed text ("" when abandoned).
    std::function<QString(QWidget* parent, const QString& message)> askPassword;
    // The root password test: true when accepted.
    std::function<bool(const QString& typed)> rootPasswordAccepted;
    // The user action log: open (0 or -1), write an entry, close.
    std::function<std::int16_t()> openUserLog;
    std::function<void(std::int32_t id, const QString& text)> writeUserLog;
    std::function<void()> closeUserLog;
    // Starts `process` (its program set) for the logged-in user, handing the
    // login over on its standard input: false when it could not start.
    std::function<bool(QProcess& process)> startForUser;
    // The user log viewer.
    std::function<void(QWidget* parent)> showUserLog;
};
namespace gbl_main {

// The login library's and the user log's own steps.
UserSteps DefaultUserSteps();

// The whole start: -1 when the program now runs on its event loop (the
// splash continues the start), otherwise the exit code (the program ends).
int Main(const QStringList& arguments);

// Start-up state.
struct StartState {
    QString configFile;
    QString databasePath;
    QString relayAddress;
    QString listBackground = QStringLiteral("app00.dat");
    QStringList camManagerTexts;
    QString usrsConf;
    bool loginFlag = false;
    bool kiosk = false;
    bool windowAnimation = true;
    bool mainWindowLoaded = false;
};
StartState& State();
UserSteps& Steps();
mrv::brennix::C_DBConnection& Db();

// Items of the command line (joined by "$", fields by "#"); raises
// platform::ComError for an OPEN item without a number.
// Reads the relay address (setting DISPATCHER) into the start state and
// hands it, with the client's connection mode, to the live viewers.
void ReadConnectionSettings();
void ReadCommandLine(const QString& commandLine);
// The database path: FILE of the suite's key; empty when the key holds no
// FILE; the installation's vureda.ddd when the registry cannot be written.
QString GetDatabasePath();
// Opens the database and reads the login setting and the password policy
// (the user state): 0, or -1 after its message.
std::int16_t OpenDatabase();
// The single-instance rule: true when this instance may run ("-np" anywhere
// in the command line, or no other instance of this user).
bool ClaimSingleInstance(const QString& commandLine);
void ReleaseSingleInstance();

// The window collections.
WindowCollection<frmCamViewerb>& CamViewers();
WindowCollection<frmDevViewer>& DevViewers();
WindowCollection<frmVr>& ViewWindows();
WindowCollection<frmGrpMain>& SalvoWindows();
WindowCollection<frmMaps>& MapWindows();

std::int16_t ShowCamViewer(std::int16_t camId, std::uint8_t mode, std::uint8_t res, bool keepSize,
                           std::int16_t icon, std::int16_t reserved, bool show, std::int16_t profile);
std::int16_t ShowDevViewer(std::int16_t devId, std::int16_t reserved, bool show);
std::int16_t RemoveCamViewer(std::int32_t hwnd);
std::int16_t RemoveDevViewer(std::int32_t hwnd);
std::int16_t RemoveViewWindow(std::int32_t hwnd);
std::int16_t RemoveSalvoWindow(std::int32_t hwnd);
std::int16_t RemoveMapWindow(std::int32_t hwnd);
// New windows of the other kinds, tracked (key: the handle as decimal text).
frmVr* NewViewWindow();
frmGrpMain* NewSalvoWindow();
frmMaps* NewMapWindow();

// The pop-up camera viewer ("vrcamwnd", "vrcamconf" of config.ini): 0 when
// the camera is shown there, -1 when the caller opens an ordinary viewer.
std::int16_t ShowPopupCamViewer(std::int16_t camId, std::uint8_t kind);
// Closes this process's pop-up viewer.
void ClosePopupCamViewers();
frmCamViewerb* PopupViewer();

// The main window while it exists, and the program's one joystick control.
frmMain* MainWindow();
void setMainWindow(frmMain* window);
mrv::controls::MRVJoystickControl* Joystick();
void setJoystick(mrv::controls::MRVJoystickControl* joystick);
// The joystick number (1-based, 0 none) and whether it is in use.
std::int32_t& JoystickNumber();
bool& JoystickInUse();
// The camera manager's view mode ("vwmode").
QString& ViewMode();

// The end procedure: lock-down undone, desktop saved, windows closed,
// settings stored, database and user log closed. Runs once per process.
void EndProgram();
// Forgets every state of a run (tests).
void ResetForTests();

} // namespace gbl_main
} // namespace mrv::client::shell
