#pragma once
// The ring of the navigator's levels: 11 entries (first frame, last frame),
// so that Back reaches at most the ten levels before the one shown. A new
// level after some steps back overwrites the entry after the current one.
#include <array>
#include <cstdint>
#include <utility>

namespace mrv::navigator {

class LevelHistory {
public:
    static constexpr int kEntries = 11;
    using Level = std::pair<std::int32_t, std::int32_t>;

    void Push(std::int32_t first, std::int32_t last);
    // Steps back and gives the level there.
    Level Back();
    // Whether Back may be asked again after the step just taken.
    bool BackEnabledAfterBack() const;
    int Pos() const { return pos_; }
    int Next() const { return next_; }
    const Level& Entry(int i) const { return entries_.at(static_cast<std::size_t>(i)); }
    void Clear();

private:
    std::array<Level, kEntries> entries_{};
    int pos_ = -1;
    int next_ = 0;
};

} // namespace mrv::navigator
