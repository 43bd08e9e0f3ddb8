#include "KeepAlive.h"

#include "mrv/platform/NamedEvent.h"

namespace mrv::supka {

using mrv::platform::NamedEvent;

KeepAlive::KeepAlive(QObject* parent)
    : QObject(parent)
{
    connect(&timer_, &QTimer::timeout, this, &KeepAlive::tick);
}

KeepAlive::~KeepAlive() { StopKeepAlive(); }

bool KeepAlive::StartKeepAlive(std::int16_t mode, std::string* error)
{
    StopKeepAlive();
    mode_ = mode;
    alive_ = true;
    misses_ = 0;
    signals_ = 0;
    event_ = NamedEvent::create(kEventName, NamedEvent::Reset::Auto, false, nullptr, error);
    if (!event_)
        return false;
    timer_.start(mode_ != 0 ? 500 : 1000);
    return true;
}

void KeepAlive::StopKeepAlive()
{
    timer_.stop();
    event_.reset();
}

void KeepAlive::tick()
{
    if (!event_)
        return;
    if (mode_ != 0) {
        event_->set();
        return;
    }
    if (event_->wait(std::chrono::milliseconds(0))) {
        ++signals_;
        misses_ = 0;
        alive_ = true;
    } else if (misses_ >= 5) {
        alive_ = false;
    } else {
        ++misses_;
    }
}

} // namespace mrv::supka
