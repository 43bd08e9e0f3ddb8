#pragma once
// Serial PTZ telemetry frames. An operation is either a set of direction bits
// (0 stops every movement) or a preset operation; `first` is the pan speed or
// the preset number, `second` the tilt speed.
#include <cstdint>
#include <string>
#include <vector>

namespace mrv::ptz {

enum Direction : int { kLeft = 1, kRight = 2, kUp = 4, kDown = 8, kTele = 16, kWide = 32 };
enum PresetOp : int { kPresetSet = 64, kPresetGo = 128 };

// The framing codes cameras report for their dome.
enum Protocol : int { kPelcoP = 3, kShortFraming = 4, kPelcoD = 19 };

using Frame = std::vector<std::uint8_t>;

// 8 bytes: A0, address, 00, command, data 3, data 4, AF, XOR of the seven
// bytes before. The address is the byte as sent.
Frame pelcoP(int op, int first, int second, std::uint8_t address);
// 7 bytes: FF, address, 00, command, data 1, data 2, sum of bytes 1 to 5.
Frame pelcoD(int op, int first, int second, std::uint8_t address);
// 7 bytes for a preset, 8 for a movement or a stop; `camera` counts from 1.
Frame shortFraming(int op, int first, int second, int camera);

// The frame of `protocol` for the telemetry address `camera` as the cameras
// number it (Pelco-P counts from 0, the others as given); empty for a
// protocol code without a framing.
Frame frameFor(int protocol, int op, int first, int second, int camera);

// The bytes as upper-case hex digit pairs, no separators.
std::string hex(const Frame& frame);

} // namespace mrv::ptz
