/*
 * Paints the zoom scale with its red marker and turns left-button presses into a signal carrying
 * position and bar width, and releases into a second signal; it keeps only the marker's place and
 * sends nothing to a camera itself.
 */
#include "liveviewer/PtzZoomBar.h"

#include "liveviewer/PtzPadSpeeds.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace mrv::client {

PtzZoomBar::PtzZoomBar(int markerOffset, int markerWidth, QWidget* parent)
    : QWidget(parent), markerOffset_(markerOffset), markerWidth_(markerWidth)
{
}

void PtzZoomBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The scale: from wide (light) to tele (dark), with a border.
    QLinearGradient scale(0, 0, width(), 0);
    scale.setColorAt(0, QColor(230, 230, 230));
    scale.setColorAt(1, QColor(70, 70, 70));
    p.fillRect(rect(), scale);
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(QPen(Qt::red, markerWidth_));
    p.drawLine(marker_, 0, marker_, height());
}

void PtzZoomBar::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const double x = e->position().x();
    // Only the marker takes the offset; the signal reports the click itself. With offset -1, a
    // click at 40 draws the marker at 39.
    marker_ = static_cast<int>(std::lround(x)) + markerOffset_;
    update();
    emit clicked(PadRound(x), static_cast<std::int16_t>(width()));
}

void PtzZoomBar::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        emit released();
}

} // namespace mrv::client
