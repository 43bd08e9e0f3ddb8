#include "CGenericWorker.h"

#include "LogMessage.h"

#include <chrono>

namespace mrv::pnpclient {

CGenericWorker::~CGenericWorker() { WaitForThread(); }

int CGenericWorker::Start()
{
    std::lock_guard lock(mutex_);
    if (running_ || thread_.joinable())
        return -1;
    running_ = true;
    try {
        thread_ = std::thread([this] {
            Run();
            std::lock_guard done(mutex_);
            running_ = false;
            ended_.notify_all();
        });
    } catch (const std::system_error&) {
        running_ = false;
        return -1;
    }
    return 0;
}

int CGenericWorker::Stop()
{
    WaitForThread();
    return 0;
}

bool CGenericWorker::Ended() const
{
    std::lock_guard lock(mutex_);
    return !running_;
}

void CGenericWorker::WaitForThread()
{
    std::unique_lock lock(mutex_);
    if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id())
        return;
    if (!ended_.wait_for(lock, std::chrono::milliseconds(60000), [this] { return !running_; }))
        DebugMessage("TIMEOUT WAITING FOR THREAD!\n");
    ended_.wait(lock, [this] { return !running_; });
    std::thread thread = std::move(thread_);
    lock.unlock();
    thread.join();
}

} // namespace mrv::pnpclient
