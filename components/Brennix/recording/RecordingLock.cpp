#include "recording/RecordingLock.h"

#include "recording/RecordTypes.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/NamedMutex.h"
#include "mrv/platform/SiteFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace mrv::brennix {

namespace {

// The lock folder: made with the set-up's mode where missing (it is the
// installation's, shared by every program; never changed here); refused
// when it is anything but a real folder.
bool prepareLockDir(const fs::path& dir)
{
    if (!mrv::platform::makeSiteFolders(dir, nullptr, mrv::platform::kSharedFolderMode))
        return false;
    struct stat st {};
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

fs::path lockDir() { return mrv::platform::InstallationFolder::runDir() / "locks"; }

// Creates the lock file without following a link planted in its place,
// the suite group's whatever the umask: whoever opens a recording first (the
// service, an operator's player, the administrator's tool), every other user
// of the site must be able to take its lock. What nobody of the group could
// lock there is replaced where this user may (the service always may), as
// the named mutexes do: a name planted for a recording to come must not
// keep it from being written.
bool prepareLockFile(const fs::path& file)
{
    const int fd = mrv::platform::openSiteFile(file, O_RDWR | O_NOFOLLOW | O_CLOEXEC, mrv::platform::kSiteFileMode,
                                               nullptr, mrv::platform::SiteFileOwners::Group, true);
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
    const fs::path dir = lockDir();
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

bool RecordingLock::removeLockOf(const std::string& basePath)
{
    return mrv::platform::removeUnheldLockFile(mrv::platform::NamedMutex(recordingMutexName(basePath), lockDir()).lockFile());
}

int RecordingLock::removeLeftovers()
{
    int removed = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(lockDir(), ec)) {
        const std::string name = entry.path().filename().string();
        constexpr std::string_view kEnd = "Mutex.lock";
        if (name.size() > kEnd.size() && name.compare(name.size() - kEnd.size(), kEnd.size(), kEnd) == 0)
            removed += mrv::platform::removeUnheldLockFile(entry.path());
    }
    return removed;
}

void RecordingLock::unlock()
{
    if (usable_)
        mutex_->unlock();
}

} // namespace mrv::brennix
