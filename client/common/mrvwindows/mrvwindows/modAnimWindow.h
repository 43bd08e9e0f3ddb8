#pragma once
// The sliding toolbar panels: a panel slides down from behind its top edge
// and back, its background painted while it moves.
#include <QWidget>

namespace mrv::windows {

namespace modAnimWindow {
// Paints the panel's background while it slides (once per panel).
void HookAnimWindow(QWidget* panel);
void UnhookAnimWindow(QWidget* panel);
bool IsHooked(QWidget* panel);
// Shows or hides a panel by sliding it over `ms` milliseconds: shown, it
// comes down from behind its top edge to where it rests; hidden, it goes
// back up and is then hidden. A slide under way turns round from where it
// is. With `ms` 0 (or a panel without height) at once.
void Slide(QWidget* panel, bool show, int ms = 200);
// Whether the panel is shown or on its way in (a panel sliding out counts as
// hidden): what the next Slide should reverse.
bool Showing(const QWidget* panel);
// Whether a slide of the panel is under way.
bool Sliding(const QWidget* panel);
} // namespace modAnimWindow

} // namespace mrv::windows
