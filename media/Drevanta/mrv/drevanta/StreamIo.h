#pragma once
// Small socket steps the makers' stream clients share.
#include "mrv/drevanta/Drevanta.h"
#include "mrv/net/MRV_NetClient.h"
#include "mrv/net/MRV_UDPClient.h"

#include <cstdint>
#include <functional>
#include <string>

namespace mrv::drevanta {

// Dotted IPv4 address of a host name or address; empty when it has none.
std::string ResolveDotted(const std::string& host);

// Reads exactly `n` bytes; returns n, or the failing receive result (never
// above 0; a connection that ended is -1 when the client reported 0).
int ReadExact(net::MRV_NetClient& client, void* out, std::int32_t n);

// The largest body a camera answer may announce: more than any picture a
// camera sends (a 32-megapixel JPEG at full quality stays below it).
inline constexpr std::int32_t kMaxBody = 16 * 1024 * 1024;

// Reads "Content-Length" bytes of an HTTP body; false when the connection
// ended or failed before all arrived, and, without reserving or reading
// anything, when the length is above kMaxBody.
bool ReadBody(net::MRV_NetClient& client, std::int32_t length, std::string& out);

// Receives datagrams of up to `size` bytes and hands each to `deliver` until
// a read fails (its result is returned, 0 when the socket was closed) or
// `deliver` returns false (1 is returned).
int ReceiveDatagrams(net::MRV_UDPClient& client, std::int32_t size,
                     const std::function<bool(std::uint8_t* packet, std::int32_t length)>& deliver);

// Hands one RTP packet to a sink as (user, payload, packet start, payload
// length), the payload behind the RTP header of RFC 3550; the sink's result.
std::int32_t DeliverRtp(DrevantaSink sink, void* user, std::uint8_t* packet, std::int32_t length);

// Receives RTP datagrams of up to `size` bytes and hands each to the sink
// `sinkNow` gives at that moment (called without the object lock), whatever
// the sink answers; returns the read result that ended it.
int ReceiveRtp(net::MRV_UDPClient& client, std::int32_t size,
               const std::function<std::pair<DrevantaSink, void*>()>& sinkNow);

} // namespace mrv::drevanta
