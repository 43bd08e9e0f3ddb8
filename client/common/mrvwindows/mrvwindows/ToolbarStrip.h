#pragma once
// The top of the camera windows (the live viewer, the view and salvo
// windows): a thin button across the window that shows or hides the toolbar
// box under it, the box holding the main toolbar and, at its right, the
// small one ("tools", "fix"). The windows lay the parts out themselves.
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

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

// The main toolbar (`Tlb`) of the camera viewer and of the I/O device viewer:
// the same keys in the same order, so that a key's picture and place agree in
// both. They part on purpose in two rows: the camera viewer names the cut
// filter keys by the picture they give ("Day Mode", "Night Mode") where the
// device viewer, which only carries them hidden, names the filter itself;
// and only the camera viewer has "dewarp" (a fisheye picture).
enum class ViewerToolbar { Camera, Device };

struct ViewerKey {
    QString key;
    QString tip;
    bool checkable = false;
};

// The keys of `which` viewer in order with their tooltips in the user's
// language; `version` is the installation's, from 40 on the "resolution" key
// picks connection profiles.
std::vector<ViewerKey> ViewerKeys(ViewerToolbar which, int version);

} // namespace mrv::windows
