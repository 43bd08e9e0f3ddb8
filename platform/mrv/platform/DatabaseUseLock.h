#pragma once
// The database-use lock: every open connection to a database file holds a
// shared flock on run/locks/<file name>-<path hash>.use in the installation
// folder; a program that replaces the file (the activation of an imported
// database, the check at installation) takes it exclusively first, so it
// never pulls the file away from under a program that still has it open.
// The hash of the file's full path keeps two databases of the same name apart.
#include "mrv/platform/FileShareLock.h"

#include <chrono>
#include <filesystem>

namespace mrv::platform {

class DatabaseUseLock {
public:
    // The lock file of `database` (not created).
    static std::filesystem::path lockFileFor(const std::filesystem::path& database);

    // Takes the lock, waiting up to `timeout` while the other kind is held
    // (0: one try). False when it could not be had; *unavailable is set when
    // the lock file itself cannot be made (no run folder to write to), which
    // callers that only share the file may take as "no lock needed".
    bool acquire(const std::filesystem::path& database, FileShareLock::Mode mode,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(0), bool* unavailable = nullptr);
    void release() { lock_.release(); }
    bool held() const { return lock_.held(); }

private:
    FileShareLock lock_;
};

} // namespace mrv::platform
