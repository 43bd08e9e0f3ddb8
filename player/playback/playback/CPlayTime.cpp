/*
 * Splits one tick count into a whole-second date and a millisecond part, and rebuilds it from both
 * whenever either is set.
 */
#include "playback/CPlayTime.h"

#include "recording/TimeHelpers.h"

namespace mrv::player {

using mrv::brennix::modTimeFuncs::DateToFileTime;
using mrv::brennix::modTimeFuncs::FileTimeToDate;

CPlayTime::CPlayTime()
{
    setFullDate(0);
    setMillisecond(0);
}

double CPlayTime::FullDate() const
{
    return DateTime == 0 ? 0.0 : FileTimeToDate(DateTime).date;
}

void CPlayTime::setFullDate(double date)
{
    // Millisecond() is evaluated before the assignment, so it still reads the old clock.
    DateTime = DateToFileTime(date, Millisecond());
}

std::int16_t CPlayTime::Millisecond() const
{
    return DateTime == 0 ? 0 : static_cast<std::int16_t>(FileTimeToDate(DateTime).ms);
}

void CPlayTime::setMillisecond(std::int16_t ms)
{
    DateTime = DateToFileTime(FullDate(), ms);
}

} // namespace mrv::player
