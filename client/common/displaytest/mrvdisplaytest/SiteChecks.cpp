#include "mrvdisplaytest/SiteChecks.h"

#include <QDeadlineTimer>
#include <QRect>
#include <QThread>

#include <cstdlib>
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

bool isPopupMenu(const XDisplay& x, const QString& window)
{
    const QStringList types = x.windowTypes(window);
    return types.contains(QLatin1String("POPUP_MENU")) || types.contains(QLatin1String("DROPDOWN_MENU"));
}

} // namespace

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
    if (title.trimmed().isEmpty())
        problems << QStringLiteral("window %1 has an empty title").arg(window);
    else if (bareNumber(title))
        problems << QStringLiteral("window %1 has a text number for its title: \"%2\"").arg(window, title);
    return problems;
}

QString waitForPopupMenu(const XDisplay& x, qint64 pid)
{
    const QDeadlineTimer deadline(kWindowWait);
    while (!deadline.hasExpired()) {
        for (const QString& w : x.windowsOf(pid))
            if (isPopupMenu(x, w))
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
    for (const QPoint corner : {r.topLeft(), r.topRight() + QPoint(1, 0), r.bottomLeft() + QPoint(0, 1),
                                r.bottomRight() + QPoint(1, 1)})
        atPointer = atPointer || (std::abs(corner.x() - pointer.x()) <= kSlack && std::abs(corner.y() - pointer.y()) <= kSlack);
    if (!atPointer)
        problems << QStringLiteral("pop-up menu at %1 does not open at the pointer %2,%3")
                        .arg(describe(r))
                        .arg(pointer.x())
                        .arg(pointer.y());
    if (!area.contains(r))
        problems << QStringLiteral("pop-up menu at %1 lies outside the work area %2").arg(describe(r), describe(area));
    return problems;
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
    const QString menu = waitForPopupMenu(x, pid);
    if (menu.isEmpty()) {
        *problems << QStringLiteral("the tray icon's menu did not open");
        return {};
    }
    *problems += popupProblems(x, menu, x.pointer());
    return menu;
}

} // namespace mrv::displaytest
