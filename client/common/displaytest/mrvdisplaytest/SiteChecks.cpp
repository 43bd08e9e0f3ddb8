#include "mrvdisplaytest/SiteChecks.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRect>
#include <QSet>
#include <QThread>

#include <mrv/test/TestPaths.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <iostream>

namespace mrv::displaytest {
namespace {

QString describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

bool bareNumber(const QString& text)
{
    bool ok = false;
    text.trimmed().toLongLong(&ok);
    return ok;
}

// The window's rectangle once it stays where the window manager put it.
QRect settledRect(const XDisplay& x, const QString& window)
{
    const QDeadlineTimer deadline(kWindowWait);
    QRect last = x.outerRect(window);
    while (!deadline.hasExpired()) {
        QThread::msleep(200);
        const QRect now = x.outerRect(window);
        if (now.isValid() && now == last)
            return now;
        last = now;
    }
    return last;
}

// The window's controls that take input and all of them, as the test
// build's windows name them; (-1, -1) when the window names none.
std::pair<int, int> controls(const XDisplay& x, const QString& window)
{
    const ToolRun r = x.tool(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_MRV_CONTROLS")});
    const QString out = QString::fromLatin1(r.out);
    if (r.exitCode != 0 || !out.contains(QLatin1String("(STRING) = \"")))
        return {-1, -1};
    const QStringList n = out.section(QLatin1Char('"'), 1, 1).split(QLatin1Char(' '));
    return {n.value(0).toInt(), n.value(1).toInt()};
}

// What the installation's catalogues hold (every shipped catalogue is in
// the installation's one language): the letters they write beyond ASCII,
// and the numbers they give a text.
struct Catalogue {
    QSet<QChar> letters;
    QSet<qint64> numbers;
};

const Catalogue& catalogue()
{
    static const Catalogue c = [] {
        Catalogue out;
        const QDir lang(QString::fromUtf8(mrv::test::built("lang")));
        for (const QString& name : lang.entryList({QStringLiteral("*.txt")}, QDir::Files)) {
            QFile f(lang.filePath(name));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
                bool number = false;
                const qint64 n = line.section(QLatin1Char('\t'), 0, 0).trimmed().toLongLong(&number);
                if (!number || !line.contains(QLatin1Char('\t')))
                    continue;
                out.numbers.insert(n);
                for (const QChar ch : line.section(QLatin1Char('\t'), 1))
                    if (ch.unicode() > 127)
                        out.letters.insert(ch);
            }
        }
        return out;
    }();
    return c;
}

// A text that no catalogue of the installation's language could have
// given: it writes a letter (or the opening "¿" and "¡") beyond ASCII that
// none of its texts writes, as an untranslated literal of another
// language does.
bool foreignLetters(const QString& text)
{
    for (const QChar ch : text)
        if (ch.unicode() > 127 && (ch.isLetter() || ch == QChar(0xbf) || ch == QChar(0xa1)) &&
            !catalogue().letters.contains(ch))
            return true;
    return false;
}

// A caption that is a text's number (as a window shows it that was never
// translated): at least three digits, a number the catalogue has a text
// for; on a label also "123:".
bool textNumber(const QString& kind, const QString& text)
{
    QString t = text.trimmed();
    if (kind == QLatin1String("label")) {
        if (!t.endsWith(QLatin1Char(':')))
            return false;
        t.chop(1);
    }
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    return ok && t.size() >= 3 && t.front().isDigit() && catalogue().numbers.contains(n);
}

// The shown texts of the window's captions as the test build's windows name
// them: (kind, whole, with a picture, text, the control's class and name).
struct ShownText {
    QString kind;
    bool whole = true;
    bool icon = false;
    QString text;
    QString control;
};

QList<ShownText> shownTexts(const XDisplay& x, const QString& window)
{
    QList<ShownText> out;
    for (const QString& part : stringProperty(x, window, QStringLiteral("_MRV_TEXTS")).split(QLatin1Char(';'))) {
        const QStringList f = part.split(QLatin1Char(' '));
        if (f.size() < 5)
            continue;
        out.append({f[0], f[1] == QLatin1String("1"), f[2] == QLatin1String("1"),
                    QString::fromUtf8(QByteArray::fromPercentEncoding(f[3].toLatin1())),
                    QString::fromUtf8(QByteArray::fromPercentEncoding(f[4].toLatin1()))});
    }
    return out;
}

} // namespace

QString controlText(const XDisplay& x, const QString& window, const QString& control)
{
    for (const ShownText& t : shownTexts(x, window))
        if (t.control == control)
            return t.text;
    return {};
}

namespace {

QStringList textProblems(const XDisplay& x, const QString& window, const QString& title)
{
    QStringList problems;
    static const QHash<QString, QString> names{{QStringLiteral("label"), QStringLiteral("label")},
                                               {QStringLiteral("button"), QStringLiteral("button")},
                                               {QStringLiteral("check"), QStringLiteral("check box")},
                                               {QStringLiteral("option"), QStringLiteral("option button")},
                                               {QStringLiteral("group"), QStringLiteral("group box")},
                                               {QStringLiteral("tab"), QStringLiteral("tab")},
                                               {QStringLiteral("header"), QStringLiteral("column header")}};
    for (const ShownText& t : shownTexts(x, window)) {
        const QString kind = names.value(t.kind, t.kind);
        if (t.text.trimmed().isEmpty()) {
            // A caption that a picture does not stand in for.
            if (!t.icon && t.kind != QLatin1String("label") && t.kind != QLatin1String("group") &&
                t.kind != QLatin1String("header"))
                problems << QStringLiteral("a %1 of window \"%2\" has no text (%3)").arg(kind, title, t.control);
            continue;
        }
        if (!t.whole)
            problems << QStringLiteral("%1 text \"%2\" of window \"%3\" is cut (%4)").arg(kind, t.text, title, t.control);
        if (foreignLetters(t.text))
            problems << QStringLiteral("%1 text \"%2\" of window \"%3\" is not in the installation's language")
                            .arg(kind, t.text, title);
        if (textNumber(t.kind, t.text))
            problems << QStringLiteral("%1 text \"%2\" of window \"%3\" is a text number").arg(kind, t.text, title);
    }
    return problems;
}

// A close the window's frame offers (openbox offers one on every window
// with a title bar, whatever the window asks) that the program does not
// handle, as the test build's windows name it: closing such a window ends
// what the program meant to end elsewhere.
QStringList closeProblems(const XDisplay& x, const QString& window, const QString& title)
{
    const QString handles = stringProperty(x, window, QStringLiteral("_MRV_CLOSE"));
    if (handles != QLatin1String("0"))
        return {};
    const ToolRun r = x.tool(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_ALLOWED_ACTIONS")});
    if (!r.out.contains("_NET_WM_ACTION_CLOSE"))
        return {};
    return {QStringLiteral("window \"%1\" offers a close from its frame that the program does not handle").arg(title)};
}

} // namespace

QString stringProperty(const XDisplay& x, const QString& window, const QString& property)
{
    const ToolRun r = x.tool(QStringLiteral("xprop"), {QStringLiteral("-id"), window, property});
    const QString out = QString::fromUtf8(r.out).trimmed();
    const qsizetype first = out.indexOf(QLatin1String("(STRING) = \""));
    if (r.exitCode != 0 || first < 0 || !out.endsWith(QLatin1Char('"')))
        return {};
    const qsizetype start = out.indexOf(QLatin1Char('"'), first) + 1;
    return out.mid(start, out.size() - 1 - start);
}

bool isPopupMenu(const XDisplay& x, const QString& window)
{
    const QStringList types = x.windowTypes(window);
    if (types.contains(QLatin1String("POPUP_MENU")) || types.contains(QLatin1String("DROPDOWN_MENU")))
        return true;
    if (types.contains(QLatin1String("TOOLTIP")) || types.contains(QLatin1String("NOTIFICATION")))
        return false;
    return x.tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window}).out.contains("Override Redirect State: yes");
}

DockedWindows dockedWindows(const XDisplay& x, const QString& window)
{
    DockedWindows out;
    for (const QString& part : stringProperty(x, window, QStringLiteral("_MRV_DOCKED")).split(QLatin1Char(';'))) {
        const QStringList f = part.split(QLatin1Char(' '));
        if (f.size() < 4)
            continue;
        const bool area = f[0] == QLatin1String("area");
        const int o = area ? 1 : 0;
        if (f.size() < o + 4)
            continue;
        const QRect r(f[o].toInt(), f[o + 1].toInt(), f[o + 2].toInt(), f[o + 3].toInt());
        if (area)
            out.area = r;
        else
            out.windows.append({r, f.mid(4).join(QLatin1Char(' '))});
    }
    return out;
}

QString messageText(const XDisplay& x, const QString& window)
{
    return waitFor([&] { return stringProperty(x, window, QStringLiteral("_MRV_MESSAGE")); },
                   [](const QString& text) { return !text.isEmpty(); }, std::chrono::seconds(10));
}

QStringList tabTexts(const XDisplay& x, const QString& window)
{
    return stringProperty(x, window, QStringLiteral("_MRV_TABS")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

QStringList calendarCaptions(const XDisplay& x, const QString& window)
{
    return stringProperty(x, window, QStringLiteral("_MRV_CALENDARS")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

QStringList windowProblems(const XDisplay& x, const QString& window)
{
    QStringList problems;
    const QRect area = x.workArea();
    const QRect outer = settledRect(x, window);
    const QString title = x.title(window);
    if (!outer.isValid())
        return {QStringLiteral("window %1 (\"%2\"): no place on the screen").arg(window, title)};
    if (!area.contains(outer))
        problems << QStringLiteral("window \"%1\" at %2 lies outside the work area %3")
                        .arg(title, describe(outer), describe(area));
    const DockedWindows docked = dockedWindows(x, window);
    for (const DockedWindow& d : docked.windows)
        if (!docked.area.contains(d.rect))
            problems << QStringLiteral("window \"%1\" docked in \"%2\" at %3 runs out of the area %4")
                            .arg(d.title, title, describe(d.rect), describe(docked.area));
    if (title.trimmed().isEmpty())
        problems << QStringLiteral("window %1 has an empty title").arg(window);
    else if (bareNumber(title))
        problems << QStringLiteral("window %1 has a text number for its title: \"%2\"").arg(window, title);
    else if (foreignLetters(title))
        problems << QStringLiteral("window %1's title \"%2\" is not in the installation's language").arg(window, title);
    // The window names its controls' states right after it shows (a window
    // of the test build; others name none), and may wait a moment for what
    // it shows before it takes input.
    const QDeadlineTimer named(std::chrono::seconds(10));
    std::pair<int, int> c = controls(x, window);
    while (c.second < 0 && !named.hasExpired()) {
        QThread::msleep(100);
        c = controls(x, window);
    }
    const QDeadlineTimer deadline(kWindowWait / 4);
    while (c.first == 0 && c.second > 0 && !deadline.hasExpired()) {
        QThread::msleep(200);
        c = controls(x, window);
    }
    if (c.first == 0 && c.second > 0)
        problems << QStringLiteral("every control of window \"%1\" stays disabled (%2)").arg(title).arg(c.second);
    problems += textProblems(x, window, title);
    problems += closeProblems(x, window, title);
    return problems;
}

QString waitForPopupMenu(const XDisplay& x, qint64 pid, const QRect& notAt)
{
    const QDeadlineTimer deadline(kWindowWait);
    while (!deadline.hasExpired()) {
        for (const QString& w : x.windowsOf(pid))
            if (isPopupMenu(x, w) && (notAt.isNull() || x.outerRect(w) != notAt))
                return w;
        QThread::msleep(100);
    }
    std::cerr << "no pop-up menu of process " << pid << " appeared" << std::endl;
    return {};
}

QStringList popupProblems(const XDisplay& x, const QString& menu, QPoint pointer)
{
    QStringList problems;
    const QRect r = settledRect(x, menu);
    const QRect area = x.workArea();
    if (!r.isValid())
        return {QStringLiteral("pop-up menu %1: no place on the screen").arg(menu)};
    // A pixel either way: a menu opens beside the pointer's hot spot.
    constexpr int kSlack = 2;
    bool atPointer = false;
    if (!area.isValid() || area.contains(pointer)) {
        for (const QPoint corner : {r.topLeft(), r.topRight() + QPoint(1, 0), r.bottomLeft() + QPoint(0, 1),
                                r.bottomRight() + QPoint(1, 1)})
            atPointer = atPointer || (std::abs(corner.x() - pointer.x()) <= kSlack && std::abs(corner.y() - pointer.y()) <= kSlack);
    } else {
        // A pointer outside the work area (on a panel's icon): the menu
        // cannot have a corner there, it stands against the work area's
        // edge at the pointer, the pointer's point on that edge on its
        // outline.
        const QPoint p(std::clamp(pointer.x(), area.left(), area.right() + 1),
                       std::clamp(pointer.y(), area.top(), area.bottom() + 1));
        const bool alongX = p.x() >= r.left() - kSlack && p.x() <= r.right() + 1 + kSlack;
        const bool alongY = p.y() >= r.top() - kSlack && p.y() <= r.bottom() + 1 + kSlack;
        const bool onHorizontal = std::abs(p.y() - r.top()) <= kSlack || std::abs(p.y() - (r.bottom() + 1)) <= kSlack;
        const bool onVertical = std::abs(p.x() - r.left()) <= kSlack || std::abs(p.x() - (r.right() + 1)) <= kSlack;
        atPointer = (alongX && onHorizontal) || (alongY && onVertical);
    }
    if (!atPointer)
        problems << QStringLiteral("pop-up menu at %1 does not open at the pointer %2,%3")
                        .arg(describe(r))
                        .arg(pointer.x())
                        .arg(pointer.y());
    if (!area.contains(r))
        problems << QStringLiteral("pop-up menu at %1 lies outside the work area %2").arg(describe(r), describe(area));
    return problems;
}

QStringList dropDownProblems(const XDisplay& x, const QString& menu, const QRect& key)
{
    QStringList problems;
    const QRect r = settledRect(x, menu);
    if (!r.isValid())
        return {QStringLiteral("drop-down menu %1: no place on the screen").arg(menu)};
    // The key's button reaches a few pixels past its picture on each side.
    const QRect button = key.adjusted(-12, -12, 12, 12);
    const bool besideKey = r.left() >= button.left() && r.left() <= key.right();
    const bool under = r.top() >= key.center().y() && r.top() <= button.bottom();
    const bool over = r.bottom() <= key.center().y() && r.bottom() >= button.top();
    if (!besideKey || !(under || over))
        problems << QStringLiteral("drop-down menu at %1 does not open at its key %2").arg(describe(r), describe(key));
    const QRect area = x.workArea();
    if (!area.contains(r))
        problems << QStringLiteral("drop-down menu at %1 lies outside the work area %2").arg(describe(r), describe(area));
    return problems;
}

bool chooseFromMenu(const XDisplay& x, qint64 pid, const QString& window, QPoint at, int button, int item,
                    QStringList* problems, bool underKey)
{
    if (!x.click(window, at.x(), at.y(), button))
        return false;
    const QPoint pointer = x.pointer();
    const QString menu = waitForPopupMenu(x, pid);
    if (menu.isEmpty())
        return false;
    // A toolbar key's picture is some 16 pixels wide and high about the
    // point clicked.
    *problems += underKey ? dropDownProblems(x, menu, QRect(pointer - QPoint(8, 8), QSize(17, 17)))
                          : popupProblems(x, menu, pointer);
    QStringList keys{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80")};
    for (int i = 0; i < item; ++i)
        keys << QStringLiteral("Down");
    keys << QStringLiteral("Return");
    return x.tool(QStringLiteral("xdotool"), keys).exitCode == 0;
}

QString openTrayMenu(const XDisplay& x, const QString& icon, qint64 pid, QStringList* problems)
{
    const QRect r = x.outerRect(icon);
    if (!r.isValid()) {
        *problems << QStringLiteral("the tray icon has no place");
        return {};
    }
    const QPoint middle = r.center();
    if (!x.clickAt(middle.x(), middle.y(), 3)) {
        *problems << QStringLiteral("no click reached the tray icon");
        return {};
    }
    // The icon's own window bypasses the window manager as a menu does: it
    // is no menu, wherever the program lists it.
    const QString menu = waitForPopupMenu(x, pid, r);
    if (menu.isEmpty()) {
        *problems << QStringLiteral("the tray icon's menu did not open");
        return {};
    }
    *problems += popupProblems(x, menu, x.pointer());
    return menu;
}

} // namespace mrv::displaytest
