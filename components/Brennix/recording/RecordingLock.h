#pragma once
// The lock mutex of one recording ("Global\" + file name + "Mutex"), shared by
// its writer, its readers and the retention tool. Lock files live in the
// installation's run/locks folder, kept to the suite's group; a lock file
// that is a symbolic link is refused.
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

    // A recording's lock goes with the recording: its lock file is removed
    // where nobody holds it and this user made it (false when it stays).
    static bool removeLockOf(const std::string& basePath);
    // The recordings' lock files this user made that nobody holds, removed
    // (at a program's start: those of recordings deleted or archived
    // elsewhere, or left by an end without a clean-up); how many.
    static int removeLeftovers();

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
