#pragma once
// How an I/O device's inputs and outputs are numbered in its alarm
// application: an input event is W * edge + I * device + input with
// W = NextPowerOfTwo(I * D + 1) (I points per module, D modules), so the two
// edges of every point of every module get numbers apart; an output is
// device * I + port.
#include <cstdint>

namespace mrv::gavrel {
class CGavrel;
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

} // namespace mrv::kestrani
