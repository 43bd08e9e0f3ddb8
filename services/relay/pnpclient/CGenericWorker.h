#pragma once
// Base of the tunnel client's thread-owning objects (the controller and the
// tunnels): Start runs Run on a thread of its own; Stop waits for it, 60 s
// before it says so on the debugger output, then on until it has ended, so
// that an object is never freed while its thread still runs.
#include <condition_variable>
#include <mutex>
#include <thread>

namespace mrv::pnpclient {

class CGenericWorker {
public:
    CGenericWorker() = default;
    CGenericWorker(const CGenericWorker&) = delete;
    CGenericWorker& operator=(const CGenericWorker&) = delete;
    virtual ~CGenericWorker();

    // 0, or -1 when the thread could not be made or runs already.
    virtual int Start();
    virtual int Stop();
    virtual void Run() = 0;
    // True once Run has returned (also when it was never started).
    bool Ended() const;

protected:
    // Subclasses call it first in their destructor, so Run never outlives
    // the members it uses.
    void WaitForThread();

private:
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    bool running_ = false;
    std::thread thread_;
};

} // namespace mrv::pnpclient
