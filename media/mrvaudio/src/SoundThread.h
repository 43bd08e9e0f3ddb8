#pragma once
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <condition_variable>
#include <mutex>
#include <utility>

namespace mrv::audio {

// A thread with an event loop of its own for one sound object, which is
// made, used and destroyed there: the sound backend's timers and streams
// belong to the thread that made them, and the callers' threads (a stream's
// connection thread, a talk-back thread) may end long before the object.
class SoundThread {
public:
    SoundThread()
    {
        anchor_->moveToThread(&thread_);
        thread_.start();
    }
    ~SoundThread()
    {
        run([this] { delete anchor_; });
        thread_.quit();
        thread_.wait();
    }
    SoundThread(const SoundThread&) = delete;
    SoundThread& operator=(const SoundThread&) = delete;
    // Runs `f` on the thread and returns once it has. The wait is the
    // standard library's rather than a blocking queued call: whatever the
    // thread did before (the last blocks it delivered) is then ordered
    // before what follows here in a way the thread checker sees too, which
    // Qt's futex-based wake-ups are not.
    template <class F>
    void run(F f)
    {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        QMetaObject::invokeMethod(anchor_, [&] {
            f();
            std::lock_guard g(m);
            done = true;
            cv.notify_one();
        }, Qt::QueuedConnection);
        std::unique_lock g(m);
        cv.wait(g, [&] { return done; });
    }
    // Queues `f` to run on the thread, in order.
    template <class F>
    void post(F f)
    {
        QMetaObject::invokeMethod(anchor_, std::move(f), Qt::QueuedConnection);
    }

private:
    QThread thread_;
    QObject* anchor_ = new QObject;
};

} // namespace mrv::audio
