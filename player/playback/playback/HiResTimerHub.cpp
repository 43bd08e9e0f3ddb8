/*
 * Runs named precise timers in one shared hub and tells, during each Timer signal, how many whole
 * intervals the firing stands for. SetEnabled starts a name's clock; fire works out the count,
 * emits the signal and sets the count back to 0, so ElapsedIntervals has to be read while the
 * signal is being handled.
 */
#include "playback/HiResTimerHub.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace mrv::player {
namespace {
QPointer<HiResTimerHub>& hub()
{
    static QPointer<HiResTimerHub> h;
    return h;
}
} // namespace

HiResTimerHub* HiResTimerHub::Instance()
{
    if (!hub())
        hub() = new HiResTimerHub();
    return hub();
}

void HiResTimerHub::Release()
{
    // The QPointer turns null with the deletion, so a second Release does nothing and a later
    // Instance makes a new hub.
    delete hub().data();
}

void HiResTimerHub::Add(const QString& name, int intervalMs, bool enabled)
{
    if (timers_.contains(name)) {
        SetInterval(name, intervalMs);
        SetEnabled(name, enabled);
        return;
    }
    auto n = std::make_shared<Named>();
    n->timer = new QTimer(this);
    n->timer->setTimerType(Qt::PreciseTimer);
    n->intervalMs = std::max(1, intervalMs);
    n->timer->setInterval(n->intervalMs);
    connect(n->timer, &QTimer::timeout, this, [this, name] { fire(name); });
    timers_.insert(name, n);
    SetEnabled(name, enabled);
}

void HiResTimerHub::SetInterval(const QString& name, int intervalMs)
{
    auto it = timers_.find(name);
    if (it == timers_.end())
        return;
    (*it)->intervalMs = std::max(1, intervalMs);
    (*it)->timer->setInterval((*it)->intervalMs);
}

void HiResTimerHub::SetEnabled(const QString& name, bool enabled)
{
    auto it = timers_.find(name);
    if (it == timers_.end())
        return;
    // Enabling a running timer changes nothing: resetting last would lose the time already
    // counted.
    if (enabled && !(*it)->timer->isActive()) {
        (*it)->last = std::chrono::steady_clock::now();
        (*it)->timer->start();
    } else if (!enabled) {
        (*it)->timer->stop();
    }
}

bool HiResTimerHub::Enabled(const QString& name) const
{
    auto it = timers_.find(name);
    return it != timers_.end() && (*it)->timer->isActive();
}

void HiResTimerHub::Remove(const QString& name)
{
    auto n = timers_.take(name);
    if (n) {
        // It may be firing right now (a window closing from its play step).
        n->timer->stop();
        n->timer->deleteLater();
    }
}

std::int64_t HiResTimerHub::ElapsedIntervals(const QString& name) const
{
    auto it = timers_.find(name);
    return it == timers_.end() ? 0 : (*it)->elapsed;
}

void HiResTimerHub::fire(const QString& name)
{
    // This shared_ptr copy keeps the entry alive when a slot removes the name during the emit, as
    // elapsed is written afterwards.
    auto n = timers_.value(name);
    if (!n)
        return;
    const auto now = std::chrono::steady_clock::now();
    const std::chrono::milliseconds interval(n->intervalMs);
    // Whole intervals since the previous firing; the remainder carries over.
    n->elapsed = std::max<std::int64_t>(1, (now - n->last) / interval);
    // At 20 ms, a firing 50 ms after last counts 2 and moves last on by 40, leaving 10 ms for the
    // next count.
    n->last += interval * n->elapsed;
    if (now - n->last > interval)
        n->last = now;
    emit Timer(name);
    n->elapsed = 0;
}

} // namespace mrv::player
