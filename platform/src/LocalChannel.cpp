/*
 * Carries commands between processes over Unix sequenced-packet sockets, one request and at most
 * one reply per connection. An acceptor thread checks who connects, reads each request whole and
 * queues it in `ready`; the thread that calls processPending or serve takes requests out, runs the
 * handler and replies. readyFd links the two: it is written when the queue stops being empty and
 * read when it is found empty, both under the mutex. The client in turn checks who serves the
 * socket before it sends anything.
 */
#include "mrv/platform/LocalChannel.h"

#include "ObjectName.h"
#include "ServerSocket.h"
#include "UnixSocketAddress.h"
#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/SiteFiles.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono;

namespace mrv::platform {

namespace {

using detail::SocketAddress;

// Connections accepted but not yet served; more wait in the listen backlog.
constexpr std::size_t kMaxOpenConnections = 64;
// What one user's processes may hold of them: a user who opens connections
// and stays silent never keeps another user's command out.
constexpr std::size_t kMaxOpenPerPeer = 16;
// A client has this long to send its request once connected.
constexpr milliseconds kRequestTimeout{5000};

void setError(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
}

// The lock sits beside the socket under a hidden name: "channels/foo" gives
// "channels/.foo.server".
fs::path serverLockFile(const fs::path& socketPath)
{
    return socketPath.parent_path() / ("." + socketPath.filename().string() + ".server");
}

// Fails only when the user cannot be read. Without the group list the peer is still judged by its
// user and primary group.
bool peerCredentials(int fd, PeerCredentials& peer)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    peer.pid = cred.pid;
    peer.uid = cred.uid;
    peer.gid = cred.gid;
#ifdef SO_PEERGROUPS
    std::vector<gid_t> groups(64);
    for (int attempt = 0; attempt < 4; ++attempt) {
        socklen_t size = static_cast<socklen_t>(groups.size() * sizeof(gid_t));
        // On ERANGE the kernel puts the size it needs into `size`. A peer in 100 groups fails with
        // 64 places, gets 100 + 16 = 116 and succeeds on the second try.
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERGROUPS, groups.data(), &size) == 0) {
            groups.resize(size / sizeof(gid_t));
            peer.groups = std::move(groups);
            break;
        }
        if (errno != ERANGE)
            break;
        groups.resize(size / sizeof(gid_t) + 16);
    }
#endif
    return true;
}

} // namespace

// Server and client both map names here, so names that differ only in the case of ASCII letters
// reach the same socket. Other bytes are not folded.
fs::path localChannelPath(std::string_view name)
{
    std::string lower(detail::stripNamespacePrefix(name));
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return InstallationFolder::runDir() / "channels" / detail::escapeName(lower);
}

// Root, the server's own user and members of the server's group may connect, whether the group is
// the peer's primary or a supplementary one.
bool localChannelPeerAllowed(const PeerCredentials& peer, uid_t serverUid, gid_t serverGid)
{
    if (peer.uid == serverUid || peer.uid == 0 || peer.gid == serverGid)
        return true;
    return std::find(peer.groups.begin(), peer.groups.end(), serverGid) != peer.groups.end();
}

// ---------------------------------------------------------------------------

struct LocalChannelServer::Impl : detail::ServerSocket {
    // `fd` is a plain number closed by hand: a move copies it, so the moved-from entry must not be
    // closed or used again.
    struct Pending {
        int fd = -1;
        PeerCredentials peer;
        steady_clock::time_point deadline;
        std::vector<std::uint8_t> request;
    };

    // These are set in create() before the acceptor starts and not changed later, so the thread
    // reads them without the lock.
    std::size_t maxRequest = kDefaultMaxRequest;
    uid_t uid = 0;
    gid_t gid = 0;
    std::thread acceptor;

    // Owned by the acceptor thread: connections whose request is not in yet.
    std::vector<Pending> reading;

    // Guards `ready`, `refused` and `lastRefused`, which the acceptor shares with the callers'
    // threads.
    mutable std::mutex m;
    std::deque<Pending> ready; // complete requests, oldest first
    std::size_t refused = 0;
    std::optional<PeerCredentials> lastRefused;

    void accept()
    {
        for (;;) {
            // The listening socket does not block, so the loop takes every waiting connection and
            // ends with EAGAIN.
            const int fd = ::accept4(sock, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR)
                    continue;
                return; // EAGAIN, or a client that gave up already
            }
            Pending p;
            p.fd = fd;
            if (!peerCredentials(fd, p.peer) || !localChannelPeerAllowed(p.peer, uid, gid)) {
                std::lock_guard lock(m);
                ++refused;
                lastRefused = p.peer;
                ::close(fd); // the client sees a reset
                continue;
            }
            // A connection turned away for lack of room is not counted in `refused`, which stands
            // for peers without the right to connect.
            if (!makeRoomFor(p.peer.uid)) {
                ::close(fd);
                continue;
            }
            p.deadline = steady_clock::now() + kRequestTimeout;
            reading.push_back(std::move(p));
        }
    }

    // Whether a new connection of `uid` may be taken, after closing, where
    // needed, a silent one: the peer's own oldest when it holds its share
    // already, else, when every place is taken, the oldest of the peer
    // holding the most. A peer holding as many as the biggest is refused.
    bool makeRoomFor(uid_t uid)
    {
        // `open` and `mine` count silent and queued connections, `held` only the silent ones,
        // since a request already queued is not dropped. Only this thread adds to `ready`, so once
        // the lock is released the counts can be too high but not too low.
        std::size_t open, mine = 0;
        std::vector<std::pair<uid_t, std::size_t>> held; // per peer, of the silent ones
        {
            std::lock_guard lock(m);
            open = reading.size() + ready.size();
            for (const Pending& p : ready)
                mine += p.peer.uid == uid;
        }
        for (const Pending& p : reading) {
            mine += p.peer.uid == uid;
            auto it = std::find_if(held.begin(), held.end(), [&](const auto& h) { return h.first == p.peer.uid; });
            if (it == held.end())
                held.emplace_back(p.peer.uid, 1);
            else
                ++it->second;
        }
        auto dropOldestOf = [&](uid_t peer) {
            // `reading` is in the order of arrival.
            const auto it = std::find_if(reading.begin(), reading.end(), [&](const Pending& p) { return p.peer.uid == peer; });
            if (it == reading.end())
                return false;
            ::close(it->fd);
            reading.erase(it);
            return true;
        };
        // A user with 16 open, one of them silent, loses that one to the newcomer. If all 16 are
        // queued requests there is nothing to drop, and the newcomer is refused.
        if (mine >= kMaxOpenPerPeer)
            return dropOldestOf(uid);
        if (open < kMaxOpenConnections)
            return true;
        const auto biggest = std::max_element(held.begin(), held.end(),
                                              [](const auto& a, const auto& b) { return a.second < b.second; });
        // The newcomer counts as one of its user's. With all places taken and the biggest peer
        // holding 10 silent ones, a user with 8 gets a place (10 > 9) and a user with 9 does not,
        // so equal peers do not keep pushing each other out.
        if (biggest == held.end() || biggest->second <= mine + 1)
            return false;
        return dropOldestOf(biggest->first);
    }

    // Reads the request of a connection that polled readable; true when the
    // connection is done here (queued or dropped).
    bool readRequest(Pending& p)
    {
        char probe;
        // MSG_TRUNC returns the record's full length although the buffer holds one byte, and
        // MSG_PEEK leaves it in the socket. The size is thus checked against maxRequest before any
        // memory is taken for it.
        const ssize_t len = ::recv(p.fd, &probe, 1, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
        if (len < 0 && (errno == EAGAIN || errno == EINTR))
            return false;
        if (len <= 0 || static_cast<std::size_t>(len) > maxRequest) {
            ::close(p.fd); // gone, empty or oversized
            return true;
        }
        p.request.resize(static_cast<std::size_t>(len));
        if (::recv(p.fd, p.request.data(), p.request.size(), MSG_DONTWAIT) != len) {
            ::close(p.fd);
            return true;
        }
        std::lock_guard lock(m);
        // Only the first request in an empty queue signals. The push below happens under the same
        // lock, so a woken reader cannot see the queue before the request is in it.
        if (ready.empty()) {
            const std::uint64_t one = 1;
            [[maybe_unused]] auto n = ::write(readyFd, &one, sizeof one);
        }
        // From here the queue owns the descriptor; run() drops its entry without closing it.
        ready.push_back(std::move(p));
        return true;
    }

    void run()
    {
        // Slot 0 is the stop signal, slot 1 the listening socket, and slot i + 2 belongs to
        // reading[i].
        std::vector<pollfd> fds;
        for (;;) {
            fds.clear();
            fds.push_back({stopFd, POLLIN, 0});
            fds.push_back({sock, POLLIN, 0});
            auto next = steady_clock::time_point::max();
            for (const Pending& p : reading) {
                fds.push_back({p.fd, POLLIN, 0});
                next = std::min(next, p.deadline);
            }
            int timeout = -1;
            // The cast cuts off fractions: with 0.4 ms left it gives 0, and poll would spin until
            // the deadline. The added millisecond makes it wake just after. With no connection
            // pending the wait has no limit.
            if (next != steady_clock::time_point::max())
                timeout = static_cast<int>(
                    std::max<long long>(0, duration_cast<milliseconds>(next - steady_clock::now()).count() + 1));
            // After EINTR the revents are all zero, so the round only looks at deadlines.
            if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
                return;
            if (fds[0].revents)
                return;
            // Requests first (their slots in fds match `reading`), then new
            // connections.
            const auto now = steady_clock::now();
            // Rebuilt in the same order, because dropOldestOf takes the first match in `reading`
            // as the oldest.
            std::vector<Pending> still;
            for (std::size_t i = 0; i < reading.size(); ++i) {
                Pending& p = reading[i];
                if (fds[i + 2].revents && readRequest(p))
                    continue;
                // Checked after the read, so a request that is there when the deadline passes is
                // still taken.
                if (now >= p.deadline) {
                    ::close(p.fd);
                    continue;
                }
                still.push_back(std::move(p));
            }
            reading = std::move(still);
            // Must come last: accept() adds to `reading` and may erase from it, which would break
            // the match with the slots of `fds`.
            if (fds[1].revents)
                accept();
        }
    }
};

LocalChannelServer::LocalChannelServer()
    : d(std::make_unique<Impl>())
{
}

LocalChannelServer::~LocalChannelServer()
{
    // The thread is stopped before anything is closed, since it uses `reading` and the sockets
    // without a lock. When create() failed early there is no thread to join.
    if (d->acceptor.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(d->stopFd, &one, sizeof one);
        d->acceptor.join();
    }
    for (Impl::Pending& p : d->reading)
        ::close(p.fd);
    for (Impl::Pending& p : d->ready)
        ::close(p.fd);
    d->close();
}

// Tells which other user holds the name, from the owner of the lock file or else of the socket. No
// value means that neither file exists or that both are our own; it does not tell whether a server
// runs.
std::optional<uid_t> localChannelOtherUser(const fs::path& socketPath)
{
    for (const fs::path& file : {serverLockFile(socketPath), socketPath}) {
        struct stat st{};
        if (::lstat(file.c_str(), &st) == 0 && st.st_uid != ::geteuid())
            return st.st_uid;
    }
    return std::nullopt;
}

std::unique_ptr<LocalChannelServer> LocalChannelServer::create(std::string_view name, std::string* error,
                                                               std::size_t maxRequestSize)
{
    return create(localChannelPath(name), error, maxRequestSize);
}

// The steps build on each other: folder, lock, socket, then thread. A failure at any of them
// returns null, and the destructor releases what was made so far.
std::unique_ptr<LocalChannelServer> LocalChannelServer::create(const fs::path& socketPath, std::string* error,
                                                               std::size_t maxRequestSize)
{
    std::unique_ptr<LocalChannelServer> server(new LocalChannelServer);
    Impl& s = *server->d;
    s.path = socketPath;
    s.maxRequest = maxRequestSize;
    s.uid = ::geteuid();
    s.gid = ::getegid();
    const std::string what = "command channel " + socketPath.string();

    // The folder keeps everyone but the suite's user and group away from the
    // socket while it is being set up; it is the suite group's, whoever makes
    // it first, since every operator's programs make their sockets there.
    std::string folderError;
    if (!makeSiteFolders(socketPath.parent_path(), &folderError, kSharedFolderMode)) {
        setError(error, "cannot create " + what + ": " + folderError);
        return nullptr;
    }

    // The server's lock is its user's alone: a member of the group who
    // could lock it would keep the server out and serve the name itself.
    std::string lockError;
    const fs::path lockPath = serverLockFile(socketPath);
    s.lockFd = openPrivateLock(lockPath, &lockError);
    if (s.lockFd < 0) {
        setError(error, "cannot create " + what + ": " + lockError);
        return nullptr;
    }
    struct stat held{}, named{};
    // The lock is tried without waiting and lasts as long as lockFd stays open. The inode check
    // catches a lock file replaced between open and lock: a lock on the old file would not keep
    // out a server that opens the new one.
    if (::flock(s.lockFd, LOCK_EX | LOCK_NB) != 0 || ::fstat(s.lockFd, &held) != 0 ||
        ::lstat(lockPath.c_str(), &named) != 0 || held.st_ino != named.st_ino) {
        setError(error, "cannot create " + what + ": another process serves it");
        return nullptr;
    }
    if (!s.bind(SOCK_SEQPACKET | SOCK_NONBLOCK, what, "server", error))
        return nullptr;
    if (::listen(s.sock, 64) != 0) {
        setError(error, "cannot create " + what + ": " + detail::errnoText(errno));
        return nullptr;
    }
    // Started last, when all it reads is set. The reference stays good after the return because
    // Impl lives on the heap and the destructor joins the thread.
    s.acceptor = std::thread([&s] { s.run(); });
    return server;
}

// For the caller's own poll loop: readable means that requests wait for processPending, which also
// resets it.
int LocalChannelServer::fd() const { return d->readyFd; }
const fs::path& LocalChannelServer::path() const { return d->path; }

std::size_t LocalChannelServer::refusedCount() const
{
    std::lock_guard lock(d->m);
    return d->refused;
}

std::optional<PeerCredentials> LocalChannelServer::lastRefused() const
{
    std::lock_guard lock(d->m);
    return d->lastRefused;
}

// Runs the handler on the calling thread and goes on until the queue is empty, so requests that
// arrive meanwhile are served too. The lock is not held during the handler, and the acceptor can
// keep queuing.
std::size_t LocalChannelServer::processPending(const Handler& handler)
{
    std::size_t served = 0;
    for (;;) {
        Impl::Pending p;
        {
            std::lock_guard lock(d->m);
            if (d->ready.empty()) {
                std::uint64_t count;
                // Reset under the lock that found the queue empty: a request queued afterwards
                // signals anew, so no wake-up is lost.
                [[maybe_unused]] auto n = ::read(d->readyFd, &count, sizeof count);
                return served;
            }
            p = std::move(d->ready.front());
            d->ready.pop_front();
        }
        std::optional<std::vector<std::uint8_t>> reply;
        try {
            reply = handler(p.request, p.peer);
        } catch (...) {
            // A handler that throws is treated like one that returns nothing: the connection
            // closes without a reply and the next request is served.
            reply.reset();
        }
        if (reply) {
            // One record: the client reads it whole. A client that has gone
            // meanwhile only loses its own reply.
            const int fd = p.fd;
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            // The send timeout works only on a blocking socket, hence the change of flags above.
            // It keeps a client that does not read from holding up the others for more than a
            // second.
            const timeval tv{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
            // A record has to fit the send buffer whole or the send fails. A reply of 100000 bytes
            // asks for 104096; the request stops at 8 MiB.
            const int size = static_cast<int>(std::min<std::size_t>(reply->size() + 4096, 8 * 1024 * 1024));
            ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
            [[maybe_unused]] auto n = ::send(fd, reply->data(), reply->size(), MSG_NOSIGNAL);
        }
        ::close(p.fd);
        ++served;
    }
}

// The timeout covers only the wait for the first request, not the time spent in handlers.
std::size_t LocalChannelServer::serve(const Handler& handler, milliseconds timeout)
{
    pollfd p{d->readyFd, POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(timeout.count()));
    return processPending(handler);
}

// ---------------------------------------------------------------------------

LocalChannelClient::Result LocalChannelClient::request(std::string_view name, const void* data, std::size_t size,
                                                       milliseconds timeout)
{
    return request(localChannelPath(name), data, size, timeout);
}

LocalChannelClient::Result LocalChannelClient::request(const fs::path& socketPath, const void* data,
                                                       std::size_t size, milliseconds timeout)
{
    Result result;
    const std::string what = "command channel " + socketPath.string();
    const auto deadline = steady_clock::now() + timeout;
    auto left = [&] {
        // Never negative, since poll would take that as a wait without end.
        return static_cast<int>(std::max<long long>(0, duration_cast<milliseconds>(deadline - steady_clock::now()).count()));
    };
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        result.error = "cannot open " + what + ": " + detail::errnoText(errno);
        return result;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // 2500 ms becomes 2 s and 500000 µs. It limits the send and also a connect that waits on a
    // full backlog.
    const timeval tv{timeout.count() / 1000, static_cast<suseconds_t>((timeout.count() % 1000) * 1000)};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    SocketAddress addr(socketPath);
    if (!addr.valid() || ::connect(fd, addr.get(), addr.size()) != 0) {
        const int err = errno;
        // ENOENT means there is no socket file, ECONNREFUSED that one is there but nobody listens
        // on it.
        if (err == ENOENT || err == ECONNREFUSED)
            result.error = what + " is not served (is the service running?)";
        else if (err == EACCES || err == EPERM)
            result.error = "no access to " + what + ": only the suite's user and group may use it";
        else
            result.error = "cannot connect to " + what + ": " + (addr.valid() ? detail::errnoText(err) : "path too long");
        return result;
    }
    // Only root, the suite's user or this user's own programs serve what a
    // client asks: a member of the group who took a channel's name while
    // its server was down gets no request and gives no answer.
    if (PeerCredentials server; !peerCredentials(fd, server) || !isSuiteProcessUser(server.uid)) {
        result.error = what + " is served by another user's process (user " + std::to_string(server.uid) +
                       "), neither root nor the suite's user: the request was not sent";
        return result;
    }
    // Set before the send for the same reason as in processPending: the request goes as one record
    // or not at all.
    const int bufSize = static_cast<int>(std::min<std::size_t>(size + 4096, 8 * 1024 * 1024));
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bufSize, sizeof bufSize);
    if (::send(fd, data, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) {
        result.error = (errno == EPIPE || errno == ECONNRESET)
                           ? what + " refused the request (only the suite's user and group may use it)"
                           : "cannot send to " + what + ": " + detail::errnoText(errno);
        return result;
    }
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // After a signal the wait resumes with the time that remains, not with the full timeout.
        const int rc = ::poll(&p, 1, left());
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc <= 0) {
            result.error = what + " did not answer in time";
            return result;
        }
        break;
    }
    char probe;
    const ssize_t len = ::recv(fd, &probe, 1, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
    if (len < 0) {
        // A reset comes when the server closes with our request still unread, as it does with a
        // peer it refuses.
        result.error = errno == ECONNRESET
                           ? what + " refused the request (only the suite's user and group may use it)"
                           : "cannot read from " + what + ": " + detail::errnoText(errno);
        return result;
    }
    // `ok` without `replied` means that the server closed the connection and sent no reply;
    // `replied` is set only once the whole reply is in.
    result.ok = true;
    if (len == 0) {
        // Closed without a reply: served, nothing to return. (A reply is
        // never empty: the records always carry a header.)
        return result;
    }
    result.reply.resize(static_cast<std::size_t>(len));
    if (::recv(fd, result.reply.data(), result.reply.size(), MSG_DONTWAIT) != len) {
        result.ok = false;
        result.reply.clear();
        result.error = "cannot read from " + what + ": " + detail::errnoText(errno);
        return result;
    }
    result.replied = true;
    return result;
}

} // namespace mrv::platform
