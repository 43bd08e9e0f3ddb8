// H.265 over RTP: a real sender's packets come out as decodable access units,
// and the packet forms of RFC 7798 (aggregation, fragmentation) are joined
// the way a decoder needs them.
#include "mrv/pellworth/RTPH265Pellworth.h"
#include "mrv/pesgrove/Pesgrove.h"

#include "ParserHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace mrv::pellworth;
using namespace mrv::testclips;
using mrv::pellworth::test::Collector;
using mrv::pellworth::test::feedRtp;
using mrv::pellworth::test::makeStreamParser;
using mrv::pellworth::test::Parser;
namespace pg = mrv::pesgrove;

namespace {

// NAL units with made-up bodies: the parser reads only the 2-byte header and,
// for slices, the first_slice_segment_in_pic_flag (top bit of byte 2).
Bytes nal(int type, std::initializer_list<std::uint8_t> body)
{
    Bytes n = {static_cast<std::uint8_t>(type << 1), 0x01};
    n.insert(n.end(), body);
    return n;
}
Bytes annexB(std::initializer_list<const Bytes*> units)
{
    Bytes out;
    for (const Bytes* u : units) {
        out.insert(out.end(), {0, 0, 0, 1});
        out.insert(out.end(), u->begin(), u->end());
    }
    return out;
}

} // namespace

// x265 through ffmpeg's RTP sender (fragmented slices, parameter sets in
// band): every picture comes out at its marker, whole, and decodes.
TEST(RtpH265Test, RealSenderFramesDecode)
{
    TempDir dir;
    const std::string clip = dir.file("c.hevc");
    if (!makeClip("testsrc=size=640x360:rate=25:duration=2",
                  "-pix_fmt yuv420p -c:v libx265 -x265-params bframes=0:keyint=25:log-level=none -f hevc " + clip))
        GTEST_SKIP() << "ffmpeg has no H.265 encoder";
    const int expected = ffprobeFrames(clip);
    ASSERT_GT(expected, 10);
    const RtpCapture cap = captureRtp(clip);
    ASSERT_GT(cap.packets.size(), static_cast<std::size_t>(expected));
    Parser p = makeStreamParser(22, 45);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetSampleFormat(), pg::kFormatH265);
    Collector sink(p.get());
    for (const auto& pkt : cap.packets)
        feedRtp(*p, pkt);
    const auto frames = sink.waitFor(static_cast<std::size_t>(expected));
    p->Stop();
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(expected));
    EXPECT_EQ(frames[0].type, 0); // opens with the parameter sets
    EXPECT_EQ(frames[1].type, 2);
    EXPECT_EQ(frames[1].timestampMs - frames[0].timestampMs, 40);

    std::unique_ptr<pg::MRV_Pesgrove, void (*)(pg::MRV_Pesgrove*)> d(pg::CreatePesgrove(pg::kFormatH265),
                                                                      pg::DeleteDecoder);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->Initialize(frames[0].data.data(), static_cast<int>(frames[0].data.size()), pg::kColourRGB, 0, 0), 0);
    pg::FrameHeader h;
    d->GetFrameHeader(&h);
    EXPECT_EQ(h.biWidth, 640);
    std::vector<std::uint8_t> out(h.biSizeImage);
    int decoded = 0;
    for (const auto& f : frames) {
        d->SetOutputBuffer(out.data(), 0);
        if (d->Decode(f.data.data(), static_cast<int>(f.data.size())) == 0)
            ++decoded;
    }
    EXPECT_EQ(decoded, expected);
}

// Packet forms built by hand: an aggregation packet with the parameter sets
// and an IDR in three fragments make one frame with rebuilt NAL headers; two
// slices of one picture stay together; a lost marker is made up for by the
// next picture's first slice; a lost packet drops the picture and the parser
// waits for a random access picture; the session's parameter sets open the
// first frame only.
TEST(RtpH265Test, PacketFormsAndBoundaries)
{
    const Bytes vps = nal(32, {0x0C, 0x01}), sps = nal(33, {0x01, 0x60}), pps = nal(34, {0xC1, 0x72});
    const Bytes idr = nal(19, {0xAF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
    const Bytes first = nal(1, {0x80 | 0x2A, 0x01}), second = nal(1, {0x2A, 0x02});
    const Bytes third = nal(1, {0xC0, 0x03}), fourth = nal(1, {0xC0, 0x04});
    const Bytes irap = nal(20, {0x80, 0x05});
    // The session's parameter sets: 32-bit total size, then start codes.
    const Bytes sessionSets = annexB({&vps, &sps, &pps});
    Bytes record(4);
    const std::uint32_t total = static_cast<std::uint32_t>(4 + sessionSets.size() + 4);
    std::memcpy(record.data(), &total, 4);
    record.insert(record.end(), sessionSets.begin(), sessionSets.end());
    record.insert(record.end(), {0, 0, 0, 1});

    Parser p = makeStreamParser(22, 45);
    Collector sink(p.get());
    std::uint16_t seq = 500;
    auto send = [&](const Bytes& payload, std::uint32_t ts, bool marker, bool withRecord = true) {
        return feedRtp(*p, rtpPacket(96, marker, seq++, ts, payload), withRecord ? record.data() : nullptr);
    };
    // Before anything to start from, a plain slice is dropped.
    EXPECT_EQ(send(first, 100, true), 0);
    // AP: VPS, SPS, PPS.
    Bytes ap = {48 << 1, 0x01};
    for (const Bytes* u : {&vps, &sps, &pps}) {
        ap.push_back(0);
        ap.push_back(static_cast<std::uint8_t>(u->size()));
        ap.insert(ap.end(), u->begin(), u->end());
    }
    EXPECT_EQ(send(ap, 1000, false), 0);
    // The IDR in three fragments: payload header of type 49, FU header with
    // S/E and the type, then the NAL body without its header.
    auto fragment = [&](std::uint8_t fuHeader, std::size_t from, std::size_t to, bool marker) {
        Bytes f = {49 << 1, 0x01, fuHeader};
        f.insert(f.end(), idr.begin() + static_cast<long>(from), idr.begin() + static_cast<long>(to));
        return send(f, 1000, marker);
    };
    fragment(0x80 | 19, 2, 4, false);
    fragment(19, 4, 6, false);
    EXPECT_EQ(fragment(0x40 | 19, 6, idr.size(), true), 1);
    // Two slices of one picture, the marker on the second.
    send(first, 4600, false);
    EXPECT_EQ(send(second, 4600, true), 1);
    // A picture whose marker was lost: the next picture's first slice ends it.
    send(third, 8200, false);
    EXPECT_EQ(send(fourth, 11800, true), 1);
    // A lost packet: the next picture goes, and so does every picture up to
    // the next random access picture.
    ++seq;
    EXPECT_EQ(send(first, 15400, true), 0);
    EXPECT_EQ(send(second, 19000, true), 0);
    EXPECT_EQ(send(irap, 22600, true), 1);

    const auto frames = sink.waitFor(5);
    p->Stop();
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[0].data, annexB({&vps, &sps, &pps, &idr}));
    EXPECT_EQ(frames[0].type, 0);
    EXPECT_EQ(frames[1].data, annexB({&first, &second}));
    EXPECT_EQ(frames[1].type, 2);
    EXPECT_EQ(frames[1].timestampMs - frames[0].timestampMs, 40);
    EXPECT_EQ(frames[2].data, annexB({&third}));
    EXPECT_EQ(frames[3].data, annexB({&fourth}));
    EXPECT_EQ(frames[4].data, annexB({&irap}));
    EXPECT_EQ(frames[4].type, 1);

    // Without parameter sets in band, the session's sets open the first
    // frame (and only that one).
    Parser q = makeStreamParser(22, 45);
    Collector qsink(q.get());
    seq = 10;
    auto sendQ = [&](const Bytes& payload, std::uint32_t ts) {
        return feedRtp(*q, rtpPacket(96, true, seq++, ts, payload), record.data());
    };
    sendQ(idr, 0);
    sendQ(first, 3600);
    const auto qf = qsink.waitFor(2);
    q->Stop();
    ASSERT_EQ(qf.size(), 2u);
    EXPECT_EQ(qf[0].data, annexB({&vps, &sps, &pps, &idr}));
    EXPECT_EQ(qf[1].data, annexB({&first}));
}

// Cut and hostile packets: lengths that run past the payload, empty
// aggregation units, fragments without a start, padding larger than the
// packet. Nothing is read outside the packet (the sanitizers watch) and no
// frame is made from them.
TEST(RtpH265Test, MalformedPacketsAreRefused)
{
    Parser p = makeStreamParser(22, 45);
    Collector sink(p.get());
    const Bytes cases[] = {
        {48 << 1, 0x01, 0x00, 0x40, 0x40},       // AP unit longer than the packet
        {48 << 1, 0x01, 0x00, 0x00, 0x00, 0x01}, // empty unit, then one cut short
        {49 << 1, 0x01, 0x13},                   // fragment continuation without a start
        {49 << 1, 0x01},                         // fragment without its FU header
        {50 << 1, 0x01, 0x00, 0x00},             // PACI
        {19 << 1},                               // one byte
    };
    std::uint16_t seq = 1;
    for (const auto& c : cases)
        EXPECT_EQ(feedRtp(*p, rtpPacket(96, true, seq++, 0, c)), 0);
    Bytes padded = rtpPacket(96, true, seq++, 0, {19 << 1, 0x01, 0x80, 0x09});
    padded[0] |= 0x20; // padding of 9 bytes announced in a 4-byte payload
    EXPECT_EQ(feedRtp(*p, padded), 0);
    Bytes otherType = rtpPacket(97, true, seq++, 0, {19 << 1, 0x01, 0x80});
    EXPECT_EQ(feedRtp(*p, otherType), 0);
    EXPECT_TRUE(sink.waitFor(1, 300).empty());
    p->Stop();
}
