#pragma once
// The timers of the view and salvo windows (cycle, swap, rotation, salvo
// step). Each has an interval and an enabled state like a form timer: an
// interval of 0 never fires, and enabling a stopped timer starts a full
// interval. The ticks come from a QTimer, or, with manual ticks, only from
// fire(): the tests drive the cycling tick by tick and never wait for time.
#include <QObject>
#include <QString>
#include <QTimer>

namespace mrv::client {

class ViewTimer : public QObject {
    Q_OBJECT
public:
    explicit ViewTimer(QObject* parent = nullptr, int intervalMs = 0);

    int interval() const { return interval_; }
    void setInterval(int ms);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on);
    // Whether the timer would fire: enabled with an interval.
    bool isRunning() const { return enabled_ && interval_ > 0; }
    // One tick now, as the running timer would give it: false (nothing
    // raised) when it is not running.
    bool fire();

    // Process-wide: timers made from now on (and those already made) take
    // their ticks only from fire().
    static void setManualTicks(bool on);
    static bool manualTicks();

signals:
    void Timer();

private:
    void apply();

    QTimer timer_;
    int interval_ = 0;
    bool enabled_ = false;
};

// The cycle of an interval text ("5S", "2M", "1H"; an empty or unreadable
// number is 5 seconds): the timer's interval (0 for an unknown unit: no
// cycle) and, for minutes and hours, the one-minute ticks of a step (0 for
// seconds). TimerSecs: the interval in whole seconds, at most 60.
struct CycleTime {
    int intervalMs = 0;
    int stepMinutes = 0;
    int timerSecs() const { return intervalMs >= 60000 ? 60 : intervalMs / 1000; }
};
CycleTime CycleTimeOf(const QString& text);

// One tick of a step timer: true when the step is due. Steps in minutes
// count their one-minute ticks down in `minutesLeft` (reloaded when due).
bool StepDue(int stepMinutes, int& minutesLeft);

} // namespace mrv::client
