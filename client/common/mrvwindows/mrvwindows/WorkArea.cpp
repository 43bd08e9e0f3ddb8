/*
 * Computes where a window may stand and moves it there. FitRect is plain rectangle arithmetic,
 * WorkAreaOf finds the area, and FitIntoWorkArea applies the two to a live window. A null area
 * means that none is known: FitRect then returns its input and the window stays put.
 */
#include "mrvwindows/WorkArea.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace mrv::windows {

QRect FitRect(const QRect& outer, const QRect& available)
{
    if (!available.isValid())
        return outer;
    // Shrinking comes first, so that the left and top corrections below cannot push the far edges
    // out again. With 100 pixels available from 0, a window at 80 and 150 wide becomes 100 wide,
    // then moves left to 0.
    QRect r(outer.topLeft(), QSize(std::min(outer.width(), available.width()),
                                   std::min(outer.height(), available.height())));
    if (r.right() > available.right())
        r.moveRight(available.right());
    if (r.bottom() > available.bottom())
        r.moveBottom(available.bottom());
    if (r.left() < available.left())
        r.moveLeft(available.left());
    if (r.top() < available.top())
        r.moveTop(available.top());
    return r;
}

QRect WorkAreaOf(const QWidget* frame)
{
    if (!frame)
        return {};
    if (const auto* sub = qobject_cast<const QMdiSubWindow*>(frame)) {
        // An area not laid out yet has no size to go by.
        const QMdiArea* area = sub->mdiArea();
        return area && area->isVisible() ? area->viewport()->rect() : QRect();
    }
    const QRect outer = frame->frameGeometry();
    // A window across two screens counts as being on the one that holds its middle. The lookup
    // gives null when that point lies on no screen, hence the fallbacks.
    QScreen* screen = QGuiApplication::screenAt(outer.center());
    if (!screen)
        screen = frame->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QRect PlaceClearOf(QSize size, const QRect& clear, const QRect& available)
{
    // QRect::right() is the last column inside, hence the + 1: a rectangle at 100, 50 wide, ends
    // at 149 and its neighbour starts at 150.
    const QPoint tries[] = {{clear.right() + 1, clear.top()},
                            {clear.left() - size.width(), clear.top()},
                            {clear.left(), clear.bottom() + 1},
                            {clear.left(), clear.top() - size.height()}};
    for (const QPoint& at : tries) {
        const QRect r = FitRect(QRect(at, size), available);
        // Fitting may push a candidate back over `clear`. With 200 pixels available and `clear` at
        // 100 to 149, a window 80 wide tried at 150 is pulled back to 120 and rejected; the left
        // try, 20 to 99, passes.
        if (!r.intersects(clear) && available.contains(r))
            return r;
    }
    return {};
}

void FitIntoWorkArea(QWidget* frame)
{
    // In these states the window's size and place follow from the state, not from its own
    // geometry.
    if (!frame || frame->isFullScreen() || frame->isMaximized() || frame->isMinimized())
        return;
    const QRect outer = frame->frameGeometry();
    const QRect fitted = FitRect(outer, WorkAreaOf(frame));
    if (fitted == outer)
        return;
    // The frame's decorations stay what they are: the inside gives up what
    // the frame must.
    if (fitted.size() != outer.size())
        frame->resize(std::max(1, frame->width() - (outer.width() - fitted.width())),
                      std::max(1, frame->height() - (outer.height() - fitted.height())));
    // For a top-level window move() places the frame's corner, not the inside's, so the outer
    // rectangle's corner is right here.
    frame->move(fitted.topLeft());
}

namespace {

// Fits its window again at the first move or resize after which the window
// has a frame, then goes.
class RefitOnceFramed : public QObject {
public:
    // Being a child of the window, the filter goes with it even if no frame ever comes.
    explicit RefitOnceFramed(QWidget* window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            && window_->frameGeometry() != window_->geometry()) {
            FitIntoWorkArea(window_);
            // Deletion is deferred because this object's own handler is still running.
            deleteLater();
            window_->removeEventFilter(this);
        }
        return false;
    }

private:
    QWidget* window_;
};

} // namespace

void FitIntoWorkAreaOnceFramed(QWidget* window)
{
    if (!window)
        return;
    FitIntoWorkArea(window);
    // Equal rectangles mean no frame yet. A docked sub-window is not a window in Qt's sense, so it
    // gets the first fit only.
    if (window->isWindow() && window->frameGeometry() == window->geometry())
        window->installEventFilter(new RefitOnceFramed(window));
}

} // namespace mrv::windows
