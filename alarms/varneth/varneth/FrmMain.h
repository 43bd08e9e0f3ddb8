#pragma once
// The console's main window: a narrow, always-on-top column of alarm tiles.
// Alarms arrive on the alarm mailslot; a notifier moves them into a queue
// as they come, and Timer1 makes at most one of them into a tile every
// 500 ms, so that a burst of alarms stays readable. The acknowledgement
// (who attended an alarm, and when) goes into the alarm's record of its
// day's alarm log.
#include "varneth/AlarmControl.h"
#include "varneth/AlarmJournal.h"
#include "varneth/AlarmMessage.h"
#include "varneth/Docking.h"
#include "varneth/ViewerList.h"
#include "varneth/ConsoleSettings.h"

#include "mrv/platform/MailslotServer.h"

#include <QList>
#include <QPixmap>
#include <QRect>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QScrollBar;
class QSocketNotifier;
class QSoundEffect;
class QSystemTrayIcon;

namespace mrv::client {
class PopupMenu;
}
namespace mrv::controls {
class MRVJoystickControl;
}

namespace mrv::varneth {

class frmAlarmGroup;
class frmCfg;
class frmLog;

class FrmMain : public QWidget {
    Q_OBJECT
public:
    // Sizes in pixels (the tiles' and the scroll bar's).
    static constexpr int kTileWidth = 227;
    static constexpr int kTileHeight = 63;
    static constexpr int kBarWidth = 17;
    // What the console holds at most, whatever a writer of the mailslot
    // sends: alarms (tiles), messages waiting for their tick, and alarm
    // windows open on their own. Past a bound the oldest goes, logged.
    static constexpr int kMaxAlarms = 256;
    static constexpr std::size_t kMaxWaiting = 256;
    static constexpr int kMaxWindows = 16;

    // Where an alarm window of outer size `size` opens on its own: inside
    // the work area, clear of the list window `list` and of the windows
    // already open (their outer rectangles `taken`) where there is room
    // (scaled down to no less than half its size, keeping its proportions,
    // where there is not); where none is left, over them, a title bar's
    // height down and right of the last, so that none opens exactly over
    // another. The window's outer rectangle.
    static QRect FreeViewerPlace(const QRect& workArea, const QRect& list, QSize size, const QList<QRect>& taken);
    static constexpr int kCascadeStep = 28;

    // A title and a sizable border only, kept on top and out of the
    // taskbar: the console is closed, and its reception switched, from its
    // tray icon's menu.
    static Qt::WindowFlags ListWindowFlags()
    {
        return Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    }

    explicit FrmMain(QWidget* parent = nullptr);
    ~FrmMain() override;

    // One tick of Timer1: takes the oldest waiting message, if any.
    void Timer1Tick();
    // Makes (or, for a long message about a camera with a tile, refreshes)
    // the tile of entry `index`. False when it failed.
    bool NewControl(std::uint8_t ex, int index, bool found);
    // The acknowledgement of tile k's alarm by `user` (the logged-in user
    // when empty). True when it is written or nothing had to be written.
    bool WriteAcknowledgement(int k, const QString& user = QString());
    // Opening an alarm (a double click): its sound stops, it is
    // acknowledged the first time and its tile turns blue.
    void OpenAlarm(int k);
    // Removes tile i's alarm: its sound stops, it is acknowledged if it
    // was not yet (by `user`, the logged-in user when empty), the tiles
    // below move up. An operator's press on the close image is logged.
    void RemoveAlarm(int i, const QString& user = QString());
    // Automatic deletion: every tile made from now on is removed after
    // `seconds` ticks of tmrDelAlarAut; removals are acknowledged as "AUTO".
    void SetAutoDelete(bool on, int seconds);
    void DelAlarAutTick();
    QTimer* tmrDelAlarAut() { return &tmrDelAlarAut_; }
    bool removing() const { return removing_; }

    // The list layout: run on every size change and after tiles change.
    void LayoutList();

    // Reception of alarms: the mailslot, its notifier and Timer1.
    bool receptionOn() const { return receptionOn_; }
    bool SetReception(bool on);
    // A mailslot that could not be made: reception off, with the cause shown.
    // Says on the screen and in the log why no alarm can come in, and keeps
    // trying to take the mailslot.
    void ReceptionFailed(const QString& cause);
    // Messages moved from the mailslot and not yet made into tiles.
    std::size_t waiting() const { return fifo_.size(); }
    // Moves what the mailslot holds into the queue (the notifier's work),
    // each message kept in the user's alarm journal as it is read.
    void DrainMailslot();
    // At start: the alarms a console of this user had read and nobody
    // attended before it ended (killed, the machine down, or closed while
    // they waited for their tile or stood unopened on the list or in a
    // cell) are queued again ahead of any new one, their tiles marked as
    // such. Returns how many.
    int RecoverAlarms();
    // Text number of the mark of a recovered alarm's description.
    static constexpr std::int32_t kRecoveredText = 5095;

    const std::vector<AlarmControl*>& tiles() const { return tiles_; }
    const std::vector<AlarmEntry>& entries() const { return entries_; }
    int tileCount() const { return static_cast<int>(tiles_.size()); }
    QWidget* pic() const { return pic_; }
    QScrollBar* Sb() const { return sb_; }
    QTimer* Timer1() { return &timer1_; }
    QTimer* TmFlash() { return &tmFlash_; }
    QTimer* tmrSound() { return &tmrSound_; }
    int flashCountdown() const { return flashCountdown_; }
    // The sound file the last alarm started (empty: none).
    const QString& lastSound() const { return lastSound_; }
    bool soundLooping() const { return soundLoop_; }
    void setDockWindow(bool dock) { dock_ = dock; }

    static const QList<QPixmap>& ImgList();
    static const QList<QPixmap>& CloseList();

    // ---- Settings, tray menu, joystick and the window's life
    // (FrmMainConfig.cpp, FrmMainTray.cpp, JoystickCommands.cpp) ----
    // The set-up once the operator is logged in: the tray icon and its menu,
    // the settings (which show, place or hide the window), the joystick.
    void Load();
    // Reads the "alrmclnt" settings and applies them to the running console.
    void UpdateConfig();
    const ConsoleConfig& config() const { return config_; }
    // The list window's own outer rectangle on the screen, as the settings
    // store it: inside the group window, where it has none, the one it
    // had as a window of its own (null when none is known).
    QRect ListPlace() const;
    // 0 adds the tray icon, 1 removes it, 3 shows reception on, 4 off.
    void SetTrayIcon(std::uint8_t action);
    QSystemTrayIcon* trayIcon() const { return tray_; }
    // The tray icon's right button: the menu "MAIN" at the pointer, or at
    // `at` of the list window (a keyboard's menu key there).
    void ShowTrayMenu(const QPoint& at = QPoint(-1, -1));
    mrv::client::PopupMenu* menu() const { return m_PUM; }
    // The command of menu item `itemNumber` (0: none).
    void RunMenuCommand(int itemNumber);
    void OpenSettings();
    void ToggleReception();
    void ShowLog();
    void CloseConsole();
    frmCfg* settingsWindow() const;
    frmLog* logWindow() const;
    // Set from the first stage of the closing on.
    bool closing() const { return closing_; }
    // The joystick the viewers steer (null: none configured or bound).
    mrv::controls::MRVJoystickControl* MRVJoystick() const { return joystickReady_ ? joystick_ : nullptr; }
    // A joystick button released: the action of table joystick for it.
    void JoystickButtonUp(std::int32_t button);
    // Every camera viewer of the free-floating windows lets go of it.
    void ReleaseJoystick();
    // The free-floating alarm windows in their order (the joystick steps
    // through them, the keyboard forwards keys to their camera viewers).
    std::function<std::vector<QWidget*>()> freeWindows;

    // ------------------------------------------------------------------
    // The alarms' windows (FrmMainViewers.cpp): the free-floating ones and
    // the viewers in the cells of the group window, each list keyed by
    // window handle; a tile's CVHwnd and CVHwndB name its windows.
    ViewerList m_FrmCamviewers, m_FrmCamviewersB;
    // Opened from a group viewer's picture (its tile index).
    std::int16_t OpenAlarmCamviewer(std::int16_t index);
    // A group viewer's close-alarm picture: removes its alarm.
    std::int16_t CloseAlarmCamviewer(std::int32_t hwnd);
    // A window reporting its closing: its tile takes `newState` and, with
    // delete on close, its alarm goes.
    void ClosingCamViewer(std::int32_t hwnd, std::int32_t newState);
    // 1: a group viewer, 0: a free-floating window, -1: neither.
    int FindViewerList(std::int32_t hwnd) const;
    bool IsFreeViewer(std::int32_t hwnd) const;
    // Opens tile k's viewer in the next free cell of the group window.
    // `arriving`: the alarm has just come in, and its viewer showing in the
    // window the operator watches attends it; a cell given later to an
    // alarm that waited on the list (a switch to group mode, a cell freed)
    // does not: that alarm is attended when the operator opens or removes it.
    void OpenGroupViewer(int k, bool arriving = false);
    // Closes every free-floating window, then every group viewer.
    void UnloadViewers();

    // The group window and its layout (frmAlarmGroup.cpp).
    struct Cell {
        float l = 0, t = 0, r = 0, b = 0; // fractions of the viewer area
        std::uint8_t pos = 0;
    };
    // The chosen layout's cells, in their order; a query that fails gives none.
    void LoadRegions();
    const std::vector<Cell>& cells() const { return cells_; }
    std::int16_t m_RgnsCnt = 0;
    // Re-places every group viewer and gives viewer-less tiles the free
    // cells; `p_Resize` false does it only when a group viewer has gone.
    std::int16_t ReorganizeCamView(bool p_Resize);
    void ClearGroupViewers();
    // Places a group viewer in cell k.
    void PlaceInCell(QWidget* viewer, int k) const;
    int cellsInUse = 0;
    bool full = false;
    frmAlarmGroup* groupWindow() const;
    void setGroupWindow(frmAlarmGroup* group);

    // Docking at the right screen edge (Docking.cpp).
    Docking& docking() { return docking_; }

    // The index of the tile whose tool tip was set last (-1: none).
    int toolTipIndex() const { return toolTipIndex_; }
    void TileMouseMove(int i);

signals:
    // The group window's and the docking's part of applying the settings
    // and of the closing.
    void groupViewersClosing();
    void groupModeApplied(bool on);
    void undockRequested();
    // First stage of the closing: the alarm windows close now.
    void alarmWindowsClosing();

protected:
    void resizeEvent(QResizeEvent*) override;
    void closeEvent(QCloseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    // The window of an alarm (camera, device or text, by its entry), set up
    // for this console; `group` for a cell of the group window.
    mrv::windows::ShellWindow* NewViewer(int k, bool group);
    // Moves an alarm window opened on its own to its place (FreeViewerPlace).
    void PlaceFreeViewer(mrv::windows::ShellWindow* w) const;
    // The window manager's frame round a window of the console, as last seen.
    mutable QMargins frameSeen_;
    // What the intake does after a tile was made or refreshed.
    void AfterIntake(int index, bool found);
    // Makes room for one more alarm, or one more window of its own, by
    // dropping the oldest (logged).
    void DropOldestAlarm();
    void CloseOldestWindow();
    // A clean end: the journal keeps just the messages of the alarms
    // nobody attended.
    void KeepUnattended();
    QString AlarmLogText(const AlarmControl* tile) const;
    // The settings' and the closing's steps for the windows and the docking.
    void ConnectViewers();
    void ApplyGroupMode(bool on);

    int indexOf(const QObject* tile) const;
    AlarmControl* makeTile();
    void playSound(const AlarmEntry& entry);
    void StopSound();
    void onScroll(int value);
    void flashTick();
    void placeListWindow(const QStringList& items);
    void readDelay(const QStringList& items);
    void BuildMenu();
    void showReceptionOff();
    void storeRectangle(bool hideAfter);
    void QueryUnload();
    void setUpJoystick();

    QWidget* pic_ = nullptr;
    QScrollBar* sb_ = nullptr;
    std::vector<AlarmControl*> tiles_;
    std::vector<AlarmEntry> entries_{1};
    struct Waiting {
        std::vector<std::uint8_t> bytes;
        bool recovered = false; // read by a console that ended without closing
    };
    std::deque<Waiting> fifo_;
    AlarmJournal journal_;
    bool journalFailing_ = false;
    QPointer<QSocketNotifier> notifier_;
    QTimer timer1_, tmFlash_, tmrSound_, tmrDelAlarAut_;
    // Tries again to take the mailslot another process held when reception
    // failed, until reception is on or switched off.
    QTimer retryReception_;
    int autoDelay_ = 0;
    bool removing_ = false;
    int flashCountdown_ = 10;
    bool flashPhase_ = false;
    int previousScroll_ = 0;
    bool receptionOn_ = false;
    bool dock_ = false;
    QSoundEffect* sound_ = nullptr;
    QString lastSound_;
    bool soundLoop_ = false;

    ConsoleConfig config_;
    QSystemTrayIcon* tray_ = nullptr;
    mrv::client::PopupMenu* m_PUM = nullptr;
    QPointer<frmCfg> m_FrmCfg;
    QPointer<frmLog> m_FrmLog;
    bool closing_ = false;
    mrv::controls::MRVJoystickControl* joystick_ = nullptr;
    bool joystickReady_ = false;

    std::vector<Cell> cells_;
    QPointer<QWidget> group_; // the frmAlarmGroup
    Docking docking_{*this, dock_};
    int toolTipIndex_ = -1;
};

} // namespace mrv::varneth
