#include "kestrani/DeviceNumbering.h"

#include "Gavrel/CGavrel.h"

namespace mrv::kestrani {

std::int32_t NextPowerOfTwo(std::int64_t x)
{
    std::int64_t p = 1;
    while (p < x)
        p *= 2;
    return static_cast<std::int32_t>(p);
}

std::int32_t InputEventNumber(const mrv::gavrel::CGavrel& props, int edge, int device, int input)
{
    const std::int64_t per = props.InputsPerModule();
    if (per <= 0)
        return -1;
    const std::int64_t w = NextPowerOfTwo(per * props.ModuleCount() + 1);
    return static_cast<std::int32_t>(w * edge + per * device + input);
}

bool SplitOutput(const mrv::gavrel::CGavrel& props, int disp, OutputPoint& out)
{
    const int per = props.InputsPerModule();
    if (per <= 0)
        return false;
    out = {disp / per, disp % per};
    return true;
}

} // namespace mrv::kestrani
