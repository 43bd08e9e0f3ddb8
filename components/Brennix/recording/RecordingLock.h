#pragma once
// The lock mutex of one recording ("Global\" + file name + "Mutex"), shared by
// its writer, its readers and the retention tool. Lock files live in the
// installation's run/locks folder, kept to the suite's group (0770); a lock
// file that is a symbolic link is refused.
#include <chrono>
#include <memory>
#include <string>

namespace mrv::platform {
class NamedMutex;
}

namespace mrv::brennix {

class RecordingLock {
public:
    explicit RecordingLock(const std::string& basePath);
    ~RecordingLock();
    RecordingLock(const RecordingLock&) = delete;
    RecordingLock& operator=(const RecordingLock&) = delete;

    // True when acquired within `timeout`.
    bool lock(std::chrono::milliseconds timeout);
    void unlock();
    const std::string& name() const { return name_; }

private:
    std::string name_;
    std::unique_ptr<mrv::platform::NamedMutex> mutex_;
    bool usable_ = false;
};

// Holds a RecordingLock for a scope.
class RecordingLocker {
public:
    RecordingLocker(RecordingLock& lock, std::chrono::milliseconds timeout) : lock_(lock), owns_(lock.lock(timeout)) {}
    ~RecordingLocker() { if (owns_) lock_.unlock(); }
    RecordingLocker(const RecordingLocker&) = delete;
    RecordingLocker& operator=(const RecordingLocker&) = delete;
    bool owns() const { return owns_; }
private:
    RecordingLock& lock_;
    bool owns_;
};

} // namespace mrv::brennix
