#pragma once
// Hands the camera properties window the pages this library serves for
// cameras too (activations, alarms, per-user rights on `db`). The operator
// client calls it once at start.
namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::client::devices {

void Install(mrv::brennix::C_DBConnection& db);

} // namespace mrv::client::devices
