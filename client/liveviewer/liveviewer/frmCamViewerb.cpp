/*
 * Runs a camera viewer window that takes its title from the camera's row and passes the program's
 * shared joystick in and out of its hold. The connection to the joystick's AxisMove signal doubles
 * as the record of that hold, while joyButton_ and the small J label track only the button. A
 * database connection must be set before ShowCamera can succeed.
 */
#include "liveviewer/frmCamViewerb.h"

#include "mrvlang/mdl_ml.h"

#include "mrvclient/mdl_ResJPG.h"

#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"

#include "MRVJoystickControl/MRVJoystickControl.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace mrv::client {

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

frmCamViewerb::frmCamViewerb(mrv::controls::MRVJoystickControl* joystick, QWidget* parent)
    : ShellWindow(mrv::lang::mdl_ml::GetTextOrEnglish(20001), parent), joystick_(joystick)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    picture_ = new QLabel(this);
    picture_->setScaledContents(true);
    picture_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored); // any window size
    picture_->setPixmap(mrv::client::mdl_ResJPG::PictureFromResource(QStringLiteral("CVBACK")));
    layout->addWidget(picture_);
    picJoy_ = new QLabel(QStringLiteral("J"), this);
    picJoy_->setGeometry(4, 4, 16, 16);
    picJoy_->hide();
}

std::int16_t frmCamViewerb::ShowCamera(std::int16_t p_Id, std::uint8_t p_Mode, std::uint8_t p_Res,
                                       std::int16_t /*p_ForceAudio*/)
{
    // Every failure returns -1 before any member changes, so the viewer keeps its previous camera
    // number, title and stream settings.
    if (!db_)
        return -1;
    mrv::brennix::C_Rcd rcd;
    if (rcd.OpenRcd(mrv::brennix::Sql("select nm from ref where cod=?") << p_Id, *db_, 3) != 0 || rcd.RECEOF())
        return -1;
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

// Asks for the label's own hidden flag, so the answer does not depend on whether the viewer window
// is on screen.
bool frmCamViewerb::picJoyVisible() const { return !picJoy_->isHidden(); }

void frmCamViewerb::CaptureJoystick(bool dontChangeButton)
{
    mrv::controls::MRVJoystickControl* joystick = joystick_;
    if (joystick) {
        // Dropping an earlier connection first keeps repeated captures at one connection. The
        // empty handler does no work; it exists so that ReleaseJoystick finds something to
        // disconnect.
        disconnect(joystick, nullptr, this, nullptr);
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
    mrv::controls::MRVJoystickControl* joystick = joystick_;
    // disconnect() returns true only if this viewer was connected. Otherwise the joystick is left
    // alone, and a target set by another holder survives.
    if (joystick && disconnect(joystick, nullptr, this, nullptr))
        restartWithoutTarget(joystick);
    if (!dontChangeButton) {
        joyButton_ = false;
        picJoy_->hide();
    }
}

void frmCamViewerb::ToggleJoystick()
{
    // The button decides, not the connection: after CaptureJoystick(true) the button is still up,
    // so a toggle captures again.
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

} // namespace mrv::client
