#pragma once
// The main window: the area that holds the client's docked windows over two
// background pictures, and the toolbar that opens the client's windows and
// starts, or brings back, the recording player, the scheduler and the
// platform registration wizard for the logged-in user. It restores the
// user's desktop when it loads, hosts the joystick, and ends the program
// when it closes.
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QMdiArea;
class QToolBar;
class QAction;

namespace mrv::controls {
class MRVJoystickControl;
}

namespace mrv::client {
class frmcammng;
}

namespace mrv::client::shell {

class frmModoFunc;

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    QToolBar* tlbMain = nullptr;
    QMdiArea* mdiClient = nullptr;
    QWidget* Picture1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    mrv::controls::MRVJoystickControl* MRVJoystick = nullptr;
    QTimer TmrMsg;
    QPointer<frmcammng> m_FrmCamManager;

    // Runs the command of a toolbar button by its key.
    void tlbMain_ButtonClick(const QString& key);
    QAction* button(const QString& key) const;
    // The root password test of the password prompt: 0 accepted, 1 refused.
    int PasswordTest();
    int passwordTestResult() const { return passwordResult_; }
    void BringToTop(QWidget* window);
    // The user's saved desktop (table desk).
    void RestoreDesktop();
    // Tiles the docked viewers, views, salvos and device viewers.
    void SortWindows();
    // Joystick: the main window's actions on a released button, and the
    // release of the joystick from every camera viewer.
    void JoystickButtonUp(std::int32_t joystickId, std::int32_t buttonIndex);
    void ReleaseJoystick();
    bool joystickSubscribed() const { return joystickSubscribed_; }
    // The kiosk dialog (double-click, Ctrl+F10); nothing while it shows.
    void kioskDoubleClick();
    bool kioskDialogShowing() const { return kioskDialog_; }
    // A close the operator asks for (close box): the kiosk password and the
    // question first.
    void userClose();
    // The processes this window started last.
    QProcess* playerProcess() const { return player_.get(); }
    QProcess* schedulerProcess() const { return scheduler_.get(); }

    // Where the joystick actions look for the operator's windows (tests set
    // them): the active window and the top docked window.
    std::function<QWidget*()> activeWindowOf;
    std::function<QWidget*()> topDockedOf;

protected:
    void closeEvent(QCloseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load();
    void addButton(const QString& key, const QString& caption, int before = -1);
    void startOrRaise(std::unique_ptr<QProcess>& process, const QString& program, const QString& channelName,
                      bool maximised);
    void openMaps();
    void showReminder();
    void layoutBackground();
    void subscribeJoystick(bool on);
    bool acceptClose();

    std::unique_ptr<QProcess> player_;
    std::unique_ptr<QProcess> scheduler_;
    bool platformButton_ = false;
    int passwordResult_ = 1;
    bool joystickSubscribed_ = false;
    bool kioskDialog_ = false;
    bool closing_ = false;
};

} // namespace mrv::client::shell
