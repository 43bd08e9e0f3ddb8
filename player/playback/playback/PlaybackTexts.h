#pragma once
// The text events of one recording along its time line, in time order: the
// text of a moment (a text is shown from its own second until two seconds
// after it, a later one of the moment winning), the texts before and after
// a moment, and where their marks stand on a strip under the position
// slider.
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace mrv::player {

class PlaybackTexts {
public:
    struct Event {
        std::int64_t utc = 0; // FILETIME
        QString text;
    };
    // Times read from the database are day numbers: two of them that differ
    // by less than this (10^-10 day) are the same moment.
    static constexpr std::int64_t kSameTicks = 86;
    static constexpr std::int64_t kTicksPerSecond = 10000000;
    static constexpr std::int64_t kShownTicks = 2 * kTicksPerSecond;

    void clear() { events_.clear(); }
    void append(Event event) { events_.append(std::move(event)); }
    bool isEmpty() const { return events_.isEmpty(); }
    const QList<Event>& events() const { return events_; }

    // The text shown at `utc` (blanks trimmed), empty for none.
    QString textAt(std::int64_t utc) const;
    // The time of the first text after `utc`; nothing when none follows.
    std::optional<std::int64_t> nextAfter(std::int64_t utc) const;
    // The time of the last text before `utc` that is no longer shown there
    // (a text shown now is passed over); nothing when none comes before.
    std::optional<std::int64_t> previousBefore(std::int64_t utc) const;
    // The marks' x on a strip `width` pixels wide whose slider spans `range`
    // seconds from `origin`: whole seconds from the origin's second, scaled.
    QList<int> markPositions(std::int64_t origin, int range, int width) const;

private:
    QList<Event> events_;
};

} // namespace mrv::player
