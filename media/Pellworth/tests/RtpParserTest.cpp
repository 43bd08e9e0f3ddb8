#include "mrv/pellworth/RTPH264Pellworth.h"
#include "mrv/pellworth/RTPMJPEGPellworth.h"
#include "mrv/pesgrove/Pesgrove.h"

#include "ParserHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace mrv::pellworth;
using namespace mrv::testclips;
using mrv::pellworth::test::Collector;
using mrv::pellworth::test::decodeCount;
using mrv::pellworth::test::feedRtp;
using mrv::pellworth::test::makeStreamParser;
using mrv::pellworth::test::Parser;
namespace pg = mrv::pesgrove;

namespace {

std::string makeH264(const TempDir& dir, const std::string& profile, const std::string& extra = "")
{
    const std::string path = dir.file(profile + std::to_string(extra.size()) + ".h264");
    makeClip("testsrc=size=640x360:rate=25:duration=2",
             "-pix_fmt yuv420p -c:v libx264 -profile:v " + profile + (extra.find("-bf") == std::string::npos ? " -bf 0" : "") + " -g 25 " + extra + " -f h264 " + path);
    return path;
}

} // namespace

// H.264 from ffmpeg's RTP sender (single NAL units and FU-A), Main and High
// profile, with several slices per picture for one case: every access unit
// but the last (which waits for the next one to begin) comes out whole and
// decodes.
TEST(RtpH264Test, RealSenderFramesDecode)
{
    struct Case {
        const char* profile;
        const char* extra;
    };
    // The last case has B pictures that no other picture refers to.
    const Case cases[] = {{"main", ""}, {"high", ""}, {"high", "-x264-params slices=4:cqm=jvt"},
                          {"main", "-bf 2 -x264-params b-pyramid=none"}};
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " " + c.extra);
        const std::string clip = makeH264(dir, c.profile, c.extra);
        const int expected = ffprobeFrames(clip);
        ASSERT_GT(expected, 10);
        const RtpCapture cap = captureRtp(clip);
        ASSERT_GT(cap.packets.size(), static_cast<std::size_t>(expected));
        Parser p = makeStreamParser(22, 31, 96);
        ASSERT_TRUE(p);
        Collector sink(p.get());
        for (const auto& pkt : cap.packets)
            feedRtp(*p, pkt);
        const auto frames = sink.waitFor(static_cast<std::size_t>(expected - 1));
        p->Stop();
        ASSERT_EQ(frames.size(), static_cast<std::size_t>(expected - 1));
        EXPECT_EQ(frames[0].type, 0); // begins with the SPS
        EXPECT_EQ(frames[1].type, 2);
        EXPECT_EQ(frames[25].type, 0); // every IDR comes with its SPS
        if (std::string(c.extra).find("-bf") != std::string::npos)
            continue; // pictures out of order: a decoder without delay cannot show each at once
        EXPECT_EQ(frames[1].timestampMs - frames[0].timestampMs, 40);
        EXPECT_EQ(decodeCount(pg::kFormatH264, frames), expected - 1);
        if (std::string(c.profile) == "high") {
            EXPECT_EQ(static_cast<RTPH264Pellworth*>(p.get())->Sps().profile_idc, 100);
        }
    }
}

namespace {
// SPS of a 320x240 Main profile stream and one PPS, as x264 writes them.
Bytes spsMain() { return {0x67, 0x4d, 0x40, 0x0d, 0xec, 0xa0, 0xa0, 0x7f, 0x96, 0x10, 0x00, 0x00, 0x03, 0x00, 0x10, 0x00, 0x00, 0x03, 0x03, 0x20, 0xf1, 0x42, 0x99, 0x60}; }
Bytes pps() { return {0x68, 0xeb, 0xe3, 0xcb, 0x22, 0xc0}; }
// A slice header written bit by bit with the field widths of spsMain():
// first_mb_in_slice, slice_type, pic_parameter_set_id, frame_num,
// idr_pic_id (IDR only), pic_order_cnt_lsb, then filler.
Bytes slice(int nalType, int frameNum, int firstMb = 0, int poc = -1)
{
    H264SpsInfo sps;
    const Bytes s = spsMain();
    ParseH264Sps(s.data(), static_cast<int>(s.size()), sps);
    std::vector<int> bits;
    auto u = [&](int v, int n) {
        for (int i = n - 1; i >= 0; --i)
            bits.push_back((v >> i) & 1);
    };
    auto ue = [&](int v) {
        int len = 0;
        while ((v + 1) >> (len + 1))
            ++len;
        u(0, len);
        u(v + 1, len + 1);
    };
    ue(firstMb);
    ue(0);
    ue(0);
    u(frameNum, sps.log2_max_frame_num);
    if (nalType == 5)
        ue(0);
    u(poc < 0 ? 2 * frameNum : poc, sps.log2_max_poc_lsb);
    u(0x5A5A, 16);
    Bytes out = {static_cast<std::uint8_t>(0x60 | nalType)};
    for (std::size_t i = 0; i < bits.size(); i += 8) {
        int b = 0;
        for (std::size_t k = 0; k < 8; ++k)
            b = (b << 1) | (i + k < bits.size() ? bits[i + k] : 0);
        out.push_back(static_cast<std::uint8_t>(b));
    }
    return out;
}
} // namespace

// Packetisation cases built by hand: STAP-A with parameter sets before an
// IDR, FU-A reassembly, slices of one picture kept together, loss recovery,
// and sequence numbers in little-endian order.
TEST(RtpH264Test, PacketisationAndBoundaries)
{
    Parser p = makeStreamParser(22, 31, 96);
    Collector sink(p.get());
    std::uint16_t seq = 100;
    auto send = [&](const Bytes& payload, std::uint32_t ts) { return feedRtp(*p, rtpPacket(96, false, seq++, ts, payload)); };
    // STAP-A: SPS + PPS, then an IDR in three fragments.
    const Bytes sps = spsMain(), pp = pps(), idr = slice(5, 0);
    Bytes stap = {0x18};
    for (const Bytes* u : {&sps, &pp}) {
        stap.push_back(0);
        stap.push_back(static_cast<std::uint8_t>(u->size()));
        stap.insert(stap.end(), u->begin(), u->end());
    }
    send(stap, 1000);
    const std::size_t third = (idr.size() - 1) / 3;
    auto fragment = [&](std::uint8_t fuHeader, std::size_t from, std::size_t to) {
        Bytes f = {0x7C, fuHeader};
        f.insert(f.end(), idr.begin() + static_cast<long>(from), idr.begin() + static_cast<long>(to));
        send(f, 1000);
    };
    fragment(0x85, 1, 1 + third);
    fragment(0x05, 1 + third, 1 + 2 * third);
    fragment(0x45, 1 + 2 * third, idr.size());
    // Two slices of picture 1, then picture 2 pushes picture 1.
    send(slice(1, 1), 4600);
    send(slice(1, 1, 1), 4600);
    EXPECT_EQ(send(slice(1, 2), 8200), 1);
    const auto frames = sink.waitFor(2);
    ASSERT_EQ(frames.size(), 2u);
    Bytes want = {0, 0, 0, 1};
    want.insert(want.end(), sps.begin(), sps.end());
    want.insert(want.end(), {0, 0, 0, 1});
    want.insert(want.end(), pp.begin(), pp.end());
    want.insert(want.end(), {0, 0, 0, 1});
    want.insert(want.end(), idr.begin(), idr.end());
    EXPECT_EQ(frames[0].data, want);
    EXPECT_EQ(frames[0].type, 0);
    Bytes two = {0, 0, 0, 1};
    const Bytes s1 = slice(1, 1), s2 = slice(1, 1, 1);
    two.insert(two.end(), s1.begin(), s1.end());
    two.insert(two.end(), {0, 0, 0, 1});
    two.insert(two.end(), s2.begin(), s2.end());
    EXPECT_EQ(frames[1].data, two);
    EXPECT_EQ(frames[1].timestampMs, 40);
    // A lost packet: the picture being built is dropped and P slices wait for
    // the next IDR.
    seq += 3;
    EXPECT_EQ(send(slice(1, 3), 11800), 0);
    EXPECT_EQ(send(slice(1, 4), 15400), 0);
    send(slice(5, 0), 19000);
    send(slice(1, 1), 22600);
    const auto after = sink.waitFor(3);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[2].type, 1);
    EXPECT_EQ(after[2].data.size(), 4 + idr.size());
    p->Stop();
}

TEST(RtpH264Test, LittleEndianSequenceNumbersAreFollowed)
{
    Parser p = makeStreamParser(22, 31, 96);
    Collector sink(p.get());
    std::uint16_t seq = 0x01F0;
    auto send = [&](const Bytes& payload, std::uint32_t ts) {
        Bytes pkt = rtpPacket(96, false, seq, ts, payload);
        std::swap(pkt[2], pkt[3]);
        ++seq;
        return feedRtp(*p, pkt);
    };
    send(spsMain(), 0);
    send(pps(), 0);
    send(slice(5, 0), 0);
    send(slice(1, 1), 3600);
    send(slice(1, 2), 7200);
    send(slice(1, 3), 10800);
    EXPECT_EQ(sink.waitFor(3).size(), 3u);
    p->Stop();
}

// High profile SPS fields (chroma format, bit depths, scaling lists) are read
// in full, so the frame_num width behind them is right.
TEST(RtpH264Test, HighProfileSpsIsParsedInFull)
{
    TempDir dir;
    const struct {
        const char* options;
        int profile, chroma, depth;
    } cases[] = {
        {"-pix_fmt yuv420p -profile:v high -x264-params cqm=jvt", 100, 1, 8},
        {"-pix_fmt yuv422p -profile:v high422", 122, 2, 8},
        {"-pix_fmt yuv444p -profile:v high444", 244, 3, 8},
        {"-pix_fmt yuv420p10le -profile:v high10", 110, 1, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string path = dir.file("s.h264");
        ASSERT_TRUE(makeClip("testsrc=size=64x64:duration=0.04", std::string(c.options) + " -c:v libx264 -f h264 " + path));
        const Bytes data = readFile(path);
        const auto units = splitBefore(data, {0, 0, 0, 1});
        H264SpsInfo info;
        bool found = false;
        for (const auto& u : units) {
            if (u.size() > 5 && (u[4] & 0x1F) == 7)
                found = ParseH264Sps(u.data() + 4, static_cast<int>(u.size()) - 4, info);
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(info.profile_idc, c.profile);
        EXPECT_EQ(info.chroma_format_idc, c.chroma);
        EXPECT_EQ(info.bit_depth_luma, c.depth);
        EXPECT_EQ(info.width_mbs, 4);
        EXPECT_EQ(info.height_map_units, 4);
        EXPECT_TRUE(info.frame_mbs_only);
    }
}

// The picture size read from a stream's codec configuration, as the stream
// clients learn it before the first picture: H.264 with cropping (1080
// lines coded as 1088; 4:4:4 crops in whole pixels), field-coded H.264, and
// MPEG-4 part 2 layer headers. A configuration of the other codec names no
// size.
TEST(StreamHeadersTest, DisplayedPictureSizeFromTheConfiguration)
{
    TempDir dir;
    const struct {
        const char* source;
        const char* options;
        bool h264;
        int width, height;
    } cases[] = {
        {"1920x1080", "-pix_fmt yuv420p -c:v libx264 -f h264", true, 1920, 1080},
        {"1280x720", "-pix_fmt yuv444p -c:v libx264 -f h264", true, 1280, 720},
        {"720x576", "-pix_fmt yuv420p -c:v libx264 -x264opts interlaced=1 -f h264", true, 720, 576},
        {"704x288", "-pix_fmt yuv420p -c:v libx264 -f h264", true, 704, 288},
        {"720x576", "-c:v mpeg4 -f m4v", false, 720, 576},
        {"352x288", "-c:v mpeg4 -bf 2 -f m4v", false, 352, 288},
        {"352x288", "-c:v mpeg4 -f m4v", true, 0, 0},
        {"352x288", "-pix_fmt yuv420p -c:v libx264 -f h264", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + c.options);
        const std::string path = dir.file("c.bin");
        ASSERT_TRUE(makeClip(std::string("testsrc=size=") + c.source + ":duration=0.04", std::string(c.options) + " " + path));
        const Bytes data = readFile(path);
        int width = 0, height = 0;
        EXPECT_EQ(AnnouncedPictureSize(data.data(), static_cast<int>(data.size()), c.h264, width, height), c.width > 0);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

// JPEG from ffmpeg's RTP sender (quantisation tables in band): every frame
// is rebuilt into a JPEG that decodes to the same picture as the original.
TEST(RtpJpegTest, RealSenderFramesDecodeToTheSamePicture)
{
    TempDir dir;
    const std::string clip = dir.file("c.mjpeg");
    ASSERT_TRUE(makeClip("testsrc=size=320x240:rate=25:duration=1",
                         "-pix_fmt yuvj420p -c:v mjpeg -huffman default -q:v 5 -f mjpeg " + clip));
    const auto originals = splitJpegs(readFile(clip));
    const RtpCapture cap = captureRtp(clip);
    ASSERT_FALSE(cap.packets.empty());
    Parser p = makeStreamParser(22, 28, 26);
    Collector sink(p.get());
    for (const auto& pkt : cap.packets)
        feedRtp(*p, pkt);
    const auto frames = sink.waitFor(originals.size());
    p->Stop();
    ASSERT_EQ(frames.size(), originals.size());
    std::vector<std::uint8_t> ours, theirs;
    EXPECT_EQ(decodeCount(pg::kFormatJPEG, frames, &ours), static_cast<int>(originals.size()));
    std::vector<mrv::pellworth::test::Delivered> orig;
    for (const auto& o : originals)
        orig.push_back({o, 0, 0});
    ASSERT_EQ(decodeCount(pg::kFormatJPEG, orig, &theirs), static_cast<int>(originals.size()));
    ASSERT_EQ(ours.size(), theirs.size());
    long diff = 0;
    for (std::size_t i = 0; i < ours.size(); ++i)
        diff += std::abs(int(ours[i]) - int(theirs[i]));
    EXPECT_LT(double(diff) / double(ours.size()), 1.0);
}

// Quality factors below 128 make the scaled default tables; a frame that
// announces in-band tables of length 0 before any were seen is dropped, and
// tables of other lengths are refused.
TEST(RtpJpegTest, TablesFromQualityAndInBand)
{
    const auto t50 = RTPMJPEGPellworth::MakeTables(50);
    EXPECT_EQ(t50[0], 16);
    EXPECT_EQ(t50[64], 17);
    const auto t10 = RTPMJPEGPellworth::MakeTables(10);
    EXPECT_EQ(t10[0], 80); // 16 x 500 / 100
    EXPECT_EQ(RTPMJPEGPellworth::MakeTables(0)[63], 255);

    Parser p = makeStreamParser(22, 28, 26);
    Collector sink(p.get());
    std::uint16_t seq = 7;
    auto frame = [&](int type, int q, const Bytes& qtable, std::uint32_t ts) {
        Bytes payload = {0, 0, 0, 0, static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(q), 2, 2};
        if (q >= 128) {
            payload.insert(payload.end(), {0, 0, static_cast<std::uint8_t>(qtable.size() >> 8),
                                           static_cast<std::uint8_t>(qtable.size())});
            payload.insert(payload.end(), qtable.begin(), qtable.end());
        }
        payload.insert(payload.end(), {0x12, 0x34});
        return feedRtp(*p, rtpPacket(26, true, seq++, ts, payload));
    };
    EXPECT_EQ(frame(1, 255, {}, 0), 0);               // no tables yet
    EXPECT_EQ(frame(1, 255, Bytes(100, 9), 0), 0);    // odd length
    EXPECT_EQ(frame(1, 50, {}, 3600), 1);
    EXPECT_EQ(frame(0, 255, Bytes(64, 3), 7200), 1);  // one table for both
    EXPECT_EQ(frame(0, 255, {}, 10800), 1);           // keeps the last tables
    const auto frames = sink.waitFor(3);
    ASSERT_EQ(frames.size(), 3u);
    const auto& f = frames[0].data;
    static constexpr std::uint8_t kSof[2] = {0xFF, 0xC0};
    // SOI, DQT with the Q 50 tables, SOF0 with 4:2:0 sampling for type 1.
    ASSERT_GT(f.size(), 200u);
    EXPECT_EQ(f[0], 0xFF);
    EXPECT_EQ(f[3], 0xDB);
    EXPECT_EQ(f[7], 16);
    const auto sof = std::search(f.begin(), f.end(), kSof, kSof + 2);
    ASSERT_NE(sof, f.end());
    EXPECT_EQ(sof[11], 0x22);
    EXPECT_EQ(f[f.size() - 4], 0x12);
    EXPECT_EQ(f.back(), 0xD9);
    const auto sof2 = std::search(frames[1].data.begin(), frames[1].data.end(), kSof, kSof + 2);
    EXPECT_EQ(sof2[11], 0x21);
    EXPECT_EQ(frames[1].data[7], 3);
    EXPECT_EQ(frames[1].data[7 + 65], 3);
    EXPECT_EQ(frames[2].data[7], 3);
    p->Stop();
}

// MPEG-4, MPEG-2 and H.263 (both payload formats) from ffmpeg's RTP sender:
// every frame comes out whole at its marker bit and decodes.
TEST(RtpOtherCodecsTest, RealSenderFramesDecode)
{
    struct Case {
        const char* name;
        int codec, payloadType, format;
        const char* encode;
        const char* file;
        const char* send;
        const char* size;
    };
    const Case cases[] = {
        {"mpeg4", 29, 96, pg::kFormatMPEG4, "-c:v mpeg4 -bf 0 -g 10 -f m4v", "c.m4v", "-c copy", "320x240"},
        {"mpeg2", 43, 32, pg::kFormatMPEG2, "-c:v mpeg2video -bf 0 -g 10 -f mpeg2video", "c.m2v", "-c copy", "320x240"},
        {"h263+", 30, 96, pg::kFormatH263, "-c:v h263 -f h263", "c.h263", "-c copy", "352x288"},
        {"h263 rfc2190", 30, 34, pg::kFormatH263, "-c:v h263 -f h263", "d.h263", "-c copy -rtpflags rfc2190", "352x288"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string clip = dir.file(c.file);
        ASSERT_TRUE(makeClip(std::string("testsrc=rate=25:duration=1:size=") + c.size,
                             std::string("-pix_fmt yuv420p ") + c.encode + " " + clip));
        const int expected = ffprobeFrames(clip);
        const RtpCapture cap = captureRtp(clip, c.send);
        ASSERT_FALSE(cap.packets.empty());
        Parser p = makeStreamParser(22, c.codec, c.payloadType);
        Collector sink(p.get());
        for (const auto& pkt : cap.packets)
            feedRtp(*p, pkt);
        const auto frames = sink.waitFor(static_cast<std::size_t>(expected));
        p->Stop();
        ASSERT_EQ(frames.size(), static_cast<std::size_t>(expected));
        EXPECT_EQ(decodeCount(c.format, frames), expected);
    }
}

// Every RTP parser reads the payload from the packet it is handed: the header
// argument never decides where the payload lies (a pointer that happened to
// sit a few bytes behind the packet once made the H.263 parser read past the
// end of the payload).
TEST(RtpOtherCodecsTest, H263ReadsThePayloadFromThePacketWhateverTheHeaderArgument)
{
    TempDir dir;
    const std::string clip = dir.file("h.h263");
    ASSERT_TRUE(makeClip("testsrc=rate=25:duration=0.4:size=352x288", "-pix_fmt yuv420p -c:v h263 -f h263 " + clip));
    const int expected = ffprobeFrames(clip);
    const RtpCapture cap = captureRtp(clip);
    ASSERT_FALSE(cap.packets.empty());
    Parser p = makeStreamParser(22, 30, 96);
    Collector sink(p.get());
    for (const auto& pkt : cap.packets) {
        // Each packet in a block of its own, with an unrelated pointer into
        // it as the header argument.
        auto copy = std::make_unique<std::uint8_t[]>(pkt.size());
        std::memcpy(copy.get(), pkt.data(), pkt.size());
        const int h = rtpHeaderLength(pkt);
        p->ReceiveSample(copy.get() + h + 2, copy.get(), static_cast<int>(pkt.size()) - h);
    }
    const auto frames = sink.waitFor(static_cast<std::size_t>(expected));
    p->Stop();
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(expected));
    EXPECT_EQ(decodeCount(pg::kFormatH263, frames), expected);
}
