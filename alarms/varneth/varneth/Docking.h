#pragma once
// Docking of the console's list window at the right edge of the screen: a
// window moved against the edge (within 5 pixels) takes the full height
// from the screen's top to the bottom of the available area and claims its
// strip of the screen from the window manager (_NET_WM_STRUT_PARTIAL), so
// that other windows keep clear of it; moved away it gives the strip back
// and takes its former height at the pointer. Whether docked or not, the
// window's outer width is the "WNDWIDTH" the list layout sets: only its
// height can change.
#include <QObject>
#include <QRect>

#include <array>
#include <cstdint>

class QWidget;

namespace mrv::varneth {

class Docking : public QObject {
    Q_OBJECT
public:
    // `dockSetting`: the console's dock-window setting, read at each move.
    Docking(QWidget& window, const bool& dockSetting);

    bool docked() const { return docked_; }
    void setDocked(bool on) { docked_ = on; }
    // The last undocked outer rectangle (screen pixels).
    QRect savedRect;
    // The outer rectangle of the docked window of outer width `width`.
    QRect DockedRect(int width) const;

    // The window was moved (or sized) to `outer`: docks or undocks.
    void Moved(const QRect& outer);
    void Sized(const QRect& outer);

    // The shell's side: registering the window as a bar of the right edge
    // and claiming its current rectangle; removing gives the strip back.
    bool RegisterAppBar(bool reg);
    bool SetAppBarPos();
    // Undocks without moving (the window is hidden or closes).
    void Undock();
    // The strut claimed (the twelve _NET_WM_STRUT_PARTIAL values; all zero
    // when none).
    const std::array<std::uint32_t, 12>& strut() const { return strut_; }
    bool registered() const { return registered_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place(const QRect& outer);
    void writeStrut();

    QWidget& window_;
    const bool& dockSetting_;
    bool docked_ = false;
    bool registered_ = false;
    bool adjusting_ = false;
    std::array<std::uint32_t, 12> strut_{};
};

} // namespace mrv::varneth
