#include "kestrani/AlarmAppModel.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace mrv::kestrani {
namespace {

bool isWholeNumber(const std::string& s, long long& out)
{
    if (s.empty())
        return false;
    const char* b = s.data();
    const char* e = b + s.size();
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e;
}

} // namespace

std::size_t FindNoCase(std::string_view text, std::string_view word, std::size_t from)
{
    if (word.empty() || text.size() < word.size())
        return std::string_view::npos;
    // Only ASCII letters fold: the keys and words looked for are ASCII, and a
    // byte of a multi-byte character must never match one of them.
    const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    const std::size_t last = text.size() - word.size();
    if (from > last)
        return std::string_view::npos;
    // A word that ends in anything but a letter ("URL=") has one byte to look
    // for, found a block at a time; its start is then checked.
    if (const char end = fold(word.back()); end < 'A' || end > 'Z') {
        for (std::size_t at = from + word.size() - 1; at < text.size();) {
            const void* hit = std::memchr(text.data() + at, end, text.size() - at);
            if (!hit)
                return std::string_view::npos;
            const std::size_t i = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()) + 1 - word.size();
            std::size_t k = 0;
            while (k + 1 < word.size() && fold(text[i + k]) == fold(word[k]))
                ++k;
            if (k + 1 == word.size())
                return i;
            at = i + word.size();
        }
        return std::string_view::npos;
    }
    const char first = fold(word[0]);
    const char other = first >= 'A' && first <= 'Z' ? static_cast<char>(first - 'A' + 'a') : first;
    for (std::size_t i = from; i <= last; ++i) {
        if (text[i] != first && text[i] != other)
            continue;
        std::size_t k = 1;
        while (k < word.size() && fold(text[i + k]) == fold(word[k]))
            ++k;
        if (k == word.size())
            return i;
    }
    return std::string_view::npos;
}

std::optional<std::string_view> ParamValueView(std::string_view key, std::string_view text, std::string_view ends)
{
    // The first key that an '=' follows is the first "KEY=".
    std::size_t at = key.empty() ? text.find('=') : 0;
    for (; !key.empty(); ++at) {
        at = FindNoCase(text, key, at);
        if (at == std::string_view::npos || (at + key.size() < text.size() && text[at + key.size()] == '='))
            break;
    }
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::size_t eq = at + key.size();
    for (std::size_t end = eq + 1; end < text.size(); ++end)
        for (const char e : ends)
            if (text[end] == e)
                return text.substr(eq + 1, end - eq - 1);
    return std::nullopt;
}

std::string GetParamValue(std::string_view key, std::string_view text)
{
    return std::string(ParamValueView(key, text).value_or(std::string_view()));
}

ActionRecord& AlarmAppModel::record(int sensor, int position)
{
    Sensor& s = sensors_.at(static_cast<std::size_t>(sensor));
    if (position < 0 || position >= s.ActionCount)
        throw std::out_of_range("no action " + std::to_string(position) + " on sensor " + std::to_string(sensor));
    return s.Actions[static_cast<std::size_t>(position)];
}

const ActionRecord& AlarmAppModel::record(int sensor, int position) const
{
    return const_cast<AlarmAppModel*>(this)->record(sensor, position);
}

std::uint8_t AlarmAppModel::AddAction(int sensor, std::int32_t kind, std::string description, std::string params,
                                      TimeTable timeTable)
{
    markChanged();
    if (sensor < 0 || sensor >= kSensorCount)
        return 0;
    Sensor& s = sensors_[static_cast<std::size_t>(sensor)];
    if (s.ActionCount >= kMaxActions)
        return kMaxActions;
    const std::uint8_t position = s.ActionCount;
    if (s.Actions.size() <= position)
        s.Actions.resize(position + 1u);
    s.Actions[position] = ActionRecord{kind, std::move(description), std::move(params), std::move(timeTable), false};
    ++s.ActionCount;
    return position;
}

void AlarmAppModel::ReplaceAction(int sensor, int position, ActionRecord replacement)
{
    ActionRecord& r = record(sensor, position);
    replacement.Removed = false;
    // Storing an action as it was is no change to save.
    if (r == replacement)
        return;
    markChanged();
    r = std::move(replacement);
}

void AlarmAppModel::RemoveAction(int sensor, int position)
{
    ActionRecord& r = record(sensor, position);
    markChanged();
    r.Removed = true;
}

void AlarmAppModel::editGeneral(const std::function<void(GeneralSettings&)>& edit)
{
    markChanged();
    edit(general_);
}

std::string& AlarmAppModel::paramsForWriting(int sensor, int position) { return record(sensor, position).Params; }

std::vector<Interval> AlarmAppModel::GetDayIntervals(int sensor, int position, int day) const
{
    for (const DayIntervals& d : record(sensor, position).timeTable)
        if (d.day == day)
            return d.intervals;
    return {};
}

void AlarmAppModel::AppendDayIntervals(int sensor, int position, int day, const std::vector<Interval>& intervals)
{
    markChanged();
    TimeTable& tt = record(sensor, position).timeTable;
    auto it = std::find_if(tt.begin(), tt.end(), [day](const DayIntervals& d) { return d.day == day; });
    if (intervals.empty())
        return;
    if (it == tt.end()) {
        tt.push_back(DayIntervals{day, intervals});
        return;
    }
    it->intervals.insert(it->intervals.end(), intervals.begin(), intervals.end());
}

void AlarmAppModel::RemoveDayInterval(int sensor, int position, int day, int n)
{
    markChanged();
    TimeTable& tt = record(sensor, position).timeTable;
    auto it = std::find_if(tt.begin(), tt.end(), [day](const DayIntervals& d) { return d.day == day; });
    if (it == tt.end() || n < 0 || n >= static_cast<int>(it->intervals.size()))
        return;
    it->intervals.erase(it->intervals.begin() + n);
    if (it->intervals.empty())
        tt.erase(it);
}

void AlarmAppModel::ClearSensor(int sensor)
{
    if (sensor < 0 || sensor >= kSensorCount)
        return;
    markChanged();
    sensors_[static_cast<std::size_t>(sensor)] = Sensor{};
}

void AlarmAppModel::ClearSensors()
{
    for (Sensor& s : sensors_)
        s = Sensor{};
}

void AlarmAppModel::ResetModel()
{
    ClearSensors();
    general_.FS = general_.FTM = general_.FSB = general_.FTMB = 2;
    general_.SMTPP = "25";
    general_.SMTPH.clear();
    general_.SNDADDR.clear();
    general_.RPLYADDR.clear();
}

std::string AlarmAppModel::ActionDisplayText(int sensor, int position, const std::function<std::string(int)>& T,
                                             int pointsPerModule) const
{
    const ActionRecord& r = record(sensor, position);
    const auto v = [&r](const char* key) { return GetParamValue(key, r.Params); };
    switch (r.Kind) {
    case 0: {
        std::string text;
        long long disp = 0;
        if (isWholeNumber(v("DISP"), disp)) {
            if (disp < std::numeric_limits<std::int16_t>::min() || disp > std::numeric_limits<std::int16_t>::max())
                throw std::out_of_range("output number " + std::to_string(disp) + " outside 16 bits");
            const std::string on = v("ON");
            const int w = on == "1" ? 230 : on == "2" ? 231 : on == "3" ? 232 : 233;
            text = T(w) + " " + T(234) + " ";
            // A model without points per module has no module/port split:
            // the output is shown by its number alone.
            if (pointsPerModule > 0)
                text += std::to_string(disp / pointsPerModule) + " " + T(106) + " " + std::to_string(disp % pointsPerModule);
            else
                text += std::to_string(disp);
        }
        if (const std::string tm = v("TM"); !tm.empty())
            text += " " + T(235) + " " + tm;
        if (const std::string ip = v("IP"); !ip.empty())
            text += " " + T(236) + " " + ip;
        return text;
    }
    case 1: {
        const std::string pc = v("PC");
        return pc.empty() ? T(238) : T(237) + " " + pc;
    }
    case 2:
        return (v("SMS").empty() ? T(240) : T(239)) + " " + v("TLFNO");
    case 3:
        return T(241) + " " + v("POSNAME");
    case 4:
    case 11:
        return T(242) + " " + v("CLNT");
    case 12:
        return T(242) + " " + v("IP");
    case 5:
        return T(243) + " " + v("IP") + " - " + T(247) + " " + v("SEN");
    case 6: {
        std::string text = (v("AC") == "1" ? T(248) : T(245)) + "  " + v("USRB");
        if (v("FR") == "1")
            text += " " + T(246) + " ";
        return text;
    }
    case 7:
        return T(250) + " " + v("TO");
    case 8:
        return T(840) + " " + v("HOST");
    case 9:
        return (v("EVENTTYPE") == "1" ? T(336) : T(337)) + " " + v("CIDCODE") + " " + v("GID") + " " +
               v("ZID");
    case 10:
        return T(10) + " " + v("SCRIPT");
    default:
        return {};
    }
}

} // namespace mrv::kestrani
