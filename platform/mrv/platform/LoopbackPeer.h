#pragma once
// Who is at the other end of a TCP connection over loopback. SO_PEERCRED
// tells it only for Unix sockets; for TCP the kernel's socket table
// (/proc/net/tcp, /proc/net/tcp6) names the owner of every socket, and the
// peer's socket is the one whose local address and port are the peer's and
// whose remote ones are this end's.
#include <sys/types.h>

#include <optional>

namespace mrv::platform {

// The user owning the peer's socket of the connected TCP socket `fd`;
// nullopt when the peer is not on a loopback address or its socket is not
// found (gone, or in another network namespace).
std::optional<uid_t> loopbackPeerUid(int fd);

} // namespace mrv::platform
