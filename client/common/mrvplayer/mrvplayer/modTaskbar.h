#pragma once
// The suite's own taskbar, when one runs, and whether a window is maximized:
// the main window and the mosaic stay clear of that taskbar. The taskbar is
// a top-level window captioned "Taskbar" (any letter case) whose property
// "TASKBAR" holds 1.
class QWidget;

namespace mrv::player::modTaskbar {

struct Info {
    bool present = false;
    int top = 0;    // screen pixels
    int height = 0; // pixels
};
// Filled by FindSuiteTaskbar.
Info& TaskbarInfo();
// Looks for the taskbar: found, the present flag, its top and height; not
// found, the present flag is cleared (top and height keep their values).
void FindSuiteTaskbar();
bool IsMaximized(const QWidget* window);

} // namespace mrv::player::modTaskbar
