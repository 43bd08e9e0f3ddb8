#pragma once
// What the site scenarios do with the map window, as the operator does it:
// the ground its pictures are drawn on, and the way into "Add objects".
#include "mrvdisplaytest/SiteChecks.h"
#include "mrvdisplaytest/WindowPicture.h"
#include "mrvdisplaytest/XDisplay.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

namespace mrv::displaytest {

// The one colour of the scenarios' map pictures, so that an icon shows as
// anything else.
inline const QColor kMapGround(10, 200, 30);

// Where the map's picture lies in the main window's picture.
inline QRect mapGround(const QImage& shown) { return colourBox(shown, kMapGround.rgb()); }

// The map's edit and add keys, about the picture at `ground`.
inline QPoint mapEditKey(const QRect& ground) { return ground.topLeft() + QPoint(102, -15); }
inline QPoint mapAddKey(const QRect& ground) { return ground.topLeft() + QPoint(127, -15); }

// Shows the map's toolbar with a click on the strip under its title (once
// the edit key's picture shows, not after a time), turns edit mode on and
// opens "Add objects" with the add key: the dialog, empty when none opened.
inline QString openAddObjects(const XDisplay& x, const QString& main, const QRect& ground, qint64 pid)
{
    const QPoint strip = ground.topLeft() + QPoint(303, -34), edit = mapEditKey(ground), add = mapAddKey(ground);
    if (!x.click(main, strip.x(), strip.y()))
        return {};
    const auto editKeyShown = [&] {
        const QImage shown = x.picture(main);
        int ink = 0;
        for (int dy = -8; dy <= 8; ++dy)
            for (int dx = -8; dx <= 8; ++dx)
                ink += shown.pixelColor(edit + QPoint(dx, dy)).lightness() < 80;
        return ink >= 10;
    };
    if (!waitFor(editKeyShown, [](bool b) { return b; }) || !x.click(main, edit.x(), edit.y()) ||
        !x.click(main, add.x(), add.y()))
        return {};
    return x.waitForWindow(QStringLiteral("^Add objects$"), pid);
}

} // namespace mrv::displaytest
