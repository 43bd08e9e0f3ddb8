#pragma once
// The socket steps of a tunnel. Every wait also watches a wake-up
// descriptor (an eventfd the tunnel's Stop signals), so that no connect,
// lookup or probe holds a stopping tunnel; sends never raise SIGPIPE.
#include <cstddef>
#include <cstdint>
#include <string>

namespace mrv::pnpclient::net {

enum class Wait { Ready, TimedOut, Woken, Failed };

// Waits up to `timeoutMs` (-1: no limit) until `fd` has `events` or the
// wake-up descriptor is signalled (which is left signalled for the caller).
Wait waitFor(int fd, short events, int wakeFd, int timeoutMs);

// A TCP connection to host:port (a name or a dotted address), connected
// within `timeoutMs`; when `ioTimeoutMs` is not 0, sends and receives give
// up after that many milliseconds. -1 on failure, with a text in *error
// ("Unknown host 'x'", "socket: ...", "connect: ...").
int connectTcp(const std::string& host, std::uint16_t port, int timeoutMs, int ioTimeoutMs, int wakeFd,
               std::string* error = nullptr);

// The whole block (repeating partial sends); false on any failure.
bool sendAll(int fd, const void* data, std::size_t length);
// Exactly `length` bytes; false on the end of the stream, an error or a
// time-out.
bool receiveAll(int fd, void* data, std::size_t length);
// Shuts both directions down and closes; sets fd to -1. Nothing for -1.
void closeSocket(int& fd);

// GET `path` from host:port with HTTP/1.0 and the first answer of at most
// 2000 bytes (one receive); empty when the connection or the wait failed.
std::string httpGet(const std::string& host, std::uint16_t port, const std::string& path, int timeoutMs, int wakeFd);

} // namespace mrv::pnpclient::net
