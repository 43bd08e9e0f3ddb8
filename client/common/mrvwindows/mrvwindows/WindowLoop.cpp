#include "mrvwindows/WindowLoop.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace mrv::windows {
namespace {

// The program runs its windows on one thread: these lists need no lock.
std::vector<WindowLoop*>& loops()
{
    static std::vector<WindowLoop*> running;
    return running;
}

// Windows whose close waits for loops or dialogs to end.
std::vector<QPointer<QWidget>>& putOff()
{
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

bool within(const QWidget* w, const QWidget* top)
{
    for (; w; w = w->parentWidget())
        if (w == top)
            return true;
    return false;
}

void remember(QWidget* window)
{
    auto& list = putOff();
    if (std::find(list.begin(), list.end(), window) == list.end())
        list.emplace_back(window);
}

// The closes put off are done again from the program's own loop; each
// closeEvent decides anew, and puts itself off again while something still
// runs under it.
void closeAgainLater(int delayMs)
{
    QTimer::singleShot(delayMs, qApp, [] {
        auto list = std::move(putOff());
        putOff().clear();
        for (const QPointer<QWidget>& w : list)
            if (w)
                w->close();
    });
}

} // namespace

WindowLoop::WindowLoop(QWidget* window) : window_(window) { loops().push_back(this); }

WindowLoop::~WindowLoop()
{
    auto& list = loops();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (!putOff().empty())
        closeAgainLater(0);
}

bool WindowLoop::stopRequested() const { return stop_; }

bool WindowLoop::pump(QEventLoop::ProcessEventsFlags flags)
{
    // Asked to end, a loop that cannot end at once goes on with the events
    // running: the close waits for it anyway.
    QCoreApplication::processEvents(flags);
    return !stop_;
}

void WindowLoop::setOnStop(std::function<void()> onStop) { onStop_ = std::move(onStop); }

void WindowLoop::requestStop()
{
    if (stop_)
        return;
    stop_ = true;
    if (onStop_)
        onStop_();
}

bool WindowLoop::PutOffClose(QWidget* window, QCloseEvent* event)
{
    bool any = false;
    // A copy: a stop may end a loop (and unregister it) at once.
    const std::vector<WindowLoop*> now = loops();
    for (WindowLoop* loop : now)
        if (loop->window_ && within(loop->window_, window)) {
            loop->requestStop();
            any = true;
        }
    if (!any)
        return false;
    event->ignore();
    remember(window);
    return true;
}

bool WindowLoop::PutOffProgramEnd(QWidget* mainWindow, QCloseEvent* event)
{
    const std::vector<WindowLoop*> now = loops();
    for (WindowLoop* loop : now)
        loop->requestStop();
    const bool dialogs = AnswerOpenBoxes();
    if (now.empty() && !dialogs)
        return false;
    event->ignore();
    remember(mainWindow);
    // A dialog's loop returns once its caller's handler goes on; no loop of
    // ours tells when, so the close is tried again shortly.
    if (dialogs)
        closeAgainLater(20);
    return true;
}

bool WindowLoop::AnswerOpenBoxes()
{
    bool answered = false;
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        answered = !popup->isVisible();
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !w->isModal())
            continue;
        if (auto* box = qobject_cast<QDialog*>(w))
            box->reject();
        else
            w->close();
        answered = answered || !w->isVisible();
    }
    return answered;
}

bool WindowLoop::Running(const QWidget* window)
{
    return std::any_of(loops().begin(), loops().end(),
                       [window](const WindowLoop* loop) { return loop->window_ && within(loop->window_, window); });
}

bool WindowLoop::AnyRunning() { return !loops().empty(); }

} // namespace mrv::windows
