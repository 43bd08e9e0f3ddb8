#include "mrv/platform/MailslotClient.h"

#include "mrv/platform/Mailslot.h"
#include "mrv/platform/SiteFiles.h"

#include "MailslotFiles.h"
#include "ObjectName.h"
#include "UnixSocketAddress.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>

namespace fs = std::filesystem;
using namespace std::chrono;

namespace mrv::platform {

namespace {

using detail::SocketAddress;
using mailslot::setError;

} // namespace

MailslotClient::MailslotClient(std::string_view name, MailslotReaders readers)
    : path_(mailslotPath(name)), readers_(readers)
{
}

MailslotClient::MailslotClient(fs::path socketPath, MailslotReaders readers)
    : path_(std::move(socketPath)), readers_(readers)
{
}

MailslotClient::~MailslotClient()
{
    if (fd_ >= 0)
        ::close(fd_);
}

namespace {

int connectTo(const fs::path& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    SocketAddress addr(path);
    if (fd < 0 || !addr.valid() || ::connect(fd, addr.get(), addr.size()) != 0) {
        const int err = errno;
        if (fd >= 0)
            ::close(fd);
        errno = addr.valid() ? err : ENAMETOOLONG;
        return -1;
    }
    return fd;
}

// An operator's reader that found the name held by another user's
// leftovers reads at "<name>.<its uid>" instead (MailslotServer).
int connectToOwnReader(const fs::path& path, fs::path* found)
{
    std::error_code ec;
    const std::string prefix = path.filename().string() + ".";
    for (const auto& entry : fs::directory_iterator(path.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
            continue;
        struct stat st{};
        if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) ||
            std::to_string(st.st_uid) != name.substr(prefix.size()))
            continue;
        if (const int fd = connectTo(entry.path()); fd >= 0) {
            *found = entry.path();
            return fd;
        }
    }
    errno = ECONNREFUSED;
    return -1;
}

// The maximum the reader of `socket` (owned by `reader`) wrote for its
// writers; 0 when it cannot be known.
std::size_t readerMaximum(const fs::path& socket, uid_t reader)
{
    const int fd = ::open(mailslot::sizeFile(socket).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat st{};
    char text[32] = {};
    const bool theirs = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == reader;
    const ssize_t n = theirs ? ::read(fd, text, sizeof text - 1) : -1;
    ::close(fd);
    return n > 0 ? std::strtoull(text, nullptr, 10) : 0;
}

} // namespace

bool MailslotClient::connectToReader(std::string* error)
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    target_ = path_;
    // While a reader holds the mailslot's claim, its user's reader is the
    // only one sent to: at the name when the socket there is that user's,
    // else at the name of that user's own.
    std::optional<uid_t> claimant;
    if (readers_ == MailslotReaders::Operators)
        if (const int claim = mailslot::openClaim(path_, O_RDONLY); claim >= 0) {
            claimant = mailslot::claimHolder(claim);
            ::close(claim);
        }
    int fd = -1;
    if (claimant) {
        struct stat st{};
        if (::lstat(path_.c_str(), &st) != 0 || st.st_uid != *claimant)
            target_ = mailslot::ownReaderSocket(path_, *claimant);
        fd = connectTo(target_);
        if (fd >= 0 && (::lstat(target_.c_str(), &st) != 0 || st.st_uid != *claimant)) {
            ::close(fd);
            fd = -1;
            errno = ECONNREFUSED;
        }
    } else {
        fd = connectTo(path_);
        if (fd < 0 && (errno == ENOENT || errno == ECONNREFUSED) && readers_ == MailslotReaders::Operators)
            fd = connectToOwnReader(path_, &target_);
    }
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT || err == ECONNREFUSED)
            setError(error, "mailslot " + path_.string() + " has no reader");
        else
            setError(error, "cannot open mailslot " + path_.string() + ": " + detail::errnoText(err));
        return false;
    }
    // Datagram sockets carry no credentials of their reader: the socket
    // file's owner is its reader's user (a link is nobody's reader). The
    // folder is sticky, so nobody else puts a file of their own under a
    // name a reader holds.
    struct stat st{};
    if (::lstat(target_.c_str(), &st) != 0) {
        ::close(fd);
        setError(error, "mailslot " + path_.string() + " has no reader");
        return false;
    }
    if (!S_ISSOCK(st.st_mode)) {
        ::close(fd);
        setError(error, "mailslot " + path_.string() + " has no reader: its name holds " + entryText(st) +
                            ", nothing was sent");
        return false;
    }
    if (readers_ == MailslotReaders::Suite && !isSuiteProcessUser(st.st_uid)) {
        ::close(fd);
        setError(error, "mailslot " + path_.string() + " is read by another user's process (" +
                            userName(st.st_uid) + "), neither root nor the suite's user: nothing was sent");
        return false;
    }
    fd_ = fd;
    readerMax_ = readerMaximum(target_, st.st_uid);
    return true;
}

bool MailslotClient::write(const void* data, std::size_t size, std::string* error)
{
    if (fd_ < 0 && !connectToReader(error))
        return false;
    for (int attempt = 0;; ++attempt) {
        if (readerMax_ != 0 && size > readerMax_) {
            setError(error, "message of " + std::to_string(size) + " bytes is larger than mailslot " +
                                path_.string() + " accepts (" + std::to_string(readerMax_) + ")");
            return false;
        }
        // When the reader's socket queue is full, give it a moment to catch up;
        // other writers may win the freed room, so keep trying until the end.
        const auto deadline = steady_clock::now() + seconds(5);
        ssize_t sent;
        for (;;) {
            sent = ::send(fd_, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent >= 0 || (errno != EAGAIN && errno != EINTR))
                break;
            const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
            if (left <= 0) {
                setError(error, "mailslot " + path_.string() + " is full");
                return false;
            }
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
        }
        if (sent >= 0)
            return true;
        const int err = errno;
        if (attempt == 0 && (err == ECONNREFUSED || err == ENOTCONN || err == EPIPE || err == ECONNRESET)) {
            // The reader went away; a new one may have taken the name since.
            if (!connectToReader(error))
                return false;
            continue;
        }
        setError(error, "cannot write to mailslot " + path_.string() + ": " + detail::errnoText(err));
        return false;
    }
}

} // namespace mrv::platform
