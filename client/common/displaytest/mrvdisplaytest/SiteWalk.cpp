#include "mrvdisplaytest/SiteWalk.h"

#include "mrvdisplaytest/SiteChecks.h"
#include "mrvdisplaytest/TestInstallation.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QSet>
#include <QThread>

#include <functional>
#include <iostream>

namespace mrv::displaytest {

QList<WayIn> waysIn(const XDisplay& x, const QString& window)
{
    QList<WayIn> out;
    for (const QString& part : stringProperty(x, window, QStringLiteral("_MRV_ACTIONS")).split(QLatin1Char(';'))) {
        const QStringList f = part.split(QLatin1Char(' '));
        if (f.size() < 8)
            continue;
        out.append({f[0], f[1] == QLatin1String("1"), f[2] == QLatin1String("1"),
                    QRect(f[3].toInt(), f[4].toInt(), f[5].toInt(), f[6].toInt()),
                    QString::fromUtf8(QByteArray::fromPercentEncoding(f[7].toLatin1()))});
    }
    return out;
}

namespace {


class Walker {
public:
    Walker(const XDisplay& x, qint64 pid, const QString& window, const QString& tray, const WalkTable& table,
           const QString& shots)
        : x_(x), pid_(pid), main_(window), tray_(tray), table_(table), shots_(shots)
    {
    }

    QStringList walk()
    {
        // What shows before the walk (the main window, the tray icon, which
        // the panel holds unframed) is neither a new window nor a menu.
        for (const QString& w : x_.windowsOf(pid_))
            baseline_.insert(w);
        QList<WayIn> top;
        if (main_.isEmpty()) {
            const QString menu = openRoot();
            if (menu.isEmpty())
                return problems_;
            top = waitForWays(menu);
            closeMenus();
        } else {
            top = waitForWays(main_);
        }
        if (top.isEmpty())
            problems_ << QStringLiteral("the program names no toolbar key, menu or item to walk");
        // The actions that open windows first, then those that change what
        // the main window shows (and may take ways in away with it).
        QList<WayIn> changing;
        bool going = true;
        for (const WayIn& way : top) {
            if (rule(table_.noWindow, way.text))
                changing << way;
            else if (going)
                going = visit({way.text}, way);
        }
        for (const WayIn& way : changing)
            if (going)
                going = visit({way.text}, way);
        for (const QList<WalkRule>* rules : {&table_.skip, &table_.noWindow})
            for (const WalkRule& r : *rules)
                if (!used_.contains(r.action))
                    problems_ << QStringLiteral("%1: in the walk's table, but the program offers no such action")
                                     .arg(r.action);
        return problems_;
    }

private:
    const WalkRule* rule(const QList<WalkRule>& rules, const QString& path)
    {
        for (const WalkRule& r : rules)
            if (r.action == path) {
                used_.insert(path);
                return &r;
            }
        return nullptr;
    }

    // How the window system takes the window: 0 a window of its own
    // (framed), 1 a menu, 2 anything else (a tooltip).
    int kind(const QString& w)
    {
        if (const auto it = kinds_.constFind(w); it != kinds_.constEnd())
            return *it;
        const bool unmanaged =
            x_.tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), w}).out.contains("Override Redirect State: yes");
        const int k = !unmanaged ? 0 : isPopupMenu(x_, w) ? 1 : 2;
        kinds_.insert(w, k);
        return k;
    }

    QStringList of(int wanted)
    {
        QStringList out;
        for (const QString& w : x_.windowsOf(pid_))
            if (!baseline_.contains(w) && kind(w) == wanted)
                out << w;
        return out;
    }
    QStringList shown() { return of(0); }
    QStringList menus() { return of(1); }

    QStringList newWindows() { return shown(); }

    // The window's ways in once it names them (a window publishes them a
    // moment after it shows); empty after a while.
    QList<WayIn> waitForWays(const QString& window)
    {
        return waitFor([&] { return waysIn(x_, window); }, [](const QList<WayIn>& w) { return !w.isEmpty(); },
                       std::chrono::seconds(20));
    }

    // A menu that was not there before, once it shows; empty after the wait.
    QString waitForNewMenu(const QStringList& before, std::chrono::milliseconds wait = kWindowWait)
    {
        return waitFor(
            [&] {
                for (const QString& m : menus())
                    if (!before.contains(m))
                        return m;
                return QString();
            },
            [](const QString& m) { return !m.isEmpty(); }, wait);
    }

    void closeMenus()
    {
        for (int i = 0; i < 6; ++i) {
            const QStringList open = menus();
            if (open.isEmpty())
                return;
            x_.tool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
            waitFor([&] { return menus().size(); }, [&](qsizetype n) { return n < open.size(); },
                    std::chrono::seconds(10));
        }
    }

    // The tray icon's menu opened (the root of a tray walk).
    QString openRoot()
    {
        QStringList placement;
        const QString menu = openTrayMenu(x_, tray_, pid_, &placement);
        for (const QString& p : placement)
            problems_ << QStringLiteral("the tray menu: %1").arg(p);
        return menu;
    }

    // The clicks that reach `path`: its first step a key or menu of the
    // main window (or an item of the tray menu), each further one an item
    // of the menu the one before opened.
    bool trigger(const QStringList& path, QStringList* menusBeforeLast)
    {
        QString in = main_;
        if (main_.isEmpty() ? (in = openRoot()).isEmpty() : !x_.activate(main_))
            return false;
        for (qsizetype i = 0; i < path.size(); ++i) {
            const QList<WayIn> ways = waitForWays(in);
            const WayIn* way = nullptr;
            for (const WayIn& w : ways)
                if (w.text == path[i])
                    way = &w;
            if (!way)
                return false;
            const QStringList before = menus();
            *menusBeforeLast = before;
            if (!x_.click(in, way->rect.center().x(), way->rect.center().y()))
                return false;
            if (i + 1 < path.size() && (in = waitForNewMenu(before)).isEmpty())
                return false;
        }
        return true;
    }

    bool alive()
    {
        if (main_.isEmpty() ? x_.windowsOf(pid_).isEmpty() : !x_.windowsOf(pid_).contains(main_)) {
            problems_ << QStringLiteral("the program's window went during the walk");
            return false;
        }
        return true;
    }

    // Walks the items of the menu that `path` opens.
    bool walkMenu(const QStringList& path, const QString& menu)
    {
        const QList<WayIn> items = waitForWays(menu);
        closeMenus();
        if (items.isEmpty())
            problems_ << QStringLiteral("%1: its menu names no item").arg(path.join(QStringLiteral(" > ")));
        for (const WayIn& item : items)
            if (!visit(path + QStringList{item.text}, item))
                return false;
        return true;
    }

    // False once the program is gone.
    bool visit(const QStringList& path, const WayIn& way)
    {
        const QString label = path.join(QStringLiteral(" > "));
        if (rule(table_.skip, label) || !way.enabled)
            return true;
        QStringList menusBefore;
        if (!trigger(path, &menusBefore)) {
            problems_ << QStringLiteral("%1: the walk could not reach it").arg(label);
            closeMenus();
            return alive();
        }
        if (way.menu || way.kind == QLatin1String("bar")) {
            const QString menu = waitForNewMenu(menusBefore);
            if (menu.isEmpty()) {
                problems_ << QStringLiteral("%1: its menu did not open").arg(label);
                return alive();
            }
            return walkMenu(path, menu);
        }
        if (rule(table_.noWindow, label)) {
            closeMenus();
            closeAll(label);
            return alive();
        }
        // A window, or a menu the click pops up.
        QString opened;
        const QString menu = waitFor(
            [&] {
                const QStringList w = newWindows();
                opened = w.value(0);
                if (!opened.isEmpty())
                    return QString();
                for (const QString& m : menus())
                    if (!menusBefore.contains(m))
                        return m;
                return QString();
            },
            [&](const QString& m) { return !m.isEmpty() || !opened.isEmpty(); });
        std::cerr << "walk: " << label.toStdString() << " -> "
                  << (!opened.isEmpty() ? "window " + x_.title(opened).toStdString() : !menu.isEmpty() ? "menu" : "nothing")
                  << std::endl;
        if (!opened.isEmpty()) {
            closeMenus();
            closeAll(label);
        } else if (!menu.isEmpty()) {
            if (!walkMenu(path, menu))
                return false;
        } else {
            problems_ << QStringLiteral("%1: it opened no window").arg(label);
            closeMenus();
        }
        return alive();
    }

    // Checks, pictures and closes every window the action left open, and
    // those their closing opens.
    void closeAll(const QString& label)
    {
        QSet<QString> checked;
        for (int round = 0; round < 20; ++round) {
            const QStringList open = newWindows();
            if (open.isEmpty())
                return;
            QString w = open.front();
            for (const QString& o : open)
                if (!checked.contains(o)) {
                    w = o;
                    break;
                }
            if (!checked.contains(w)) {
                checked.insert(w);
                for (const QString& p : windowProblems(x_, w))
                    problems_ << QStringLiteral("%1: %2").arg(label, p);
                saveScreenshot(x_.picture(w), QStringLiteral("%1-%2").arg(shots_).arg(++shot_, 2, 10, QLatin1Char('0')));
            }
            close(label, w, open);
        }
    }

    // A close from the window's frame, done once it went or another window
    // showed (a question its close asks); one the program refuses is a
    // problem, and Escape tries again.
    void close(const QString& label, const QString& w, const QStringList& open)
    {
        const auto settled = [&] {
            const QStringList now = newWindows();
            if (!now.contains(w))
                return true;
            for (const QString& n : now)
                if (!open.contains(n))
                    return true;
            return false;
        };
        x_.activate(w);
        // A window without a title bar (a splash-like box) closes with
        // Escape, as its Cancel.
        const QList<long> frame = x_.cardinals({QStringLiteral("-id"), w}, QStringLiteral("_NET_FRAME_EXTENTS"));
        if (frame.size() == 4 && frame[2] == 0)
            x_.keys(w, {QStringLiteral("Escape")});
        else
            x_.clickCloseBox(w);
        if (waitFor(settled, [](bool b) { return b; }, kWindowWait))
            return;
        problems_ << QStringLiteral("%1: window \"%2\" does not close from its frame's close box").arg(label, x_.title(w));
        x_.keys(w, {QStringLiteral("Escape")});
        if (!waitFor(settled, [](bool b) { return b; }, kWindowWait))
            baseline_.insert(w); // left where it is
    }

    const XDisplay& x_;
    qint64 pid_;
    QString main_;
    QString tray_;
    const WalkTable& table_;
    QString shots_;
    QStringList problems_;
    QSet<QString> baseline_;
    QSet<QString> used_;
    QHash<QString, int> kinds_;
    int shot_ = 0;
};

} // namespace

QStringList walkWaysIn(const XDisplay& x, qint64 pid, const QString& window, const QString& trayIcon,
                       const WalkTable& table, const QString& shots)
{
    return Walker(x, pid, window, trayIcon, table, shots).walk();
}

} // namespace mrv::displaytest
