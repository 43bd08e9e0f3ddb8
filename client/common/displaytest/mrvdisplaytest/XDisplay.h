#pragma once
// A private X display for one test program: Xvfb on a display number it
// chooses itself among the free ones, with the openbox window manager, both
// ended with this object (and killed with the test process should it die).
// Programs started on it, the keys and clicks sent to their windows (through
// the X test extension, as a keyboard would) and the windows' states and
// pictures go through the X tools xdotool, xprop and xwd.
//
// Waits wait for what they name (a window mapped, gone, in a state) up to a
// generous time-out that only ends a test that would otherwise hang.
#include <QDeadlineTimer>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <memory>
#include <vector>

namespace mrv::displaytest {

// How long a wait for the window system goes on before a test gives up; a
// loaded machine with sanitizer builds starts a program in seconds, not
// minutes.
inline constexpr std::chrono::seconds kWindowWait{120};

// The first value `read` gives that `good` accepts, polled a few times a
// second; after `wait` the last one read.
template <typename Read, typename Good>
auto waitFor(Read read, Good good, std::chrono::milliseconds wait = kWindowWait)
{
    const QDeadlineTimer deadline(wait);
    auto v = read();
    while (!good(v) && !deadline.hasExpired()) {
        QThread::msleep(200);
        v = read();
    }
    return v;
}

struct ToolRun {
    int exitCode = -1; // -1: it did not start or end
    QByteArray out;
    QByteArray err;
};

// Starts `program` in `p` (environment and other settings already made),
// writes `input` to it and waits until it ends (within kWindowWait; a run that
// does not end is killed and reads as not ended).
ToolRun runToEnd(QProcess& p, const QString& program, const QStringList& arguments, const QByteArray& input = {});

class XDisplay {
public:
    explicit XDisplay(int width = 1280, int height = 800);
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // Empty when the display and its window manager run; otherwise what failed.
    const QString& error() const { return error_; }
    // ":N".
    const QString& name() const { return name_; }
    // `base` with this display for Qt programs (DISPLAY, QT_QPA_PLATFORM=xcb;
    // the sanitizer's strict string checks off, which the X libraries trip).
    QProcessEnvironment environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;

    // Starts a program on the display; it is killed should the test process
    // die, and ended (SIGTERM, then SIGKILL) with this object if still running.
    // Its output goes to the test's own unless `channels` says otherwise.
    QProcess* start(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                    QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels);

    // An X tool (xdotool, xprop, xwd) on this display.
    ToolRun tool(const QString& program, const QStringList& arguments) const;

    // A desktop's panel along the bottom edge (tint2) with a notification
    // area, as an operator's session has, so that the tray icons of programs
    // started later are real: true once the area takes icons and the window
    // manager keeps the panel's strip out of the work area; false with
    // error() set otherwise.
    bool startTray();
    // The tray icon window of the program `pid` once the notification area
    // holds it; empty after `wait`.
    QString waitForTrayIcon(qint64 pid, std::chrono::seconds wait = kWindowWait) const;
    // The numbers of a CARDINAL property as xprop prints them (`where`:
    // "-root" or "-id", window); empty when it is not set.
    QList<long> cardinals(const QStringList& where, const QString& property) const;
    // The part of the screen windows may take (_NET_WORKAREA); null when the
    // window manager names none.
    QRect workArea() const;
    // The window's outer rectangle on the screen, the window manager's frame
    // included; null when it cannot be read.
    QRect outerRect(const QString& window) const;
    // Where the pointer is on the screen; (-1, -1) when it cannot be read.
    QPoint pointer() const;
    // Every window of the program `pid` that shows now, its pop-up menus
    // included (0: of every program).
    QStringList windowsOf(qint64 pid) const;
    // The window's title (_NET_WM_NAME, else WM_NAME).
    QString title(const QString& window) const;
    // The window's types (_NET_WM_WINDOW_TYPE) without the prefix ("NORMAL",
    // "DIALOG", "POPUP_MENU" ...).
    QStringList windowTypes(const QString& window) const;
    // A click of `button` (1 left, 3 right) at (x, y) of the screen.
    bool clickAt(int x, int y, int button = 1) const;
    // A click on the close box of the window's frame (at its top right), as
    // an operator closes a window.
    bool clickCloseBox(const QString& window) const;

    // The first window whose title matches `title` (a regular expression, as
    // xdotool reads it) once one is mapped; `pid` narrows to one program.
    // Empty after `wait`.
    QString waitForWindow(const QString& title, qint64 pid = 0, std::chrono::seconds wait = kWindowWait) const;
    // True once no mapped window matches `title`.
    bool waitForNoWindow(const QString& title, qint64 pid = 0, std::chrono::seconds wait = kWindowWait) const;
    // The window's _NET_WM_STATE atoms without the prefix ("MAXIMIZED_VERT",
    // "HIDDEN" ...), and "ICONIC" while it is minimised.
    QStringList windowStates(const QString& window) const;
    // True once the window's states contain every one of `wanted` and none
    // of `unwanted`.
    bool waitForStates(const QString& window, const QStringList& wanted, const QStringList& unwanted,
                       std::chrono::seconds wait = kWindowWait) const;

    // Makes the window the active one and waits until it is.
    bool activate(const QString& window) const;
    // Key combinations in xdotool's names ("ctrl+F10", "alt+Tab", "Return")
    // typed into the active `window`, one after another.
    bool keys(const QString& window, const QStringList& combinations) const;
    // `combinations` typed while `modifier` ("ctrl") is held down: released
    // after them, as a person does (xdotool's "ctrl+F10" lets go of Ctrl
    // first).
    bool keysHolding(const QString& window, const QString& modifier, const QStringList& combinations) const;
    // Text typed into the active `window`.
    bool type(const QString& window, const QString& text) const;
    // A click of `button` (1 left, 3 right) at (x, y) of the window.
    bool click(const QString& window, int x, int y, int button = 1) const;
    // Left clicks at `points` of the window while `modifier` ("ctrl") is
    // held down, as a person adds items to a list's selection.
    bool clicksHolding(const QString& window, const QString& modifier, const QList<QPoint>& points) const;
    // A left double click there, the two presses as close as a hand makes them.
    bool doubleClick(const QString& window, int x, int y) const;
    bool minimize(const QString& window) const;

    // The window's picture as the X server holds it; null when it cannot be
    // taken.
    QImage picture(const QString& window) const;
    // The whole screen's picture, panel and pop-ups included; null when it
    // cannot be taken.
    QImage screenPicture() const;
    // The window's picture once its toolbar (toolbarKeys) shows `keys` keys;
    // after `wait`, the last one taken.
    QImage pictureWithToolbar(const QString& window, qsizetype keys, std::chrono::seconds wait = kWindowWait) const;

private:
    bool startServer(int width, int height);
    bool startWindowManager();

    QTemporaryDir home_; // the window manager's settings and caches
    QSize screen_;
    QString name_;
    QString error_;
    std::unique_ptr<QProcess> server_;
    std::unique_ptr<QProcess> windowManager_;
    std::unique_ptr<QProcess> panel_;
    std::vector<std::unique_ptr<QProcess>> programs_;
};

} // namespace mrv::displaytest
