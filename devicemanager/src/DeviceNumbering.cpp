#include "kestrani/DeviceNumbering.h"

#include "kestrani/AlarmAppModel.h"

#include "Gavrel/CGavrel.h"
#include "camera/IODeviceProperties.h"

#include <algorithm>
#include <bitset>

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

EventGeometry GeometryOf(const mrv::gavrel::CGavrel& props)
{
    EventGeometry g;
    g.devices = props.ModuleCount();
    g.firstDevice = props.FirstModule();
    g.inputs = props.InputsPerModule();
    g.falling = props.FallingEdge();
    g.rising = props.RisingEdge();
    for (int p = 0; p < g.inputs; ++p)
        g.inputNumbers.push_back(props.FirstInput() + p);
    return g;
}

std::int64_t EncodeInputEvent(const EventGeometry& g, const InputEvent& e)
{
    const std::int64_t w = NextPowerOfTwo(static_cast<std::int64_t>(g.inputs) * g.devices + 1);
    return w * e.edge + static_cast<std::int64_t>(g.inputs) * e.device + e.input;
}

namespace {

bool offered(const EventGeometry& g, const InputEvent& e)
{
    if ((e.edge == 0 && !g.falling) || (e.edge == 1 && !g.rising) || e.edge < 0 || e.edge > 1)
        return false;
    if (e.device < g.firstDevice || e.device >= g.firstDevice + g.devices)
        return false;
    return std::binary_search(g.inputNumbers.begin(), g.inputNumbers.end(), e.input);
}

} // namespace

bool DecodeInputEvent(const EventGeometry& g, int index, InputEvent& out)
{
    // Searched among the offered events rather than split by division: a
    // unit whose inputs start at 1 numbers its last input like the next
    // device's input 0, which the division would show.
    if (g.inputs <= 0 || g.devices <= 0 || index < 0)
        return false;
    if (g.inputNumbers.empty())
        return false;
    const std::int64_t w = NextPowerOfTwo(static_cast<std::int64_t>(g.inputs) * g.devices + 1);
    const std::int64_t lowest = g.inputNumbers.front(), highest = g.inputNumbers.back();
    for (int edge = 0; edge <= 1; ++edge) {
        // Only the devices whose inputs could reach the number.
        const std::int64_t rest = index - w * edge;
        const std::int64_t from = std::max<std::int64_t>(g.firstDevice, (rest - highest) / g.inputs - 1);
        const std::int64_t to = std::min<std::int64_t>(g.firstDevice + g.devices - 1, (rest - lowest) / g.inputs + 1);
        for (std::int64_t d = from; d <= to; ++d) {
            const std::int64_t p = rest - static_cast<std::int64_t>(g.inputs) * d;
            if (p < lowest || p > highest)
                continue;
            const InputEvent e{edge, static_cast<int>(d), static_cast<int>(p)};
            if (offered(g, e)) {
                out = e;
                return true;
            }
        }
    }
    return false;
}

std::string CheckEventGeometry(const EventGeometry& g)
{
    if (g.inputs <= 0 || g.devices <= 0)
        return "the device model has no inputs to number";
    std::bitset<kSensorCount> used;
    for (int edge = 0; edge <= 1; ++edge) {
        if ((edge == 0 && !g.falling) || (edge == 1 && !g.rising))
            continue;
        for (int d = g.firstDevice; d < g.firstDevice + g.devices; ++d)
            for (int p : g.inputNumbers) {
                const std::int64_t n = EncodeInputEvent(g, {edge, d, p});
                if (n < 0 || n >= kSensorCount)
                    return "device " + std::to_string(d) + " input " + std::to_string(p) + " would be sensor " +
                           std::to_string(n) + ", outside 0 to 1023";
                if (used.test(static_cast<std::size_t>(n)))
                    return "device " + std::to_string(d) + " input " + std::to_string(p) + " would share sensor " +
                           std::to_string(n) + " with another input";
                used.set(static_cast<std::size_t>(n));
            }
    }
    return {};
}

} // namespace mrv::kestrani
