#pragma once
// Keep-alive between the recording service and the health monitor that
// watches it (library mrvsupka, linked by both), over the
// auto-reset named event "Global\_SupKAEvent". The sender (the service) sets
// it every 500 ms from its own event loop, so the signal proves that loop is
// still turning; the watcher tests it every second and declares the sender
// dead at the sixth test in a row that finds it unset. Whichever side starts
// second opens the event the other created.
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <string>
#include <memory>

namespace mrv::platform {
class NamedEvent;
}

namespace mrv::supka {

class KeepAlive : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kEventName = "Global\\_SupKAEvent";

    explicit KeepAlive(QObject* parent = nullptr);
    ~KeepAlive() override;

    // mode not 0: sender (every 500 ms); 0: watcher (every 1000 ms). False
    // when the event cannot be made, with the reason in *error.
    bool StartKeepAlive(std::int16_t mode, std::string* error = nullptr);
    void StopKeepAlive();
    bool IsAlive() const { return alive_; }
    // Watcher: signals seen since the start (a change of it proves the
    // sender alive now, where IsAlive is also true before any signal).
    std::uint64_t signalCount() const { return signals_; }

    // One timer tick (tests drive the watcher with it).
    void tick();
    std::int32_t missCount() const { return misses_; }

private:
    std::int16_t mode_ = 0;
    bool alive_ = true;
    std::int32_t misses_ = 0;
    std::uint64_t signals_ = 0;
    std::unique_ptr<mrv::platform::NamedEvent> event_;
    QTimer timer_;
};

} // namespace mrv::supka
