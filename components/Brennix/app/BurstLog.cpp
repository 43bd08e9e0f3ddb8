#include "app/BurstLog.h"

namespace mrv::brennix {

BurstLog::BurstLog(Write write, Summary summary, std::chrono::milliseconds quiet)
    : write_(std::move(write))
    , summary_(std::move(summary))
    , quiet_(quiet)
    , bursts_(quiet)
{
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { report(mrv::platform::LogBurst::Clock::now()); });
}

void BurstLog::note(int kind, const QString& line)
{
    if (bursts_.note(kind))
        write_(line);
    if (!timer_.isActive())
        timer_.start(static_cast<int>(quiet_.count()) + 1);
}

void BurstLog::flush()
{
    timer_.stop();
    report(mrv::platform::LogBurst::Clock::now() + quiet_);
}

void BurstLog::setQuiet(std::chrono::milliseconds quiet)
{
    flush();
    quiet_ = quiet;
    bursts_ = mrv::platform::LogBurst(quiet);
}

void BurstLog::report(mrv::platform::LogBurst::Clock::time_point now)
{
    for (const auto& burst : bursts_.ended(now))
        if (burst.count > 1)
            write_(summary_(burst.kind, burst.count,
                            std::chrono::duration_cast<std::chrono::seconds>(burst.last - burst.began).count()));
    const auto next = bursts_.nextEnd();
    if (next != mrv::platform::LogBurst::Clock::time_point::max() && !timer_.isActive())
        timer_.start(static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(next - mrv::platform::LogBurst::Clock::now()).count() + 1));
}

} // namespace mrv::brennix
