/*
 * Gives a shell window one identity that survives moving between two kinds of frame: a sub-window
 * of the dock area, or a top-level window of its own. Callers use frameWindow(), outerRect() and
 * SetWindowPos(), which pick the frame that holds the window at that moment. The dock area is
 * shared through a static pointer and must be set before a window is created if that window is to
 * open docked. Closing ends in reportClosed(), which hands the handle to onClosed once. The
 * viewers add a lookup of their row by code and, for cameras, capture and release of the program's
 * joystick.
 */
#include "shell/ShellWindow.h"

#include "shell/gbl_main.h"

#include "mrvclient/gbl_funcs.h"
#include "mrvclient/mdl_ResJPG.h"

#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"

#include "MRVJoystickControl/MRVJoystickControl.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>

#include <atomic>

namespace mrv::client::shell {
namespace {
// The addition yields the new value, so the first window gets 0x1004 and the second 0x1008.
std::atomic<std::int32_t> gNextHandle{0x1000};
QPointer<QMdiArea> gDockArea;
} // namespace

ShellWindow::ShellWindow(const QString& title, QWidget* parent)
    : QWidget(parent, Qt::Window), hwnd_(gNextHandle += 4)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    resize(320, 240);
    // New windows open docked in the main window's area.
    if (gDockArea) {
        setParent(gDockArea->window(), Qt::Window | Qt::WindowStaysOnTopHint);
        setChkTopSt(true);
    }
}

// Covers a window that is deleted without a close event. The derived class is already destroyed
// here, so onClosed may go by the handle but must not use the viewer behind it.
ShellWindow::~ShellWindow() { reportClosed(); }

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

// Moves the window from one frame to the other. Rectangle and visibility are read first, because a
// change of parent hides a widget and the old frame can no longer be asked afterwards.
void ShellWindow::setChkTopSt(bool docked)
{
    if (docked == docked_ || (docked && !gDockArea))
        return;
    const QRect outer = outerRect();
    const bool visible = frameWindow()->isVisible();
    if (docked) {
        sub_ = gDockArea->addSubWindow(this);
        sub_->setAttribute(Qt::WA_DeleteOnClose);
        QPoint at = gDockArea->viewport()->mapFromGlobal(outer.topLeft());
        // A corner outside the visible area would leave the window out of sight, so it goes to the
        // top left instead.
        if (!gDockArea->viewport()->rect().contains(at))
            at = QPoint(0, 0);
        sub_->setGeometry(QRect(at, outer.size()));
        docked_ = true;
        if (visible)
            sub_->show();
    } else {
        // sub_ is cleared first, so frameWindow() and outerRect() already answer for the window
        // itself. The content then leaves the sub-window before that is deleted, since a deleted
        // widget takes its children with it.
        QMdiSubWindow* sub = sub_;
        sub_ = nullptr;
        docked_ = false;
        sub->setWidget(nullptr);
        setParent(gDockArea ? gDockArea->window() : nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
        sub->deleteLater();
        setGeometry(outer);
        if (visible)
            show();
    }
}

void ShellWindow::SetFullScreen(bool on)
{
    if (on == fullScreen_)
        return;
    if (on) {
        const QRect outer = outerRect();
        OldLeft = outer.left();
        OldTop = outer.top();
        // The edge is left plus width, one more than QRect::right(): left 100 and width 320 store
        // 420, and 420 - 100 gives the 320 back on return.
        OldRight = outer.left() + outer.width();
        OldBottom = outer.top() + outer.height();
        // Kept before undocking, which resets docked_; ChkTopSt() and the way back from full
        // screen both read it.
        dockedBeforeFull_ = docked_;
        if (docked_)
            setChkTopSt(false);
        fullScreen_ = true;
        showFullScreen();
    } else {
        fullScreen_ = false;
        showNormal();
        setGeometry(QRect(OldLeft, OldTop, OldRight - OldLeft, OldBottom - OldTop));
        if (dockedBeforeFull_)
            setChkTopSt(true);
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
    if (sub_) {
        sub_->setGeometry(l, t, w, h);
    } else {
        // The frame's size is known once the window exists.
        if (!testAttribute(Qt::WA_WState_Created))
            create();
        // w and h are outer sizes but resize() takes the inner one, so the frame's share comes
        // off: a frame that adds 8 by 30 turns 400 by 300 into 392 by 270.
        const QRect frame = frameGeometry();
        const int dw = frame.width() - width();
        const int dh = frame.height() - height();
        move(l, t);
        resize(std::max(1, w - dw), std::max(1, h - dh));
    }
    if (showIt)
        Show();
}

void ShellWindow::Show()
{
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
    // Closing the sub-window closes the window inside it as well, so both branches reach
    // closeEvent().
    if (sub_)
        sub_->close();
    else
        close();
}

void ShellWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (fullScreen_)
            SetFullScreen(false);
        // Sent whether or not the window was full screen; the key is not passed on in either case.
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
    // Set before the callback, so neither a callback that closes again nor the destructor after a
    // close reports a second time.
    closedReported_ = true;
    if (onClosed)
        onClosed(hwnd_);
}

// ---------------------------------------------------------------------------

namespace {
// Stops the joystick, forgets the camera it steered and starts it again.
void restartWithoutTarget(mrv::controls::MRVJoystickControl* joystick)
{
    joystick->DeActivate();
    joystick->Username.clear();
    joystick->Password.clear();
    joystick->PTZControlURL.clear();
    joystick->Activate();
}
} // namespace

frmCamViewerb::frmCamViewerb(QWidget* parent)
    : ShellWindow(QStringLiteral("Camera"), parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    picture_ = new QLabel(this);
    picture_->setScaledContents(true);
    picture_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored); // any window size
    picture_->setPixmap(mdl_ResJPG::PictureFromResource(QStringLiteral("CVBACK")));
    layout->addWidget(picture_);
    // Not part of the layout: it keeps its fixed corner and, created after the picture, lies above
    // it.
    picJoy_ = new QLabel(QStringLiteral("J"), this);
    picJoy_->setGeometry(4, 4, 16, 16);
    picJoy_->hide();
}

std::int16_t frmCamViewerb::ShowCamera(std::int16_t p_Id, std::uint8_t p_Mode, std::uint8_t p_Res,
                                       std::int16_t /*p_ForceAudio*/)
{
    if (!db_)
        return -1;
    mrv::brennix::C_Rcd rcd;
    if (rcd.OpenRcd(mrv::brennix::Sql("select nm from ref where cod=?") << p_Id, *db_, 3) != 0 || rcd.RECEOF())
        return -1;
    // Changed only once the row is found, so a failed call leaves the viewer's code, mode and
    // resolution as they were.
    Cod = p_Id;
    setWindowTitle(rcd.Values(0).toString());
    rcd.CloseRcd();
    StreamType = p_Mode;
    Resolution = p_Res;
    return 0;
}

void frmCamViewerb::CropWnd()
{
    if (!NoResize)
        resize(352, 288);
}

// isHidden() is the indicator's own state; isVisible() would also be false while the viewer around
// it is not shown.
bool frmCamViewerb::picJoyVisible() const { return !picJoy_->isHidden(); }

void frmCamViewerb::CaptureJoystick(bool dontChangeButton)
{
    mrv::controls::MRVJoystickControl* joystick = gbl_main::Joystick();
    if (joystick) {
        disconnect(joystick, nullptr, this, nullptr);
        // The empty slot marks ownership: ReleaseJoystick() tells by this connection whether the
        // viewer holds the joystick. The disconnect before it keeps repeated captures at a single
        // connection.
        connect(joystick, &mrv::controls::MRVJoystickControl::AxisMove, this, [](auto, auto, auto, auto) {});
        // Cameras without PTZ give the joystick nothing to steer.
        restartWithoutTarget(joystick);
    }
    if (!dontChangeButton) {
        joyButton_ = true;
        picJoy_->show();
    }
}

void frmCamViewerb::ReleaseJoystick(bool dontChangeButton)
{
    mrv::controls::MRVJoystickControl* joystick = gbl_main::Joystick();
    // disconnect() is true only when it broke a connection, so releasing a viewer that does not
    // hold the joystick does not restart it under the one that does.
    if (joystick && disconnect(joystick, nullptr, this, nullptr))
        restartWithoutTarget(joystick);
    if (!dontChangeButton) {
        joyButton_ = false;
        picJoy_->hide();
    }
}

void frmCamViewerb::ToggleJoystick()
{
    if (joyButton_)
        ReleaseJoystick(false);
    else
        CaptureJoystick(false);
}

void frmCamViewerb::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_T) {
        ++textEventCommands;
        return;
    }
    ShellWindow::keyPressEvent(event);
}

frmDevViewer::frmDevViewer(QWidget* parent)
    : ShellWindow(QStringLiteral("Device"), parent)
{
}

std::int16_t frmDevViewer::ShowDevice(std::int16_t id)
{
    if (!db_)
        return -1;
    mrv::brennix::C_Rcd rcd;
    if (rcd.OpenRcd(mrv::brennix::Sql("select nm from netzemb where cod=?") << id, *db_, 3) != 0 || rcd.RECEOF())
        return -1;
    Cod = id;
    setWindowTitle(rcd.Values(0).toString());
    return 0;
}

// Comes to 324 by 277 pixels.
void frmDevViewer::CropWnd() { resize(4860 / 15, 4155 / 15); }

frmVr::frmVr(QWidget* parent)
    : ShellWindow(QStringLiteral("View"), parent)
{
}

void frmVr::Start() { started = true; }

frmGrpMain::frmGrpMain(QWidget* parent)
    : ShellWindow(QStringLiteral("Salvo"), parent)
{
}

frmMaps::frmMaps(QWidget* parent)
    : ShellWindow(QStringLiteral("Maps"), parent)
{
}

void frmMaps::LoadMap(std::int16_t map) { Cod = map; }

frmcammng::frmcammng(QWidget* parent)
    : ShellWindow(QStringLiteral("Cameras"), parent)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* list = new QListWidget(this);
    list->setObjectName(QStringLiteral("cameras"));
    layout->addWidget(list);
    resize(260, 400);
}

void frmcammng::Refresh(mrv::brennix::C_DBConnection& connection)
{
    auto* list = findChild<QListWidget*>(QStringLiteral("cameras"));
    // Emptied before the query, so a failed query shows an empty list and not the old names.
    list->clear();
    mrv::brennix::C_Rcd rcd;
    if (rcd.OpenRcd("select nm from ref order by nm", connection, 3) != 0)
        return;
    for (; !rcd.RECEOF(); rcd.MoveNext())
        list->addItem(rcd.Values(0).toString());
}

} // namespace mrv::client::shell
