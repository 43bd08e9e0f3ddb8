#pragma once
// A walk through every window a program opens from its ways in: the keys
// of its main window's toolbars and the menus of its menu bar, or the items
// of its tray icon's menu. Each is triggered once, as an operator does it
// (a click on the key, the menu opened and its item clicked; a key that
// drops a menu down has each of the menu's items walked, a submenu's
// items too), and each window it opens is checked (windowProblems),
// pictured and closed from its frame's close box, as are the windows that
// close opens in turn.
#include "mrvdisplaytest/XDisplay.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

namespace mrv::displaytest {

// What an operator can trigger in a window, as the test build's windows
// name it (see mrvwindows' ControlStates): a toolbar's key ("key"), a menu
// bar's menu ("bar") or a menu's item ("item"), where it lies in the
// window, whether it takes a click and whether it opens a menu.
struct WayIn {
    QString kind;
    bool enabled = false;
    bool menu = false;
    QRect rect;
    QString text;
};
QList<WayIn> waysIn(const XDisplay& x, const QString& window);

// An action the walk treats apart, named by its path as the walk reports
// it (a key's or item's text; "<menu> > <item>" for a menu's item), and
// why.
struct WalkRule {
    QString action;
    QString reason;
};
struct WalkTable {
    // Left alone: it quits, logs off or starts a destructive change, or
    // starts another program (walked on its own).
    QList<WalkRule> skip;
    // Triggered, but it opens no window: the reason says what it does.
    QList<WalkRule> noWindow;
};

// The program `pid`'s main window `window` walked, or (with an empty
// `window`) the menu of its tray icon `trayIcon`. Screenshots of each
// window opened are named "<shots>-<n>". The problems found, each
// "<action>: <problem>"; an action that opens neither a window nor a menu
// and is not in `table.noWindow`, or one of the table's actions that the
// program no longer offers, is a problem too.
QStringList walkWaysIn(const XDisplay& x, qint64 pid, const QString& window, const QString& trayIcon,
                       const WalkTable& table, const QString& shots);

} // namespace mrv::displaytest
