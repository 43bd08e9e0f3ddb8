#include "CGenericWorker.h"

namespace mrv::ebberston {

CGenericWorker::~CGenericWorker()
{
    // Derived bodies are gone by now: their owners stop them before
    // destruction (CWorkerArray, the connection); this only reaps the thread.
    {
        std::lock_guard lock(m_);
        stopRequested_ = true;
        cv_.notify_all();
    }
    join();
}

void CGenericWorker::Start()
{
    join();
    stopRequested_ = false;
    finished_ = false;
    thread_ = std::thread([this] {
        result_ = Run();
        std::lock_guard lock(m_);
        finished_ = true;
        stopRequested_ = true;
        cv_.notify_all();
    });
}

bool CGenericWorker::Stop()
{
    {
        std::unique_lock lock(m_);
        if (stopRequested_ && finished_) {
            lock.unlock();
            join();
            return true;
        }
        stopRequested_ = true;
        cv_.notify_all();
        if (!cv_.wait_for(lock, kStopWait, [this] { return finished_.load(); }))
            return false;
    }
    join();
    return true;
}

void CGenericWorker::Wait()
{
    {
        std::unique_lock lock(m_);
        cv_.wait(lock, [this] { return finished_.load(); });
    }
    join();
}

bool CGenericWorker::SleepUnlessStopped(std::chrono::milliseconds d)
{
    std::unique_lock lock(m_);
    return !cv_.wait_for(lock, d, [this] { return stopRequested_.load(); });
}

void CGenericWorker::join()
{
    std::lock_guard lock(joinM_);
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

CWorkerArray::~CWorkerArray()
{
    StopAll();
}

int CWorkerArray::Add(std::unique_ptr<CGenericWorker>& worker)
{
    for (int i = 0; i < kSlots; ++i) {
        if (!slots_[i] || slots_[i]->IsFinished()) {
            slots_[i].reset();
            slots_[i] = std::move(worker);
            return i;
        }
    }
    return -1;
}

void CWorkerArray::StopAll()
{
    for (auto& w : slots_)
        if (w)
            w->Stop();
}

void CWorkerArray::WaitAll()
{
    for (auto& w : slots_)
        if (w)
            w->Wait();
}

int CWorkerArray::count() const
{
    int n = 0;
    for (const auto& w : slots_)
        n += w ? 1 : 0;
    return n;
}

} // namespace mrv::ebberston
