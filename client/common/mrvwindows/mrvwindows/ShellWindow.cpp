#include "mrvwindows/ShellWindow.h"
#include "mrvwindows/WorkArea.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <utility>

namespace mrv::windows {
namespace {
std::atomic<std::int32_t> gNextHandle{0x1000};
QPointer<QMdiArea> gDockArea;
// The window manager's frame around the last floating window that had one.
QMargins gFrameSeen;
} // namespace

ShellWindow::ShellWindow(const QString& title, QWidget* parent)
    : QWidget(parent, Qt::Window), hwnd_(gNextHandle += 4)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    resize(320, 240);
    // New windows open docked in the main window's area.
    if (gDockArea) {
        setParent(gDockArea->window(), floatingFlags());
        setChkTopSt(true);
    }
}

ShellWindow::ShellWindow(const QString& title, QWidget* parent, Embedded)
    : QWidget(parent, Qt::Widget), hwnd_(gNextHandle += 4)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    resize(320, 240);
}

ShellWindow::~ShellWindow() { reportClosed(); }

Qt::WindowFlags ShellWindow::floatingFlags() const
{
    Qt::WindowFlags flags = Qt::Window | Qt::WindowStaysOnTopHint;
    if (!minMaxButtons_)
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    return flags;
}

void ShellWindow::applyFrameButtons()
{
    if (sub_) {
        Qt::WindowFlags flags = Qt::SubWindow;
        if (!minMaxButtons_)
            flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        const bool visible = sub_->isVisible();
        sub_->setWindowFlags(flags);
        if (visible)
            sub_->show();
    } else if (isWindow() && !fullScreen_) {
        const bool visible = isVisible();
        setWindowFlags(floatingFlags());
        if (visible)
            show();
    }
}

void ShellWindow::setMinMaxButtons(bool on)
{
    if (on == minMaxButtons_)
        return;
    minMaxButtons_ = on;
    applyFrameButtons();
}

void ShellWindow::setDockArea(QMdiArea* area) { gDockArea = area; }
QMdiArea* ShellWindow::dockArea() { return gDockArea; }

ShellWindow* ShellWindow::ofFrame(QWidget* frame)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame))
        return qobject_cast<ShellWindow*>(sub->widget());
    return qobject_cast<ShellWindow*>(frame);
}

QWidget* ShellWindow::frameWindow() const
{
    if (sub_)
        return sub_;
    return const_cast<ShellWindow*>(this);
}

void ShellWindow::resizeClient(const QSize& asked)
{
    // Until the sub-window is shown its layout has not placed the window:
    // the two sizes then differ by anything, while the margins that the
    // sub-window keeps for its title bar and borders (and its layout's) are
    // what it will put around the window. A floating window's frame is the
    // window system's.
    QMargins around;
    if (sub_) {
        around = sub_->contentsMargins();
        if (const QLayout* layout = sub_->layout())
            around += layout->contentsMargins();
    } else {
        around = frameMargins();
        // Until the window manager has framed the window (right after it
        // shows, or before) its frame reads as none: the frame last seen on
        // one of the program's windows stands for it, and the window is
        // fitted again once its own is known.
        // A size asked for once the frame is known is the one that holds.
        if (around.isNull()) {
            around = gFrameSeen;
            askedBeforeFrame_ = asked;
        } else {
            askedBeforeFrame_ = QSize();
        }
    }
    // A size beyond the work area (a picture larger than the screen) would
    // put the caption or the close box out of reach: the window gets what
    // the area holds, then is moved inside it.
    QSize client = asked;
    const QRect area = WorkAreaOf(frameWindow());
    if (area.isValid())
        client = client.boundedTo(area.size().shrunkBy(around)).expandedTo(QSize(1, 1));
    if (sub_)
        sub_->resize(client.grownBy(around));
    resize(client);
    FitIntoWorkArea(frameWindow());
    clientGiven_ = size();
    if (std::exchange(placePending_, false) && sub_ && gDockArea)
        placeWhereFree();
}

void ShellWindow::resizeFrame(const QSize& outer)
{
    // SetWindowPos takes area coordinates while docked; outerRect gives the
    // screen's.
    const QPoint at = sub_ ? sub_->pos() : outerRect().topLeft();
    const bool placed = placed_, pending = placePending_;
    SetWindowPos(at.x(), at.y(), outer.width(), outer.height());
    placed_ = placed;
    placePending_ = pending;
    FitIntoWorkArea(frameWindow());
}

QMargins ShellWindow::frameMargins() const
{
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

bool ShellWindow::event(QEvent* event)
{
    const bool done = QWidget::event(event);
    // The window manager frames a window after it was asked to show it,
    // moving its inside by the frame's top and left: the frame is known
    // then, and the size asked for before is given again around it (the
    // window's own size may still be one the window system had before).
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && isWindow() && !sub_) {
        const QMargins frame = frameMargins();
        if (!frame.isNull()) {
            gFrameSeen = frame;
            if (askedBeforeFrame_.isValid())
                resizeClient(std::exchange(askedBeforeFrame_, QSize()));
        }
    }
    return done;
}

void ShellWindow::setChkTopSt(bool docked)
{
    if (docked == docked_ || (docked && !gDockArea))
        return;
    if (docked) {
        // A minimised main window comes back to take the window; a maximised
        // window docks at its normal size.
        QWidget* main = gDockArea->window();
        if (main->isMinimized())
            main->setWindowState(main->windowState() & ~Qt::WindowMinimized);
        if (isMaximized())
            showNormal();
    }
    const QRect outer = outerRect();
    const bool visible = frameWindow()->isVisible();
    if (docked) {
        sub_ = gDockArea->addSubWindow(this);
        if (!minMaxButtons_)
            applyFrameButtons();
        sub_->setAttribute(Qt::WA_DeleteOnClose);
        // It stays where it is on the screen when that is inside the area,
        // else it goes to the area's middle.
        const QRect area = gDockArea->viewport()->rect();
        QPoint at = gDockArea->viewport()->mapFromGlobal(outer.topLeft());
        if (!area.contains(at))
            at = QPoint(static_cast<int>(std::nearbyint((area.width() - outer.width()) / 2.0)),
                        static_cast<int>(std::nearbyint((area.height() - outer.height()) / 2.0)));
        sub_->setGeometry(QRect(at, outer.size()));
        docked_ = true;
        if (visible)
            sub_->show();
    } else {
        QMdiSubWindow* sub = sub_;
        sub_ = nullptr;
        docked_ = false;
        sub->setWidget(nullptr);
        setParent(gDockArea ? gDockArea->window() : nullptr, floatingFlags());
        sub->deleteLater();
        // The frame, not the inside, goes where the sub-window was.
        SetWindowPos(outer.x(), outer.y(), outer.width(), outer.height());
        if (visible)
            show();
    }
}

void ShellWindow::SetFullScreen(bool on)
{
    if (on == fullScreen_)
        return;
    if (on) {
        // The rectangle kept is the normal one; the state comes back after.
        stateBeforeFull_ = WindowState();
        if (stateBeforeFull_ != 0)
            setWindowState(0);
        const QRect outer = outerRect();
        OldLeft = outer.left();
        OldTop = outer.top();
        OldRight = outer.left() + outer.width();
        OldBottom = outer.top() + outer.height();
        dockedBeforeFull_ = docked_;
        if (docked_)
            setChkTopSt(false);
        fullScreen_ = true;
        showFullScreen();
    } else {
        fullScreen_ = false;
        showNormal();
        SetWindowPos(OldLeft, OldTop, OldRight - OldLeft, OldBottom - OldTop);
        if (dockedBeforeFull_)
            setChkTopSt(true);
        if (stateBeforeFull_ != 0)
            setWindowState(stateBeforeFull_);
    }
}

std::int32_t ShellWindow::WindowState() const
{
    const QWidget* frame = frameWindow();
    if (frame->isMinimized())
        return 1;
    if (frame->isMaximized())
        return 2;
    return 0;
}

void ShellWindow::setWindowState(std::int32_t state)
{
    QWidget* frame = frameWindow();
    if (state == 1)
        frame->showMinimized();
    else if (state == 2)
        frame->showMaximized();
    else
        frame->showNormal();
}

QRect ShellWindow::outerRect() const
{
    if (sub_)
        return QRect(sub_->mapToGlobal(QPoint(0, 0)), sub_->size());
    return frameGeometry();
}

void ShellWindow::SetWindowPos(int l, int t, int w, int h, bool showIt)
{
    placed_ = true;
    placePending_ = false;
    if (sub_) {
        sub_->setGeometry(l, t, w, h);
    } else {
        // The frame's size is known once the window exists.
        if (!testAttribute(Qt::WA_WState_Created))
            create();
        const QRect frame = frameGeometry();
        const int dw = frame.width() - width();
        const int dh = frame.height() - height();
        move(l, t);
        resize(std::max(1, w - dw), std::max(1, h - dh));
    }
    if (showIt)
        Show();
}

bool ShellWindow::placeWhereFree()
{
    // Windows opened one after another (viewers from the camera manager or
    // a map) would otherwise all stand at the area's top left, each hiding
    // the one before.
    const QRect area = gDockArea->viewport()->rect();
    QList<QRect> taken;
    for (const QMdiSubWindow* other : gDockArea->subWindowList())
        if (other != sub_ && other->isVisible() && !other->isMinimized())
            taken << other->geometry();
    const QSize size = sub_->size();
    constexpr int kStep = 8;
    const auto covered = [&taken](const QRect& r) {
        qint64 sum = 0;
        for (const QRect& t : taken) {
            const QRect both = t.intersected(r);
            sum += qint64(both.width()) * both.height();
        }
        return sum;
    };
    // The place that covers least of the others, the first in reading
    // order among equals: a free one where there is one.
    std::optional<std::pair<qint64, QPoint>> best;
    for (int y = 0; y + size.height() <= area.height() && (!best || best->first > 0); y += kStep)
        for (int x = 0; x + size.width() <= area.width() && (!best || best->first > 0); x += kStep) {
            const qint64 c = covered(QRect(QPoint(x, y), size));
            if (!best || c < best->first)
                best = std::pair{c, QPoint(x, y)};
        }
    if (!best)
        return false;
    sub_->move(best->second);
    return best->first == 0;
}

void ShellWindow::Show()
{
    // One that finds no free place yet (a viewer before its first picture,
    // sized for the area) looks again when it is first given its size.
    if (sub_ && gDockArea && !placed_ && !sub_->isVisible())
        placePending_ = !placeWhereFree();
    placed_ = true;
    frameWindow()->show();
    show();
}

void ShellWindow::BringToTop()
{
    frameWindow()->raise();
    if (sub_ && gDockArea)
        gDockArea->setActiveSubWindow(sub_);
}

void ShellWindow::Unload()
{
    QPointer<ShellWindow> self(this);
    unloading_ = true;
    if (sub_)
        sub_->close();
    else
        close();
    if (self)
        unloading_ = false;
}

void ShellWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (fullScreen_)
            SetFullScreen(false);
        emit escapePressed();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ShellWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    reportClosed();
}

void ShellWindow::reportClosed()
{
    if (closedReported_)
        return;
    closedReported_ = true;
    if (onClosed)
        onClosed(hwnd_);
}

} // namespace mrv::windows
