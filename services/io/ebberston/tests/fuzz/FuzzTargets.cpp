// Fuzz entry of the module service's outside bytes: a request header as a
// client sends it, and the same bytes read as an uploaded alarm application.
#include "AlarmApp.h"
#include "CConnection.h"

#include "mrv/fuzz/FuzzEntry.h"

#include <string_view>

namespace {

int fuzzModuleRequest(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    mrv::ebberston::ParseHttpRequest(text, "root", "yoft");
    for (int sensor : {0, 775, 263})
        if (auto block = mrv::ebberston::ParseSensorBlock(text, sensor))
            for (const auto& line : *block)
                mrv::ebberston::IsInTimeTable(line.tt, 1, 1200);
    return 0;
}

} // namespace

MRV_FUZZ_REGISTER(ModuleRequest, fuzzModuleRequest);
