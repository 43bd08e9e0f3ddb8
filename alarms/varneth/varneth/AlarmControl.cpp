/*
 * Paints one alarm tile and turns pointer events on it into the signals MouseMove, Remove and
 * OpenAlarm. The rectangles that layoutRects derives from the widget's size serve both painting
 * and hit testing, so they are computed again on each resize. Hover has no flag of its own: the
 * tile counts as lit while current_ differs from normal_, which setHover and setAlarmState
 * maintain. Public fields such as Description are read at paint time, so a new value shows at the
 * next repaint. setSensor reads IOPopUp and the pictures when called, so both must be set before
 * it.
 */
#include "varneth/AlarmControl.h"

#include "varneth/AlarmMessage.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>

namespace mrv::varneth {

AlarmControl::AlarmControl(QWidget* parent)
    : QWidget(parent)
    , DateTime(QDateTime::currentDateTime())
{
    // Without tracking, Qt sends move events only while a button is held, and the close image
    // would not light up under a bare pointer.
    setMouseTracking(true);
    QFont f(QStringLiteral("Sans Serif"));
    f.setPointSizeF(8.25);
    setFont(f);
    layoutRects();
}

// An ioPopUp of 1 wins over every sensor code. Otherwise single codes and ranges map to a 1-based
// picture: 5 gives 4, 55 gives 13, 12 and 75 both give 3, and a code in a gap, such as 20, gives
// 0.
int AlarmControl::ImageForSensor(std::uint8_t s, std::uint8_t ioPopUp)
{
    if (ioPopUp == 1)
        return 16;
    if (s == 0)
        return 1;
    if (s >= 1 && s <= 8)
        return 4;
    switch (s) {
    case 9: return 5;
    case 10: return 6;
    case 11: return 7;
    case 12: return 3;
    case 100: return 14;
    case 101: return 15;
    case 102: return 11;
    default: break;
    }
    if (s >= 50 && s <= 69)
        return 13;
    if (s >= 70 && s <= 79)
        return 3;
    if (s >= 90 && s <= 99)
        return 12;
    return 0;
}

void AlarmControl::setSensor(std::uint8_t sensor)
{
    sensor_ = sensor;
    const int index = ImageForSensor(sensor, IOPopUp);
    // Index 0 would read before the list's start, and a list shorter than the index would be read
    // past its end.
    if (index == 0 || index > images_.size())
        return; // the picture stays as it was
    imageIndex_ = index;
    img_ = images_.at(index - 1);
    update();
}

void AlarmControl::setAlarmState(std::uint8_t state)
{
    // Taken before the colours change, since it compares the old pair; a tile under the pointer
    // then stays lit in its new state's colour.
    const bool wasHigh = current_ != normal_;
    state_ = state;
    switch (state) {
    case 1: normal_ = QColor(255, 128, 128); high_ = QColor(255, 64, 64); break;
    case 2: normal_ = QColor(128, 128, 255); high_ = QColor(64, 64, 255); break;
    case 3:
    case 4: normal_ = QColor(128, 255, 128); high_ = QColor(64, 255, 64); break;
    // Any other state is stored but keeps the previous colours.
    default: break;
    }
    current_ = wasHigh ? high_ : normal_;
    repaint();
}

void AlarmControl::CloseImgs(const QList<QPixmap>& images)
{
    if (images.size() < 2)
        return;
    closeNormal_ = images.at(0);
    closeHigh_ = images.at(1);
    closeHighShown_ = false;
    update();
}

void AlarmControl::RefreshPaint(const QString& label)
{
    // Only an extended tile takes a label, and only while it has none: the first non-empty one
    // stays.
    if (PopUpEx == 0 || !CamNm.isEmpty())
        return;
    CamNm = label;
    repaint();
}

void AlarmControl::layoutRects()
{
    const int w = width(), h = height();
    okRect_ = QRect(w - 16 - 5, 5, 16, 16);
    // QRect's two-point form includes both corners, hence each -1. At width 200 the close image
    // starts at x 179 and the strip covers x 5 to 173, y 5 to 20.
    dateRect_ = QRect(QPoint(5, okRect_.top()), QPoint(okRect_.left() - 5 - 1, okRect_.top() + 16 - 1));
    // The texts keep to the picture's first place (below the date strip),
    // wherever earlier sizes moved the picture: a layout at a small first
    // size would otherwise put them under the strip.
    const QRect first(8, 24, 32, 32);
    const int left = first.left() + first.width() + 4;
    const int right = w - first.width() - 4;
    descRect_ = QRect(QPoint(left, first.top()), QPoint(right - 1, h - 1));
    labelRect_ = QRect(QPoint(left, first.top() + descRect_.top()), QPoint(right - 1, h - 1));
    const int stripBottom = dateRect_.bottom() + 1;
    // Centres the picture in the height left under the strip: at height 101 the strip ends at 21,
    // so the top is 21 + (101 - 21 - 32) / 2 = 45.
    imgRect_.moveTo(5, stripBottom + (h - stripBottom - imgRect_.height()) / 2);
}

void AlarmControl::resizeEvent(QResizeEvent*)
{
    layoutRects();
    update();
}

void AlarmControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), current_);
    qDrawShadeRect(&p, rect(), palette(), true, 1, 0);

    if (!img_.isNull())
        p.drawPixmap(imgRect_, img_);
    const QPixmap& close = closeHighShown_ ? closeHigh_ : closeNormal_;
    if (!close.isNull())
        p.drawPixmap(okRect_, close);
    else {
        p.setPen(QPen(QColor(128, 128, 128), 2));
        p.drawLine(okRect_.topLeft() + QPoint(3, 3), okRect_.bottomRight() - QPoint(3, 3));
        p.drawLine(okRect_.topRight() + QPoint(-3, 3), okRect_.bottomLeft() + QPoint(3, -3));
    }

    QString text, label;
    if (PopUpEx == 0) {
        text = Description;
    } else {
        // For CamID -1 the description carries both texts: "A\r\nB" gives label A and text B. With
        // another CamID its first line is the text and CamNm the label.
        const QStringList lines = Description.split(QStringLiteral("\r\n"));
        if (CamID == -1) {
            if (lines.size() < 2)
                return; // nothing more to draw
            text = lines.at(1);
            label = lines.at(0);
        } else {
            if (Description.isEmpty())
                return;
            text = lines.at(0);
            label = CamNm;
        }
    }
    p.setPen(Qt::black);
    p.drawText(descRect_, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    if (!label.isEmpty())
        p.drawText(labelRect_, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, label);

    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    p.drawRoundedRect(dateRect_.adjusted(-1, -1, 1, 1), 2.5, 2.5);
    QFont small = font();
    small.setPointSize(8);
    p.setFont(small);
    p.setPen(Qt::black);
    p.drawText(dateRect_, Qt::AlignCenter | Qt::TextWordWrap, GeneralDate(ToOleDate(DateTime)));
}

void AlarmControl::setHover(bool on)
{
    const QColor want = on ? high_ : normal_;
    // Moves arrive in quick succession, so the tile is repainted only when its colour really
    // changes.
    if (want != current_) {
        current_ = want;
        repaint();
    }
}

void AlarmControl::enterEvent(QEnterEvent*) { setHover(true); }

void AlarmControl::leaveEvent(QEvent*)
{
    setHover(false);
    if (closeHighShown_) {
        closeHighShown_ = false;
        update();
    }
}

void AlarmControl::mouseMoveEvent(QMouseEvent* e)
{
    const QPointF pos = e->position();
    emit MouseMove(static_cast<int>(e->buttons()), static_cast<int>(e->modifiers()), static_cast<float>(pos.x()),
                   static_cast<float>(pos.y()));
    // While a button is held Qt keeps sending moves from outside the widget, so the position
    // decides, not the mere arrival of an event.
    setHover(rect().contains(pos.toPoint()));
    if (closeNormal_.isNull())
        return;
    // The same inset by one pixel as in mousePressEvent, so the image is lit exactly where a press
    // removes the tile.
    const bool inside = okRect_.adjusted(1, 1, -1, -1).contains(pos.toPoint());
    if (inside != closeHighShown_) {
        closeHighShown_ = inside;
        update();
    }
}

void AlarmControl::mousePressEvent(QMouseEvent* e)
{
    if (okRect_.adjusted(1, 1, -1, -1).contains(e->position().toPoint())) {
        // Set before the signal, so that a directly connected slot already finds it true.
        OkClick = true;
        emit Remove();
    }
}

void AlarmControl::mouseDoubleClickEvent(QMouseEvent*) { emit OpenAlarm(); }

} // namespace mrv::varneth
