#pragma once
// The start every desktop program with a main window shares: one main
// window per user (the named mutex "<program>.<uid>", taken only by a start
// that shows it), the "raise" request other programs of the user send on the
// channel of the same name, the folder of the suite's programs, the skin, the
// program's entry in run/apps and SIGTERM/SIGINT closing the main window the
// normal way. One program per process: the kit's state is the process's.
#include <QString>

#include <chrono>
#include <functional>
#include <string>

class QWidget;

namespace mrv::windows::StartKit {

// The program's name ("caldrix", "tessaro" ...) and its id in run/apps;
// set once, first thing in main().
void setProgram(const QString& name, int appId);
QString programName();
int appId();
// "<program>.<uid>": the instance mutex's and the raise channel's name.
std::string instanceName(const QString& program);

// True when this process holds the program's one main window for the user
// (taken now, or earlier by this process).
bool ClaimInstance();
void ReleaseInstance();
bool HoldsInstance();

// Serves "raise" for `window` until it is deleted or StopServingRaise: a
// request brings the window to the front in the state it had (maximised
// stays maximised, a minimised window comes back as it was before). False
// when the channel cannot be made (another process serves it).
bool ServeRaise(QWidget* window);
void StopServingRaise();
// Asks the running `program` of this user to raise its main window; false
// when none answered within `timeout`.
bool RequestRaise(const QString& program, std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));

// The folder of the suite's programs: the running program's own, unless set
// (tests point it at the build's programs).
QString ProgramFolder();
void setProgramFolder(const QString& folder);
QString ProgramFile(const QString& name);

// The installation's skin, once, and the program's icon for every window
// without one of its own (the icon table's row "app/<program>").
void LoadSkin();

// The program's entry in run/apps while its main window runs.
bool RegisterApp();
void UnregisterApp();

// SIGTERM and SIGINT call `close` on the program's event loop, which closes
// the main window as a user would; open modal boxes are answered first, as
// Escape would, and `close` runs once their loops have returned.
void CloseOnStopSignals(std::function<void()> close);

// Forgets every state of a run (tests).
void ResetForTests();

} // namespace mrv::windows::StartKit
