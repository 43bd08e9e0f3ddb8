#pragma once
// The generic PTZ commands of the handlers that drive a dome by serial
// telemetry frames (Bosch through RCP+, Equitel over TCP): direction bits,
// speeds and presets read from the command's parameters.
#include <cstdint>
#include <string_view>
#include <vector>

namespace mrv::falloway {

enum class SerialPtzCommand { MoveDir, ContinuousPtz, GotoPreset, SetPreset, PtzCommand };

struct SerialPtz {
    bool send = true;  // false: a direction outside the vocabulary sends nothing
    int op = 0;        // mrv::ptz direction bits or preset operation
    int first = 0;     // pan speed or preset number
    int second = 0;    // tilt speed
    int camera = 0;    // telemetry address
    std::vector<std::uint8_t> bytes; // "/ptzcommand": the bytes as given
};

// Reads the parameters of `command` from the path with its query. False when
// a number does not fit an int or the hex digits of "/ptzcommand" are not hex.
bool readSerialPtz(SerialPtzCommand command, std::string_view pathAndQuery, SerialPtz& out);

} // namespace mrv::falloway
