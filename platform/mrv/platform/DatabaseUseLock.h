#pragma once
// The database-use lock: every open connection to a database file holds a
// shared flock on run/locks/<file name>-<path hash>.use in the installation
// folder and one on the database file itself; a program that replaces the
// file (the activation of an imported database, the check at installation)
// takes both exclusively first, so it never pulls the file away from under a
// program that still has it open. The hash of the file's full path keeps two
// databases of the same name apart. The lock file is a site file: whatever
// another user put under its name (a link, a pipe, a file of theirs) is
// never followed and is replaced where this user may; where it may not, a
// user of the database still holds the lock on the database file itself,
// which every replacement takes too.
#include "mrv/platform/FileShareLock.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace mrv::platform {

class DatabaseUseLock {
public:
    DatabaseUseLock() = default;
    ~DatabaseUseLock() { release(); }
    DatabaseUseLock(const DatabaseUseLock&) = delete;
    DatabaseUseLock& operator=(const DatabaseUseLock&) = delete;

    // The lock file of `database` (not created).
    static std::filesystem::path lockFileFor(const std::filesystem::path& database);

    // Takes the lock, waiting up to `timeout` while the other kind is held
    // (0: one try). False when the other kind stayed held, or, for the
    // exclusive kind, when something under the lock file's name can be
    // neither used nor replaced by this user (a user of the database might
    // hold the lock there); *why says which. A shared lock on a database
    // that is not there yet and whose lock file cannot be made (no run folder
    // to write to) is true with nothing held: there is nothing to replace.
    bool acquire(const std::filesystem::path& database, FileShareLock::Mode mode,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(0), std::string* why = nullptr);
    void release();
    // Removes the lock file of a database gone (a temporary copy renamed or
    // removed) where nobody holds it and this user made it.
    static bool removeLockFile(const std::filesystem::path& database);
    bool held() const { return lockFd_ >= 0 || file_.has_value(); }

private:
    int lockFd_ = -1; // the lock file
    // The database file itself, as this process's one descriptor of it
    // holds it (device and inode).
    std::optional<std::pair<dev_t, ino_t>> file_;
};

} // namespace mrv::platform
