/*
 * Paints the result graph with its threshold, range and position markers, and turns mouse drags on
 * them into changes of the owner's state. The markers are cached as pixel positions: layoutLines
 * derives them from the owner's frames and threshold, while a drag sets the pixel first and
 * derives the owner's value from it. A press picks one drag mode, moves act on that mode, and the
 * release ends it.
 */
#include "smartsearch/ResultBar.h"

#include "smartsearch/frmSmartSearch.h"

#include "recording/CRecording.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace mrv::smartsearch {
namespace {

// Under the default rounding mode halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
std::int64_t nearest(double x)
{
    return static_cast<std::int64_t>(std::nearbyint(x));
}

} // namespace

QPixmap ResultBar::handlePicture(QRgb colour)
{
    QPixmap picture(kHandle, kHandle);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(QColor::fromRgb(colour));
    p.setBrush(QColor::fromRgb(colour));
    // The pen adds a pixel at the right and bottom, so -3 there matches the 2 at left and top: a 2
    // pixel transparent margin all round.
    p.drawRect(QRect(0, 0, kHandle, kHandle).adjusted(2, 2, -3, -3));
    return picture;
}

ResultBar::ResultBar(frmSmartSearch& owner, QWidget* parent) : QWidget(parent), owner_(owner)
{
    setObjectName(QStringLiteral("picRec"));
    setFixedHeight(kHeight);
    setMouseTracking(false);
}

BarArea ResultBar::area() const
{
    // Margins of 16 pixels at left, right and top; the graph reaches the bottom edge. A 500 pixel
    // wide bar gives left 16 and width 468.
    return {16, static_cast<double>(width() - 32), 16, static_cast<double>(height() - 16)};
}

void ResultBar::layoutLines()
{
    const BarArea a = area();
    // The scale is stored in the view first, because the view is then handed to XOfIndex for the
    // three x positions.
    owner_.m_View.pixelsPerIndex = SectionNav::PixelsPerIndex(a, owner_.m_View.first, owner_.m_View.last);
    // m_CurrentFrame counts from 1 and the view from 0, so frame 1 is index 0. The search bounds
    // are indices already.
    shTotRet = SectionNav::XOfIndex(owner_.m_View, a, owner_.m_CurrentFrame - 1);
    shIni = SectionNav::XOfIndex(owner_.m_View, a, owner_.m_SearchFirst);
    shfin = SectionNav::XOfIndex(owner_.m_View, a, owner_.m_SearchLast);
    ShRec = static_cast<double>(nearest(SectionNav::YOfResult(a, owner_.m_Threshold)));
    update();
}

void ResultBar::PlaceMarker(std::int32_t frame)
{
    shTotRet = SectionNav::XOfIndex(owner_.m_View, area(), frame - 1);
    update();
}

void ResultBar::clear()
{
    graphShown = false;
    update();
}

QRect ResultBar::handleBlue() const
{
    return {static_cast<int>(shTotRet) - kHandle / 2, 0, kHandle, kHandle};
}

QRect ResultBar::handleGreen() const
{
    return {static_cast<int>(shIni) - kHandle / 2, height() - kHandle, kHandle, kHandle};
}

QRect ResultBar::handleRed() const
{
    return {static_cast<int>(shfin) - kHandle / 2, height() - kHandle, kHandle, kHandle};
}

QRect ResultBar::handleThreshold(int end) const
{
    const BarArea a = area();
    // The threshold handles sit just outside the graph, end 0 at the left and end 1 at the right,
    // so they cover no columns.
    const int left = end == 0 ? static_cast<int>(a.left) - kHandle : static_cast<int>(a.left + a.width);
    return {left, static_cast<int>(ShRec) - kHandle / 2, kHandle, kHandle};
}

void ResultBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const BarArea a = area();
    p.setPen(Qt::black);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.drawRect(QRectF(a.left, a.top, a.width - 1, a.height - 1));
    if (graphShown) {
        // One line per pixel column, inside the frame: with left 16 and width 468 the columns run
        // from 17 to 482, the frame being at 16 and 483.
        for (auto x = nearest(a.left + 1); x <= nearest(a.left + a.width - 2); ++x) {
            float r = SectionNav::ColumnResult(owner_.m_Results, owner_.m_View, a, static_cast<std::int32_t>(x));
            const bool hit = r >= owner_.m_Threshold;
            double shown = r;
            // Results of 25 and more share one height, just above 25: a graph height of 102 gives
            // 101 * 25 / 100 = 25.25. The colour was already chosen from the uncapped result.
            if (shown >= 25)
                shown = (a.height - 1) * 25 / (a.height - 2);
            p.setPen(hit ? QColor(255, 0, 0) : QColor(0, 0, 0));
            p.drawLine(QPointF(static_cast<double>(x), a.top + a.height - 1),
                       QPointF(static_cast<double>(x), SectionNav::YOfResult(a, shown)));
        }
    }
    // The threshold line and its handles.
    p.setPen(QColor(255, 128, 0));
    p.drawLine(QPointF(a.left, ShRec), QPointF(a.left + a.width, ShRec));
    p.setBrush(QColor(255, 128, 0));
    for (int end = 0; end < 2; ++end)
        p.drawRect(handleThreshold(end).adjusted(3, 3, -3, -3));
    // The search range.
    if (rangeShown) {
        p.setPen(QColor::fromRgb(kStart));
        p.setBrush(QColor::fromRgb(kStart));
        p.drawLine(QPointF(shIni, 0), QPointF(shIni, height()));
        p.drawRect(handleGreen().adjusted(2, 2, -2, -2));
        p.setPen(QColor::fromRgb(kEnd));
        p.setBrush(QColor::fromRgb(kEnd));
        p.drawLine(QPointF(shfin, 0), QPointF(shfin, height()));
        p.drawRect(handleRed().adjusted(2, 2, -2, -2));
    }
    // The frame shown.
    p.setPen(QColor::fromRgb(kPosition));
    p.setBrush(QColor::fromRgb(kPosition));
    p.drawLine(QPointF(shTotRet, 0), QPointF(shTotRet, height()));
    p.drawRect(handleBlue().adjusted(2, 2, -2, -2));
    if (selectionShown) {
        // Difference with white inverts what lies beneath, so the selection must be painted last
        // to keep graph and markers visible through it.
        p.setCompositionMode(QPainter::CompositionMode_Difference);
        p.fillRect(QRectF(selectionLeft, a.top + 1, selectionWidth, a.height - 2), Qt::white);
    }
}

void ResultBar::resizeEvent(QResizeEvent*)
{
    layoutLines();
}

void ResultBar::mousePressEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    const QPoint pt = at.toPoint();
    m_DragCursor = m_DragFirst = m_DragLast = m_DragThreshold = false;
    // The order of the tests decides between overlapping handles: position, then start, then end,
    // then threshold. Only a press that misses them all can begin a selection.
    if (handleBlue().contains(pt)) {
        m_DragCursor = true;
        return;
    }
    if (rangeShown && handleGreen().contains(pt)) {
        m_DragFirst = true;
        return;
    }
    if (rangeShown && handleRed().contains(pt)) {
        m_DragLast = true;
        return;
    }
    if (handleThreshold(0).contains(pt) || handleThreshold(1).contains(pt)) {
        m_DragThreshold = true;
        return;
    }
    const BarArea a = area();
    if (event->button() == Qt::LeftButton && at.x() >= a.left && at.x() <= a.left + a.width && at.y() >= a.top) {
        m_Selecting = true;
        selectionLeft = at.x();
        selectionWidth = 1;
        // The selection only grows to the right and stays over the graph.
        const QPoint topLeft(static_cast<int>(nearest(event->globalPosition().x())),
                             static_cast<int>(nearest(mapToGlobal(QPointF(0, a.top)).y())));
        // Right and bottom are the first pixels outside.
        const QPoint bottomRight(
            std::max(static_cast<int>(nearest(mapToGlobal(QPointF(a.left + a.width, 0)).x())) - 1, topLeft.x()),
            mapToGlobal(QPoint(0, height())).y() - 1);
        // Kept in global coordinates. A QRect made from two corners includes both, hence the minus
        // one on each; the max keeps a press on the graph's right edge from giving an inverted
        // rectangle.
        clip_ = QRect(topLeft, bottomRight);
        selectionShown = true;
        update();
    }
}

// Holds the pointer inside clip_ during a selection, moving the real cursor back when it strays,
// and returns the held point in widget coordinates. With an empty clip_ the event's position comes
// back unchanged.
QPointF ResultBar::confinePointer(const QMouseEvent& event)
{
    const QPointF global = event.globalPosition();
    if (clip_.isEmpty() || warping_)
        return event.position();
    const QPointF held(std::clamp(global.x(), static_cast<double>(clip_.left()), static_cast<double>(clip_.right())),
                       std::clamp(global.y(), static_cast<double>(clip_.top()), static_cast<double>(clip_.bottom())));
    if (held != global) {
        // Moving the pointer may deliver a move of its own: that one is
        // inside already.
        warping_ = true;
        QCursor::setPos(held.toPoint());
        warping_ = false;
    }
    return mapFromGlobal(held);
}

void ResultBar::hideEvent(QHideEvent*)
{
    // Hiding can cut a selection short before its release arrives, so dragging and confinement end
    // here too.
    m_Selecting = false;
    clip_ = {};
}

void ResultBar::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const BarArea a = area();
    const double x = std::clamp(event->position().x(), a.left + 1, a.left + a.width - 2);
    const auto total = owner_.m_Recording ? owner_.m_Recording->TotalFrames() : 0;
    const auto indexAt = [&](double px) {
        // Without a recording the total is 0; the inner max keeps the upper bound at 0, since
        // std::clamp needs bounds in order, and the index is then 0.
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(
            nearest(SectionNav::IndexAtX(owner_.m_View, a, px)), 0, std::max<std::int64_t>(total - 1, 0)));
    };
    if (m_DragCursor) {
        shTotRet = x;
        update();
        // Back from index to frame number: index 0 is frame 1.
        owner_.SetFrame(indexAt(std::floor(shTotRet)) + 1, false, true, false);
    } else if (m_DragFirst) {
        // Start and end stay at least a pixel apart: with the end at 200, dragging the start to
        // 205 leaves it at 199.
        shIni = x < shfin ? x : shfin - 1;
        owner_.m_SearchFirst = indexAt(static_cast<double>(nearest(shIni)));
        owner_.ShowMarkerTime(1);
        update();
    } else if (m_DragLast) {
        shfin = x > shIni ? x : shIni + 1;
        owner_.m_SearchLast = indexAt(static_cast<double>(nearest(shfin)));
        owner_.ShowMarkerTime(2);
        update();
    } else if (m_DragThreshold) {
        ShRec = std::clamp(event->position().y(), a.top + 1, a.top + a.height - 2);
        owner_.m_Threshold = static_cast<float>(SectionNav::ThresholdAtY(a, ShRec));
        // Column colours depend on the threshold, so the graph has to be drawn again, not just the
        // line.
        owner_.DrawResultGraph();
    } else if (m_Selecting) {
        selectionWidth = std::min(confinePointer(*event).x(), a.left + a.width) - selectionLeft;
        update();
    }
}

void ResultBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_Selecting) {
        const BarArea a = area();
        // The final width must be taken before clip_ is emptied, as that switches the confinement
        // off. selectionShown stays set, so the selection remains visible after the release.
        selectionWidth = std::min(confinePointer(*event).x(), a.left + a.width) - selectionLeft;
        m_Selecting = false;
        clip_ = {};
        update();
    }
    m_DragCursor = m_DragFirst = m_DragLast = m_DragThreshold = false;
}

} // namespace mrv::smartsearch
