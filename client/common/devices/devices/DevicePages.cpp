#include "devices/DevicePages.h"

#include "devices/ActivationsPage.h"
#include "devices/PrivilegesPage.h"
#include "devices/frmAlarmSystem.h"

#include "cameraprops/CameraPropertiesWindow.h"

namespace mrv::client::devices {

void Install(mrv::brennix::C_DBConnection& db)
{
    CameraPropertiesWindow::pageMaker(CameraPropertiesWindow::Activations) = []() -> PropertyPage* { return new ActivationsPage; };
    CameraPropertiesWindow::pageMaker(CameraPropertiesWindow::Alarms) = []() -> PropertyPage* { return new frmAlarmSystem; };
    CameraPropertiesWindow::pageMaker(CameraPropertiesWindow::Privileges) = [&db]() -> PropertyPage* { return new PrivilegesPage(db); };
}

} // namespace mrv::client::devices
