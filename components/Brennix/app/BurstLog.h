#pragma once
// The log lines of what peers cause before they have shown their right to
// be served (refusals, drops): one line when a burst of like events begins
// and, once it has been quiet for `quiet`, one with its count, so that a host
// without a password cannot fill a service's log. The count's line comes from
// a timer of the owner's thread, or from flush() when the owner stops.
#include "mrv/platform/LogBurst.h"

#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

namespace mrv::brennix {

class BurstLog {
public:
    using Write = std::function<void(const QString& line)>;
    // The line of a burst of `count` events of `kind` over `seconds`.
    using Summary = std::function<QString(int kind, int count, qint64 seconds)>;

    BurstLog(Write write, Summary summary, std::chrono::milliseconds quiet = std::chrono::seconds(10));

    // An event of `kind`: `line` is written when it begins a burst.
    void note(int kind, const QString& line);
    // Writes the counts of the bursts still running (the owner stops).
    void flush();
    // flush(), then bursts are over after `quiet` without an event.
    void setQuiet(std::chrono::milliseconds quiet);

private:
    void report(mrv::platform::LogBurst::Clock::time_point now);

    Write write_;
    Summary summary_;
    std::chrono::milliseconds quiet_;
    mrv::platform::LogBurst bursts_;
    QTimer timer_;
};

} // namespace mrv::brennix
