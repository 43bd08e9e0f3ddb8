// Fuzz entries of what the tunnel client reads from outside: the relay
// lookup service's answer, and the relay's message stream as a registered
// tunnel serves it (a socket pair stands in for the relay connection; the
// camera's ports are closed, so first data fails to connect).
#include "CTunnel.h"
#include "RelayProtocol.h"

#include "mrv/fuzz/FuzzEntry.h"

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

int pnpLookupAnswer(const std::uint8_t* data, std::size_t size)
{
    std::string body, host;
    int port = 0, mask = 0;
    if (mrv::pnpclient::LookupAnswerBody(std::string(reinterpret_cast<const char*>(data), size), body))
        mrv::pnpclient::ParseServiceAddress(body, host, port, mask);
    return 0;
}

// The first byte chooses the masking flag; the rest is the relay's stream.
int pnpRelayStream(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return 0;
    // The relay's side: writes the stream, then drains what the tunnel sends.
    std::thread relay([fd = fds[1], data, size] {
        std::size_t sent = 1;
        while (sent < size) {
            const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
        ::shutdown(fd, SHUT_WR);
        char buf[4096];
        while (::recv(fd, buf, sizeof buf, 0) > 0) {
        }
        ::close(fd);
    });
    {
        mrv::pnpclient::CTunnel tunnel;
        tunnel.SetCamera("127.0.0.1", 1, 1, (data[0] & 2) ? "group=2" : "");
        tunnel.ServeStream(fds[0], data[0] & 1);
    }
    relay.join();
    return 0;
}

} // namespace

MRV_FUZZ_REGISTER(PnpLookupAnswer, pnpLookupAnswer);
MRV_FUZZ_REGISTER(PnpRelayStream, pnpRelayStream);
