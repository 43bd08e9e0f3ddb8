/*
 * Judges a file by its type, owner and write bits; path and descriptor checks both end in the same
 * test of a stat result. The reason may be null and is written only on refusal.
 */
#include "mrv/platform/TrustedFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace mrv::platform {
namespace {

bool trusted(const struct stat& st, std::string* reason)
{
    auto refuse = [reason](const char* why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (!S_ISREG(st.st_mode))
        return refuse("not a regular file");
    if (st.st_uid != 0 && st.st_uid != ::geteuid())
        return refuse("owned by neither root nor the suite's user");
    // Mode 0644 passes; 0664 is refused for its group bit.
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return refuse("writable by its group or by others");
    return true;
}

} // namespace

bool isTrustedFile(const std::filesystem::path& file, std::string* reason)
{
    struct stat st{};
    if (::stat(file.c_str(), &st) != 0) {
        if (reason)
            *reason = std::strerror(errno);
        return false;
    }
    return trusted(st, reason);
}

bool isTrustedSettingsFile(const std::filesystem::path& file, std::string* reason)
{
    struct stat st{};
    // A missing file passes, but a dangling link exists for lstat and is refused below. After
    // other errors isTrustedFile makes its own stat call and decides.
    if (::lstat(file.c_str(), &st) != 0 && errno == ENOENT)
        return true;
    if (S_ISLNK(st.st_mode)) {
        if (reason)
            *reason = "a link";
        return false;
    }
    return isTrustedFile(file, reason);
}

bool isTrustedDescriptor(int fd, std::string* reason)
{
    struct stat st{};
    // Looks at the open file itself, so renaming its path cannot change which file is judged.
    if (::fstat(fd, &st) != 0) {
        if (reason)
            *reason = std::strerror(errno);
        return false;
    }
    return trusted(st, reason);
}

} // namespace mrv::platform
