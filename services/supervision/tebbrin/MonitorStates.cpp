/*
 * Resets whole entries, so that each index equals its monitor number, or zeroes just the
 * positions.
 */
#include "MonitorStates.h"

namespace mrv::tebbrin {

void MonitorStateTable::Reset()
{
    for (int m = 0; m < kStateCount; ++m)
        entries_[static_cast<std::size_t>(m)] = MonitorState{m, 0, 0, {}, {}};
}

void MonitorStateTable::ClearPositions()
{
    for (MonitorState& e : entries_)
        e.position = 0;
}

} // namespace mrv::tebbrin
