/*
 * Scans this application's top-level windows for the marked taskbar and keeps the result in one
 * shared record. The record is a snapshot: search again before reading it if windows may have
 * moved.
 */
#include "mrvplayer/modTaskbar.h"

#include <QApplication>
#include <QWidget>

namespace mrv::player::modTaskbar {

Info& TaskbarInfo()
{
    static Info info;
    return info;
}

void FindSuiteTaskbar()
{
    Info& info = TaskbarInfo();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowTitle().compare(QLatin1String("Taskbar"), Qt::CaseInsensitive) != 0)
            continue;
        // Only the suite's own taskbar marks itself.
        if (w->property("TASKBAR").toInt() != 1)
            break;
        // The frame geometry includes the window's borders, so top and height cover all it takes
        // up.
        const QRect r = w->frameGeometry();
        info.present = true;
        info.top = r.top();
        info.height = r.height();
        return;
    }
    info.present = false;
}

bool IsMaximized(const QWidget* window) { return window && window->isMaximized(); }

} // namespace mrv::player::modTaskbar
