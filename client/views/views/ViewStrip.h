#pragma once
// The strip of the view and salvo windows: a thin button across the top
// that shows or hides the toolbar box under it, holding Tlb ("rotate",
// "play", "fullscreen") and tlbex ("tools", hidden, and "fix", pressed: the
// window is docked), and the close picture of full screen at the top right.
#include "mrvwindows/ToolbarStrip.h"

#include <QString>

#include <functional>

class QAction;
class QToolButton;

namespace mrv::client {

class ViewStrip : public mrv::windows::ToolbarStrip {
public:
    // `onKey` runs for every key pressed (check keys with their new state);
    // `onCloseFullScreen` for the close picture.
    ViewStrip(QWidget* owner, std::function<void(const QString& key, bool down)> onKey,
              std::function<void()> onCloseFullScreen);

    QAction* button(const QString& key) const;
    // A key as if clicked: false when it is unknown or disabled.
    bool click(const QString& key);
    // The strip's click: shows the toolbar box (with "fix" as `docked`) or
    // hides it.
    void toggle(bool docked);
    // Lays the strip, the box and the close picture out for `width`.
    void place(int width);

    QToolButton* imgCloseFS = nullptr;
};

} // namespace mrv::client
