#pragma once
// The module service's worker threads: every runner of a sensor block and
// every alarm action is one worker that runs its body once on a thread of its
// own. Stop asks the body to end (bodies that loop or sleep test
// stopRequested()) and waits up to 20 s for it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace mrv::ebberston {

class CGenericWorker {
public:
    static constexpr std::chrono::milliseconds kStopWait{20000};

    CGenericWorker() = default;
    virtual ~CGenericWorker();
    CGenericWorker(const CGenericWorker&) = delete;
    CGenericWorker& operator=(const CGenericWorker&) = delete;

    void Start();
    // Requests the end and waits up to kStopWait; true when the thread ended.
    virtual bool Stop();
    bool IsFinished() const { return finished_; }
    bool stopRequested() const { return stopRequested_; }
    // Waits (without limit) until the body has ended.
    void Wait();
    int result() const { return result_; }

protected:
    virtual int Run() = 0;
    // Sleeps up to `d`, ending early when a stop is requested; false then.
    bool SleepUnlessStopped(std::chrono::milliseconds d);

private:
    void join();

    std::atomic<bool> stopRequested_{true};
    std::atomic<bool> finished_{true};
    std::atomic<int> result_{0};
    std::thread thread_;
    std::mutex m_;
    std::mutex joinM_; // Stop may run on the owner's and on another thread
    std::condition_variable cv_;
};

// A table of at most 100 workers; a finished worker's slot is reused.
class CWorkerArray {
public:
    static constexpr int kSlots = 100;
    ~CWorkerArray();
    // Stores the worker in the first empty slot or in the slot of the first
    // finished worker (deleted first); the slot, or -1 when all slots hold
    // running workers (the worker is then not stored).
    int Add(std::unique_ptr<CGenericWorker>& worker);
    // Stops every stored worker.
    void StopAll();
    // Waits until every stored worker has ended.
    void WaitAll();
    int count() const;

private:
    std::unique_ptr<CGenericWorker> slots_[kSlots];
};

} // namespace mrv::ebberston
