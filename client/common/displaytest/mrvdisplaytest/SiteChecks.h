#pragma once
// The checks every scenario on the site makes on each window and pop-up it
// opens, as an operator would notice their faults: each gives the problems
// it found, empty when none, for the scenario to EXPECT empty.
#include "mrvdisplaytest/XDisplay.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

namespace mrv::displaytest {

// The windows docked in a main window, which the window system does not
// see: the docking area's inside and each docked window shown, in the main
// window's coordinates, as the test build's windows name them (see
// mrvwindows' ControlStates); a null area when the window names none.
struct DockedWindow {
    QRect rect;
    QString title;
};
struct DockedWindows {
    QRect area;
    QList<DockedWindow> windows;
};
DockedWindows dockedWindows(const XDisplay& x, const QString& window);

// What a window of the test build says, as it names it (see mrvwindows'
// ControlStates): a message box's message, once it names it (empty after
// a short wait: no message box of the test build); the texts of the tabs a
// window offers, in their order (empty: none); the month and the year that
// each calendar the window shows names in its navigation bar, "<month>
// <year>" (empty: none shown).
QString messageText(const XDisplay& x, const QString& window);
// The text the window's control `control` (its class and object name,
// "QLabel#LblState") shows as a caption; empty when it shows none.
QString controlText(const XDisplay& x, const QString& window, const QString& control);
QStringList tabTexts(const XDisplay& x, const QString& window);
QStringList calendarCaptions(const XDisplay& x, const QString& window);

// A window as it shows: inside the screen's work area with its frame (so
// its title bar can be reached, and nothing lies under the panel), and so
// is each window docked in it inside its docking area; a title
// that is neither empty nor a bare text number; not every one of its
// controls disabled (a scenario asks when the window waits for nothing;
// the test build's windows name their controls' states, see mrvwindows'
// ControlStates); each caption it shows (labels, buttons, check and option
// buttons, group boxes, tabs, column headers) whole in its control (a text
// the program shortened with "…" is as it means it), a button, check box,
// option button or tab not without text unless a picture stands for it,
// no caption with a letter the installation's catalogues never write (an
// untranslated literal) nor a text's number for a caption; and a close its
// frame offers one the program handles. Waits for the window manager to
// place the window first, and a while for a control to become enabled.
QStringList windowProblems(const XDisplay& x, const QString& window);

// A string property of the window as xprop prints it; empty when unset.
QString stringProperty(const XDisplay& x, const QString& window, const QString& property);
// A menu's window: of a menu's type, or (as Qt makes its menus) one the
// window manager does not frame that is no tooltip.
bool isPopupMenu(const XDisplay& x, const QString& window);

// The pop-up menu process `pid` shows once it shows (a window of a menu's
// type, or one the window manager does not frame, as Qt's menus are, that
// is no tooltip), other than a window at `notAt` (a tray icon's own, which
// the window manager does not frame either); empty after the wait.
QString waitForPopupMenu(const XDisplay& x, qint64 pid, const QRect& notAt = {});
// A pop-up menu opened by a click at `pointer`: one of its corners at the
// pointer (the menu opens there, turned towards the screen's middle where
// it would not fit), inside the work area; for a pointer outside the work
// area (an icon on a panel) the menu stands against the work area's edge
// there, with the pointer's point on that edge on its outline.
QStringList popupProblems(const XDisplay& x, const QString& menu, QPoint pointer);

// A menu dropped down by a click on a toolbar key (`key`: the key's ink on
// the screen, as toolbarKeys finds it): under the key, its left edge at the
// key's, or above it where the screen's bottom leaves no room; inside the
// work area.
QStringList dropDownProblems(const XDisplay& x, const QString& menu, const QRect& key);

// Opens the menu a click of `button` at `at` of `window` opens, checks it
// (appending to `problems`) and chooses its `item`th item (from 1, among
// those that can be chosen) with the arrow keys and Return; false when no
// menu opened. A context menu opens at the pointer (popupProblems), the
// menu of a toolbar key (`underKey`, clicked at the key's middle) under the
// key (dropDownProblems).
bool chooseFromMenu(const XDisplay& x, qint64 pid, const QString& window, QPoint at, int button, int item,
                    QStringList* problems, bool underKey = false);

// Opens the tray icon's menu with a right click on its middle, as an
// operator does, and checks it (popupProblems); the menu, empty when none
// opened.
QString openTrayMenu(const XDisplay& x, const QString& icon, qint64 pid, QStringList* problems);

} // namespace mrv::displaytest
