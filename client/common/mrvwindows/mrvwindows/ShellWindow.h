#pragma once
// The base of the client's windows that a program opens, tracks, saves and
// restores (camera viewers, device viewers, views, salvos, maps, the camera
// manager): each has a handle of its own (its key in the window
// collections), a "fix" state (docked in the main window's area or floating
// above every other window), a full screen state that remembers the
// rectangle it had before, and reports when it closes.
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>

class QMdiArea;
class QMdiSubWindow;

namespace mrv::windows {

class ShellWindow : public QWidget {
    Q_OBJECT
public:
    explicit ShellWindow(const QString& title, QWidget* parent = nullptr);
    // A window made to live inside another (a view shown by a salvo) is not
    // docked in the main window's area first.
    enum class Embedded { Yes };
    ShellWindow(const QString& title, QWidget* parent, Embedded);
    ~ShellWindow() override;

    // The window's handle: unique in the process, never 0.
    std::int32_t hwnd() const { return hwnd_; }
    std::int16_t Cod = 0;

    // The "fix" button: docked (a sub-window of the main window's area) or
    // floating (a window of its own, kept above the others).
    // While full screen: the state it returns to.
    bool ChkTopSt() const { return fullScreen_ ? dockedBeforeFull_ : docked_; }
    void setChkTopSt(bool docked);

    bool FullScreen() const { return fullScreen_; }
    void setFullScreen(bool on) { SetFullScreen(on); }
    virtual void SetFullScreen(bool on);
    // Outer rectangle (screen coordinates) before the last full screen.
    std::int32_t OldLeft = 0, OldTop = 0, OldRight = 0, OldBottom = 0;

    // 0 normal, 1 minimised, 2 maximised.
    std::int32_t WindowState() const;
    void setWindowState(std::int32_t state);

    // The outer rectangle in screen coordinates.
    QRect outerRect() const;
    // Places the outer rectangle: area coordinates while docked, screen
    // coordinates while floating; `show` shows it too.
    void SetWindowPos(int l, int t, int w, int h, bool show = false);
    // The frame window that holds the window (its sub-window while docked).
    QWidget* frameWindow() const;
    // Gives the window's client area (the window itself) `client`'s size and
    // its frame the size that holds it: a docked window's sub-window gets its
    // title bar and borders around it even before it was first laid out; a
    // floating window's frame is the window system's. The frame stays
    // inside its work area (WorkArea.h): the client gets what fits.
    void resizeClient(const QSize& client);
    // Whether the client area still has the size resizeClient last gave it
    // (given again around the frame once the window manager framed it): a
    // window the user has not resized since.
    bool atClientSizeGiven() const { return clientGiven_.isValid() && size() == clientGiven_; }
    // Gives the frame the outer size `outer` where it stands (in its area
    // while docked), then moves and shrinks it as far as it must to lie
    // inside its work area.
    void resizeFrame(const QSize& outer);
    void BringToTop();
    // Shows the window. A docked window shown for the first time that no one
    // has placed opens at the place of its area where it covers least of the
    // other docked windows, the first in reading order (row by row from the
    // area's top left) among equals: a free place where there is one.
    void Show();
    // Closes (and deletes) the window.
    void Unload();
    // The close under way was asked for by the program (Unload), not by the
    // user's close box, the floating frame's or the docked sub-window's.
    bool closingByProgram() const { return unloading_; }

    // The main window's area that docked windows live in (one per program).
    static void setDockArea(QMdiArea* area);
    static QMdiArea* dockArea();
    // The window (viewer, view ...) whose frame is `frame`, if any.
    static ShellWindow* ofFrame(QWidget* frame);

    // Called once the window has closed, with its handle.
    std::function<void(std::int32_t)> onClosed;

signals:
    void escapePressed();

protected:
    // Whether the window's frame, docked or floating, offers minimise and
    // maximise buttons (it does unless the window says otherwise).
    void setMinMaxButtons(bool on);
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void reportClosed();
    Qt::WindowFlags floatingFlags() const;
    void applyFrameButtons();
    // The window system's frame around the floating window as it reads now
    // (none until the window manager has framed it).
    QMargins frameMargins() const;

    std::int32_t hwnd_;
    bool docked_ = false;
    bool fullScreen_ = false;
    bool closedReported_ = false;
    bool unloading_ = false;
    bool minMaxButtons_ = true;
    // Moves a docked window to the place of its area that covers least of
    // the other docked windows (see Show); true when that place is free.
    bool placeWhereFree();
    // Whether the window was given a place (or shown) since it was made, and
    // whether it still waits for a place that its size did not allow yet.
    bool placed_ = false;
    bool placePending_ = false;
    // The client size asked for while the window had no frame yet.
    QSize askedBeforeFrame_;
    QSize clientGiven_;
    QPointer<QMdiSubWindow> sub_;
    QRect beforeFull_;
    bool dockedBeforeFull_ = false;
    std::int32_t stateBeforeFull_ = 0;
};

} // namespace mrv::windows
