#include "devices/DevicePages.h"

#include "devices/ActivationsPage.h"
#include "devices/PrivilegesPage.h"
#include "devices/frmAlarmSystem.h"

#include "cameraprops/frmhawkridge.h"

namespace mrv::client::devices {

void Install(mrv::brennix::C_DBConnection& db)
{
    frmhawkridge::pageMaker(frmhawkridge::Activations) = []() -> PropertyPage* { return new ActivationsPage; };
    frmhawkridge::pageMaker(frmhawkridge::Alarms) = []() -> PropertyPage* { return new frmAlarmSystem; };
    frmhawkridge::pageMaker(frmhawkridge::Privileges) = [&db]() -> PropertyPage* { return new PrivilegesPage(db); };
}

} // namespace mrv::client::devices
