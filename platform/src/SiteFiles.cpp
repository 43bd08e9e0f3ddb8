#include "mrv/platform/SiteFiles.h"

#include "mrv/platform/SiteLayout.h"
#include "mrv/platform/SuiteUser.h"

#include "ObjectName.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <grp.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <mutex>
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

namespace {

// The suite's user and group, looked up once: every open of a shared file
// asks for them, and a lookup (NSS, a walk of /etc/group or a directory
// server) costs more than the open itself. A name the system lacks is looked
// up again only once its account database has changed (the suite's -install
// or the administrator made it meanwhile).
struct SuiteIds {
    std::mutex mutex;
    bool known = false;
    std::optional<uid_t> user;
    std::optional<gid_t> group;
    struct timespec passwdChanged{}, groupChanged{};
};

// Never destroyed: a file may be opened while the process ends.
SuiteIds& suiteIds()
{
    static SuiteIds* ids = new SuiteIds;
    return *ids;
}

struct timespec changedAt(const char* file)
{
    struct stat st{};
    return ::stat(file, &st) == 0 ? st.st_mtim : timespec{};
}

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

std::optional<uid_t> lookUpUser()
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwnam_r(kServiceUser, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    return found->pw_uid;
}

std::optional<gid_t> lookUpGroup()
{
    std::vector<char> buffer(16384);
    group entry{};
    group* found = nullptr;
    if (::getgrnam_r(kServiceUser, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    return found->gr_gid;
}

// The ids, looked up where not known yet; called with the mutex held.
const SuiteIds& knownSuiteIds()
{
    SuiteIds& ids = suiteIds();
    if (ids.known && ids.user && ids.group)
        return ids;
    // Stamped before the lookup: a change made while it runs is seen next time.
    const timespec passwdNow = changedAt("/etc/passwd");
    const timespec groupNow = changedAt("/etc/group");
    if (ids.known && sameTime(passwdNow, ids.passwdChanged) && sameTime(groupNow, ids.groupChanged))
        return ids;
    ids.passwdChanged = passwdNow;
    ids.groupChanged = groupNow;
    if (!ids.user)
        ids.user = lookUpUser();
    if (!ids.group)
        ids.group = lookUpGroup();
    ids.known = true;
    return ids;
}

} // namespace

std::optional<uid_t> suiteUser()
{
    std::lock_guard lock(suiteIds().mutex);
    return knownSuiteIds().user;
}

std::optional<gid_t> suiteGroup()
{
    std::lock_guard lock(suiteIds().mutex);
    return knownSuiteIds().group;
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

std::string entryText(const struct stat& st)
{
    const mode_t type = st.st_mode & S_IFMT;
    const char* kind = type == S_IFREG    ? "a plain file"
                       : type == S_IFSOCK ? "a socket"
                       : type == S_IFLNK  ? "a link"
                       : type == S_IFDIR  ? "a folder"
                       : type == S_IFIFO  ? "a pipe"
                                          : "a device file";
    return std::string(kind) + " of " + userName(st.st_uid);
}

std::string userName(uid_t uid)
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return std::string(found->pw_name) + " (" + std::to_string(uid) + ")";
    return "user " + std::to_string(uid);
}

namespace {

void tell(std::string* why, const std::string& text)
{
    // Standard error is the service's journal or its output file: whoever
    // looks for why a program failed or made a file anew finds it there.
    std::fprintf(stderr, "%s\n", text.c_str());
    setError(why, text);
}

// Whether the link `name` in the folder was put there by someone trusted,
// and only they may change it: the folder is written by nobody but its
// trusted owner, or it is sticky (as /tmp), a trusted user's, and the link
// is a trusted user's too.
bool trustedLink(int dirFd, const struct stat& link)
{
    struct stat st{};
    if (::fstat(dirFd, &st) != 0)
        return false;
    if ((st.st_mode & 022) == 0 && isSuiteProcessUser(st.st_uid))
        return true;
    // In a sticky folder only the link's owner and the folder's may change it.
    return (st.st_mode & S_ISVTX) != 0 && isSuiteProcessUser(st.st_uid) && isSuiteProcessUser(link.st_uid);
}

// The folder as an O_PATH descriptor, reached one name at a time, so that a
// folder on the way that someone swaps for a link meanwhile is never
// followed. -1 with *why (and errno).
int openFolder(const fs::path& folder, std::string* why)
{
    const fs::path start = folder.is_absolute() ? fs::path("/") : fs::path(".");
    int fd = ::open(start.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (const fs::path& part : folder.relative_path()) {
        if (fd < 0)
            break;
        const std::string name = part.string();
        if (name.empty() || name == ".")
            continue;
        int next = ::openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && (errno == ENOTDIR || errno == ELOOP)) {
            struct stat st{};
            const bool link = ::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
            if (link && trustedLink(fd, st)) {
                next = ::openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            } else {
                ::close(fd);
                setError(why, "the folder " + folder.string() + " is reached through " + name +
                                  (link ? ", a link in a folder others may write" : ", which is no folder"));
                errno = link ? ELOOP : ENOTDIR;
                return -1;
            }
        }
        const int err = errno;
        ::close(fd);
        errno = err;
        fd = next;
    }
    if (fd < 0)
        setError(why, "cannot open the folder " + folder.string() + ": " + detail::errnoText(errno));
    return fd;
}

// Why an existing entry may not be used as the file, empty when it may.
std::string unusable(const struct stat& st, const fs::path& file, mode_t mode, SiteFileOwners owners)
{
    const std::string name = file.string();
    if (S_ISLNK(st.st_mode))
        return name + " is a link";
    if (!S_ISREG(st.st_mode))
        return name + " is no regular file";
    if (st.st_nlink != 1)
        return name + " has more than one name (a hard link)";
    const auto group = suiteGroup();
    const bool sharedByGroup =
        owners == SiteFileOwners::Group && group && st.st_gid == *group && (st.st_mode & S_IWOTH) == 0;
    if (!isSuiteProcessUser(st.st_uid) && !sharedByGroup)
        return name + " belongs to " + userName(st.st_uid);
    const mode_t writers = st.st_mode & ~mode & (S_IWGRP | S_IWOTH);
    if (writers != 0)
        return name + ((writers & S_IWOTH) ? " may be written by anybody" : " may be written by its group");
    return {};
}

} // namespace

namespace {

int openSite(const fs::path& file, int flags, mode_t mode, std::string* why, SiteFileOwners owners, bool replace,
             bool create)
{
    setError(why, {});
    const std::string name = file.filename().string();
    if (name.empty() || name == "." || name == "..") {
        errno = EISDIR;
        setError(why, file.string() + " names no file");
        return -1;
    }
    const int folder = openFolder(file.parent_path(), why);
    if (folder < 0 && !create && errno == ENOENT) {
        setError(why, {});
        return -1; // a missing folder holds no file: a missing name, not a fault to tell
    }
    if (folder < 0) {
        // A folder not made yet holds nothing planted: said to the caller only.
        const int err = errno;
        const std::string text = "cannot open " + file.string() + ": " + (why ? *why : detail::errnoText(err));
        if (err == ENOENT)
            setError(why, text);
        else
            tell(why, text);
        errno = err;
        return -1;
    }
    const auto done = [&](int fd) {
        const int err = errno;
        ::close(folder);
        errno = err;
        return fd;
    };
    const int base = (flags & ~(O_CREAT | O_EXCL)) | O_NOFOLLOW | O_CLOEXEC;
    std::string replaced;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int created = create ? ::openat(folder, name.c_str(), base | O_CREAT | O_EXCL, mode & 0777) : -1;
        if (!create)
            errno = EEXIST;
        if (created >= 0) {
            if (!setSiteMode(created, mode)) {
                const int err = errno;
                ::close(created);
                ::unlinkat(folder, name.c_str(), 0);
                errno = err;
                return done(-1);
            }
            if (!replaced.empty())
                tell(why, replaced + "; it was removed and the file made anew");
            return done(created);
        }
        if (errno != EEXIST || (flags & O_EXCL) != 0)
            return done(-1);
        // Non-blocking: a pipe put under the name never holds the open up.
        const int fd = ::openat(folder, name.c_str(), (base & ~O_TRUNC) | O_NONBLOCK);
        struct stat st{};
        std::string reason;
        if (fd >= 0 && ::fstat(fd, &st) == 0) {
            reason = unusable(st, file, mode, owners);
        } else if (const int openErr = errno; ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            reason = unusable(st, file, mode, owners);
            // A member's file closed to this user is no file to use here.
            if (reason.empty() && replace && openErr == EACCES && !isSuiteProcessUser(st.st_uid))
                reason = file.string() + " belongs to " + userName(st.st_uid) + ", who keeps it closed to this user";
            if (reason.empty()) {
                // A file that may be used but not by this user: left as it is.
                errno = openErr;
                return done(-1);
            }
        } else if (errno == ENOENT && create) {
            continue; // removed meanwhile
        } else {
            return done(-1);
        }
        if (reason.empty()) {
            if ((flags & O_NONBLOCK) == 0)
                ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            // Truncated only now that the file is known to be one to use;
            // open() truncates even a file opened for reading only, so that
            // one is opened again through the very inode it holds.
            if ((flags & O_TRUNC) != 0 && (flags & O_ACCMODE) == O_RDONLY) {
                const std::string self = "/proc/self/fd/" + std::to_string(fd);
                const int again = ::open(self.c_str(), flags & ~(O_CREAT | O_EXCL));
                const int err = errno;
                ::close(fd);
                errno = err;
                return done(again);
            }
            if ((flags & O_TRUNC) != 0 && ::ftruncate(fd, 0) != 0) {
                const int err = errno;
                ::close(fd);
                errno = err;
                return done(-1);
            }
            return done(fd);
        }
        if (fd >= 0)
            ::close(fd);
        if (!replace) {
            tell(why, reason + ", so it is not used");
            errno = S_ISLNK(st.st_mode) ? ELOOP : EPERM;
            return done(-1);
        }
        if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) {
            tell(why, reason + ", so it is not used; only its owner, the folder's owner or root may remove it");
            errno = EPERM;
            return done(-1);
        }
        replaced = reason;
    }
    tell(why, file.string() + " is made and replaced by another process again and again; not used");
    errno = EEXIST;
    return done(-1);
}

} // namespace

int openSiteFile(const fs::path& file, int flags, mode_t mode, std::string* why, SiteFileOwners owners,
                 bool replace)
{
    return openSite(file, flags, mode, why, owners, replace, true);
}

int openExistingSiteFile(const fs::path& file, int flags, mode_t mode, std::string* why, SiteFileOwners owners)
{
    return openSite(file, flags & ~O_CREAT, mode, why, owners, false, false);
}

namespace {

constexpr std::size_t kPartNameBytes = 200;
constexpr std::size_t kPartRandomDigits = 16;

// NAME of a part's name "." + NAME + "." + 16 hexadecimal digits + suffix;
// empty when the name is of no part.
std::string_view partOwnerName(std::string_view entry, std::string_view suffix)
{
    if (entry.size() < 2 + kPartRandomDigits + 1 + suffix.size() || entry.front() != '.' ||
        entry.substr(entry.size() - suffix.size()) != suffix)
        return {};
    entry.remove_suffix(suffix.size());
    const std::string_view digits = entry.substr(entry.size() - kPartRandomDigits);
    for (const char c : digits)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return {};
    entry.remove_suffix(kPartRandomDigits);
    if (entry.back() != '.')
        return {};
    return entry.substr(1, entry.size() - 2);
}

// Removes the entry when it is a part a dead writer of this user left.
bool removeIfLeftover(int folder, const char* entry)
{
    const int fd = ::openat(folder, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st{}, named{};
    // Mode 0: a writer that has made it and is about to lock it.
    bool leftover = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid() &&
                    (st.st_mode & 07777) != 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    // Still the file looked at under its name.
    leftover = leftover && ::fstatat(folder, entry, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == st.st_dev &&
               named.st_ino == st.st_ino && ::unlinkat(folder, entry, 0) == 0;
    ::close(fd);
    return leftover;
}

std::size_t sweepParts(int folder, std::string_view name, std::string_view suffix, bool recursive, int depth)
{
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return 0;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return 0;
    }
    std::vector<std::string> parts, folders;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view entry = e->d_name;
        if (entry == "." || entry == "..")
            continue;
        if (recursive && (e->d_type == DT_DIR || e->d_type == DT_UNKNOWN))
            folders.emplace_back(entry);
        if (e->d_type != DT_REG && e->d_type != DT_UNKNOWN)
            continue;
        const std::string_view owner = partOwnerName(entry, suffix);
        if (!owner.empty() && (name.empty() || owner == name.substr(0, kPartNameBytes)))
            parts.emplace_back(entry);
    }
    std::size_t removed = 0;
    for (const std::string& part : parts)
        removed += removeIfLeftover(::dirfd(dir), part.c_str()) ? 1 : 0;
    if (depth < 64)
        for (const std::string& sub : folders)
            if (const int below = ::openat(::dirfd(dir), sub.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                below >= 0) {
                removed += sweepParts(below, name, suffix, recursive, depth + 1);
                ::close(below);
            }
    ::closedir(dir);
    return removed;
}

} // namespace

AtomicSiteFile::AtomicSiteFile(const fs::path& file, mode_t mode, Kind kind)
    : file_(file)
{
    folder_ = openFolder(file.parent_path(), &error_);
    if (folder_ < 0) {
        error_ = "cannot write " + file.string() + ": " + error_;
        return;
    }
    make(file.filename().string(), mode, {}, kind);
}

AtomicSiteFile::AtomicSiteFile(int folder, const std::string& name, mode_t mode, std::string_view suffix)
    : file_(name)
{
    folder_ = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (folder_ < 0) {
        error_ = "cannot write " + name + ": " + detail::errnoText(errno);
        return;
    }
    make(name, mode, suffix, Kind::Site);
}

void AtomicSiteFile::make(const std::string& name, mode_t mode, std::string_view suffix, Kind kind)
{
    // What killed writers of this name left goes first.
    sweepParts(folder_, name, suffix, false, 0);
    for (int attempt = 0; attempt < 8 && fd_ < 0; ++attempt) {
        std::uint64_t random = 0;
        if (::getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
            break;
        char digits[kPartRandomDigits + 1];
        std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(random));
        temporary_ = "." + name.substr(0, kPartNameBytes) + "." + digits + std::string(suffix);
        // A site file is made without any permission and locked before it
        // gets its mode: a sweep never takes it for a dead writer's. A
        // person's takes their umask from its first byte.
        fd_ = ::openat(folder_, temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       kind == Kind::Person ? mode : 0);
        if (fd_ < 0 && errno != EEXIST)
            break;
    }
    // A file system without locks keeps the part from every sweep instead.
    if (fd_ >= 0)
        [[maybe_unused]] const int locked = ::flock(fd_, LOCK_EX);
    if (fd_ >= 0 && kind == Kind::Site && !setSiteMode(fd_, mode)) {
        error_ = "cannot give " + file_.string() + " its mode: " + detail::errnoText(errno);
        discard();
        return;
    }
    if (fd_ < 0)
        error_ = "cannot write " + file_.string() + ": " + detail::errnoText(errno);
}

AtomicSiteFile::~AtomicSiteFile()
{
    discard();
    if (folder_ >= 0)
        ::close(folder_);
}

void AtomicSiteFile::discard()
{
    if (fd_ < 0)
        return;
    // Removed while still locked: a sweep never sees it unlocked.
    ::unlinkat(folder_, temporary_.c_str(), 0);
    ::close(fd_);
    fd_ = -1;
}

bool AtomicSiteFile::commit(bool overExisting)
{
    if (fd_ < 0) {
        if (error_.empty())
            error_ = "cannot write " + file_.string() + ": nothing to commit";
        return false;
    }
    const std::string name = file_.filename().string();
    bool ok = ::fsync(fd_) == 0;
    if (ok && overExisting) {
        ok = ::renameat(folder_, temporary_.c_str(), folder_, name.c_str()) == 0;
    } else if (ok) {
        // A file system that cannot rename so takes a second name instead.
        ok = ::renameat2(folder_, temporary_.c_str(), folder_, name.c_str(), RENAME_NOREPLACE) == 0;
        if (!ok && errno == EINVAL && ::linkat(folder_, temporary_.c_str(), folder_, name.c_str(), 0) == 0) {
            ::unlinkat(folder_, temporary_.c_str(), 0);
            ok = true;
        }
    }
    if (!ok) {
        const int err = errno;
        error_ = "cannot write " + file_.string() + ": " + detail::errnoText(err);
        if (err == EPERM || err == EACCES)
            error_ += " (another user's file holds the name, and only its owner, the folder's owner or root may "
                      "replace it)";
        discard();
        errno = err;
        return false;
    }
    ::close(fd_);
    fd_ = -1;
    // The rename itself survives a crash once the folder is synced.
    if (const int dir = ::openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

std::size_t removeLeftoverParts(const fs::path& folder, std::string_view name, std::string_view suffix, bool recursive)
{
    const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const std::size_t removed = sweepParts(fd, name, suffix, recursive, 0);
    ::close(fd);
    return removed;
}

bool writeSiteFileAtomically(const fs::path& file, std::string_view content, mode_t mode, std::string* error)
{
    AtomicSiteFile out(file, mode);
    bool ok = out.fd() >= 0;
    for (std::size_t done = 0; ok && done < content.size();) {
        const ssize_t n = ::write(out.fd(), content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? static_cast<std::size_t>(n) : 0;
    }
    if (!ok && out.fd() >= 0) {
        setError(error, "cannot write " + file.string() + ": " + detail::errnoText(errno));
        return false;
    }
    ok = ok && out.commit();
    if (!ok)
        setError(error, out.error());
    return ok;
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
    struct stat found{};
    // A file this user may not open (another user's 0600) still names its
    // owner by its name.
    const bool foundIt = fd >= 0 ? ::fstat(fd, &found) == 0 : ::lstat(lock.c_str(), &found) == 0;
    if (fd >= 0)
        ::close(fd);
    // Someone else's, or open to others: a fresh one takes its name. Whoever
    // held the old one holds nothing that counts any more. Said once it is
    // known whether one could.
    const std::string was = "the lock file " + lock.string() +
                            (foundIt ? " is " + entryText(found) + " with mode " +
                                           std::to_string((found.st_mode >> 6) & 7) +
                                           std::to_string((found.st_mode >> 3) & 7) + std::to_string(found.st_mode & 7)
                                     : std::string(" is no lock file this user may use"));
    std::string tmpl = lock.string() + ".XXXXXX";
    fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        tell(error, was + ", and no fresh one can be made beside it: " + detail::errnoText(err));
        errno = err;
        return -1;
    }
    made(fd);
    if (::rename(tmpl.c_str(), lock.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmpl.c_str());
        ::close(fd);
        tell(error, was + ", and only its owner, the folder's owner or root may replace it: " + detail::errnoText(err));
        errno = err;
        return -1;
    }
    tell(nullptr, was + "; a fresh one took its name");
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
    // A folder of the installation's layout has the layout's mode whoever
    // makes it.
    const mode_t made = siteLayoutMode(folder).value_or(mode);
    if (::mkdir(folder.c_str(), made & 0777) == 0) {
        setSiteMode(folder, made);
        return true;
    }
    if (errno == EEXIST && fs::is_directory(folder, ec))
        return true; // made by another process meanwhile
    setError(error, "cannot make the folder " + folder.string() + ": " + detail::errnoText(errno));
    return false;
}

} // namespace mrv::platform
