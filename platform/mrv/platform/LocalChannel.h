#pragma once
// Local command channels: request and reply between programs of one
// installation over a Unix domain socket (SOCK_SEQPACKET) in
// <installation>/run/channels/<name>. A client connects, sends one record and
// reads the reply record (or learns that the request needed none when the
// server closes without one); every client has a connection of its own, so
// concurrent requests never mix. The server takes connections on a thread of
// its own and hands complete requests to its owner, who serves them one
// after the other on its own thread (its event loop watches fd()).
//
// Only processes of the suite's user or group may use a channel: the socket
// file is rw for owner and group only, and every connection's peer
// credentials (SO_PEERCRED, SO_PEERGROUPS) are checked before its request is
// read. A refused client sees its connection reset.
//
// A connection has 5 s to send its request; of the places for connections
// whose request is not served yet, one user's processes hold a share only,
// and a newcomer takes the place of the oldest silent connection of the user
// holding the most, so silent connections of one member of the group never
// keep another's command out.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mrv::platform {

struct PeerCredentials {
    pid_t pid = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups; // supplementary groups, when the kernel reports them
};

// Socket path of channel `name` ("Global\" prefixes dropped, names without
// case, lower-cased and escaped like the other named objects).
std::filesystem::path localChannelPath(std::string_view name);

// True when `peer` may use the channels of a server running as
// `serverUid`/`serverGid`: the same user, root, or a member (primary or
// supplementary) of the server's group.
bool localChannelPeerAllowed(const PeerCredentials& peer, uid_t serverUid, gid_t serverGid);

// The user other than this process's whose file is at channel
// `socketPath`'s name (its socket or its server's lock), for a server that
// could not make the channel to say who keeps it out; nullopt when neither
// is another user's.
std::optional<uid_t> localChannelOtherUser(const std::filesystem::path& socketPath);

class LocalChannelServer {
public:
    // Reply bytes for a request, or nullopt to close the connection without
    // a reply.
    using Handler =
        std::function<std::optional<std::vector<std::uint8_t>>(const std::vector<std::uint8_t>& request,
                                                               const PeerCredentials& peer)>;
    static constexpr std::size_t kDefaultMaxRequest = 64 * 1024;

    // Creates the server end; fails (null, *error set) when another live
    // server holds the name. A socket left by a dead server is replaced.
    static std::unique_ptr<LocalChannelServer> create(std::string_view name, std::string* error = nullptr,
                                                      std::size_t maxRequestSize = kDefaultMaxRequest);
    static std::unique_ptr<LocalChannelServer> create(const std::filesystem::path& socketPath,
                                                      std::string* error = nullptr,
                                                      std::size_t maxRequestSize = kDefaultMaxRequest);
    static std::unique_ptr<LocalChannelServer> create(const char* name, std::string* error = nullptr,
                                                      std::size_t maxRequestSize = kDefaultMaxRequest)
    {
        return create(std::string_view(name), error, maxRequestSize);
    }
    ~LocalChannelServer();

    // Readable while requests wait (poll()/QSocketNotifier): call
    // processPending() after each notification.
    int fd() const;
    // Serves every request waiting now on the caller's thread, oldest first,
    // and returns how many it served. A handler that throws closes that
    // connection without a reply.
    std::size_t processPending(const Handler& handler);
    // Waits up to `timeout` for a request, then serves what waits (for
    // programs without an event loop).
    std::size_t serve(const Handler& handler, std::chrono::milliseconds timeout);
    // Connections refused by the peer check since the start.
    std::size_t refusedCount() const;
    // Peer of the refused connection last seen (for the owner's log).
    std::optional<PeerCredentials> lastRefused() const;
    const std::filesystem::path& path() const;

private:
    LocalChannelServer();
    struct Impl;
    std::unique_ptr<Impl> d;
};

class LocalChannelClient {
public:
    struct Result {
        bool ok = false;      // the server took the request and finished it
        bool replied = false; // ... and sent a reply
        std::vector<std::uint8_t> reply;
        std::string error;    // when !ok: no server, refused, timed out ...
    };
    // Connects, sends `request` as one record and waits up to `timeout` for
    // the reply or for the server to close.
    static Result request(std::string_view name, const void* data, std::size_t size,
                          std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    static Result request(const std::filesystem::path& socketPath, const void* data, std::size_t size,
                          std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    static Result request(const char* name, const void* data, std::size_t size,
                          std::chrono::milliseconds timeout = std::chrono::milliseconds(5000))
    {
        return request(std::string_view(name), data, size, timeout);
    }
};

} // namespace mrv::platform
