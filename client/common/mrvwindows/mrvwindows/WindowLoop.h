#pragma once
// A loop that runs inside a window's handler and lets the program's events
// through meanwhile (a search, an export, a copy, a wait on a camera or a
// device, a list filled step by step). While it runs, the window it works
// for, the progress window on its stack and what it reads must stay: a close
// that would delete them (the window's own, one of a window above it, the
// main window's at the program's end) asks the loop to end instead, is put
// off, and is done again once the loop has returned.
#include <QEventLoop>
#include <QPointer>
#include <functional>

class QCloseEvent;
class QWidget;

namespace mrv::windows {

class WindowLoop {
public:
    explicit WindowLoop(QWidget* window);
    ~WindowLoop();
    WindowLoop(const WindowLoop&) = delete;
    WindowLoop& operator=(const WindowLoop&) = delete;

    // True once a close asked the loop to end, or its window went away.
    bool stopRequested() const;
    // Runs the program's events once; false once the loop should end. A
    // loop that cannot end sooner (an upload to a device) may go on
    // pumping: the close waits for it.
    bool pump(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);
    // What a loop that waits on something else (a copy, a transfer) does to
    // end sooner when asked: cancel it. Called once, at the request.
    void setOnStop(std::function<void()> onStop);

    // The first step of a window's closeEvent: while a loop works for
    // `window` or for a window under it, the close asks those loops to end,
    // is ignored for now, and `window` is closed again once they have
    // returned. True when the close was put off.
    static bool PutOffClose(QWidget* window, QCloseEvent* event);
    // The same for a main window whose close ends the program and deletes
    // the other windows: it waits for every loop, and closes the dialogs
    // and menus shown in their own loops (a box over another window, a
    // folder chooser) first.
    static bool PutOffProgramEnd(QWidget* mainWindow, QCloseEvent* event);
    // Answers the boxes and menus open in loops of their own, as Escape
    // would; true when one of them went away.
    static bool AnswerOpenBoxes();
    // Whether a loop works for `window` or for a window under it.
    static bool Running(const QWidget* window);
    // Whether any loop runs.
    static bool AnyRunning();

private:
    void requestStop();

    QPointer<QWidget> window_;
    bool stop_ = false;
    std::function<void()> onStop_;
};

} // namespace mrv::windows
