#pragma once
// How an I/O device's inputs and outputs are numbered in its alarm
// application: an input event is W * edge + I * device + input with
// W = NextPowerOfTwo(I * D + 1) (I points per module, D modules), so the two
// edges of every point of every module get numbers apart; an output is
// device * I + port.
#include <cstdint>
#include <string>
#include <vector>

namespace mrv::gavrel {
class CGavrel;
}
namespace mrv::brennix {
class IODeviceProperties;
}

namespace mrv::kestrani {

// The smallest power of two not below x (1 for x <= 1).
std::int32_t NextPowerOfTwo(std::int64_t x);

// -1 when the model has no points per module (its editors refuse then).
std::int32_t InputEventNumber(const mrv::gavrel::CGavrel& props, int edge, int device, int input);

struct OutputPoint {
    int device = 0, port = 0;
};
// false when the model has no points per module.
bool SplitOutput(const mrv::gavrel::CGavrel& props, int disp, OutputPoint& out);

// The outputs a device's lists offer: modules F .. F + D - 1, outputs
// G .. G + N - 1 on each, designated module * N + output.
struct OutputNumbering {
    int modules = 0, firstModule = 0, points = 0, firstPoint = 0; // D, F, N, G
};
OutputNumbering OutputNumberingOf(const mrv::brennix::IODeviceProperties& props);
// The offered module and output designated `disp`; false when there is none
// (or the model has no outputs). Dividing up would name output 0 of the next
// module for the last output of a module whose outputs count from 1.
bool FindOutput(const OutputNumbering& n, long long disp, OutputPoint& out);

// The input events a unit offers: edges, devices F .. F + D - 1 and the
// input numbers (G .. G + I - 1, or the virtual module's own inputs), in
// ascending order.
struct EventGeometry {
    int devices = 0, firstDevice = 0, inputs = 0; // D, F, I
    bool falling = false, rising = false;
    std::vector<int> inputNumbers;
};
EventGeometry GeometryOf(const mrv::gavrel::CGavrel& props);

struct InputEvent {
    int edge = 0, device = 0, input = 0; // edge 0: 1 -> 0, 1: 0 -> 1
    friend bool operator==(const InputEvent&, const InputEvent&) = default;
};
// W * edge + I * device + input, with W = NextPowerOfTwo(I * D + 1).
std::int64_t EncodeInputEvent(const EventGeometry& g, const InputEvent& e);
// The offered event whose number is `index`; false when none is (the
// number was not made from this unit's choices).
bool DecodeInputEvent(const EventGeometry& g, int index, InputEvent& out);
// Empty when every offered event has a number of its own within the sensor
// table (0 to 1023); otherwise why the unit cannot be numbered.
std::string CheckEventGeometry(const EventGeometry& g);

} // namespace mrv::kestrani
