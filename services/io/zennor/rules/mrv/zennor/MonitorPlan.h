#pragma once
// How a virtual input's source is watched, by make and event kind: polled
// through the camera query object, or read from an event stream between two
// markers, or not at all; and the state hold of motion and stream events.
#include <QString>

#include <optional>

namespace mrv::zennor {

struct MonitorPlan {
    enum class Way { None, Poll, Stream };
    enum class Url { InputString, OutputString, MotionLevel };
    Way way = Way::None;
    Url url = Url::InputString;
    QString argument;   // the driver call's argument (decimal text)
    QString startMarker;
    QString endMarker;
};

// `n` the row's number, `channels` the record's num, `api` the model's HTTP
// API generation.
MonitorPlan PlanFor(const QString& make, int kind, int n, int api, const QString& model, int channels);

// Motion and stream states stay on at least ten seconds: a change during the
// hold is remembered and the state that holds when it ends is reported then.
class HoldRule {
public:
    static constexpr int kHoldSeconds = 10;
    // A new state: what to report now, if anything.
    std::optional<int> onState(int state);
    // One second passed: what to report now, if anything.
    std::optional<int> tick();
    bool holding() const { return hold_ > 0; }
    int last() const { return last_; }
    // A new binding: no state known, no hold running.
    void reset() { last_ = -1; hold_ = 0; }

private:
    int last_ = -1;
    int hold_ = 0;
};

} // namespace mrv::zennor
