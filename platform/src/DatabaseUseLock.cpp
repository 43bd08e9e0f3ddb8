#include "mrv/platform/DatabaseUseLock.h"

#include "ObjectName.h"
#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/NamedMutex.h"
#include "mrv/platform/SiteFiles.h"

#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <cstdio>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace mrv::platform {

namespace {

bool tryLock(int fd, FileShareLock::Mode mode)
{
    if (fd < 0)
        return true;
    int rc;
    do
        rc = ::flock(fd, (mode == FileShareLock::Mode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd); // closing the last descriptor drops the lock
    fd = -1;
}

bool stillNamed(int fd, const fs::path& file)
{
    struct stat held{}, named{};
    return ::fstat(fd, &held) == 0 && ::stat(file.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// The database files this process locks, one descriptor each, kept open
// while the process runs: closing any descriptor of a file drops every
// record lock this process holds on it, SQLite's among them, so a
// descriptor of a database file is never closed here (the flock is given
// back with LOCK_UN instead), and one already open is never opened again.
// Its holders in this process share the one flock.
struct DatabaseFile {
    int fd = -1;
    int holders = 0;
    bool exclusive = false;
};

std::mutex g_filesMutex;
std::map<std::pair<dev_t, ino_t>, DatabaseFile>& databaseFiles()
{
    static auto* files = new std::map<std::pair<dev_t, ino_t>, DatabaseFile>; // outlives static destructors
    return *files;
}

// Takes the lock of kind `mode` on the file `database` names now; the key
// of what it holds in *key. True with no key when there is no such file.
bool lockDatabaseFile(const fs::path& database, FileShareLock::Mode mode, std::optional<std::pair<dev_t, ino_t>>* key)
{
    key->reset();
    std::lock_guard guard(g_filesMutex);
    auto& files = databaseFiles();
    struct stat st{};
    if (::stat(database.c_str(), &st) != 0)
        return true;
    auto found = files.find({st.st_dev, st.st_ino});
    if (found == files.end()) {
        const int fd = ::open(database.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return errno == ENOENT;
        if (::fstat(fd, &st) != 0)
            return false; // kept open: see above
        found = files.find({st.st_dev, st.st_ino});
        if (found == files.end())
            found = files.emplace(std::make_pair(st.st_dev, st.st_ino), DatabaseFile{fd}).first;
        // else another name for a file already held: the new descriptor stays open unused
    }
    DatabaseFile& f = found->second;
    const bool exclusive = mode == FileShareLock::Mode::Exclusive;
    if (f.holders > 0 && (exclusive || f.exclusive))
        return false;
    if (f.holders == 0 && !tryLock(f.fd, mode))
        return false;
    ++f.holders;
    f.exclusive = exclusive;
    *key = found->first;
    return true;
}

void unlockDatabaseFile(const std::pair<dev_t, ino_t>& key)
{
    std::lock_guard guard(g_filesMutex);
    auto& files = databaseFiles();
    const auto found = files.find(key);
    if (found == files.end() || found->second.holders == 0)
        return;
    if (--found->second.holders == 0) {
        ::flock(found->second.fd, LOCK_UN);
        found->second.exclusive = false;
    }
}

// Whether the file locked under `key` is still the one `database` names.
bool stillDatabase(const std::pair<dev_t, ino_t>& key, const fs::path& database)
{
    struct stat st{};
    return ::stat(database.c_str(), &st) == 0 && st.st_dev == key.first && st.st_ino == key.second;
}

} // namespace

fs::path DatabaseUseLock::lockFileFor(const fs::path& database)
{
    std::error_code ec;
    fs::path full = fs::weakly_canonical(fs::absolute(database, ec), ec);
    if (ec || full.empty())
        full = fs::absolute(database, ec).lexically_normal();
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(detail::fnv1a64(full.string())));
    return InstallationFolder::runDir() / "locks" /
           (detail::escapeName(full.filename().string()) + "-" + hash + ".use");
}

bool DatabaseUseLock::removeLockFile(const fs::path& database)
{
    return removeUnheldLockFile(lockFileFor(database));
}

void DatabaseUseLock::release()
{
    closeFd(lockFd_);
    if (file_) {
        unlockDatabaseFile(*file_);
        file_.reset();
    }
}

bool DatabaseUseLock::acquire(const fs::path& database, FileShareLock::Mode mode, std::chrono::milliseconds timeout,
                              std::string* why)
{
    if (why)
        why->clear();
    release();
    const fs::path file = lockFileFor(database);
    // The lock folder belongs to the suite's group, as for the named mutexes.
    makeSiteFolders(file.parent_path(), nullptr, kSharedFolderMode);
    // Never through a link, and what another user put under the name is
    // replaced where this user may: a planted name neither moves the lock
    // elsewhere nor keeps a program off the database.
    std::string found;
    const auto openLock = [&] {
        lockFd_ = openSiteFile(file, O_RDONLY | O_CLOEXEC | O_NOFOLLOW, kSiteFileMode, &found, SiteFileOwners::Group,
                               true);
    };
    openLock();
    struct stat st{};
    if (lockFd_ < 0 && mode == FileShareLock::Mode::Exclusive && ::lstat(file.c_str(), &st) == 0) {
        // A user of the database may hold its lock there: not replaced
        // under it.
        if (why)
            *why = found.empty() ? "cannot open the use lock " + file.string() + ": " + detail::errnoText(errno)
                                 : found;
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (tryLock(lockFd_, mode) && lockDatabaseFile(database, mode, &file_)) {
            // Locked is what the names hold now, not a database renamed
            // away nor a lock file removed meanwhile.
            const bool lockNamed = lockFd_ < 0 || stillNamed(lockFd_, file);
            if (lockNamed && (!file_ || stillDatabase(*file_, database)))
                return true;
            if (file_)
                unlockDatabaseFile(*file_);
            file_.reset();
            if (!lockNamed) {
                closeFd(lockFd_);
                openLock();
            }
        } else if (lockFd_ >= 0) {
            // Neither is kept half taken while the other kind holds the rest.
            ::flock(lockFd_, LOCK_UN);
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    release();
    if (why)
        *why = mode == FileShareLock::Mode::Exclusive ? "the database " + database.string() + " is in use"
                                                      : "the database " + database.string() + " is being replaced";
    return false;
}

} // namespace mrv::platform
