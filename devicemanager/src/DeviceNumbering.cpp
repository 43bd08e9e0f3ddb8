#include "kestrani/DeviceNumbering.h"

#include "Gavrel/CGavrel.h"
#include "camera/IODeviceProperties.h"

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

OutputNumbering OutputNumberingOf(const mrv::brennix::IODeviceProperties& props)
{
    return {props.ModuleCount(), props.FirstModule(), props.InputsPerModule(), props.FirstInput()};
}

bool FindOutput(const OutputNumbering& n, long long disp, OutputPoint& out)
{
    if (n.points <= 0)
        return false;
    for (int d = n.firstModule; d < n.firstModule + n.modules; ++d) {
        const long long p = disp - static_cast<long long>(d) * n.points;
        if (p >= n.firstPoint && p < n.firstPoint + n.points) {
            out = {d, static_cast<int>(p)};
            return true;
        }
    }
    return false;
}

} // namespace mrv::kestrani
