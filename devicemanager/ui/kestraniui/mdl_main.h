#pragma once
// The device manager's program-wide state and its start: the command line,
// the shared database, the login rule, the device record and the alarm
// application model, one of each per process.
#include "kestrani/AlarmAppModel.h"
#include "kestrani/StartUp.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <functional>

namespace mrv::brennix {
class C_DBConnection;
class C_DBIODevice;
} // namespace mrv::brennix

namespace mrv::kestrani {

class frmmain;

namespace mdl_main {

inline constexpr int kAppId = 12;
inline constexpr int kRunning = -1;
inline constexpr int kExitFailed = 1;
// A start the program ended as it should: the user was refused.
inline constexpr int kExitDone = 0;
// The right on a device that lets a user other than root change it (value 2
// of the user's privileges on it, the right the operator client asks before
// it opens the device's properties, whose alarms page starts this program).
// A user without it on the device named is refused at start.
inline constexpr std::int32_t kChangeDeviceRight = 2;
// Whether the signed-in user may work on the loaded device.
bool MayChangeDevice();

StartUpState& State();
mrv::brennix::C_DBConnection& Db();
mrv::brennix::C_DBIODevice& Device();
AlarmAppModel& Model();
frmmain* MainWindow();

// "sp", "en", "it" or "pt" once the language is loaded; empty before.
QString LanguageCode();
// Loads the manager's texts of the active language; on failure shows
// "Language library error." with the reason and what to do, and returns -1.
std::int16_t LoadLanguage();

// Chooses a saved copy's file name (open or save); empty when cancelled.
// Tests set their own; the default is the system's file dialog.
using FileChooser = std::function<QString(bool forOpen, const QString& initialName)>;
void setFileChooser(FileChooser chooser);
QString ChooseFile(bool forOpen, const QString& initialName);

// The start as far as the main window: the "-" password fields read from
// `input`, the command line, the database (a missing USRS row refuses the
// start and writes nothing), the login when logins are on, then the main
// window's own start (which ends by reading the device). kRunning while the
// window runs, else the exit code.
int Main(const QStringList& arguments, std::FILE* input = stdin);
void ExitApp();
void ResetForTests();

} // namespace mdl_main
} // namespace mrv::kestrani
