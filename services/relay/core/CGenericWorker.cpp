#include "CGenericWorker.h"

#include "RelayCommon.h"

#include <pthread.h>

namespace mrv::relay {

CGenericWorker::~CGenericWorker()
{
    CGenericWorker::Stop();
}

int CGenericWorker::Stop()
{
    std::lock_guard<std::mutex> g(lock_);
    if (!started_)
        return 0;
    started_ = false;
    if (pthread_equal(pthread_self(), thread_))
        pthread_detach(thread_);
    else
        pthread_join(thread_, nullptr);
    thread_ = 0;
    return 0;
}

void CGenericWorker::SetData(const void* data, std::size_t size)
{
    const auto* p = static_cast<const char*>(data);
    data_.assign(p, p + size);
}

int CGenericWorker::Start()
{
    std::lock_guard<std::mutex> g(lock_);
    if (started_) {
        // A thread that has ended is joined before the next one starts.
        pthread_join(thread_, nullptr);
        started_ = false;
    }
    finished_ = false;
    if (!startRelayThread(thread_, [this] {
            Run();
            finished_ = true;
        })) {
        finished_ = true;
        return -1;
    }
    started_ = true;
    return 0;
}

} // namespace mrv::relay
