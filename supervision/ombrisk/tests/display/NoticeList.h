#pragma once
// The console's notice list as it shows on the display: the console selects
// the newest notice, so a new notice is a selected row below the last one.
#include "mrvdisplaytest/XDisplay.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QRect>
#include <QThread>

namespace mrv::displaytest {

// The selected row of the console's list in its picture: the picture rows
// where the selection's colour takes a good part of the list's left half
// (the row's words and icon cover the rest); empty when none.
inline QRect selectedRow(const QImage& picture)
{
    QRect row;
    if (picture.width() < 60)
        return row;
    const int half = picture.width() / 2;
    for (int y = 0; y < picture.height(); ++y) {
        int coloured = 0;
        for (int x = 0; x < half; ++x) {
            const QRgb c = picture.pixel(x, y);
            coloured += qBlue(c) > 150 && qRed(c) < 120 ? 1 : 0;
        }
        const bool selection = coloured * 10 >= half * 3;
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
