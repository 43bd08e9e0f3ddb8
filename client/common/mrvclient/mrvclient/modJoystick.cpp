#include "mrvclient/modJoystick.h"

#include "MRVJoystickControl/MRVJoystickControl.h"

#include "database/C_Rcd.h"

namespace mrv::client::modJoystick {
namespace {
QStringList gControllers;
} // namespace

void InitDirectInput() { gControllers = mrv::controls::MRVJoystickControl::ControllerNames(); }

const QStringList& Controllers() { return gControllers; }

bool ControllerPresent() { return !gControllers.isEmpty(); }

std::int32_t GetButtonAction(mrv::brennix::C_DBConnection& connection, std::int32_t button)
{
    try {
        mrv::brennix::C_Rcd rcd;
        if (rcd.OpenRcd(mrv::brennix::Sql("select action from joystick where button=?") << button, connection, 3) != 0 ||
            rcd.RECEOF())
            return 0;
        bool ok = false;
        const int action = rcd.Values(0).toString().trimmed().toInt(&ok);
        return ok ? action : 0;
    } catch (...) {
        return 0;
    }
}

} // namespace mrv::client::modJoystick
