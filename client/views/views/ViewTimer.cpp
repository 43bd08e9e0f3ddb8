#include "views/ViewTimer.h"

#include "views/VrData.h"

#include <QList>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <limits>

namespace mrv::client {
namespace {
std::atomic<bool> gManual{false};

QList<QPointer<ViewTimer>>& liveTimers()
{
    static QList<QPointer<ViewTimer>> timers;
    return timers;
}
} // namespace

ViewTimer::ViewTimer(QObject* parent, int intervalMs) : QObject(parent), interval_(intervalMs)
{
    connect(&timer_, &QTimer::timeout, this, [this] { emit Timer(); });
    liveTimers().removeAll(nullptr);
    liveTimers().append(this);
}

void ViewTimer::setInterval(int ms)
{
    interval_ = ms < 0 ? 0 : ms;
    apply();
}

void ViewTimer::setEnabled(bool on)
{
    if (on == enabled_)
        return;
    enabled_ = on;
    apply();
}

bool ViewTimer::fire()
{
    if (!isRunning())
        return false;
    // A tick starts the next full interval, as a timer's own tick does.
    if (timer_.isActive())
        timer_.start(interval_);
    emit Timer();
    return true;
}

void ViewTimer::apply()
{
    if (isRunning() && !gManual)
        timer_.start(interval_);
    else
        timer_.stop();
}

void ViewTimer::setManualTicks(bool on)
{
    gManual = on;
    for (const QPointer<ViewTimer>& t : liveTimers())
        if (t)
            t->apply();
}

bool ViewTimer::manualTicks() { return gManual; }

CycleTime CycleTimeOf(const QString& text)
{
    CycleTime t;
    const std::optional<std::int64_t> seconds = VrInterval::Seconds(text);
    if (!seconds || *seconds <= 0)
        return t;
    if (VrInterval::UnitOf(text) == VrInterval::Unit::Seconds) {
        t.intervalMs = static_cast<int>(std::min<std::int64_t>(*seconds * 1000, std::numeric_limits<int>::max()));
    } else {
        t.intervalMs = 60000;
        t.stepMinutes = static_cast<int>(std::clamp<std::int64_t>(*seconds / 60, 1, 32767));
    }
    return t;
}

bool StepDue(int stepMinutes, int& minutesLeft)
{
    if (stepMinutes <= 0)
        return true;
    if (--minutesLeft > 0)
        return false;
    minutesLeft = stepMinutes;
    return true;
}

} // namespace mrv::client
