#include "mrv/platform/Mailslot.h"

#include "MailslotFiles.h"
#include "ObjectName.h"
#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/SiteFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace fs = std::filesystem;

namespace mrv::platform {

namespace {

std::string_view afterMailslotPrefix(std::string_view name)
{
    // "\\.\mailslot\alm", "\\*\mailslot\alm" or just "alm".
    static constexpr std::string_view marker = "\\mailslot\\";
    if (name.substr(0, 2) == "\\\\") {
        for (std::size_t i = 2; i + marker.size() <= name.size(); ++i) {
            bool match = true;
            for (std::size_t k = 0; k < marker.size() && match; ++k) {
                char c = name[i + k];
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
                match = c == marker[k];
            }
            if (match)
                return name.substr(i + marker.size());
        }
    }
    return name;
}

} // namespace

fs::path mailslotPath(std::string_view name)
{
    // Mailslot names are not case-sensitive: one spelling per name on disk.
    std::string lower(afterMailslotPrefix(name));
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return InstallationFolder::runDir() / "mailslots" / detail::escapeName(lower);
}

bool makeMailslotClaim(std::string_view name, std::string* error)
{
    const fs::path socket = mailslotPath(name);
    if (const int fd = mailslot::openClaim(socket, O_RDONLY); fd >= 0) {
        // A claim a reader may hold: kept, given the group where an older
        // set-up made it without.
        setSiteMode(fd, kSiteFileMode);
        ::close(fd);
        return true;
    }
    const auto suite = suiteUser();
    if (::geteuid() != 0 && (!suite || ::geteuid() != *suite)) {
        mailslot::setError(error, "the claim of mailslot " + socket.string() +
                                      " is made by root or the suite's user alone");
        return false;
    }
    // Whatever else holds the name (a member's file, a link) is replaced.
    return writeSiteFileAtomically(mailslot::claimFile(socket), "", kSiteFileMode, error);
}

namespace mailslot {

int openClaim(const fs::path& socketPath, int flags)
{
    const int fd = ::open(claimFile(socketPath).c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st{};
    const auto suite = suiteUser();
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
        !(st.st_uid == 0 || (suite && st.st_uid == *suite))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

namespace {

// The claim's lock starts at the first byte and is as many bytes long as
// the holder's user id plus one: nobody else can hold a lock over the first
// byte meanwhile, so its length is the holder's word alone.
struct flock claimRange(short type, uid_t uid)
{
    struct flock range{};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = static_cast<off_t>(uid) + 1;
    return range;
}

std::optional<uid_t> holderOf(const struct flock& found)
{
    if (found.l_type == F_UNLCK)
        return std::nullopt;
    if (found.l_start != 0 || found.l_len < 1)
        return static_cast<uid_t>(-1); // held, by no reader of this library: nobody's to be sent to
    return static_cast<uid_t>(found.l_len - 1);
}

} // namespace

bool takeClaim(int fd, std::optional<uid_t>* holder)
{
    struct flock range = claimRange(F_WRLCK, ::geteuid());
    if (::fcntl(fd, F_OFD_SETLK, &range) == 0)
        return true;
    *holder = claimHolder(fd);
    return false;
}

std::optional<uid_t> claimHolder(int fd)
{
    struct flock probe = claimRange(F_WRLCK, 0);
    if (::fcntl(fd, F_OFD_GETLK, &probe) != 0)
        return std::nullopt;
    return holderOf(probe);
}

} // namespace mailslot

} // namespace mrv::platform
