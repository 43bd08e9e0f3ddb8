#pragma once
// When the camera control tries its stream again after a failed or broken
// connection: a camera that was showing pictures and went away is first
// tried a few times a second apart, so that one that returns at once (a
// restart, a short network cut) shows its picture again within seconds;
// after that, and for a camera that never showed one, the delay starts at
// 5 s and doubles with each failed attempt up to 80 s.
namespace mrv::camctrl {

class ReconnectBackoff {
public:
    static constexpr int kFirstDelayMs = 5000;
    static constexpr int kLongestDelayMs = 80000;
    static constexpr int kQuickRetries = 5;
    static constexpr int kQuickDelayMs = 1000;

    // A new start by the host: the first delay, no quick retries.
    void restart()
    {
        delay_ = kFirstDelayMs;
        quick_ = 0;
    }
    // A picture came: the next break is tried soon again.
    void pictureSeen()
    {
        delay_ = kFirstDelayMs;
        quick_ = kQuickRetries;
    }
    // The wait before the attempt a failure calls for; the next one waits
    // longer once the quick retries are spent.
    int next();

    // The delay of the next attempt after the quick retries, and the quick
    // retries left.
    int delay() const { return delay_; }
    int quickRetries() const { return quick_; }

private:
    int delay_ = kFirstDelayMs;
    int quick_ = 0;
};

} // namespace mrv::camctrl
