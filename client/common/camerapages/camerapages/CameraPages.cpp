/*
 * Fills two hooks of the camera properties windows, so that they can open this module's windows.
 */
#include "camerapages/CameraPages.h"

#include "camerapages/MotionDetectionWindow.h"
#include "camerapages/PositionsPage.h"

#include "cameraprops/GeneralPropertyPage.h"
#include "cameraprops/CameraPropertiesWindow.h"

namespace mrv::client::camerapages {

void Install()
{
    // The camera is set before the record, as setDBCam binds the stream with it. The result is
    // true after Cancel too.
    GeneralPropertyPage::motionEditor() = [](QWidget* owner, mrv::quillon::C_Cam* cam, mrv::brennix::C_DBCam& record) {
        MotionDetectionWindow window(owner);
        window.setCam(cam);
        window.setDBCam(&record);
        window.exec();
        return true;
    };
    CameraPropertiesWindow::pageMaker(CameraPropertiesWindow::Positions) = []() -> PropertyPage* { return new PositionsPage; };
}

} // namespace mrv::client::camerapages
