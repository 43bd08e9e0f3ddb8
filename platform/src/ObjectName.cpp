/*
 * Turns object names into text that can serve as file and POSIX object names, and decides whether
 * an object found under such a name may be used. The two trust checks differ only in how they
 * reach the object, by descriptor or by path; both leave the decision, the log entry and the
 * reason to trustedStat().
 */
#include "ObjectName.h"
#include "mrv/platform/SiteFiles.h"

#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace mrv::platform::detail {

namespace {
// Folds only text, so prefix must be given in lower case. ASCII only, hence independent of the
// locale.
bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char a = text[i];
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a - 'A' + 'a');
        if (a != prefix[i])
            return false;
    }
    return true;
}
} // namespace

std::string_view stripNamespacePrefix(std::string_view name)
{
    // Removes one prefix at most: "Global\Local\x" becomes "Local\x".
    for (std::string_view prefix : {std::string_view("global\\"), std::string_view("local\\")})
        if (startsWithNoCase(name, prefix))
            return name.substr(prefix.size());
    return name;
}

// Works byte by byte: ".a b" becomes "%2Ea%20b". A literal '%' becomes "%25", so it cannot be
// mistaken for an escape.
std::string escapeName(std::string_view name)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size() + 4);
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-' || (c == '.' && i > 0);
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    if (out.empty())
        out = "%00";
    return out;
}

std::uint64_t fnv1a64(std::string_view text)
{
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (char c : text) {
        // Without the cast, a byte from 0x80 up would be sign-extended where char is signed, and
        // the hash would differ between platforms.
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    return h;
}

std::string errnoText(int err)
{
    char buf[256];
    // GNU strerror_r returns the message pointer, which may not be buf.
    const char* msg = strerror_r(err, buf, sizeof buf);
    return msg ? std::string(msg) : std::string("error ") + std::to_string(err);
}

namespace {
// An acceptable owner is not enough: with mode 0666 even this user's own object is refused, while
// 0660 in the suite's group passes.
bool trustedStat(const struct stat& st, std::string_view what, std::string* why)
{
    // The suite's user and group share the objects with the operators: an
    // object the services made is theirs too.
    const auto suiteUid = suiteUser();
    const auto suiteGid = suiteGroup();
    const bool suiteGroupOf = suiteGid && st.st_gid == *suiteGid;
    const bool ownerOk = st.st_uid == ::geteuid() || st.st_uid == 0 || (suiteUid && st.st_uid == *suiteUid) ||
                         st.st_gid == ::getegid() || suiteGroupOf;
    const bool othersWrite = (st.st_mode & S_IWOTH) != 0;
    // Group write counts against the object only if the group is neither ours, root's nor the
    // suite's.
    const bool groupWrite =
        (st.st_mode & S_IWGRP) != 0 && st.st_gid != ::getegid() && st.st_gid != 0 && !suiteGroupOf;
    if (ownerOk && !othersWrite && !groupWrite)
        return true;
    char text[256];
    // The precision is needed because a string_view need not end in a null; snprintf cuts text
    // that is too long.
    std::snprintf(text, sizeof text, "refusing %.*s: owned by user %u, group %u, mode %03o (another user's object)",
                  static_cast<int>(what.size()), what.data(), static_cast<unsigned>(st.st_uid),
                  static_cast<unsigned>(st.st_gid), static_cast<unsigned>(st.st_mode & 0777));
    ::syslog(LOG_WARNING, "%s", text);
    if (why)
        *why = text;
    return false;
}
} // namespace

bool trustedObject(int fd, std::string_view what, std::string* why)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        if (why)
            *why = "cannot check " + std::string(what) + ": " + errnoText(errno);
        return false;
    }
    return trustedStat(st, what, why);
}

bool trustedObjectPath(const std::string& path, std::string_view what, std::string* why)
{
    struct stat st {};
    // lstat judges a symbolic link itself, not its target. Linux reports links with mode 0777, so
    // they are refused as writable by others.
    if (::lstat(path.c_str(), &st) != 0) {
        if (why)
            *why = "cannot check " + std::string(what) + ": " + errnoText(errno);
        return false;
    }
    return trustedStat(st, what, why);
}

} // namespace mrv::platform::detail
