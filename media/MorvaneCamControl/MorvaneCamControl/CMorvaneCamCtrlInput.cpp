// Input of the camera control: mouse and wheel to pan-tilt-zoom and dewarping, and drag and drop.
#include "MorvaneCamControl/CMorvaneCamCtrl.h"

#include "MorvaneCamControl/CamCtrlShared.h"
#include "Falloway/CCamQuery.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>
#include <cstring>

namespace mrv::camctrl {

using namespace detail;

// ---------------------------------------------------------------- mouse

namespace {
int buttonOf(Qt::MouseButton b)
{
    // Callers take 0, which the middle button also gives, as a button to ignore.
    return b == Qt::LeftButton ? 1 : b == Qt::RightButton ? 2 : 0;
}
int shiftOf(Qt::KeyboardModifiers m)
{
    // Shift is 4 for press, release, double click and wheel; mouseMoveEvent builds its own mask,
    // with Shift as 1 and Control as 2.
    return (m & Qt::ShiftModifier) ? 4 : 0;
}
} // namespace

void CMorvaneCamCtrl::mousePressEvent(QMouseEvent* event)
{
    const int b = buttonOf(event->button());
    const QPoint p = event->position().toPoint();
    if (!b)
        return;
    emit OnMouseDown(b, shiftOf(event->modifiers()), p.x(), p.y());
    if (b != 1 || !userMode_)
        return;
    // A zero delta marks a click. True means the dewarp filter has claimed the click, even if its
    // view did not move, so the camera gets no command.
    if (steerDewarp(p.x(), p.y(), 0))
        return;
    // The frame thread sets the picture size anew with each renderer set-up.
    int pictureW = 0, pictureH = 0;
    {
        std::lock_guard filters(filterLock_);
        pictureW = header_.biWidth;
        pictureH = std::abs(header_.biHeight);
    }
    runPtz(ClickCommand(brand_, ptzUrl_.toStdString(), mediaUrl_.toStdString(), p.x(), p.y(), width(), height(),
                        pictureW, pictureH, flipV_ != 0));
}

void CMorvaneCamCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (const int b = buttonOf(event->button())) {
        const QPoint p = event->position().toPoint();
        emit OnMouseUp(b, shiftOf(event->modifiers()), p.x(), p.y());
    }
}

void CMorvaneCamCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (const int b = buttonOf(event->button())) {
        const QPoint p = event->position().toPoint();
        emit OnDoubleClick(b, shiftOf(event->modifiers()), p.x(), p.y());
    }
}

void CMorvaneCamCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const auto bs = event->buttons();
    // Buttons add up as bits here: left and middle held together give 1 + 4 = 5.
    const int buttons = ((bs & Qt::LeftButton) ? 1 : 0) | ((bs & Qt::RightButton) ? 2 : 0) | ((bs & Qt::MiddleButton) ? 4 : 0);
    const auto m = event->modifiers();
    const int shift = ((m & Qt::ShiftModifier) ? 1 : 0) | ((m & Qt::ControlModifier) ? 2 : 0);
    const QPoint p = event->position().toPoint();
    emit OnMouseMove(buttons, shift, p.x(), p.y());
}

void CMorvaneCamCtrl::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    const QPoint p = event->position().toPoint();
    emit OnMouseWheel(shiftOf(event->modifiers()), delta, p.x(), p.y());
    if (!userMode_)
        return;
    if (steerDewarp(p.x(), p.y(), delta))
        return;
    runPtz(WheelCommand(brand_, ptzUrl_.toStdString(), delta));
}

bool CMorvaneCamCtrl::steerDewarp(int x, int y, int zDelta)
{
    // Held to the end, so that a renderer set-up on the frame thread cannot remove the filter or
    // change header_ between reading the props and writing them back.
    std::lock_guard filters(filterLock_);
    auto& f = slots_[static_cast<std::size_t>(slotOfId(3))];
    // The object exists only once a set-up has built it. Until then, even with the filter already
    // wanted, clicks and wheel turns go on to the camera.
    if (!f)
        return false;
    const auto& kept = filters_.keptBytes(3);
    DewarpProps props = DewarpPropsOf(kept.data(), kept.size());
    const int W = header_.biWidth, H = std::abs(header_.biHeight);
    const bool steered = zDelta == 0 ? DewarpClick(props, x, y, width(), height(), W, H)
                                     : DewarpWheel(props, zDelta, W, H);
    if (!steered)
        return true; // the views cannot be steered: no camera command either
    // The whole block goes back, so the steered fields are never cut off.
    std::uint8_t block[24];
    // Six fields of four bytes each, at offsets 0 to 20, fill the 24 bytes exactly. A new field
    // needs a larger block as well as its own copy.
    std::memcpy(block, &props.mode, 4);
    std::memcpy(block + 4, &props.pan, 4);
    std::memcpy(block + 8, &props.tilt, 4);
    std::memcpy(block + 12, &props.hfov, 4);
    std::memcpy(block + 16, &props.vfov, 4);
    std::memcpy(block + 20, &props.k, 4);
    // Steering starts from the kept bytes each time, so the result must be stored as well as sent
    // to the filter. Otherwise the next click would start from the old view, and the next renderer
    // set-up would bring that view back.
    filters_.replace(3, block, sizeof block);
    f->SetFilterProps(block, sizeof block);
    return true;
}

void CMorvaneCamCtrl::runPtz(const PtzCommand& command)
{
    if (!command.send)
        return;
    // A negative queryBrand leaves the brand set on query_ as it is.
    if (command.queryBrand >= 0)
        query_->setBrand(command.queryBrand);
    query_->setHTTPProxy(proxy_);
    query_->setDispatcher(dispatcher_);
    query_->Execute(QString::fromStdString(command.text));
    // pending_ holds a single text: a command with a follow-up of its own overwrites one still
    // waiting, while a command without one leaves it to be sent.
    if (!command.pending.empty()) {
        pending_ = command.pending;
        pendingTimer_.start(command.pendingDelayMs);
    }
}

void CMorvaneCamCtrl::sendPending()
{
    // The proxy and dispatcher are set again because they may have changed during the delay.
    // pending_ is not cleared, so a second call would send the same text again.
    query_->setHTTPProxy(proxy_);
    query_->setDispatcher(dispatcher_);
    query_->Execute(QString::fromStdString(pending_));
}

// ---------------------------------------------------------------- drag and drop

void CMorvaneCamCtrl::setOLEDropMode(short v)
{
    dropMode_ = v ? 1 : 0;
    setAcceptDrops(dropMode_ != 0);
}

namespace {
int effectOf(Qt::DropActions actions)
{
    // The possible actions are packed as bits, so copy and move together give 3.
    return ((actions & Qt::CopyAction) ? 1 : 0) | ((actions & Qt::MoveAction) ? 2 : 0) |
           ((actions & Qt::LinkAction) ? 4 : 0);
}
Qt::DropAction actionOf(int effect)
{
    // If several bits are left set, copy wins over move and move over link: 3 gives a copy. No
    // known bit gives IgnoreAction, which the callers turn into a refusal.
    return (effect & 1) ? Qt::CopyAction : (effect & 2) ? Qt::MoveAction : (effect & 4) ? Qt::LinkAction
                                                                        : Qt::IgnoreAction;
}
} // namespace

void CMorvaneCamCtrl::dragEnterEvent(QDragEnterEvent* event)
{
    dataObj_.wrap(event->mimeData());
    // The drag is accepted whatever it carries, since Qt sends move events only after an accepted
    // enter. The host makes its choice in OLEDragOver.
    event->acceptProposedAction();
}

void CMorvaneCamCtrl::dragMoveEvent(QDragMoveEvent* event)
{
    dataObj_.wrap(event->mimeData());
    int effect = effectOf(event->possibleActions());
    const QPointF at = mapToGlobal(event->position());
    // The host answers by writing to effect. It is a local variable, so a handler must run
    // directly within the emit; a queued one would get a dangling pointer. The position is in
    // screen coordinates, unlike that of the mouse signals.
    emit OLEDragOver(&dataObj_, &effect, 0, 0, static_cast<float>(at.x()), static_cast<float>(at.y()), 0);
    const Qt::DropAction action = actionOf(effect);
    if (action == Qt::IgnoreAction) {
        event->ignore();
    } else {
        event->setDropAction(action);
        event->accept();
    }
}

void CMorvaneCamCtrl::dragLeaveEvent(QDragLeaveEvent* event)
{
    // The mime data belongs to the drag, so the wrapper must let go of it when the drag leaves.
    dataObj_.wrap(nullptr);
    event->accept();
}

void CMorvaneCamCtrl::dropEvent(QDropEvent* event)
{
    dataObj_.wrap(event->mimeData());
    int effect = effectOf(event->possibleActions());
    const QPointF at = mapToGlobal(event->position());
    emit OLEDragDrop(&dataObj_, &effect, 0, 0, static_cast<float>(at.x()), static_cast<float>(at.y()));
    // The host has to read the dropped data inside its OLEDragDrop handler, because the wrapper is
    // emptied as soon as the signal returns. The chosen action is in effect and does not depend on
    // it.
    dataObj_.wrap(nullptr);
    const Qt::DropAction action = actionOf(effect);
    if (action == Qt::IgnoreAction) {
        event->ignore();
    } else {
        event->setDropAction(action);
        event->accept();
    }
}

} // namespace mrv::camctrl
