#pragma once
// The top of the camera windows (the live viewer, the view and salvo
// windows): a thin button across the window that shows or hides the toolbar
// box under it, the box holding the main toolbar and, at its right, the
// small one ("tools", "fix"). The windows lay the parts out themselves.
#include <functional>

class QPushButton;
class QToolBar;
class QToolButton;
class QWidget;

namespace mrv::windows {

struct ToolbarStrip {
    static constexpr int kStripHeight = 10;
    static constexpr int kToolbarHeight = 26;
    static constexpr int kToolbarExWidth = 54;

    // The parts as children of `owner`; the box starts hidden.
    explicit ToolbarStrip(QWidget* owner);

    QPushButton* Cmd = nullptr;
    QWidget* picToolbar = nullptr;
    QToolBar* Tlb = nullptr;
    QToolBar* tlbex = nullptr;
};

// The alarm console's close-alarm picture of its viewers (hidden at first,
// `size` pixels square, at the owner's top right once laid out): a press
// runs `pressed`.
QToolButton* CloseAlarmPicture(QWidget* owner, int size, std::function<void()> pressed);

} // namespace mrv::windows
