/*
 * Runs a private X display for tests, an Xvfb server with openbox and, once startTray is called, a
 * tint2 panel, and drives programs on it from outside. The constructor brings up the server, then
 * the window manager, waiting until each answers; every other method needs both. Windows are
 * looked at and operated through command-line X tools, whose printed window ids are the handles
 * passed around. The children share name_, the display they connect to. Input methods report
 * whether the tool succeeded, not whether the program reacted, so callers wait for the effect with
 * the waitFor methods.
 */
#include "mrvdisplaytest/XDisplay.h"

#include "mrvdisplaytest/WindowPicture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include <signal.h>
#include <sys/prctl.h>
#include <xcb/xcb.h>

namespace mrv::displaytest {
namespace {

using namespace std::chrono_literals;

// The test's children go with it, even when it is killed.
void dieWithParent(QProcess& p)
{
    // The modifier runs in the child before it executes the program, and the setting lasts through
    // that. Linux ties it to the thread that started the child: start processes from a thread that
    // lives as long as they should.
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// Asks first and kills only after 30 seconds. Null and ended processes are passed over, since the
// retry loop and the destructor also call this for members that were never started.
void end(QProcess* p)
{
    if (!p || p->state() == QProcess::NotRunning)
        return;
    p->terminate();
    if (!p->waitForFinished(30000)) {
        p->kill();
        p->waitForFinished(30000);
    }
}

// The window manager's settings: no key bindings of its own, so that every
// key (Alt+Tab too) reaches the programs; new windows get the focus; a click
// into a window focuses and raises it, one on its frame's close box closes
// it as the close box of an operator's desktop does.
constexpr char kOpenboxSettings[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <keyboard></keyboard>
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
    <context name="Close">
      <mousebind button="Left" action="Click"><action name="Close"/></mousebind>
    </context>
  </mouse>
</openbox_config>
)";

// The panel: a task bar and the system tray along the bottom edge, its strip
// kept free of other windows.
constexpr char kPanelSettings[] = R"(panel_items = TS
panel_size = 100% 30
panel_position = bottom center horizontal
panel_layer = top
strut_policy = follow_size
taskbar_mode = single_desktop
systray_padding = 2 2 4
systray_icon_size = 24
systray_monitor = 1
)";

// True while a program holds the system tray of the display's first screen
// (the selection tray icons are handed to).
bool trayOwned(const QString& display)
{
    const QByteArray name = display.toLocal8Bit();
    xcb_connection_t* c = xcb_connect(name.constData(), nullptr);
    bool owned = false;
    // xcb_connect returns a connection object even when it fails, so the error has to be asked
    // for, and the object is still released below.
    if (c && !xcb_connection_has_error(c)) {
        constexpr char kTray[] = "_NET_SYSTEM_TRAY_S0";
        // The name's length is passed without the terminating NUL. The 0 has the server create the
        // atom if nobody has yet, in which case the selection simply has no owner.
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kTray - 1, kTray), nullptr);
        if (atom) {
            xcb_get_selection_owner_reply_t* owner =
                xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
            owned = owner && owner->owner != XCB_NONE;
            std::free(owner);
            std::free(atom);
        }
    }
    if (c)
        xcb_disconnect(c);
    return owned;
}

} // namespace

ToolRun runToEnd(QProcess& p, const QString& program, const QStringList& arguments, const QByteArray& input)
{
    p.start(program, arguments);
    ToolRun r;
    // Both early returns leave the result as it was constructed: a program that does not start or
    // is killed at the time limit hands over none of its output.
    if (!p.waitForStarted(60000))
        return r;
    p.write(input);
    // Closing the channel lets a tool that reads its standard input see the end of it, also when
    // the input is empty, instead of waiting until the limit.
    p.closeWriteChannel();
    if (!p.waitForFinished(std::chrono::duration_cast<std::chrono::milliseconds>(kWindowWait).count())) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // After a crash exitCode() means nothing, so a program ended by a signal is reported as -1.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

XDisplay::XDisplay(int width, int height)
    : screen_(width, height)
{
    // QProcess wants an application object; a test program may have none.
    if (!QCoreApplication::instance()) {
        // QCoreApplication keeps references to argc and argv for its whole life, so they must be
        // static.
        static int argc = 1;
        static char name[] = "display_tests";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv); // lives for the whole test program
    }
    if (!home_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return;
    }
    // When many servers start at once, now and then one of them takes its
    // display number and then spins without serving anybody, and the window
    // manager gives up on it. A new server gets another number: try again.
    constexpr int kTries = 3;
    for (int attempt = 1; attempt <= kTries; ++attempt) {
        // Cleared at the start of an attempt, not after a failure, so that after the last attempt
        // error_ still says why it failed and after a success it is empty.
        error_.clear();
        if (startServer(width, height) && startWindowManager())
            return;
        std::cerr << "display start " << attempt << " of " << kTries << ": " << error_.toStdString() << std::endl;
        // The window manager goes before the server it is connected to, and name_ is emptied so
        // that nothing connects to the abandoned display.
        end(windowManager_.get());
        windowManager_.reset();
        end(server_.get());
        server_.reset();
        name_.clear();
    }
}

XDisplay::~XDisplay()
{
    // Clients end before the server: a program whose display vanished first would lose its
    // connection instead of closing down by itself. The panel and the window manager stay until
    // the programs are gone.
    for (auto& p : programs_)
        end(p.get());
    end(panel_.get());
    end(windowManager_.get());
    end(server_.get());
}

bool XDisplay::startServer(int width, int height)
{
    // -displayfd: the server takes the first free display number itself and
    // writes it on its standard output once it accepts clients, so parallel
    // test programs never race for a number. No TCP: local clients only.
    server_ = std::make_unique<QProcess>();
    dieWithParent(*server_);
    // Standard output must carry nothing but the display number; the server's messages stay apart
    // and are used for the error text.
    server_->setProcessChannelMode(QProcess::SeparateChannels);
    // A depth of 24 gives true colour pictures that fromXwd can read; it refuses 16-bit pixels.
    server_->start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                            QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(width).arg(height),
                                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!server_->waitForStarted(60000)) {
        error_ = QStringLiteral("Xvfb does not start (scripts/install-deps.sh installs it): ") + server_->errorString();
        return false;
    }
    QByteArray out;
    const QDeadlineTimer deadline(kWindowWait);
    // The number counts only once its newline has arrived: a first read of "1" could be the start
    // of "12".
    while (!out.contains('\n')) {
        if (server_->state() == QProcess::NotRunning || deadline.hasExpired()) {
            error_ = QStringLiteral("Xvfb gave no display number: ") + QString::fromLocal8Bit(server_->readAllStandardError());
            return false;
        }
        // Waiting also lets QProcess notice the server's end, which the state test above relies on
        // when no event loop runs.
        server_->waitForReadyRead(1000);
        out += server_->readAllStandardOutput();
    }
    bool ok = false;
    const int number = out.trimmed().toInt(&ok);
    if (!ok) {
        error_ = QStringLiteral("Xvfb wrote no display number: ") + QString::fromLocal8Bit(out);
        return false;
    }
    name_ = QStringLiteral(":%1").arg(number);
    return true;
}

bool XDisplay::startWindowManager()
{
    QFile settings(home_.filePath(QStringLiteral("rc.xml")));
    if (!settings.open(QIODevice::WriteOnly) || settings.write(kOpenboxSettings) < 0) {
        error_ = QStringLiteral("cannot write the window manager's settings");
        return false;
    }
    // Closed before openbox starts, so that the settings have left the buffer when it reads them.
    settings.close();
    QProcessEnvironment env = environment();
    // With its home and XDG folders in the temporary folder, openbox neither reads nor changes the
    // files of the user who runs the tests.
    for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        env.insert(QString::fromLatin1(var), home_.path());
    windowManager_ = std::make_unique<QProcess>();
    dieWithParent(*windowManager_);
    windowManager_->setProcessEnvironment(env);
    windowManager_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    windowManager_->setStandardOutputFile(QProcess::nullDevice());
    windowManager_->start(QStringLiteral("openbox"),
                          {QStringLiteral("--config-file"), settings.fileName(), QStringLiteral("--sm-disable")});
    if (!windowManager_->waitForStarted(60000)) {
        error_ = QStringLiteral("openbox does not start (scripts/install-deps.sh installs it): ") +
                 windowManager_->errorString();
        return false;
    }
    // It runs once it names itself on the root window. Without an event loop
    // a QProcess learns of its child's end only when asked to wait for it.
    const QDeadlineTimer deadline(kWindowWait / 3);
    while (!tool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .out.contains("window id")) {
        // Both tests are needed: waitForFinished(0) reports an end it has just noticed but returns
        // false for a process already known to have ended, which the state shows.
        if (windowManager_->waitForFinished(0) || windowManager_->state() == QProcess::NotRunning) {
            error_ = QStringLiteral("openbox ended before it took the display");
            return false;
        }
        if (deadline.hasExpired()) {
            error_ = QStringLiteral("openbox did not take the display");
            return false;
        }
        QThread::msleep(50);
    }
    return true;
}

// Points `base` at this display and away from the desktop the tests run under: the xcb platform
// and the removed WAYLAND_DISPLAY keep Qt programs off a Wayland session, and XAUTHORITY may name
// the credentials of another display. Needs name_, so it is of use only after startServer.
QProcessEnvironment XDisplay::environment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("DISPLAY"), name_);
    base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    base.remove(QStringLiteral("XAUTHORITY"));
    base.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // The X keyboard library copies counted names with strndup from buffers
    // without a terminating NUL, which is sound; the sanitizer's strict string
    // checks read on to a NUL and report it. The program's own code keeps
    // every other check.
    QString asan = base.value(QStringLiteral("ASAN_OPTIONS"));
    // For example "detect_leaks=1:strict_string_checks=1" keeps its first option and gets a 0 in
    // the second. A variable that is unset or empty is not added.
    asan.replace(QLatin1String("strict_string_checks=1"), QLatin1String("strict_string_checks=0"));
    if (!asan.isEmpty())
        base.insert(QStringLiteral("ASAN_OPTIONS"), asan);
    return base;
}

QProcess* XDisplay::start(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                          QProcess::ProcessChannelMode channels)
{
    auto p = std::make_unique<QProcess>();
    dieWithParent(*p);
    // The caller's environment passes through environment() as well, so this display replaces any
    // DISPLAY it holds.
    p->setProcessEnvironment(this->environment(environment));
    p->setProcessChannelMode(channels);
    p->start(program, arguments);
    p->waitForStarted(60000);
    programs_.push_back(std::move(p));
    // The display keeps ownership; the pointer stays valid while programs_ grows, until the
    // display is destroyed. It is returned also when the program did not start, which its state()
    // tells.
    return programs_.back().get();
}

ToolRun XDisplay::tool(const QString& program, const QStringList& arguments) const
{
    QProcess p;
    dieWithParent(p);
    // The tools get the plain system environment with only DISPLAY changed; the Qt settings of
    // environment() are for the programs under test.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), name_);
    p.setProcessEnvironment(env);
    const ToolRun r = runToEnd(p, program, arguments);
    // What an X tool says when it fails tells why a step of a test failed.
    if (r.exitCode != 0 && !r.err.isEmpty())
        std::cerr << program.toStdString() << ' ' << arguments.join(QLatin1Char(' ')).toStdString() << ": "
                  << r.err.toStdString() << std::endl;
    return r;
}

bool XDisplay::startTray()
{
    QFile settings(home_.filePath(QStringLiteral("tint2rc")));
    if (!settings.open(QIODevice::WriteOnly) || settings.write(kPanelSettings) < 0) {
        error_ = QStringLiteral("cannot write the panel's settings");
        return false;
    }
    settings.close();
    QProcessEnvironment env = environment();
    for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        env.insert(QString::fromLatin1(var), home_.path());
    panel_ = std::make_unique<QProcess>();
    dieWithParent(*panel_);
    panel_->setProcessEnvironment(env);
    panel_->setProcessChannelMode(QProcess::MergedChannels);
    // The panel's messages go to a file, from which the time-out below quotes the end.
    panel_->setStandardOutputFile(home_.filePath(QStringLiteral("tint2.log")));
    panel_->start(QStringLiteral("tint2"), {QStringLiteral("-c"), settings.fileName()});
    if (!panel_->waitForStarted(60000)) {
        error_ = QStringLiteral("tint2 does not start (scripts/install-deps.sh installs it): ") + panel_->errorString();
        return false;
    }
    const QDeadlineTimer deadline(kWindowWait);
    for (;;) {
        const QRect area = workArea();
        // Owning the tray is not enough: the window manager must also have taken the panel's strip
        // out of the work area, because waitForTrayIcon looks for icons below it. On a screen 1024
        // high with the 30-pixel panel the area becomes 994 high.
        if (trayOwned(name_) && area.isValid() && area.height() < screen_.height())
            return true;
        // Checked in two ways, as in startWindowManager, since an end already noticed is no longer
        // reported by waitForFinished.
        if (panel_->waitForFinished(0) || panel_->state() == QProcess::NotRunning) {
            error_ = QStringLiteral("tint2 ended before its tray took icons");
            return false;
        }
        if (deadline.hasExpired()) {
            error_ = QStringLiteral("the panel's tray did not start (tray %1, work area %2 high): ")
                         .arg(trayOwned(name_))
                         .arg(area.height());
            QFile log(home_.filePath(QStringLiteral("tint2.log")));
            if (log.open(QIODevice::ReadOnly))
                error_ += QString::fromLocal8Bit(log.readAll().right(2000));
            return false;
        }
        QThread::msleep(100);
    }
}

// Reads lines such as "_NET_WORKAREA(CARDINAL) = 0, 0, 1280, 994" into the numbers 0, 0, 1280,
// 994. A property that is not set, or of another type, lacks the marker and gives an empty list,
// so callers test the size before using an element.
QList<long> XDisplay::cardinals(const QStringList& where, const QString& property) const
{
    const ToolRun r = tool(QStringLiteral("xprop"), where + QStringList{property});
    const QString out = QString::fromLatin1(r.out).trimmed();
    QList<long> values;
    if (r.exitCode != 0 || !out.contains(QLatin1String("(CARDINAL) =")))
        return values;
    for (const QString& v : out.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        values << v.trimmed().toLong();
    return values;
}

QRect XDisplay::workArea() const
{
    // One rectangle per desktop: the first is the shown one's.
    const QList<long> a = cardinals({QStringLiteral("-root")}, QStringLiteral("_NET_WORKAREA"));
    return a.size() >= 4 ? QRect(int(a[0]), int(a[1]), int(a[2]), int(a[3])) : QRect();
}

// The window with its frame, in screen coordinates. A client area of 400 x 300 at (101, 120) with
// extents 1, 1, 20, 5 gives a rectangle at (100, 100) of 402 x 325. A null rectangle means that
// the window is gone or its frame is not known yet, so a caller that polls can just ask again.
QRect XDisplay::outerRect(const QString& window) const
{
    const ToolRun info = tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    const QString text = QString::fromLatin1(info.out);
    const auto number = [&](const char* label) {
        // The sign is allowed because a window may lie partly off the screen's left or top edge.
        // Matching is case-sensitive, so "Width" does not hit the "Border width" line.
        const QRegularExpression re(QString::fromLatin1(label) + QStringLiteral(":\\s+(-?\\d+)"));
        const auto m = re.match(text);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    const int w = number("Width"), h = number("Height");
    if (info.exitCode != 0 || w <= 0 || h <= 0)
        return {};
    // A window the window manager does not frame (a pop-up menu) has no
    // extents; a framed one has them once the frame is made.
    QList<long> frame{0, 0, 0, 0};
    // A managed window without extents must not pass as frameless: its rectangle would lack the
    // title bar, and clickCloseBox would click inside the window.
    if (!text.contains(QLatin1String("Override Redirect State: yes"))) {
        frame = cardinals({QStringLiteral("-id"), window}, QStringLiteral("_NET_FRAME_EXTENTS"));
        if (frame.size() != 4)
            return {};
    }
    // Extents: left, right, top, bottom.
    return QRect(number("Absolute upper-left X") - int(frame[0]), number("Absolute upper-left Y") - int(frame[2]),
                 w + int(frame[0] + frame[1]), h + int(frame[2] + frame[3]));
}

QPoint XDisplay::pointer() const
{
    const ToolRun r = tool(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation"), QStringLiteral("--shell")});
    QPoint p(-1, -1);
    for (const QByteArray& line : r.out.split('\n')) {
        if (line.startsWith("X="))
            p.setX(line.mid(2).toInt());
        else if (line.startsWith("Y="))
            p.setY(line.mid(2).toInt());
    }
    // The exit code decides, so coordinates from a failed call are dropped for the (-1, -1) that
    // means unknown.
    return r.exitCode == 0 ? p : QPoint(-1, -1);
}

QStringList XDisplay::windowsOf(qint64 pid) const
{
    QStringList args{QStringLiteral("search"), QStringLiteral("--onlyvisible")};
    // A process id of 0 or less asks for the visible windows of every program, through a name
    // pattern that matches any title.
    if (pid > 0)
        args << QStringLiteral("--pid") << QString::number(pid);
    else
        args << QStringLiteral("--name") << QStringLiteral(".*");
    QStringList ids;
    for (const QByteArray& id : tool(QStringLiteral("xdotool"), args).out.split('\n'))
        if (!id.trimmed().isEmpty())
            ids << QString::fromLatin1(id.trimmed());
    return ids;
}

QString XDisplay::title(const QString& window) const
{
    const ToolRun r = tool(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window});
    QString t = QString::fromUtf8(r.out);
    // Only the newline that xdotool adds is taken off; trimming would also lose blanks that belong
    // to the title.
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    return t;
}

QStringList XDisplay::windowTypes(const QString& window) const
{
    const ToolRun r = tool(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_WINDOW_TYPE")});
    const QString line = QString::fromLatin1(r.out).trimmed();
    QStringList types;
    if (!line.contains(QLatin1String("(ATOM) =")))
        return types;
    // "_NET_WM_WINDOW_TYPE_DIALOG, _NET_WM_WINDOW_TYPE_NORMAL" becomes DIALOG and NORMAL, in the
    // window's own order of preference.
    for (QString atom : line.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        types << atom.trimmed().remove(QLatin1String("_NET_WM_WINDOW_TYPE_"));
    return types;
}

QString XDisplay::waitForTrayIcon(qint64 pid, std::chrono::seconds wait) const
{
    // The icon is a small window of the program's inside the panel, below
    // the work area.
    const QDeadlineTimer deadline(wait);
    while (!deadline.hasExpired()) {
        const QRect area = workArea();
        for (const QString& w : windowsOf(pid)) {
            const QRect r = outerRect(w);
            // With a work area of 994 rows, bottom() is 993 and an icon whose top is at 997
            // qualifies. The size limit keeps out larger windows down there, and a window that
            // vanished since the search has an invalid rectangle and is passed over.
            if (area.isValid() && r.isValid() && r.top() > area.bottom() && r.width() <= 64 && r.height() <= 64)
                return w;
        }
        QThread::msleep(100);
    }
    std::cerr << "no tray icon of process " << pid << " appeared" << std::endl;
    return {};
}

// Takes screen coordinates, unlike click(), so it reaches frames and the panel too. --sync holds
// the click back until the pointer has moved.
bool XDisplay::clickAt(int x, int y, int button) const
{
    return tool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(x),
                                            QString::number(y), QStringLiteral("click"), QString::number(button)})
               .exitCode == 0;
}

bool XDisplay::clickCloseBox(const QString& window) const
{
    // The window manager's theme puts the close box last in the title bar,
    // its middle 10 pixels in from the frame's top right corner.
    const QRect outer = outerRect(window);
    // A frame at (100, 100) that is 402 wide has right() 501, so the click lands at (491, 110). A
    // change of theme or title bar height would need other offsets.
    return outer.isValid() && clickAt(outer.right() - 10, outer.top() + 10);
}

QString XDisplay::waitForWindow(const QString& title, qint64 pid, std::chrono::seconds wait) const
{
    // xdotool waits for the window itself (--sync) but for ever: the wait
    // ends it. A window that goes while xdotool looks at it (a splash
    // screen) ends xdotool with an X error: it looks again.
    QStringList args{QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible")};
    if (pid > 0) // every condition, not any
        args << QStringLiteral("--all") << QStringLiteral("--pid") << QString::number(pid);
    args << QStringLiteral("--name") << title;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), name_);
    const QDeadlineTimer deadline(wait);
    while (!deadline.hasExpired()) {
        QProcess p;
        dieWithParent(p);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xdotool"), args);
        if (!p.waitForStarted(60000))
            return QString();
        // The time left can run out between the loop's test and this call, hence the minimum of
        // one millisecond.
        if (!p.waitForFinished(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)))) {
            p.kill();
            p.waitForFinished();
            break;
        }
        // xdotool prints an id per line when several windows match; the first is taken.
        const QByteArray id = p.readAllStandardOutput().trimmed().split('\n').value(0).trimmed();
        if (p.exitCode() == 0 && !id.isEmpty())
            return QString::fromLatin1(id);
        std::cerr << "xdotool " << args.join(QLatin1Char(' ')).toStdString() << ": "
                  << p.readAllStandardError().toStdString() << std::endl;
        QThread::msleep(100);
    }
    std::cerr << "no window \"" << title.toStdString() << "\" appeared" << std::endl;
    return QString();
}

bool XDisplay::waitForNoWindow(const QString& title, qint64 pid, std::chrono::seconds wait) const
{
    QStringList args{QStringLiteral("search"), QStringLiteral("--onlyvisible")};
    if (pid > 0) // every condition, not any
        args << QStringLiteral("--all") << QStringLiteral("--pid") << QString::number(pid);
    args << QStringLiteral("--name") << title;
    const QDeadlineTimer deadline(wait);
    // The search's exit code is the answer here: success means that a window still matches. It is
    // asked before the deadline is tested, so even a wait of zero looks once.
    while (tool(QStringLiteral("xdotool"), args).exitCode == 0) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

// Collects the names from _NET_WM_STATE without their prefix, for instance MAXIMIZED_VERT, and
// adds ICONIC when the older WM_STATE property says so. A window with neither gives an empty list,
// which waitForStates takes as "none of these".
QStringList XDisplay::windowStates(const QString& window) const
{
    const ToolRun r =
        tool(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_STATE"), QStringLiteral("WM_STATE")});
    QStringList states;
    for (const QByteArray& raw : r.out.split('\n')) {
        const QString line = QString::fromLatin1(raw).trimmed();
        if (line.startsWith(QLatin1String("_NET_WM_STATE(ATOM) ="))) {
            for (QString atom : line.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                atom = atom.trimmed();
                atom.remove(QLatin1String("_NET_WM_STATE_"));
                states << atom;
            }
        } else if (line == QLatin1String("window state: Iconic")) {
            states << QStringLiteral("ICONIC");
        }
    }
    return states;
}

bool XDisplay::waitForStates(const QString& window, const QStringList& wanted, const QStringList& unwanted,
                             std::chrono::seconds wait) const
{
    const QDeadlineTimer deadline(wait);
    // All wanted and unwanted states are judged on one reading, so two moments are never mixed.
    // The deadline is tested after the reading, which gives a last look once the time is up.
    for (;;) {
        const QStringList now = windowStates(window);
        bool ok = true;
        for (const QString& s : wanted)
            ok = ok && now.contains(s);
        for (const QString& s : unwanted)
            ok = ok && !now.contains(s);
        if (ok)
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
}

// --sync returns only when the window is active. The key methods depend on that, because they name
// no window to xdotool and the keys go wherever the focus is.
bool XDisplay::activate(const QString& window) const
{
    return tool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}).exitCode == 0;
}

bool XDisplay::keys(const QString& window, const QStringList& combinations) const
{
    if (!activate(window))
        return false;
    // Without a window argument xdotool sends the keys as a keyboard would, through the window
    // manager to the focused window. --clearmodifiers lifts modifiers that are still held, which
    // would otherwise turn Tab into Alt+Tab.
    return tool(QStringLiteral("xdotool"),
                QStringList{QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("--delay"),
                            QStringLiteral("50")} +
                    combinations)
               .exitCode == 0;
}

bool XDisplay::keysHolding(const QString& window, const QString& modifier, const QStringList& combinations) const
{
    if (!activate(window))
        return false;
    // Press, keys and release are one command, so the modifier stays down throughout: "alt" with
    // Tab, Tab becomes keydown alt, key Tab Tab, keyup alt. --clearmodifiers is absent because it
    // would lift the very key being held.
    return tool(QStringLiteral("xdotool"), QStringList{QStringLiteral("keydown"), modifier, QStringLiteral("key"),
                                                       QStringLiteral("--delay"), QStringLiteral("50")} +
                                               combinations + QStringList{QStringLiteral("keyup"), modifier})
               .exitCode == 0;
}

// Sends characters, where keys() sends named keys: "Tab" here types three letters.
bool XDisplay::type(const QString& window, const QString& text) const
{
    if (!activate(window))
        return false;
    return tool(QStringLiteral("xdotool"),
                {QStringLiteral("type"), QStringLiteral("--clearmodifiers"), QStringLiteral("--delay"), QStringLiteral("50"), text})
               .exitCode == 0;
}

// x and y count from the top left corner of the window's contents, not of its frame. The window is
// not activated first; a left click focuses and raises it through the window manager's Client
// binding.
bool XDisplay::click(const QString& window, int x, int y, int button) const
{
    return tool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"),
                                            window, QString::number(x), QString::number(y), QStringLiteral("click"),
                                            QString::number(button)})
               .exitCode == 0;
}

bool XDisplay::clicksHolding(const QString& window, const QString& modifier, const QList<QPoint>& points) const
{
    // All clicks go into one xdotool command between keydown and keyup, so the program sees a
    // single hold of the modifier, as in a multiple selection. With no points the modifier is just
    // pressed and released.
    QStringList arguments{QStringLiteral("keydown"), modifier};
    for (const QPoint& p : points)
        arguments << QStringLiteral("mousemove") << QStringLiteral("--sync") << QStringLiteral("--window") << window
                  << QString::number(p.x()) << QString::number(p.y()) << QStringLiteral("click") << QStringLiteral("1");
    arguments << QStringLiteral("keyup") << modifier;
    return tool(QStringLiteral("xdotool"), arguments).exitCode == 0;
}

bool XDisplay::doubleClick(const QString& window, int x, int y) const
{
    // The 80 milliseconds between the two clicks must stay below the program's double-click
    // interval, or it sees two single clicks.
    return tool(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"), window,
                 QString::number(x), QString::number(y), QStringLiteral("click"), QStringLiteral("--repeat"),
                 QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")})
               .exitCode == 0;
}

// Once minimized the window is no longer visible to searches with --onlyvisible; windowStates
// shows it as ICONIC.
bool XDisplay::minimize(const QString& window) const
{
    return tool(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), QStringLiteral("--sync"), window}).exitCode == 0;
}

// The dump holds the window without its frame, so a position found in the picture can be handed to
// click() as it is. A failed dump gives a null image.
QImage XDisplay::picture(const QString& window) const
{
    const ToolRun r = tool(QStringLiteral("xwd"), {QStringLiteral("-silent"), QStringLiteral("-id"), window});
    return r.exitCode == 0 ? fromXwd(r.out) : QImage();
}

// Positions in this picture are screen coordinates, as clickAt takes them.
QImage XDisplay::screenPicture() const
{
    const ToolRun r = tool(QStringLiteral("xwd"), {QStringLiteral("-silent"), QStringLiteral("-root")});
    return r.exitCode == 0 ? fromXwd(r.out) : QImage();
}

QImage XDisplay::pictureWithToolbar(const QString& window, qsizetype keys, std::chrono::seconds wait) const
{
    // A window paints its toolbar's keys one by one after it maps.
    const QDeadlineTimer deadline(wait);
    QImage shot;
    do {
        shot = picture(window);
        // The count has to match exactly. If it never does, the last picture is returned all the
        // same, possibly null or half painted, so the caller must check the keys itself.
        if (!shot.isNull() && toolbarKeys(shot).keys.size() == keys)
            break;
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return shot;
}

} // namespace mrv::displaytest
