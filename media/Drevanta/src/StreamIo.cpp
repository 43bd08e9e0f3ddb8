/*
 * Holds the network helpers the streamers share: resolving a host, reading an exact number of
 * bytes or a bounded body, and looping over datagrams. ReceiveDatagrams owns the buffer and the
 * loop, and its callback, often DeliverRtp, strips the RTP header and calls the sink.
 */
#include "mrv/drevanta/StreamIo.h"

#include "mrv/drevanta/axisrtpstreamer.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <vector>

namespace mrv::drevanta {

std::string ResolveDotted(const std::string& host)
{
    in_addr a{};
    if (inet_pton(AF_INET, host.c_str(), &a) == 1)
        return host;
    addrinfo hints{};
    // Restricting the lookup to IPv4 is what makes the sockaddr_in cast below valid.
    hints.ai_family = AF_INET;
    addrinfo* res = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr, text, sizeof text);
    freeaddrinfo(res);
    return text;
}

int ReadExact(net::MRV_NetClient& client, void* out, std::int32_t n)
{
    auto* bytes = static_cast<std::uint8_t*>(out);
    std::int32_t got = 0;
    while (got < n) {
        const int rc = client.receive(bytes + got, n - got);
        // A close before n bytes becomes -1, so callers cannot take it for a result of 0 bytes.
        if (rc < 1)
            return rc == 0 ? -1 : rc;
        got += rc;
    }
    return got;
}

bool ReadBody(net::MRV_NetClient& client, std::int32_t length, std::string& out)
{
    out.clear();
    // Checked before allocating, because the length comes from the peer. Zero or a negative length
    // gives an empty body and true.
    if (length > kMaxBody)
        return false;
    out.assign(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    return length <= 0 || ReadExact(client, out.data(), length) == length;
}

int ReceiveDatagrams(net::MRV_UDPClient& client, std::int32_t size,
                     const std::function<bool(std::uint8_t*, std::int32_t)>& deliver)
{
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size));
    for (;;) {
        const int n = client.receive(buffer.data(), size);
        // Returns receive's own 0 or negative result; 1 means deliver asked to stop.
        if (n <= 0)
            return n;
        if (!deliver(buffer.data(), n))
            return 1;
    }
}

std::int32_t DeliverRtp(DrevantaSink sink, void* user, std::uint8_t* packet, std::int32_t length)
{
    const std::int32_t header = axisrtpstreamer::RtpHeaderLength(packet, length);
    if (header == 0)
        return 0; // shorter than an RTP header: nothing to hand on
    return sink(user, packet + header, packet, length - header);
}

int ReceiveRtp(net::MRV_UDPClient& client, std::int32_t size,
               const std::function<std::pair<DrevantaSink, void*>()>& sinkNow)
{
    return ReceiveDatagrams(client, size, [&](std::uint8_t* packet, std::int32_t length) {
        // The sink is fetched for each packet, so a change applies from the next one; its result
        // is ignored.
        const auto [sink, user] = sinkNow();
        DeliverRtp(sink, user, packet, length);
        return true;
    });
}

} // namespace mrv::drevanta
