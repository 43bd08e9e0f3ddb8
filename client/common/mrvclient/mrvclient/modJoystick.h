#pragma once
// The client's game controllers: the list made at start, the action of each
// button (table `joystick`), and the main window's actions 1 to 5 (next and
// previous camera viewer, close, joystick on or off, full screen) on the
// window the operator works in.
#include <QStringList>

#include <cstdint>

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::client::modJoystick {

// Lists the controllers present; the controller-present flag follows.
void InitDirectInput();
const QStringList& Controllers();
bool ControllerPresent();

// The action of a button (0 when none, or on any failure).
std::int32_t GetButtonAction(mrv::brennix::C_DBConnection& connection, std::int32_t button);

} // namespace mrv::client::modJoystick
