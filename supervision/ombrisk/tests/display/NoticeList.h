#pragma once
// The console's notice list as it shows on the display: the console selects
// the newest notice, so a new notice is a selected row below the last one.
#include "mrvdisplaytest/XDisplay.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QRect>
#include <QThread>

namespace mrv::displaytest {

// The selected row of the console's list in its picture: the rows of the
// selection's colour down a column left of the list's middle; empty when
// none.
inline QRect selectedRow(const QImage& picture)
{
    QRect row;
    if (picture.width() < 60)
        return row;
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb c = picture.pixel(50, y);
        const bool selection = qBlue(c) > 150 && qRed(c) < 120;
        if (selection && row.isNull())
            row = QRect(0, y, picture.width(), 1);
        else if (selection && y == row.bottom() + 1)
            row.setBottom(y);
        else if (!row.isNull())
            break;
    }
    return row;
}

// The picture once its selected row lies below `below` (a row of the
// console's list); after the wait the last one.
inline QImage pictureSelectingBelow(const XDisplay& x, const QString& window, int below,
                                    std::chrono::seconds wait = kWindowWait)
{
    const QDeadlineTimer deadline(wait);
    QImage shot;
    do {
        shot = x.picture(window);
        if (const QRect row = shot.isNull() ? QRect() : selectedRow(shot); !row.isNull() && row.top() > below)
            break;
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return shot;
}

} // namespace mrv::displaytest
