#pragma once
// The start every desktop program with a main window shares: one main
// window per user (the named mutex "<program>.<uid>", taken only by a start
// that shows it), the "raise" request other programs of the user send on the
// channel of the same name, the folder of the suite's programs, the skin, the
// program's entry in run/apps and SIGTERM/SIGINT closing the main window the
// normal way. One program per process: the kit's state is the process's.
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

class QApplication;
class QWidget;

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::windows::StartKit {

// The program's name ("caldrix", "tessaro" ...) and its id in run/apps;
// set once, first thing in main(). Identify sets them unless a test did.
void setProgram(const QString& name, int appId);
void Identify(const QString& name, int appId);
QString programName();
int appId();
// "<program>.<uid>": the instance mutex's and the raise channel's name.
std::string instanceName(const QString& program);

// How a start reports a failure: the program's own log.
using Report = std::function<void(const QString& text)>;
// The program's log, where the kit says what it found at its names (by
// default standard error, the program's name first).
void setLog(Report log);
// The title of the kit's boxes: the one the program's other boxes carry
// (its catalogue's), asked when a box is shown; without one the program's
// name.
void setBoxTitle(std::function<QString()> title);

// True when this process holds the program's one main window for the user
// (taken now, or earlier by this process). Where another user's file holds
// the lock's name the lock goes to the user's own runtime folder
// (XDG_RUNTIME_DIR), and the log names that user; without such a folder the
// start is refused, in the log and in a box that name the holder and what
// to do.
bool ClaimInstance();
void ReleaseInstance();
bool HoldsInstance();

// Serves "raise" for `window` until it is deleted or StopServingRaise: a
// request brings the window to the front in the state it had (maximised
// stays maximised, a minimised window comes back as it was before). False
// when the channel cannot be made (another process serves it). Where
// another user's file holds the channel's name it is served in the user's
// runtime folder, which RequestRaise asks first, and the log names that
// user; without such a folder the log and a box say who keeps the raise out.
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

// The program's entry in run/apps while its main window runs. False, with
// the reason in the program's log (standard error without one), when it
// cannot be written (another user's file or link holds the name).
bool RegisterApp();
void UnregisterApp();

// SIGTERM and SIGINT call `close` on the program's event loop, which closes
// the main window as a user would; open modal boxes are answered first, as
// Escape would, and `close` runs once their loops have returned.
void CloseOnStopSignals(std::function<void()> close);

// ---- The steps every program's start takes, in this order ----

// The start's command-line items: the arguments after the program joined by
// "$" and cut at every "$", each "-" password of a LOGIN or REMOTE item
// taken from a line of `input` (LoginHandOff::ReadPasswords: the item holds
// a reference to it, which Items turns back, so that a password with "$" or
// "#" stays whole). A password written out on the command line is readable
// by every user of the machine: a LOGIN item that carries one (anything but
// "-") is dropped, so the login window asks; a REMOTE item's is left empty;
// `report` says so, as it says a password line that is missing or too long.
QStringList CommandItems(const QStringList& arguments, std::FILE* input, const Report& report);

// One item of a command line: its name (the first field, in upper case)
// and its "#"-separated fields, the name's included; a field past the
// item's end reads empty.
struct Item {
    QString name;
    QStringList fields;
    QString field(int i) const { return fields.value(i); }
};
// The items of a command line ("$"-separated), empty ones left out; the
// password fields of LOGIN and REMOTE items that CommandItems filled hold
// their passwords again.
QList<Item> Items(const QString& commandLine);

// Opens the installation's database file `path` (a trailing NUL dropped) on
// `db`; false, said through `report`, when none is registered, the file is
// missing or it does not open.
bool OpenDatabase(mrv::brennix::C_DBConnection& db, QString path, const Report& report);

// The installation's login setting: false when the start must end, a
// database that says nothing about logins said on standard error and in a
// box titled `title` that names the commands that set it, a setting that
// cannot be read through `report`. A start that takes such a database on
// its own terms (a remote server keeps logins on) gives `missing`, which then
// runs instead of the refusal, and the start goes on.
bool LoadLoginSetting(mrv::brennix::C_DBConnection& db, const QString& title, const Report& report,
                      const std::function<void()>& missing = {});

// The user of the run: with logins on `signIn` (the user action log opened
// first when `userLog`), its answer; with logins off "root", true.
bool SignIn(bool userLog, const Report& report, const std::function<bool()>& signIn);

// The program's one main window for the user: true when this start holds it;
// otherwise false, the running one raised when `raise`.
bool ClaimInstanceOrRaise(bool raise);

// A program's exit runs once, whoever calls it first (an early end, the end
// of the event loop, a stop signal): true the first time, `done` then set.
[[nodiscard]] inline bool FirstTime(bool& done)
{
    if (done)
        return false;
    done = true;
    return true;
}

// A start that ends early: `end` (the module's exit) runs, `code` is given.
int Ended(int code, const std::function<void()>& end);

// What every program's end releases: the language, the database, the skin,
// the raise channel, the instance, the entry in run/apps and the user action
// log. Each may be released twice or never have been taken.
void ReleaseStart(mrv::brennix::C_DBConnection& db);

// How a stop signal ends the program: it closes the main window as a user
// would, and the program ends once the window is gone (the window may take
// its time); or it closes the main window (without one every window), runs
// `end` and ends the program at once.
enum class StopEnds { WithMainWindow, AtOnce };
struct Run {
    QString name; // the application's name
    // Which windows' end ends the program: the last window's, or the main
    // window's alone (viewers and notices come and go).
    bool quitOnLastWindowClosed = true;
    bool quitWithMainWindow = false;
    StopEnds stop = StopEnds::AtOnce;
    std::function<int()> start; // the start module's Main
    int running = 0;            // what `start` gives when the program runs
    std::function<QWidget*()> mainWindow;
    std::function<void()> end; // the start module's exit (may run twice)
};
// The program's whole run: the start; a start that ends early gives its code;
// otherwise the event loop until the program ends, then `end`.
int RunProgram(QApplication& app, const Run& run);

// The run of a start module: its Main (on the program's arguments and
// standard input), the code it gives while the program runs, its main
// window and its exit; the caller adds the name and how the program ends.
template <typename Window>
Run RunOf(int (*start)(const QStringList&, std::FILE*), int running, Window* (*mainWindow)(), void (*end)())
{
    Run run;
    run.start = [start] { return start(QCoreApplication::arguments(), stdin); };
    run.running = running;
    run.mainWindow = [mainWindow]() -> QWidget* { return mainWindow(); };
    run.end = end;
    return run;
}

// Forgets every state of a run (tests).
void ResetForTests();

} // namespace mrv::windows::StartKit
