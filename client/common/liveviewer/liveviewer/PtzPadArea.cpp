/*
 * Paints the steering surface and passes mouse events on as signals; it does not move the cursor
 * circle itself, so its window has to call setCursorAt.
 */
#include "liveviewer/PtzPadArea.h"

#include <QMouseEvent>
#include <QPainter>

namespace mrv::client {

PtzPadArea::PtzPadArea(QColor background, QColor cursor, int lineWidth, QWidget* parent)
    : QWidget(parent), background_(background), cursorColour_(cursor), lineWidth_(lineWidth)
{
    // Qt no longer clears the background, which the full fill in paintEvent makes up for.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PtzPadArea::setCursorAt(QPoint centre)
{
    cursor_ = centre.isNull() ? rect().center() : centre;
    update();
}

void PtzPadArea::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), background_);
    p.setPen(QPen(Qt::white, lineWidth_));
    p.drawLine(width() / 2, 0, width() / 2, height());
    p.drawLine(0, height() / 2, width(), height() / 2);
    if (cursorColour_.isValid()) {
        // Before the first setCursorAt the centre is worked out at each paint, so it follows the
        // widget's size.
        const QPoint c = cursor_.isNull() ? rect().center() : cursor_;
        p.setPen(Qt::white);
        p.setBrush(cursorColour_);
        p.drawEllipse(c, 8, 8);
    }
}

void PtzPadArea::mousePressEvent(QMouseEvent* e) { emit pressed(e->button(), e->position()); }
void PtzPadArea::mouseMoveEvent(QMouseEvent* e) { emit moved(e->buttons(), e->position()); }
void PtzPadArea::mouseReleaseEvent(QMouseEvent* e) { emit released(e->button()); }

} // namespace mrv::client
