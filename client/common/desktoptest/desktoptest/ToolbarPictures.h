#pragma once
// For the programs' tests: every visible key of a toolbar shows its picture
// above its caption, and a disabled key shows it greyed.
#include "desktoptest/DesktopTest.h"

#include <QAction>
#include <QImage>
#include <QToolBar>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <cstdlib>

namespace mrv::desktoptest {

// Some pixel is not grey.
inline bool hasColour(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (std::abs(qRed(c) - qGreen(c)) > 12 || std::abs(qGreen(c) - qBlue(c)) > 12 ||
                std::abs(qRed(c) - qBlue(c)) > 12)
                return true;
        }
    return false;
}

// The band of a key that holds its picture, in toolbar pixels: the key's
// top, as tall as the toolbar's pictures (the caption lies below it).
inline QImage pictureBand(QToolBar* bar, QAction* action)
{
    QWidget* key = bar->widgetForAction(action);
    const QRect band(key->mapTo(bar, QPoint(0, 0)), QSize(key->width(), bar->iconSize().height() + 2));
    return bar->grab().toImage().copy(band);
}

// Checks every visible key (widgets a toolbar holds are no keys); the
// toolbar as drawn goes to grabFile when one is named. Keys are left enabled
// or disabled as they were.
inline void expectKeysShowPictures(QToolBar* bar, const QString& grabFile = {})
{
    if (!grabFile.isEmpty())
        bar->grab().save(grabFile);
    int keys = 0;
    for (QAction* a : bar->actions()) {
        if (a->isSeparator() || !a->isVisible() || qobject_cast<QWidgetAction*>(a))
            continue;
        SCOPED_TRACE(a->objectName().toStdString());
        ASSERT_NE(bar->widgetForAction(a), nullptr);
        ++keys;
        EXPECT_FALSE(a->icon().isNull());
        const bool enabled = a->isEnabled();
        a->setEnabled(true);
        const QImage normal = pictureBand(bar, a);
        a->setEnabled(false);
        const QImage greyed = pictureBand(bar, a);
        a->setEnabled(enabled);
        EXPECT_TRUE(grabContent(normal).drawn);
        EXPECT_TRUE(grabContent(greyed).drawn);
        EXPECT_NE(normal, greyed);
        EXPECT_FALSE(hasColour(greyed));
    }
    EXPECT_GT(keys, 0);
}

} // namespace mrv::desktoptest
