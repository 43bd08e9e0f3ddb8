#include "recording/RecordingLock.h"

#include "recording/RecordTypes.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/NamedMutex.h"
#include "mrv/platform/SiteFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace fs = std::filesystem;

namespace mrv::brennix {

namespace {

// The lock folder: created 0770 in the group of the installation folder;
// refused when it is anything but a real folder.
bool prepareLockDir(const fs::path& dir)
{
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return false;
        std::error_code ec;
        fs::create_directories(dir.parent_path(), ec);
        if (::mkdir(dir.c_str(), 0770) != 0 && errno != EEXIST)
            return false;
        struct stat home {};
        if (::stat(dir.parent_path().parent_path().c_str(), &home) == 0)
            (void)::chown(dir.c_str(), static_cast<uid_t>(-1), home.st_gid);
        (void)::chmod(dir.c_str(), 0770);
        if (::lstat(dir.c_str(), &st) != 0)
            return false;
    }
    if (!S_ISDIR(st.st_mode))
        return false;
    if (st.st_uid == ::geteuid() && (st.st_mode & 07777) != 0770)
        (void)::chmod(dir.c_str(), 0770); // made earlier with the default mode
    return true;
}

// Creates the lock file without following a link planted in its place,
// the suite group's whatever the umask: whoever opens a recording first (the
// service, an operator's player, the administrator's tool), every other user
// of the site must be able to take its lock.
bool prepareLockFile(const fs::path& file)
{
    const int fd = mrv::platform::openSiteFile(file, O_RDWR | O_NOFOLLOW | O_CLOEXEC, mrv::platform::kSiteFileMode,
                                               nullptr, mrv::platform::SiteFileOwners::Group);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular;
}

} // namespace

RecordingLock::RecordingLock(const std::string& basePath) : name_(recordingMutexName(basePath))
{
    const fs::path dir = mrv::platform::InstallationFolder::runDir() / "locks";
    mutex_ = std::make_unique<mrv::platform::NamedMutex>(name_, dir);
    usable_ = prepareLockDir(dir) && prepareLockFile(mutex_->lockFile());
}

RecordingLock::~RecordingLock() = default;

bool RecordingLock::lock(std::chrono::milliseconds timeout)
{
    if (!usable_)
        return false; // a lock that cannot be had safely is never had
    return mutex_->lock(timeout);
}

void RecordingLock::unlock()
{
    if (usable_)
        mutex_->unlock();
}

} // namespace mrv::brennix
