/*
 * Runs Run() on a pthread that can be started again after it ends, and lets other threads ask it
 * to stop and wait for it. m_ guards the flags and the result that cv_ announces, while joinM_
 * guards thread_ and joinable_, so that a thread is joined or detached only once. Stopping is
 * cooperative: Run() has to poll stopRequested() or pause through SleepUnlessStopped().
 */
#include "mrv/platform/GenericWorker.h"

namespace mrv::platform {

CGenericWorker::CGenericWorker(std::size_t stackSize, std::chrono::milliseconds stopWait)
    : stackSize_(stackSize), stopWait_(stopWait)
{
}

CGenericWorker::~CGenericWorker()
{
    RequestStop();
    join();
}

void* CGenericWorker::threadMain(void* arg)
{
    auto* self = static_cast<CGenericWorker*>(arg);
    const int result = self->Run();
    // The object is still written to after Run() returns, so it must outlive this step even when
    // Stop() on this thread has detached it.
    std::lock_guard lock(self->m_);
    self->result_ = result;
    self->finished_ = true;
    self->stopRequested_ = true;
    self->cv_.notify_all();
    return nullptr;
}

int CGenericWorker::Start()
{
    join();
    // Held until joinable_ is set, so that the new thread, asking onOwnThread(), waits for a valid
    // thread_. join() locks joinM_ itself and therefore comes first.
    std::lock_guard joinLock(joinM_);
    {
        std::lock_guard lock(m_);
        stopRequested_ = false;
        finished_ = false;
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (stackSize_ != 0)
        pthread_attr_setstacksize(&attr, stackSize_);
    const int rc = pthread_create(&thread_, &attr, &CGenericWorker::threadMain, this);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        std::lock_guard lock(m_);
        // Without this a later Wait() would never return.
        finished_ = true;
        stopRequested_ = true;
        return -1;
    }
    joinable_ = true;
    return 0;
}

bool CGenericWorker::Stop()
{
    RequestStop();
    {
        std::lock_guard joinLock(joinM_);
        // A thread cannot join itself, so a Stop() from inside Run() detaches it and returns at
        // once.
        if (joinable_ && pthread_equal(thread_, pthread_self())) {
            pthread_detach(thread_);
            joinable_ = false;
            return true;
        }
    }
    if (stopWait_ == kWaitForever) {
        Wait();
        return true;
    }
    return WaitFor(stopWait_);
}

void CGenericWorker::SetData(const void* data, std::size_t size)
{
    const auto* p = static_cast<const char*>(data);
    data_.assign(p, p + size);
}

bool CGenericWorker::IsFinished() const
{
    std::lock_guard lock(m_);
    return finished_;
}

bool CGenericWorker::stopRequested() const
{
    std::lock_guard lock(m_);
    return stopRequested_;
}

int CGenericWorker::result() const
{
    std::lock_guard lock(m_);
    return result_;
}

bool CGenericWorker::onOwnThread()
{
    std::lock_guard joinLock(joinM_);
    return joinable_ && pthread_equal(thread_, pthread_self());
}

void CGenericWorker::Wait()
{
    if (onOwnThread())
        return;
    {
        // join() then takes joinM_ only after Run() has returned, so this waiter does not block a
        // Stop() called from inside Run().
        std::unique_lock lock(m_);
        cv_.wait(lock, [this] { return finished_; });
    }
    join();
}

bool CGenericWorker::WaitFor(std::chrono::milliseconds limit)
{
    if (onOwnThread())
        return false;
    {
        std::unique_lock lock(m_);
        if (!cv_.wait_for(lock, limit, [this] { return finished_; }))
            return false;
    }
    join();
    return true;
}

bool CGenericWorker::SleepUnlessStopped(std::chrono::milliseconds d)
{
    std::unique_lock lock(m_);
    // True when the whole time passed, false as soon as a stop is requested.
    return !cv_.wait_for(lock, d, [this] { return stopRequested_; });
}

void CGenericWorker::RequestStop()
{
    std::lock_guard lock(m_);
    stopRequested_ = true;
    cv_.notify_all();
}

void CGenericWorker::join()
{
    std::lock_guard joinLock(joinM_);
    if (!joinable_)
        return;
    if (pthread_equal(thread_, pthread_self())) {
        pthread_detach(thread_);
    } else {
        pthread_join(thread_, nullptr);
    }
    joinable_ = false;
}

} // namespace mrv::platform
