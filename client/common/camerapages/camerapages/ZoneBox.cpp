#include "camerapages/ZoneBox.h"

#include "camerapages/MotionZoneEditor.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace mrv::client {

namespace {
constexpr int kBlendAlpha = 150;
}

void BlendZone(QPainter& painter, const QImage& picture, const QRect& source, const QRect& target,
                 const QColor& highlight)
{
    painter.fillRect(target, highlight);
    if (picture.isNull() || target.isEmpty())
        return;
    painter.setOpacity(kBlendAlpha / 255.0);
    painter.drawImage(target, picture, source);
    painter.setOpacity(1.0);
}

ZoneBox::ZoneBox(MotionZoneEditor& editor, int index, QWidget* parent) : QWidget(parent), editor_(editor), index_(index)
{
    setObjectName(QStringLiteral("Rgn%1").arg(index));
    setMouseTracking(true);
}

void ZoneBox::setSelected(bool selected)
{
    selected_ = selected;
    update();
}

void ZoneBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor highlight = palette().color(QPalette::Highlight);
    const int b = border();
    const QRect inner(b, b, width() - 2 * b, height() - 2 * b);
    BlendZone(painter, editor_.picture(), QRect(x() + b, y() + b, inner.width(), inner.height()), inner, highlight);
    if (b > 0) {
        painter.setPen(QPen(palette().color(QPalette::Dark), 1));
        painter.setBrush(Qt::NoBrush);
        for (int i = 0; i < b; ++i)
            painter.drawRect(rect().adjusted(i, i, -1 - i, -1 - i));
    }
}

int ZoneBox::edgesAt(const QPoint& p) const
{
    if (!selected_)
        return None;
    const int grip = kFrame + 2;
    int edges = None;
    if (p.x() < grip)
        edges |= Left;
    else if (p.x() >= width() - grip)
        edges |= Right;
    if (p.y() < grip)
        edges |= Top;
    else if (p.y() >= height() - grip)
        edges |= Bottom;
    return edges;
}

void ZoneBox::mousePressEvent(QMouseEvent* event)
{
    if (event->buttons() != Qt::LeftButton || editor_.dragLocked())
        return;
    grab_ = event->position().toPoint();
    resizing_ = edgesAt(grab_);
    moving_ = resizing_ == None;
    editor_.SelectZone(index_);
}

void ZoneBox::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || editor_.dragLocked())
        return;
    const QPoint inPicture = mapToParent(event->position().toPoint());
    if (moving_) {
        editor_.MoveZone(*this, inPicture - grab_);
    } else if (resizing_ != None) {
        QRect g = geometry();
        if (resizing_ & Left)
            g.setLeft(std::min(inPicture.x(), g.right() - 2 * kFrame));
        if (resizing_ & Right)
            g.setRight(std::max(inPicture.x(), g.left() + 2 * kFrame));
        if (resizing_ & Top)
            g.setTop(std::min(inPicture.y(), g.bottom() - 2 * kFrame));
        if (resizing_ & Bottom)
            g.setBottom(std::max(inPicture.y(), g.top() + 2 * kFrame));
        editor_.ResizeZone(*this, g);
    }
}

void ZoneBox::mouseReleaseEvent(QMouseEvent*)
{
    moving_ = false;
    resizing_ = None;
}

} // namespace mrv::client
