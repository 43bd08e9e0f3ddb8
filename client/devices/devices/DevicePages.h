#pragma once
// Hands the camera properties window the pages this library serves for
// cameras too (activations, alarms). The operator client calls it once at
// start.
namespace mrv::client::devices {

void Install();

} // namespace mrv::client::devices
