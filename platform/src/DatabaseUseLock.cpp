#include "mrv/platform/FileShareLock.h"
#include "mrv/platform/DatabaseUseLock.h"

#include "ObjectName.h"
#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/SiteFiles.h"

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace mrv::platform {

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

bool DatabaseUseLock::acquire(const fs::path& database, FileShareLock::Mode mode, std::chrono::milliseconds timeout,
                              bool* unavailable)
{
    if (unavailable)
        *unavailable = false;
    release();
    const fs::path file = lockFileFor(database);
    // The lock folder belongs to the suite's group, as for the named mutexes.
    makeSiteFolders(file.parent_path(), nullptr, kSharedFolderMode);
    // Never through a link: a planted link must not move the lock elsewhere.
    const int fd = openSiteFile(file, O_RDONLY | O_CLOEXEC | O_NOFOLLOW, kSiteFileMode, nullptr,
                                SiteFileOwners::Group);
    if (fd < 0) {
        if (unavailable)
            *unavailable = errno != ELOOP;
        return false;
    }
    ::close(fd);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (lock_.acquire(file, mode))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace mrv::platform
