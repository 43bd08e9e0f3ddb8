#pragma once
// Named mutexes across processes ("Global\UserLogMtx202612" ...): a lock file
// per name in <installation>/run/locks/, locked with flock and released by the
// kernel when the holder dies; paired with an in-process mutex per name since
// flock does not separate threads that share a descriptor. Recursive within a
// thread, like a Windows mutex.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace mrv::platform {

class NamedMutex {
public:
    // Who may take the mutex: every program of the suite's group (a lock
    // the services and the operators' programs share), or only processes
    // of the user who makes it (a service's or a console's single-instance
    // lock: 0600, so that no member can hold it and keep the program from
    // starting; one another user left is replaced where the folder allows,
    // else lock() fails with lastError()).
    enum class Holders { Group, Owner };

    // `name` may carry the "Global\" or "Local\" prefix; it is mapped to a
    // safe file name (characters outside [A-Za-z0-9._-] are escaped).
    explicit NamedMutex(std::string_view name, Holders holders = Holders::Group);
    // A mutex whose lock files live in `lockDir` (tests).
    NamedMutex(std::string_view name, std::filesystem::path lockDir);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Waits up to `timeout` (negative: forever); true when acquired.
    bool lock(std::chrono::milliseconds timeout = std::chrono::milliseconds(-1));
    bool tryLock() { return lock(std::chrono::milliseconds(0)); }
    void unlock();
    const std::string& name() const;
    const std::filesystem::path& lockFile() const;
    // Why the last failed lock() could not even try (the lock file is a
    // link, another user's, ...); empty when it failed because a holder
    // has it.
    const std::string& lastError() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Removes a lock file (a NamedMutex's, a database's use lock) that nobody
// holds, made as the suite makes them (this process's user's, or a shared
// lock of the suite's group where this user may remove it): a lock of
// something gone (a recording deleted, a temporary database) leaves nothing
// behind. Whoever
// takes a lock finds it again under its name if it was removed meanwhile.
// False when it stays (held, another user's, no regular file, missing).
bool removeUnheldLockFile(const std::filesystem::path& file);

// Holds a NamedMutex for a scope; check owns() after a timed wait.
class NamedMutexLocker {
public:
    explicit NamedMutexLocker(NamedMutex& m, std::chrono::milliseconds timeout = std::chrono::milliseconds(-1))
        : m_(m), owns_(m.lock(timeout)) {}
    ~NamedMutexLocker() { if (owns_) m_.unlock(); }
    NamedMutexLocker(const NamedMutexLocker&) = delete;
    NamedMutexLocker& operator=(const NamedMutexLocker&) = delete;
    bool owns() const { return owns_; }
private:
    NamedMutex& m_;
    bool owns_;
};

} // namespace mrv::platform
