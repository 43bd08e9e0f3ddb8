/*
 * Keeps one zone rectangle in two forms, widget pixels on the picture and frame pixels in the Tag.
 * A press notes the grabbed edges, the pointer and the geometry; moves work from those starting
 * values until the release drops the grab. A drag or resize ends in writeTag, while placeFromTag
 * goes the other way and holds the Tag still. Painting takes the zone's part of the owner's back
 * buffer, so the picture and the buffer have to share coordinates.
 */
#include "smartsearch/SearchZone.h"

#include "smartsearch/frmSmartSearch.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace mrv::smartsearch {
namespace {

const QColor kZoneColour(192, 192, 255);

} // namespace

SearchZone::SearchZone(frmSmartSearch& owner, int index, QWidget* picture)
    : QWidget(picture), owner_(owner), index_(index)
{
    setObjectName(QStringLiteral("Rgn%1").arg(index));
    // 1080 x 885 twips.
    resize(72, 59);
    hide();
}

void SearchZone::setSelected(bool on)
{
    selected_ = on;
    update();
}

void SearchZone::writeTag()
{
    const QWidget* pic = parentWidget();
    const QSize frame = owner_.m_FrameSizePx;
    if (!pic || pic->width() <= 0 || pic->height() <= 0 || frame.isEmpty())
        return;
    // Each axis has its own scale: with a frame 1920 wide on a picture 640 wide, x = 100 is
    // written as 300.
    const double fx = static_cast<double>(frame.width()) / pic->width();
    const double fy = static_cast<double>(frame.height()) / pic->height();
    const QLocale locale;
    Tag = QStringList{locale.toString(x() * fx, 'g', 15), locale.toString(y() * fy, 'g', 15),
                      locale.toString(width() * fx, 'g', 15), locale.toString(height() * fy, 'g', 15)}
              .join(QLatin1Char('#'));
}

void SearchZone::placeFromTag(const QRect& geometry)
{
    // For a visible zone setGeometry delivers the resize event before it returns; the flag keeps
    // that event from rewriting the Tag from rounded pixels.
    placing_ = true;
    setGeometry(geometry);
    placing_ = false;
}

void SearchZone::resizeEvent(QResizeEvent*)
{
    if (!placing_)
        writeTag();
}

void SearchZone::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kZoneColour);
    if (!owner_.m_BackBuffer.isNull()) {
        p.setOpacity(kAlpha / 255.0);
        p.drawImage(rect(), owner_.m_BackBuffer, geometry());
        p.setOpacity(1);
    }
    if (selected_) {
        // The sizing border.
        QPen pen(palette().color(QPalette::Highlight));
        pen.setWidth(kBorder);
        p.setPen(pen);
        p.drawRect(rect().adjusted(kBorder / 2, kBorder / 2, -kBorder / 2, -kBorder / 2));
    }
}

void SearchZone::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || owner_.m_Searching)
        return;
    const QPoint at = event->position().toPoint();
    const int edge = kBorder * 2;
    // The edges are read before SelectZone below sets selected_, so the press that first selects a
    // zone moves it, even at its border.
    left_ = selected_ && at.x() < edge;
    top_ = selected_ && at.y() < edge;
    right_ = selected_ && at.x() >= width() - edge;
    bottom_ = selected_ && at.y() >= height() - edge;
    grab_ = left_ || top_ || right_ || bottom_ ? Grab::Resize : Grab::Move;
    grabAt_ = mapToParent(at);
    grabGeometry_ = geometry();
    owner_.SelectZone(index_);
    raise();
}

void SearchZone::mouseMoveEvent(QMouseEvent* event)
{
    if (grab_ == Grab::None || !(event->buttons() & Qt::LeftButton))
        return;
    const QWidget* pic = parentWidget();
    const QPoint inPic = mapToParent(event->position().toPoint());
    const QRect g = grabGeometry_;
    if (grab_ == Grab::Resize) {
        // The edges held move with the pointer, inside the picture, and
        // leave the zone no smaller than its border.
        const QPoint d = inPic - grabAt_;
        const int least = kBorder * 3;
        // r and b are one past the last pixel, unlike QRect::right(); a zone at 50, 72 wide, has r
        // = 122, so its left edge stops at 110.
        int l = g.left(), t = g.top(), r = g.left() + g.width(), b = g.top() + g.height();
        if (left_)
            l = std::clamp(g.left() + d.x(), 0, r - least);
        if (right_)
            r = std::clamp(r + d.x(), l + least, pic->width());
        if (top_)
            t = std::clamp(g.top() + d.y(), 0, b - least);
        if (bottom_)
            b = std::clamp(b + d.y(), t + least, pic->height());
        setGeometry(l, t, r - l, b - t);
        writeTag();
        return;
    }
    // Dropped where the pointer is, kept inside the picture.
    int left = g.left() + inPic.x() - grabAt_.x();
    if (left < 0)
        left = 0;
    if (left + width() > pic->width())
        left = pic->width() - width();
    int top = g.top() + inPic.y() - grabAt_.y();
    if (top < 0)
        top = 0;
    if (top + height() > pic->height())
        top = pic->height() - height();
    move(left, top);
    // A move sends no resize event, so the Tag is written here; the repaint then brings in the
    // picture part now under the zone.
    writeTag();
    update();
}

void SearchZone::mouseReleaseEvent(QMouseEvent*)
{
    grab_ = Grab::None;
}

} // namespace mrv::smartsearch
