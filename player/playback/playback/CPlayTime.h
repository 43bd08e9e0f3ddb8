#pragma once
// The play clock of a playback window: a FILETIME value (100 ns ticks since
// 1601) whose value read in milliseconds is the play position. The date and
// milliseconds views let callers set the second and the millisecond apart.
#include <cstdint>

namespace mrv::player {

class CPlayTime {
public:
    CPlayTime();

    // The clock as a FILETIME count.
    std::int64_t DateTime = 0;

    // The clock to the whole second as a day number (days since 1899-12-30);
    // a clock of 0 reads as day 0.
    double FullDate() const;
    // Sets the date and time to the second; keeps the milliseconds.
    void setFullDate(double date);
    // The milliseconds part, 0 to 999.
    std::int16_t Millisecond() const;
    // Keeps the date and time to the second; sets the milliseconds.
    void setMillisecond(std::int16_t ms);
    // Negative values move the clock back.
    void AddMilliseconds(std::int32_t ms) { DateTime += static_cast<std::int64_t>(ms) * 10000; }
};

} // namespace mrv::player
