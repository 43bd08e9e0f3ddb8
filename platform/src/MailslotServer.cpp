#include "mrv/platform/MailslotServer.h"

#include "mrv/platform/Mailslot.h"
#include "mrv/platform/SiteFiles.h"

#include "MailslotFiles.h"
#include "ObjectName.h"
#include "ServerSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono;

namespace mrv::platform {

namespace {

using mailslot::readerFile;
using mailslot::setError;

// Bytes the reader keeps in memory before writers have to wait.
constexpr std::size_t kMaxQueuedBytes = 16 * 1024 * 1024;

} // namespace

struct MailslotServer::Impl : detail::ServerSocket {
    std::size_t maxMessageSize = 0;
    std::thread receiver;
    std::string elsewhere; // why it reads at a name of its own user's
    int claimFd = -1;      // the mailslot's claim, held while it reads (none: -1)

    std::mutex drainMutex; // one reader of the socket at a time
    mutable std::mutex m;
    std::condition_variable cv;
    std::deque<MailslotMessage> queue;
    std::size_t queuedBytes = 0;
    bool stopping = false;

    // Moves every datagram the socket holds into the queue; false when the
    // queue is full and the rest must wait.
    bool drain()
    {
        std::lock_guard dl(drainMutex);
        for (;;) {
            {
                std::lock_guard lock(m);
                if (queuedBytes > kMaxQueuedBytes)
                    return false;
            }
            char probe;
            const ssize_t len = ::recv(sock, &probe, 1, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
            if (len < 0) {
                if (errno == EINTR)
                    continue;
                return true; // EAGAIN: nothing more
            }
            MailslotMessage message;
            message.bytes.resize(static_cast<std::size_t>(len));
            // The kernel adds every writer's credentials (SO_PASSCRED).
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
            iovec iov{message.bytes.data(), message.bytes.size()};
            msghdr msg{};
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            const ssize_t got = ::recvmsg(sock, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
            if (got < 0)
                continue;
            for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS &&
                    c->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
                    ucred cred{};
                    std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
                    message.pid = cred.pid;
                    message.uid = cred.uid;
                    message.gid = cred.gid;
                }
            if (maxMessageSize != 0 && message.bytes.size() > maxMessageSize)
                continue; // writers that bypass MailslotClient's check
            std::lock_guard lock(m);
            if (queue.empty()) {
                const std::uint64_t one = 1;
                [[maybe_unused]] auto n = ::write(readyFd, &one, sizeof one);
            }
            queuedBytes += message.bytes.size();
            queue.push_back(std::move(message));
            cv.notify_all();
        }
    }

    // Takes the reader's lock for `socket`. False (with *error) when a live
    // reader holds the name; true with lockFd -1 and *why when the name is
    // another user's and nobody reads it (the caller may read elsewhere).
    bool takeReaderLock(const fs::path& socket, const std::string& what, std::string* error, std::string* why)
    {
        const fs::path lockPath = readerFile(socket);
        lockFd = openPrivateLock(lockPath, why);
        if (lockFd >= 0 && ::flock(lockFd, LOCK_EX | LOCK_NB) == 0)
            return true;
        // Whose it is, as far as the socket file tells: the operator sees
        // who holds the name.
        struct stat st{};
        const bool socketThere = ::lstat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
        const std::string holder = socketThere ? " of " + userName(st.st_uid) : std::string();
        if (lockFd >= 0 || readerAlive(socket)) {
            setError(error, "cannot create " + what + ": another process" + holder + " is reading it");
            if (lockFd >= 0)
                ::close(lockFd);
            lockFd = -1;
            return false;
        }
        *why = "cannot create " + what + ": " + *why;
        return true;
    }

    // A datagram socket file nobody has bound refuses a connection.
    static bool readerAlive(const fs::path& socket)
    {
        const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string text = socket.string();
        if (fd < 0 || text.size() >= sizeof addr.sun_path) {
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        std::memcpy(addr.sun_path, text.c_str(), text.size() + 1);
        const bool alive = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        return alive;
    }

    void run()
    {
        for (;;) {
            pollfd fds[2] = {{sock, POLLIN, 0}, {stopFd, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
            if (fds[1].revents)
                return;
            if (fds[0].revents && !drain()) {
                std::unique_lock lock(m);
                cv.wait(lock, [&] { return stopping || queuedBytes <= kMaxQueuedBytes; });
                if (stopping)
                    return;
            }
        }
    }
};

MailslotServer::MailslotServer()
    : d(std::make_unique<Impl>())
{
}

MailslotServer::~MailslotServer()
{
    if (d->receiver.joinable()) {
        {
            std::lock_guard lock(d->m);
            d->stopping = true;
            d->cv.notify_all();
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(d->stopFd, &one, sizeof one);
        d->receiver.join();
    }
    d->close();
    if (d->claimFd >= 0)
        ::close(d->claimFd);
}

std::unique_ptr<MailslotServer> MailslotServer::create(std::string_view name, std::size_t maxMessageSize,
                                                       std::string* error)
{
    return create(mailslotPath(name), maxMessageSize, error);
}

std::unique_ptr<MailslotServer> MailslotServer::create(const fs::path& socketPath, std::size_t maxMessageSize,
                                                       std::string* error)
{
    std::unique_ptr<MailslotServer> server(new MailslotServer);
    Impl& s = *server->d;
    s.path = socketPath;
    s.maxMessageSize = maxMessageSize;
    const std::string what = "mailslot " + socketPath.string();

    // The suite's mailslot folder and sockets belong to the suite's user and
    // group alone: nobody else may post into a reader's channel. A reader
    // that runs as an operator (the alarm console) gives them the suite's
    // group, so that the services, running as the suite's user, reach it.
    const bool suiteFolder = socketPath.parent_path().filename() == "mailslots";
    makeSiteFolders(socketPath.parent_path(), nullptr, kSharedFolderMode);
    // The installation's set-up may have made the folder with the default
    // mode: the reader tightens it each time it opens its channel. Sticky:
    // no other member of the group may move a reader's socket aside and
    // bind its own under the name.
    if (suiteFolder)
        setSiteMode(socketPath.parent_path(), kSharedFolderMode);
    // The reader's lock is its own user's (0600): one another user left is
    // replaced where this user may (the suite's user owns the folder);
    // where it may not, and nobody reads the name, the reader takes a name
    // of its own user's instead of waiting for ever.
    // The reader learns each writer's user from its datagrams' credentials.
    const auto passCredentials = [](int fd) {
        const int on = 1;
        return ::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) == 0;
    };
    // A mailslot with a claim is read by one reader at a time, at whichever
    // name: a later one is refused while the first runs.
    s.claimFd = mailslot::openClaim(socketPath, O_RDWR);
    if (std::optional<uid_t> holder; s.claimFd >= 0 && !mailslot::takeClaim(s.claimFd, &holder)) {
        setError(error, "cannot create " + what + ": another process" +
                            (holder && *holder != static_cast<uid_t>(-1) ? " of " + userName(*holder) : std::string()) +
                            " is reading it");
        return nullptr;
    }
    std::string lockError;
    if (!s.takeReaderLock(socketPath, what, error, &lockError))
        return nullptr;
    if (s.lockFd < 0 || !s.bind(SOCK_DGRAM, what, "reader", &lockError, passCredentials)) {
        for (int* fd : {&s.lockFd, &s.sock})
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
        const fs::path own = mailslot::ownReaderSocket(socketPath, ::geteuid());
        s.path = own;
        std::string ownError;
        if (!s.takeReaderLock(own, what, error, &ownError) || s.lockFd < 0 ||
            !s.bind(SOCK_DGRAM, what, "reader", &ownError, passCredentials)) {
            setError(error, lockError + (ownError.empty() ? std::string() : "; " + ownError));
            return nullptr;
        }
        s.elsewhere = lockError + "; reading at " + own.string() + " instead";
        std::fprintf(stderr, "%s\n", s.elsewhere.c_str());
    }
    // Writers read the reader's maximum here; without it (another user's
    // file or link holds the name) they send what they would send anyway.
    std::string sizeError;
    if (!writeSiteFileAtomically(mailslot::sizeFile(s.path), std::to_string(maxMessageSize) + "\n", 0640, &sizeError))
        std::fprintf(stderr, "%s: its writers are not told its largest message: %s\n", what.c_str(), sizeError.c_str());
    s.receiver = std::thread([&s] { s.run(); });
    return server;
}

std::optional<std::vector<std::uint8_t>> MailslotServer::read(milliseconds timeout)
{
    auto message = readMessage(timeout);
    if (!message)
        return std::nullopt;
    return std::move(message->bytes);
}

std::optional<MailslotMessage> MailslotServer::readMessage(milliseconds timeout)
{
    d->drain();
    std::unique_lock lock(d->m);
    auto ready = [&] { return !d->queue.empty(); };
    if (timeout.count() < 0)
        d->cv.wait(lock, ready);
    else if (!d->cv.wait_for(lock, timeout, ready))
        return std::nullopt;
    MailslotMessage message = std::move(d->queue.front());
    d->queue.pop_front();
    d->queuedBytes -= message.bytes.size();
    if (d->queue.empty()) {
        std::uint64_t count;
        [[maybe_unused]] auto n = ::read(d->readyFd, &count, sizeof count);
    }
    d->cv.notify_all();
    return message;
}

std::size_t MailslotServer::pendingCount() const
{
    d->drain();
    std::lock_guard lock(d->m);
    return d->queue.size();
}

std::optional<std::size_t> MailslotServer::nextSize() const
{
    d->drain();
    std::lock_guard lock(d->m);
    if (d->queue.empty())
        return std::nullopt;
    return d->queue.front().bytes.size();
}

std::size_t MailslotServer::maxMessageSize() const { return d->maxMessageSize; }
int MailslotServer::fd() const { return d->readyFd; }
const fs::path& MailslotServer::path() const { return d->path; }
const std::string& MailslotServer::readsElsewhere() const { return d->elsewhere; }

} // namespace mrv::platform
