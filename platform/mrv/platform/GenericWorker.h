#pragma once
// Base of the services' thread-owning objects: one thread running Run, a
// start-data block, a stop request the body can test or sleep on, and a Stop
// that asks the body to end and waits for it.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include <pthread.h>

namespace mrv::platform {

class CGenericWorker {
public:
    // No limit on Stop's wait.
    static constexpr std::chrono::milliseconds kWaitForever{-1};

    // `stackSize` 0 takes the system's default stack; Stop waits up to
    // `stopWait` for the body to end (kWaitForever: until it has).
    explicit CGenericWorker(std::size_t stackSize = 0, std::chrono::milliseconds stopWait = kWaitForever);
    CGenericWorker(const CGenericWorker&) = delete;
    CGenericWorker& operator=(const CGenericWorker&) = delete;
    // Requests the end and waits for the thread without limit: subclasses
    // stop their body in their own destructor, so Run never outlives the
    // members it uses.
    virtual ~CGenericWorker();

    // Starts Run on a new thread; a thread that ran before is waited for
    // first. 0, or -1 when no thread could be made.
    int Start();
    // Requests the end and waits up to the stop wait; true when the thread
    // has ended (it is then joined). Called on the worker's own thread it
    // lets the thread go instead. Subclasses first make their body leave
    // its loop (close sockets, signal events), then call this.
    virtual bool Stop();
    // Replaces the start data with a copy of `size` bytes.
    virtual void SetData(const void* data, std::size_t size);

    bool IsFinished() const;
    bool stopRequested() const;
    // Waits without limit until Run has returned, then joins the thread.
    // Both waits return at once on the worker's own thread.
    void Wait();
    // Waits up to `limit` for Run to return; true (and joined) when it has.
    bool WaitFor(std::chrono::milliseconds limit);
    // What the last Run returned.
    int result() const;

protected:
    virtual int Run() = 0;
    // Sleeps up to `d`, ending early when a stop is requested; false then.
    bool SleepUnlessStopped(std::chrono::milliseconds d);
    void RequestStop();
    // True on the worker's own thread while it runs.
    bool onOwnThread();

    std::vector<char> data_;

private:
    static void* threadMain(void* self);
    void join();

    const std::size_t stackSize_;
    const std::chrono::milliseconds stopWait_;
    mutable std::mutex m_;
    std::condition_variable cv_;
    bool finished_ = true;
    bool stopRequested_ = true;
    int result_ = 0;
    std::mutex joinM_; // Start, Stop and the destructor may run on several threads
    pthread_t thread_{};
    bool joinable_ = false;
};

} // namespace mrv::platform
