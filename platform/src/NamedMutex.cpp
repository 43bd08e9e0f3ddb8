#include "mrv/platform/NamedMutex.h"

#include "ObjectName.h"
#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/SiteFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono;

namespace mrv::platform {

namespace {

// One per lock file and process: every NamedMutex of the same name in this
// process shares it, so threads exclude each other before they meet in flock
// (which would treat them as one holder).
struct Entry {
    std::mutex m;
    std::condition_variable cv;
    std::thread::id owner; // thread that holds (or is taking) the file lock
    int depth = 0;         // recursion count of `owner`
    int fd = -1;           // lock file, kept open while the process runs
    pid_t pid = 0;         // process that opened fd (a forked child starts afresh)
};

std::mutex g_registryMutex;
std::map<std::string, std::shared_ptr<Entry>>& registry()
{
    static auto* map = new std::map<std::string, std::shared_ptr<Entry>>; // outlives static destructors
    return *map;
}

std::shared_ptr<Entry> entryFor(const fs::path& file)
{
    std::lock_guard lock(g_registryMutex);
    auto& slot = registry()[file.string()];
    if (slot && slot->pid != ::getpid()) {
        // Inherited through fork(): the parent's threads do not exist here and
        // its descriptor shares the parent's lock. Close the descriptor (the
        // parent keeps its lock; we must not keep it alive after the parent
        // dies) and leave the rest behind.
        static auto* abandoned = new std::vector<std::shared_ptr<Entry>>; // never destroyed: a mutex may be held
        if (slot->fd >= 0)
            ::close(slot->fd);
        slot->fd = -1;
        abandoned->push_back(std::move(slot));
    }
    if (!slot) {
        slot = std::make_shared<Entry>();
        slot->pid = ::getpid();
    }
    return slot;
}

// Whether the descriptor still holds the file under the name.
bool lockFileNamed(int fd, const fs::path& file)
{
    struct stat held{}, named{};
    return ::fstat(fd, &held) == 0 && ::lstat(file.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

} // namespace

bool removeUnheldLockFile(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st{};
    // Held by nobody while this descriptor holds it: whoever opens the name
    // after the removal makes a file anew, and whoever waits on the old one
    // finds it gone from the name when it gets it.
    // Made as the suite makes them: this user's, or any member's shared
    // lock (0660, the suite's group), which only the folder's owner (the
    // suite's user) or root may remove there.
    const auto group = suiteGroup();
    const bool made = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
                      (st.st_uid == ::geteuid() ||
                       ((st.st_mode & 07777) == kSiteFileMode && group && st.st_gid == *group));
    const bool removed = made && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && lockFileNamed(fd, file) &&
                         ::unlink(file.c_str()) == 0;
    ::close(fd);
    return removed;
}

struct NamedMutex::Impl {
    std::string name;
    fs::path file;
    Holders holders = Holders::Group;
    std::string lastError;
    std::shared_ptr<Entry> entry;
    std::thread::id holder; // thread that locked through this object
    int heldHere = 0;       // how often, so the destructor can give it back
};

NamedMutex::NamedMutex(std::string_view name, Holders holders)
    : NamedMutex(name, InstallationFolder::runDir() / "locks")
{
    d->holders = holders;
}

NamedMutex::NamedMutex(std::string_view name, fs::path lockDir)
    : d(std::make_unique<Impl>())
{
    d->name = std::string(name);
    d->file = std::move(lockDir) / (detail::escapeName(detail::stripNamespacePrefix(name)) + ".lock");
}

NamedMutex::~NamedMutex()
{
    if (d->heldHere > 0 && d->holder == std::this_thread::get_id())
        while (d->heldHere > 0)
            unlock();
}

const std::string& NamedMutex::name() const { return d->name; }
const fs::path& NamedMutex::lockFile() const { return d->file; }
const std::string& NamedMutex::lastError() const { return d->lastError; }

bool NamedMutex::lock(milliseconds timeout)
{
    const bool forever = timeout.count() < 0;
    const auto deadline = steady_clock::now() + (forever ? milliseconds(0) : timeout);
    const auto self = std::this_thread::get_id();
    std::shared_ptr<Entry> e = entryFor(d->file);
    d->lastError.clear();

    std::unique_lock lock(e->m);
    if (e->owner == self && e->depth > 0) {
        ++e->depth;
        d->holder = self;
        ++d->heldHere;
        d->entry = e;
        return true;
    }
    // In-process part: wait until no other thread of ours holds or takes it.
    auto free = [&] { return e->owner == std::thread::id(); };
    if (forever)
        e->cv.wait(lock, free);
    else if (!e->cv.wait_until(lock, deadline, free))
        return false;
    e->owner = self;
    e->depth = 0;

    const auto openLockFile = [&] {
        makeSiteFolders(d->file.parent_path(), nullptr, kSharedFolderMode);
        // Never through a link: a planted link must not redirect the lock
        // file onto another file. Only the suite's group may take the lock;
        // what nobody of the group can lock (a link, a pipe, an outsider's
        // file) is replaced where this user may (the folder's owner may
        // always), so that it keeps nobody from the lock.
        e->fd = d->holders == Holders::Owner
                    ? openPrivateLock(d->file, &d->lastError)
                    : openSiteFile(d->file, O_RDWR | O_CLOEXEC | O_NOFOLLOW, kSiteFileMode, &d->lastError,
                                   SiteFileOwners::Group, true);
        if (e->fd < 0 && d->lastError.empty())
            d->lastError = "cannot open the lock file " + d->file.string() + ": " + detail::errnoText(errno);
        return e->fd >= 0;
    };
    if (e->fd < 0 && !openLockFile()) {
        e->owner = {};
        e->cv.notify_one();
        return false;
    }
    int fd = e->fd;
    lock.unlock();

    // Between processes: poll the file lock; the kernel drops it when a holder
    // dies, which is how an abandoned mutex becomes free again.
    bool got = false;
    auto pause = milliseconds(1);
    for (;;) {
        const bool flocked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (flocked && lockFileNamed(fd, d->file)) {
            got = true;
            break;
        }
        if (!flocked && errno != EWOULDBLOCK && errno != EINTR)
            break;
        // Removed by its maker as a leftover while nobody held it, or
        // replaced by the suite's user while somebody held it (a member who
        // keeps it): the lock is the file under the name now, and a holder
        // of the old one keeps nobody waiting.
        if (flocked || !lockFileNamed(fd, d->file)) {
            if (flocked)
                ::flock(fd, LOCK_UN);
            lock.lock();
            ::close(e->fd);
            e->fd = -1;
            const bool reopened = openLockFile();
            fd = e->fd;
            lock.unlock();
            if (!reopened)
                break;
            if (flocked)
                continue;
        }
        auto now = steady_clock::now();
        if (!forever && now >= deadline)
            break;
        auto sleep = pause;
        if (!forever)
            sleep = std::min(sleep, duration_cast<milliseconds>(deadline - now) + milliseconds(1));
        std::this_thread::sleep_for(sleep);
        pause = std::min(pause * 2, milliseconds(20));
    }

    lock.lock();
    if (!got) {
        e->owner = {};
        e->cv.notify_one();
        return false;
    }
    e->depth = 1;
    d->holder = self;
    ++d->heldHere;
    d->entry = e;
    return true;
}

void NamedMutex::unlock()
{
    std::shared_ptr<Entry> e = d->entry;
    if (!e)
        return;
    std::lock_guard lock(e->m);
    if (e->owner != std::this_thread::get_id() || e->depth == 0)
        return; // not ours to release, as with a Windows mutex
    if (d->heldHere > 0)
        --d->heldHere;
    if (--e->depth == 0) {
        ::flock(e->fd, LOCK_UN);
        e->owner = {};
        e->cv.notify_one();
    }
}

} // namespace mrv::platform
