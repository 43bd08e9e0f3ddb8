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

// An alarm application file as the module reads it: the sensor blocks, the
// fields of each action line, their parameters and time tables.
int fuzzAlarmApp(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (int sensor : {0, 1, 775})
        if (auto block = mrv::ebberston::ParseSensorBlock(text, sensor))
            for (const auto& line : *block) {
                for (const char* name : {"CAM", "OUT", "SCRIPT", "TIME"})
                    mrv::ebberston::GetActionParam(line.params, name);
                for (int day : {1, 7})
                    mrv::ebberston::IsInTimeTable(line.tt, day, 2359);
            }
    for (const char* name : {"TP", "PARAMS", "TT"})
        mrv::ebberston::GetLineField(text, name);
    return 0;
}

} // namespace

MRV_FUZZ_REGISTER(ModuleRequest, fuzzModuleRequest);
MRV_FUZZ_REGISTER(AlarmApp, fuzzAlarmApp);
