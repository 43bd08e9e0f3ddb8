#pragma once
// Reading the alarm application ("alarm_app"): the sensor blocks, the fields
// of an action line, the parameters of an action and its time table.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mrv::ebberston {

struct ActionLine {
    std::string tp;     // kind, decimal
    std::string params; // name=value$ pairs
    std::string tt;     // time table, empty for always
};

// The value of field `name` of an action line: the name stands at the start
// of the line or right after ';' or '#', the value runs to the next ';'.
// Empty when absent or without a ';' after the value.
std::string GetLineField(std::string_view line, std::string_view name);
// The same inside a PARAMS value, with '$' as the separator.
std::string GetActionParam(std::string_view params, std::string_view name);

// Whether an action with time table `tt` may run on `weekday` (1 Monday ..
// 7 Sunday) at `hhmm` (hours * 100 + minutes). An empty table, a day missing
// from it or a malformed day segment allow it; a window excludes its start
// and end minutes.
bool IsInTimeTable(std::string_view tt, int weekday, int hhmm);
// The same at the local time now.
bool IsInTimeTableNow(std::string_view tt);

// The action lines of the first block "#SSTART<sensor>" of the file, in file
// order; nullopt when the file cannot be read or has no such block.
std::optional<std::vector<ActionLine>> ReadSensorBlock(const std::filesystem::path& file, int sensor);
std::optional<std::vector<ActionLine>> ParseSensorBlock(std::string_view text, int sensor);

} // namespace mrv::ebberston
