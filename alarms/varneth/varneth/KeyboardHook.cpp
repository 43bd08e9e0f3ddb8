/*
 * Filters key presses and passes two of them on to the camera viewer in the active window.
 * eventFilter picks the key, alarmViewer accepts the window only if the main window lists it as
 * free-floating, and postKey delivers the key later from the event loop. Whatever finds no such
 * viewer goes on to its normal receiver.
 */
#include "varneth/KeyboardHook.h"

#include "varneth/FrmMain.h"
#include "varneth/mdl_main.h"

#include "liveviewer/frmCamViewerb.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

namespace mrv::varneth {
namespace {

mrv::client::frmCamViewerb* alarmViewer(QWidget* window)
{
    FrmMain* main = mdl_main::MainWindow();
    if (!window || !main || !main->freeWindows)
        return nullptr;
    for (QWidget* w : main->freeWindows())
        if (w == window)
            return qobject_cast<mrv::client::frmCamViewerb*>(w);
    return nullptr;
}

void postKey(mrv::client::frmCamViewerb* viewer, int key)
{
    // The key's ordinary handling may destroy the viewer before the queued call runs; the guarded
    // pointer then reads null and the key is dropped.
    QPointer<mrv::client::frmCamViewerb> target = viewer;
    QMetaObject::invokeMethod(
        viewer,
        [target, key] {
            if (target)
                target->Form_KeyDown(key, Qt::NoModifier);
        },
        Qt::QueuedConnection);
}

} // namespace

bool KeyboardHook::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    // A key travels up from the focus widget; it is seen once, where it
    // starts.
    QWidget* focus = QApplication::focusWidget();
    if (watched != (focus ? static_cast<QObject*>(focus) : static_cast<QObject*>(QApplication::activeWindow())))
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
        if (auto* viewer = alarmViewer(QApplication::activeWindow()))
            postKey(viewer, Qt::Key_Escape);
        return false;
    }
    // The modifier test is a mask, so Ctrl+Shift+T matches as well.
    if (key->key() == Qt::Key_T && (key->modifiers() & Qt::ControlModifier)) {
        if (auto* viewer = alarmViewer(QApplication::activeWindow())) {
            postKey(viewer, Qt::Key_T);
            return true;
        }
    }
    return false;
}

} // namespace mrv::varneth
