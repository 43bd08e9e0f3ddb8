/*
 * Stores two factory functions in the camera properties window's page slots, so a page is built
 * when its slot is called.
 */
#include "devices/DevicePages.h"

#include "devices/FrmActvs.h"
#include "devices/frmAlarmSystem.h"

#include "cameraprops/frmhawkridge.h"

namespace mrv::client::devices {

void Install()
{
    frmhawkridge::pageMaker(frmhawkridge::Activations) = []() -> PropertyPage* { return new FrmActvs; };
    frmhawkridge::pageMaker(frmhawkridge::Alarms) = []() -> PropertyPage* { return new frmAlarmSystem; };
}

} // namespace mrv::client::devices
