/*
 * Creates parsers, feeds them and decodes what they deliver. A test gets an owning Parser from
 * makeStreamParser, attaches a Collector, pushes data in with feedRtp or feedChunks, and may pass
 * the collected frames to decodeCount.
 */
#pragma once
// Shared helpers of the parser tests.
#include "mrv/pellworth/MRV_Pellworth.h"
#include "mrv/pesgrove/Pesgrove.h"

#include "Collector.h"
#include "RtpSource.h"

#include <memory>

namespace mrv::pellworth::test {

struct ParserDeleter {
    void operator()(MRV_Pellworth* p) const { DeletePellworth(p); }
};
using Parser = std::unique_ptr<MRV_Pellworth, ParserDeleter>;

// Returns an empty pointer when the factory refuses the combination; otherwise the parser is
// already initialized.
inline Parser makeStreamParser(int kind, int codec, int payloadType = 96, int clock = 90000, int relay = 0)
{
    Parser p(CreatePellworthForStream(kind, codec, relay, 0, clock, payloadType, false));
    if (p)
        p->Initialize();
    return p;
}

// The pointer is to the whole packet, but the length passed is the payload's: a 112-byte packet
// with a 12-byte header goes in as 100.
inline int feedRtp(MRV_Pellworth& p, const testclips::Bytes& packet, void* header = nullptr)
{
    const int payload = static_cast<int>(packet.size()) - testclips::rtpHeaderLength(packet);
    return p.ReceiveSample(header, const_cast<std::uint8_t*>(packet.data()), payload);
}

// Decodes every frame with a decoder of `format`; the number of pictures
// (-1 when the decoder cannot start), and the last picture in `last`.
inline int decodeCount(int format, const std::vector<Delivered>& frames, std::vector<std::uint8_t>* last = nullptr)
{
    namespace pg = mrv::pesgrove;
    std::unique_ptr<pg::MRV_Pesgrove, void (*)(pg::MRV_Pesgrove*)> d(pg::CreatePesgrove(format), pg::DeleteDecoder);
    if (!d || frames.empty())
        return -1;
    // The first frame both sets up the decoder and is decoded again in the loop, so it must carry
    // the stream's headers.
    const auto& f0 = frames[0].data;
    if (d->Initialize(f0.data(), static_cast<int>(f0.size()), pg::kColourRGB, 0, 0) != 0)
        return -1;
    pg::FrameHeader h;
    d->GetFrameHeader(&h);
    std::vector<std::uint8_t> out(h.biSizeImage);
    int n = 0;
    for (const auto& f : frames) {
        d->SetOutputBuffer(out.data(), 0);
        if (d->Decode(f.data.data(), static_cast<int>(f.data.size())) == 0)
            ++n;
    }
    if (last)
        *last = out;
    return n;
}

// Feeds `data` in chunks of varying size, as HTTP bodies arrive.
inline void feedChunks(MRV_Pellworth& p, const testclips::Bytes& data, const char* contentType, int seed = 1)
{
    std::size_t at = 0;
    unsigned r = static_cast<unsigned>(seed);
    while (at < data.size()) {
        // The same seed always gives the same chunk sizes, so a failure can be repeated. Seed 1
        // starts with 1103527590; shifted right by 8 that is 4310654, modulo 3000 it is 2654, so
        // the first chunk is 2655 bytes.
        r = r * 1103515245u + 12345u;
        std::size_t n = 1 + (r >> 8) % 3000;
        if (n > data.size() - at)
            n = data.size() - at;
        p.ReceiveSample(const_cast<char*>(contentType), const_cast<std::uint8_t*>(data.data() + at), static_cast<int>(n));
        at += n;
    }
}

} // namespace mrv::pellworth::test
