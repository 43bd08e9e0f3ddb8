#pragma once
// The program's shared set of named play timers. Each name owns one precise
// timer; at each firing the hub counts how many whole intervals passed since
// the previous firing, so a late or merged event does not slow playback down
// (the window moves its clock by that count times the interval).
#include <QHash>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>

class QTimer;

namespace mrv::player {

class HiResTimerHub : public QObject {
    Q_OBJECT
public:
    // The program's one hub, made on first use; Release drops it (the
    // program's exit).
    static HiResTimerHub* Instance();
    static void Release();

    void Add(const QString& name, int intervalMs, bool enabled);
    void SetInterval(const QString& name, int intervalMs);
    void SetEnabled(const QString& name, bool enabled);
    bool Enabled(const QString& name) const;
    void Remove(const QString& name);
    bool Has(const QString& name) const { return timers_.contains(name); }
    // Intervals elapsed up to the firing being handled (at least 1 inside
    // the Timer signal; 0 for an unknown name).
    std::int64_t ElapsedIntervals(const QString& name) const;

signals:
    void Timer(const QString& name);

private:
    explicit HiResTimerHub(QObject* parent = nullptr) : QObject(parent) {}
    struct Named {
        QTimer* timer = nullptr;
        int intervalMs = 20;
        std::chrono::steady_clock::time_point last;
        std::int64_t elapsed = 0;
    };
    void fire(const QString& name);
    QHash<QString, std::shared_ptr<Named>> timers_;
};

} // namespace mrv::player
