#pragma once
// Base of every object of the relay that owns a thread: a start-data block,
// Start and a Stop that waits for the thread. A subclass's destructor calls
// Stop itself, so that its Run never outlives the members it uses.
#include <atomic>
#include <mutex>
#include <vector>

namespace mrv::relay {

class CGenericWorker {
public:
    CGenericWorker() = default;
    CGenericWorker(const CGenericWorker&) = delete;
    CGenericWorker& operator=(const CGenericWorker&) = delete;
    virtual ~CGenericWorker();

    // Waits for the thread (when one was started) and forgets it; returns 0.
    // Called on the worker's own thread it lets the thread go instead.
    virtual int Stop();
    virtual void Run() = 0;
    virtual void SetData(const void* data, std::size_t size);

    // Starts the thread; may be called again once the thread has ended.
    // 0, or -1 when no thread could be made.
    int Start();
    bool Finished() const { return finished_.load(); }

protected:
    std::vector<char> data_;

private:
    std::atomic<bool> finished_{true};
    unsigned long thread_ = 0;
    bool started_ = false;
    std::mutex lock_;
};

} // namespace mrv::relay
