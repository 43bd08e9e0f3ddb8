// The joystick's buttons step through, close, steer and enlarge the
// free-floating alarm windows; which button does what is table joystick.
#include "varneth/FrmMain.h"

#include "varneth/mdl_main.h"

#include "liveviewer/frmCamViewerb.h"
#include "MRVJoystickControl/MRVJoystickControl.h"

#include "database/C_Rcd.h"
#include "database/PrmSettings.h"
#include "database/Sql.h"

#include <QApplication>

namespace mrv::varneth {
namespace {

// Looks the button up in the table and takes the first row's action. A failed query or an
// unassigned button yields 0, which JoystickButtonUp treats as nothing to do.
std::int32_t actionFor(std::int32_t button)
{
    mrv::brennix::C_Rcd rcd;
    std::int32_t action = 0;
    if (rcd.OpenRcd(mrv::brennix::Sql("select action from joystick where button=?") << button, mdl_main::Db()) >= 0 &&
        !rcd.RECEOF())
        action = rcd.Values(0).toInt();
    rcd.CloseRcd();
    return action;
}

} // namespace

void FrmMain::setUpJoystick()
{
    const QString joy = mrv::brennix::GetPrmDef(mdl_main::Db(), QStringLiteral("joy"), QStringLiteral("0"));
    // The setting counts joysticks from 1, and 0, blank or non-numeric text means none. With "2",
    // Initialize() must return at least 2, and the device opened is index 1.
    const int n = joy.trimmed().isEmpty() ? 0 : joy.trimmed().toInt();
    if (n == 0)
        return;
    if (!joystick_)
        joystick_ = new mrv::controls::MRVJoystickControl(this);
    // Fewer joysticks than the setting names, or one that cannot be opened:
    // the console runs without.
    if (n > joystick_->Initialize() || joystick_->UseJoystick(n - 1) != 0)
        return;
    joystickReady_ = true;
    joystick_->Activate();
    connect(joystick_, &mrv::controls::MRVJoystickControl::ButtonUp, this,
            [this](std::int32_t, std::int32_t button) { JoystickButtonUp(button); });
}

void FrmMain::JoystickButtonUp(std::int32_t button)
{
    // The table is read on each press, so a changed assignment takes effect without a restart.
    const std::int32_t action = actionFor(button);
    const std::vector<QWidget*> windows = freeWindows ? freeWindows() : std::vector<QWidget*>{};
    QWidget* active = QApplication::activeWindow();
    const auto found = std::find(windows.begin(), windows.end(), active);
    // Actions on the active window apply only if it is one of the free windows; other windows of
    // the application are left alone.
    const bool inList = active && found != windows.end();
    auto* viewer = inList ? qobject_cast<mrv::client::frmCamViewerb*>(active) : nullptr;
    switch (action) {
    case 1: {
        if (windows.empty())
            return;
        // The step wraps around: with three windows and the third active, found + 1 is the end, so
        // the first comes next. The first is also chosen when the active window is not in the
        // list.
        QWidget* target = inList && found + 1 != windows.end() ? *(found + 1) : windows.front();
        target->raise();
        target->activateWindow();
        // Text windows and device viewers have no joystick to take.
        if (auto* next = qobject_cast<mrv::client::frmCamViewerb*>(target))
            next->CaptureJoystick();
        break;
    }
    case 2:
        // Queued, so the window closes from the event loop after this handler has returned, and
        // not while its pointer is still in use here.
        if (inList)
            QMetaObject::invokeMethod(active, &QWidget::close, Qt::QueuedConnection);
        break;
    case 3:
        if (viewer)
            viewer->ToggleJoystick();
        break;
    case 4:
        if (viewer)
            viewer->SetFullScreen(!viewer->FullScreen());
        break;
    default:
        break;
    }
}

void FrmMain::ReleaseJoystick()
{
    // The window source is a callable that may be unset, and calling an empty one would throw.
    if (!freeWindows)
        return;
    for (QWidget* w : freeWindows())
        if (auto* viewer = qobject_cast<mrv::client::frmCamViewerb*>(w))
            viewer->ReleaseJoystick(false);
}

} // namespace mrv::varneth
