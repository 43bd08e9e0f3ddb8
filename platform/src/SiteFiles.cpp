#include "mrv/platform/SiteFiles.h"

#include "mrv/platform/Service.h"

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
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode)) {
        errno = ELOOP;
        return false;
    }
    if (const auto group = suiteGroup())
        [[maybe_unused]] int rc = ::lchown(path.c_str(), static_cast<uid_t>(-1), *group);
    return ::chmod(path.c_str(), mode) == 0;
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

bool makeSiteFolders(const fs::path& folder, std::string* error)
{
    if (folder.empty())
        return true;
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return true;
    const fs::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder && !makeSiteFolders(parent, error))
        return false;
    if (::mkdir(folder.c_str(), kSiteFolderMode) == 0) {
        setSiteMode(folder, kSiteFolderMode);
        return true;
    }
    if (errno == EEXIST && fs::is_directory(folder, ec))
        return true; // made by another process meanwhile
    setError(error, "cannot make the folder " + folder.string() + ": " + detail::errnoText(errno));
    return false;
}

} // namespace mrv::platform
