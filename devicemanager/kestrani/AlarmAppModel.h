#pragma once
// The alarm application that runs inside one I/O device: 1024 sensors, each
// with its actions (kind, description, parameter text, week time table), and
// the general settings. One instance lives for the whole run; every change of
// it goes through markChanged(), so the unsaved-changes flag cannot miss one.
// Texts are UTF-8 here; the files convert at their boundary.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mrv::kestrani {

constexpr int kSensorCount = 1024;
constexpr int kMaxActions = 255;

struct TimeOfDay {
    int hour = 0, minute = 0, second = 0;
    friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

struct Interval {
    TimeOfDay start, end;
    friend bool operator==(const Interval&, const Interval&) = default;
};

// Days 1 (Monday) to 7 in the order they first got intervals; a day without
// intervals is absent.
struct DayIntervals {
    int day = 0;
    std::vector<Interval> intervals;
    friend bool operator==(const DayIntervals&, const DayIntervals&) = default;
};
using TimeTable = std::vector<DayIntervals>;

struct ActionRecord {
    std::int32_t Kind = 0;
    std::string Description;
    std::string Params; // KEY=value pairs, each ended by a NUL
    TimeTable timeTable;
    bool Removed = false;
    friend bool operator==(const ActionRecord&, const ActionRecord&) = default;
};

struct Sensor {
    std::vector<ActionRecord> Actions;
    std::uint8_t ActionCount = 0; // used positions, removed actions included
};

struct GeneralSettings {
    std::uint8_t FS = 2, FTM = 2, FSB = 2, FTMB = 2;
    std::string SMTPH, SMTPP = "25", SNDADDR, RPLYADDR;
    std::string CIDHEAD, CLIENTNUM, CRAIP, CRAPORT;
    std::string PIN, PINConfirm;
};

// The value of KEY in a parameter text: the first "KEY=" anywhere (letters
// compared without regard to case) up to the NUL after it; "" when the key is
// absent or its value has no closing NUL.
std::string GetParamValue(std::string_view key, std::string_view text);
// The same value as a view into text, a value ending at the first of the
// characters `ends`; nullopt where GetParamValue gives "" for want of a key or
// of an end.
std::optional<std::string_view> ParamValueView(std::string_view key, std::string_view text,
                                               std::string_view ends = std::string_view("\0", 1));
// Where word first occurs in text at or after from, ASCII letters compared
// without regard to case; npos when nowhere (or word is empty).
std::size_t FindNoCase(std::string_view text, std::string_view word, std::size_t from = 0);

class AlarmAppModel {
public:
    const Sensor& sensor(int n) const { return sensors_.at(static_cast<std::size_t>(n)); }
    const GeneralSettings& general() const { return general_; }

    // Appends an action; returns its position. A sensor outside 0..1023
    // gives 0 and a full sensor 255, both changing nothing but the flag.
    std::uint8_t AddAction(int sensor, std::int32_t kind, std::string description, std::string params,
                           TimeTable timeTable);
    // Replaces the record at a used position (stored as not removed); a
    // record equal to the stored one changes nothing, the saved flag included.
    void ReplaceAction(int sensor, int position, ActionRecord record);
    // Marks the action removed; the other positions stay.
    void RemoveAction(int sensor, int position);
    // Changes the general settings through one edit.
    void editGeneral(const std::function<void(GeneralSettings&)>& edit);

    std::vector<Interval> GetDayIntervals(int sensor, int position, int day) const;
    void AppendDayIntervals(int sensor, int position, int day, const std::vector<Interval>& intervals);
    void RemoveDayInterval(int sensor, int position, int day, int n);

    // Empties one sensor's action list (a sensor outside 0..1023 changes
    // nothing).
    void ClearSensor(int sensor);
    void ClearSensors();
    // ClearSensors and the mail settings and four numbers to their start
    // values; the Contact-ID centre and the PIN stay.
    void ResetModel();

    // The one-line description shown for an action. `text` gives the
    // language texts; `pointsPerModule` splits an output number into module
    // and port. Throws std::out_of_range for a bad sensor or position and for
    // an output number outside 16 bits.
    std::string ActionDisplayText(int sensor, int position, const std::function<std::string(int)>& text,
                                  int pointsPerModule) const;

    bool ConfigSaved() const { return configSaved_; }
    void setSaved() { configSaved_ = true; }
    const std::string& ConfigFileName() const { return configFileName_; }
    void setConfigFileName(std::string name) { configFileName_ = std::move(name); }

    // Every change of the model ends here.
    void markChanged() { configSaved_ = false; }

    // The files' readers set the settings they read without marking a change
    // (what was read is what is saved).
    GeneralSettings& generalForReading() { return general_; }
    // The device file's writer escapes blanks of URL values in place.
    std::string& paramsForWriting(int sensor, int position);

private:
    ActionRecord& record(int sensor, int position);
    const ActionRecord& record(int sensor, int position) const;

    std::array<Sensor, kSensorCount> sensors_{};
    GeneralSettings general_;
    bool configSaved_ = true;
    std::string configFileName_;
};

} // namespace mrv::kestrani
