#pragma once
// The client's windows that the shell opens, tracks, saves and restores: the
// live camera viewer, the I/O device viewer, the view and salvo windows, the
// maps window and the camera manager. Each has a handle of its own (its key
// in the window collections), a "fix" state (docked in the main window's
// area or floating above every other window), a full screen state that
// remembers the rectangle it had before, and removes itself from its
// collection when it closes.
//
// The windows' own contents (video, layouts, maps, device states) belong to
// their own modules; these classes carry the members the shell calls.
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QMdiArea;
class QMdiSubWindow;

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::client::shell {

class ShellWindow : public QWidget {
    Q_OBJECT
public:
    explicit ShellWindow(const QString& title, QWidget* parent = nullptr);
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
    void BringToTop();
    void Show();
    // Closes (and deletes) the window.
    void Unload();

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
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void reportClosed();

    std::int32_t hwnd_;
    bool docked_ = false;
    bool fullScreen_ = false;
    bool closedReported_ = false;
    QPointer<QMdiSubWindow> sub_;
    QRect beforeFull_;
    bool dockedBeforeFull_ = false;
};

// The live camera viewer.
class frmCamViewerb : public ShellWindow {
    Q_OBJECT
public:
    explicit frmCamViewerb(QWidget* parent = nullptr);
    void setDBConn(mrv::brennix::C_DBConnection* connection) { db_ = connection; }
    void setCxProfile(std::int16_t profile) { CxProfile = profile; }
    std::int16_t CxProfile = -1;
    // Loads camera p_Id (a row of `ref`); negative when it cannot be shown.
    std::int16_t ShowCamera(std::int16_t p_Id, std::uint8_t p_Mode, std::uint8_t p_Res, std::int16_t p_ForceAudio);
    // Fits the window to the picture of the current resolution.
    void CropWnd();
    bool NoResize = false;
    std::intptr_t OldParent = 0;
    std::uint8_t Resolution = 255;
    std::uint8_t StreamType = 255;
    // The joystick indicator; visible while the viewer holds the joystick.
    bool picJoyVisible() const;
    void CaptureJoystick(bool dontChangeButton = false);
    void ReleaseJoystick(bool dontChangeButton);
    void ToggleJoystick();
    bool joystickButtonPressed() const { return joyButton_; }
    // Text events typed by the operator ("T").
    int textEventCommands = 0;
    // Set by the shell: the main window's joystick hooks.
    std::function<void()> releaseMainJoystick;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    mrv::brennix::C_DBConnection* db_ = nullptr;
    QLabel* picture_ = nullptr;
    QLabel* picJoy_ = nullptr;
    bool joyButton_ = false;
};

// The I/O device viewer (fixed size, no full screen of its own).
class frmDevViewer : public ShellWindow {
    Q_OBJECT
public:
    explicit frmDevViewer(QWidget* parent = nullptr);
    void setDBConn(mrv::brennix::C_DBConnection* connection) { db_ = connection; }
    std::int16_t ShowDevice(std::int16_t id);
    void CropWnd();

private:
    mrv::brennix::C_DBConnection* db_ = nullptr;
};

// View window (frmVrSalvo is the same window).
class frmVr : public ShellWindow {
    Q_OBJECT
public:
    explicit frmVr(QWidget* parent = nullptr);
    void Start();
    bool started = false;
};
using frmVrSalvo = frmVr;

// Salvo window.
class frmGrpMain : public ShellWindow {
    Q_OBJECT
public:
    explicit frmGrpMain(QWidget* parent = nullptr);
    std::int16_t CodGrp = 0;
};

// Maps window.
class frmMaps : public ShellWindow {
    Q_OBJECT
public:
    explicit frmMaps(QWidget* parent = nullptr);
    void LoadMap(std::int16_t map);
};

// The camera manager: one per main window, lives as long as it.
class frmcammng : public ShellWindow {
    Q_OBJECT
public:
    explicit frmcammng(QWidget* parent = nullptr);
    // Shows the cameras of `ref` by name.
    void Refresh(mrv::brennix::C_DBConnection& connection);
};

} // namespace mrv::client::shell
