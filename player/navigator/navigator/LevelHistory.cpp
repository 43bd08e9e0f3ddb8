/*
 * Levels live in a fixed ring: a push advances and overwrites, a step back only moves the
 * position.
 */
#include "navigator/LevelHistory.h"

namespace mrv::navigator {

void LevelHistory::Push(std::int32_t first, std::int32_t last)
{
    pos_ = pos_ >= kEntries - 1 ? 0 : pos_ + 1;
    entries_[static_cast<std::size_t>(pos_)] = {first, last};
    // Back leaves this mark alone, so ten steps back from the newest entry bring pos_ to it.
    next_ = pos_ >= kEntries - 1 ? 0 : pos_ + 1;
}

LevelHistory::Level LevelHistory::Back()
{
    pos_ = pos_ < 1 ? kEntries - 1 : pos_ - 1;
    return entries_[static_cast<std::size_t>(pos_)];
}

bool LevelHistory::BackEnabledAfterBack() const
{
    // Walked back to the oldest entry, or the one before is empty.
    if (pos_ == next_)
        return false;
    const int before = pos_ == 0 ? kEntries - 1 : pos_ - 1;
    return entries_[static_cast<std::size_t>(before)].first != 0;
}

void LevelHistory::Clear()
{
    entries_ = {};
    pos_ = -1;
    next_ = 0;
}

} // namespace mrv::navigator
