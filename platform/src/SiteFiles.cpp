#include "mrv/platform/SiteFiles.h"

#include "mrv/platform/SuiteUser.h"

#include "ObjectName.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace fs = std::filesystem;

namespace mrv::platform {
namespace {

void setError(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
}

// The group is a courtesy to the suite's other users: a process that may not
// give it (not a member) keeps its own, and the mode still holds.
void giveSuiteGroup(int fd)
{
    if (const auto group = suiteGroup())
        [[maybe_unused]] int rc = ::fchown(fd, static_cast<uid_t>(-1), *group);
}

} // namespace

std::optional<uid_t> suiteUser()
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwnam_r(kServiceUser, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    return found->pw_uid;
}

std::optional<gid_t> suiteGroup()
{
    std::vector<char> buffer(16384);
    group entry{};
    group* found = nullptr;
    if (::getgrnam_r(kServiceUser, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    return found->gr_gid;
}

bool setSiteMode(int fd, mode_t mode)
{
    giveSuiteGroup(fd);
    // After the group: a change of group may clear the set-id bits, never
    // the permissions asked for.
    return ::fchmod(fd, mode) == 0;
}

bool setSiteMode(const fs::path& path, mode_t mode)
{
    // O_PATH reaches sockets too, which cannot be opened for reading.
    const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st{};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && S_ISLNK(st.st_mode)) {
        ::close(fd);
        errno = ELOOP;
        return false;
    }
    if (const auto group = suiteGroup(); ok && group)
        [[maybe_unused]] int rc = ::fchownat(fd, "", static_cast<uid_t>(-1), *group, AT_EMPTY_PATH);
    // fchmod() refuses an O_PATH descriptor; its /proc entry names the very
    // inode it holds, whatever the path has become since.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    ok = ok && ::chmod(self.c_str(), mode) == 0;
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

int openSiteFile(const fs::path& file, int flags, mode_t mode)
{
    const int created = ::open(file.c_str(), flags | O_CREAT | O_EXCL, mode);
    if (created >= 0) {
        if (!setSiteMode(created, mode)) {
            const int err = errno;
            ::close(created);
            ::unlink(file.c_str());
            errno = err;
            return -1;
        }
        return created;
    }
    if (errno != EEXIST || (flags & O_EXCL) != 0)
        return -1;
    return ::open(file.c_str(), flags & ~O_CREAT);
}

bool ensureSiteFile(const fs::path& file, mode_t mode)
{
    const int fd = openSiteFile(file, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool isSuiteProcessUser(uid_t uid)
{
    if (uid == 0 || uid == ::geteuid())
        return true;
    const auto suite = suiteUser();
    return suite && uid == *suite;
}

int openPrivateLock(const fs::path& lock, std::string* error, std::optional<uid_t> owner)
{
    const uid_t self = ::geteuid();
    // Root makes the lock its owner's (else the suite user's); anyone else keeps it.
    const std::optional<uid_t> chosen = self == 0 ? (owner ? owner : suiteUser()) : std::nullopt;
    const bool give = chosen.has_value();
    const uid_t giveTo = chosen.value_or(self);
    const auto privateToUs = [&](int fd) {
        struct stat st{};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || (st.st_mode & 077) != 0)
            return false;
        return st.st_uid == self || (self == 0 && ((give && st.st_uid == giveTo) || isSuiteProcessUser(st.st_uid)));
    };
    const auto made = [&](int fd) {
        setSiteMode(fd, 0600);
        if (give)
            [[maybe_unused]] int rc = ::fchown(fd, giveTo, static_cast<gid_t>(-1));
        return fd;
    };
    int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
        return made(fd);
    if (errno != EEXIST) {
        setError(error, "cannot make the lock file " + lock.string() + ": " + detail::errnoText(errno));
        return -1;
    }
    fd = ::open(lock.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && privateToUs(fd))
        return fd;
    if (fd >= 0)
        ::close(fd);
    // Someone else's, or open to others: a fresh one takes its name. Whoever
    // held the old one holds nothing that counts any more.
    std::string tmpl = lock.string() + ".XXXXXX";
    fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) {
        setError(error, "cannot make the lock file " + lock.string() + ": " + detail::errnoText(errno));
        return -1;
    }
    made(fd);
    if (::rename(tmpl.c_str(), lock.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmpl.c_str());
        ::close(fd);
        setError(error, "the lock file " + lock.string() +
                            " was made by another user, and only its owner, the folder's owner or root may "
                            "replace it: " + detail::errnoText(err));
        errno = err;
        return -1;
    }
    return fd;
}

int openOwnLogFile(const fs::path& file, mode_t mode)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            ::fchmod(fd, mode);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
        // Non-blocking: a pipe put under the name never holds the open up.
        fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            struct stat st{};
            if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && isSuiteProcessUser(st.st_uid)) {
                ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
                return fd;
            }
            ::close(fd);
        }
        if (::unlink(file.c_str()) != 0 && errno != ENOENT)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

bool makeSiteFolders(const fs::path& folder, std::string* error, mode_t mode)
{
    if (folder.empty())
        return true;
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return true;
    const fs::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder && !makeSiteFolders(parent, error, mode))
        return false;
    if (::mkdir(folder.c_str(), mode & 0777) == 0) {
        setSiteMode(folder, mode);
        return true;
    }
    if (errno == EEXIST && fs::is_directory(folder, ec))
        return true; // made by another process meanwhile
    setError(error, "cannot make the folder " + folder.string() + ": " + detail::errnoText(errno));
    return false;
}

} // namespace mrv::platform
