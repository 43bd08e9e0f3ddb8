/*
 * Creates the socket file of a local server with its two event descriptors, and takes them down
 * again. bind() relies on the caller holding the lock, and on failure it leaves what it has opened
 * for close() to release. The inode noted in bind() lets close() recognise its own file.
 */
#include "ServerSocket.h"

#include "ObjectName.h"
#include "UnixSocketAddress.h"
#include "mrv/platform/SiteFiles.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace mrv::platform::detail {

namespace {

// Returns false in every case, so that a caller can report and leave in one statement.
bool fail(std::string* error, const std::string& what, const std::string& reason)
{
    if (error)
        *error = "cannot create " + what + ": " + reason;
    return false;
}

} // namespace

bool ServerSocket::bind(int type, const std::string& what, const char* holder, std::string* error,
                        const std::function<bool(int)>& configure)
{
    // Holding the lock, any socket file here was left by a dead holder.
    if (::unlink(path.c_str()) != 0 && (errno == EPERM || errno == EACCES)) {
        // Looked up only to word the message; lstat keeps a symbolic link from being described as
        // its target.
        struct stat left{};
        const bool found = ::lstat(path.c_str(), &left) == 0;
        const std::string there = !found ? "another user's file"
                                  : S_ISSOCK(left.st_mode)
                                      ? "the socket left there by " + userName(left.st_uid) + "'s " + holder
                                      : entryText(left);
        return fail(error, what, path.string() + " holds " + there +
                                     ", which may be removed only by its owner, the suite's user or root");
    }
    sock = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    SocketAddress addr(path);
    // `configure` runs before the bind, for options that must be set by then.
    if (sock < 0 || !addr.valid() || (configure && !configure(sock)) || ::bind(sock, addr.get(), addr.size()) != 0)
        return fail(error, what, addr.valid() ? errnoText(errno) : std::string("path too long"));
    if (!setSiteMode(path, kSiteFileMode))
        return fail(error, what, errnoText(errno));
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0)
        socketInode = st.st_ino;
    readyFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (readyFd < 0 || stopFd < 0)
        return fail(error, what, errnoText(errno));
    return true;
}

void ServerSocket::close()
{
    if (sock >= 0) {
        struct stat st{};
        // Another socket may have taken the path since, so only the inode noted by bind() is
        // unlinked.
        if (::lstat(path.c_str(), &st) == 0 && st.st_ino == socketInode)
            ::unlink(path.c_str());
        ::close(sock);
        sock = -1;
    }
    // lockFd goes last, after the unlink, so a successor waiting for the lock cannot lose its new
    // socket file to this one's cleanup. Resetting to -1 makes a second close() harmless.
    for (int* fd : {&readyFd, &stopFd, &lockFd})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
}

} // namespace mrv::platform::detail
