/*
 * Feeds parsers with hand-built bytes and encoded clips, then compares what reached the sink with
 * the expected frames, types and timestamps. The usual path is makeStreamParser, a Collector
 * attached to the result, bytes through feedChunks or ReceiveSample, and waitFor, which returns as
 * soon as enough frames are there. The sink goes on before the first bytes, as it sees only frames
 * delivered after it is attached. The frame type table and the factory test call their functions
 * directly and feed no data.
 */
#include "mrv/pellworth/DispatcherParser.h"
#include "mrv/pellworth/MJPGPellworth.h"

#include "ParserHelpers.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace mrv::pellworth;
using namespace mrv::pellworth::test;
using namespace mrv::testclips;
namespace pg = mrv::pesgrove;

namespace {
// The test source has no end of its own, so -frames:v sets the length. The images land back to
// back in one file, for splitJpegs to cut apart.
Bytes jpegClip(const TempDir& dir, int frames)
{
    const std::string path = dir.file("m.mjpeg");
    makeClip("testsrc=size=160x120:rate=25", "-frames:v " + std::to_string(frames) + " -pix_fmt yuvj420p -c:v mjpeg -f mjpeg " + path);
    return readFile(path);
}
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }
} // namespace

// Back-to-back JPEG images arriving in chunks of any size come out whole;
// bytes between images are dropped and a half image waits for its end.
TEST(HttpParserTest, JpegImagesInAnyChunking)
{
    TempDir dir;
    const Bytes clip = jpegClip(dir, 6);
    const auto images = splitJpegs(clip);
    ASSERT_EQ(images.size(), 6u);
    Bytes stream = text("garbage");
    for (const auto& i : images) {
        stream.insert(stream.end(), i.begin(), i.end());
        // This CR LF belongs to no image, so the comparison with the images below holds only if
        // the parser drops it.
        stream.insert(stream.end(), {'\r', '\n'});
    }
    Parser p = makeStreamParser(26, 28);
    Collector sink(p.get());
    // Only the two bytes of CR LF follow the last image, so going back half its length lands
    // inside it: the first feed holds five whole images and the start of the sixth.
    const std::size_t half = stream.size() - images.back().size() / 2;
    feedChunks(*p, Bytes(stream.begin(), stream.begin() + static_cast<long>(half)), nullptr);
    EXPECT_EQ(sink.waitFor(5).size(), 5u);
    feedChunks(*p, Bytes(stream.begin() + static_cast<long>(half), stream.end()), nullptr, 7);
    const auto frames = sink.waitFor(6);
    ASSERT_EQ(frames.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(frames[i].data, images[i]) << i;
    EXPECT_EQ(decodeCount(pg::kFormatJPEG, frames), 6);
    p->Stop();
}

// The multipart boundary of the content type, quoted or not, with or without
// its leading dashes, cuts the parts; part headers are left out.
TEST(HttpParserTest, MultipartBoundaries)
{
    struct Case {
        const char* contentType;
        const char* marker;
        const char* boundary;
    };
    // All three cases put --abc before each part. The reported boundary loses its quotes but keeps
    // leading dashes, so the third case expects --abc where the others expect abc.
    const Case cases[] = {
        {"multipart/x-mixed-replace; boundary=abc", "--abc", "abc"},
        {"multipart/x-mixed-replace;boundary=\"abc\"", "--abc", "abc"},
        {"multipart/x-mixed-replace; boundary=--abc", "--abc", "--abc"},
    };
    TempDir dir;
    const auto images = splitJpegs(jpegClip(dir, 3));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contentType);
        Bytes body;
        for (const auto& i : images) {
            const std::string head = std::string(c.marker) + "\r\nContent-Type: image/jpeg\r\nContent-Length: "
                + std::to_string(i.size()) + "\r\n\r\n";
            body.insert(body.end(), head.begin(), head.end());
            body.insert(body.end(), i.begin(), i.end());
            body.insert(body.end(), {'\r', '\n'});
        }
        // A part ends where the next marker begins, so this extra marker is what closes the third
        // image.
        const std::string tail = std::string(c.marker) + "\r\n";
        body.insert(body.end(), tail.begin(), tail.end());
        Parser p = makeStreamParser(21, 28);
        Collector sink(p.get());
        feedChunks(*p, body, c.contentType);
        const auto frames = sink.waitFor(3);
        ASSERT_EQ(frames.size(), 3u);
        EXPECT_EQ(static_cast<MJPGPellworth*>(p.get())->Boundary(), c.boundary);
        // The CR LF before the next marker stays in the frame: the cut is made at the marker, not
        // after Content-Length bytes.
        Bytes want = images[1];
        want.insert(want.end(), {'\r', '\n'});
        EXPECT_EQ(frames[1].data, want);
        p->Stop();
    }
}

// A content type without parameters, and one with a boundary far too long,
// are handled without overrunning anything.
TEST(HttpParserTest, OddContentTypes)
{
    Parser p = makeStreamParser(21, 28);
    Collector sink(p.get());
    const Bytes data = {0xFF, 0xD8, 1, 2, 0xFF, 0xD9};
    // With no boundary to cut at, an image of two bytes between its start and end markers must
    // still come out of a single call.
    p->ReceiveSample(const_cast<char*>("multipart/x-mixed-replace"), const_cast<std::uint8_t*>(data.data()), 6);
    EXPECT_EQ(sink.waitFor(1).size(), 1u);
    p->Stop();
    Parser q = makeStreamParser(21, 28);
    const std::string ct = "multipart/x-mixed-replace; boundary=" + std::string(600, 'x');
    q->ReceiveSample(const_cast<char*>(ct.c_str()), const_cast<std::uint8_t*>(data.data()), 6);
    // Of the 600 characters given, 253 are kept.
    EXPECT_EQ(static_cast<MJPGPellworth*>(q.get())->Boundary().size(), 253u);
    q->Stop();
}

// Camera byte streams over HTTP: start-code units are rebuilt into pictures
// that decode, every one but the last (which waits for the next start).
TEST(HttpParserTest, ByteStreamsBecomeDecodablePictures)
{
    struct Case {
        const char* name;
        int codec, format;
        const char* encode;
        const char* file;
    };
    // The option -bf 0 leaves out B pictures, so pictures are coded in display order; -g 10 puts
    // several key pictures into the one-second clip.
    const Case cases[] = {
        {"h264", 31, pg::kFormatH264, "-c:v libx264 -bf 0 -g 10 -f h264", "b.h264"},
        {"mpeg4", 29, pg::kFormatMPEG4, "-c:v mpeg4 -bf 0 -g 10 -f m4v", "b.m4v"},
        {"mpeg2", 43, pg::kFormatMPEG2, "-c:v mpeg2video -bf 0 -g 10 -f mpeg2video", "b.m2v"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.file);
        ASSERT_TRUE(makeClip("testsrc=size=320x240:rate=25:duration=1", std::string("-pix_fmt yuv420p ") + c.encode + " " + path));
        const int expected = ffprobeFrames(path);
        Parser p = makeStreamParser(21, c.codec);
        ASSERT_TRUE(p);
        Collector sink(p.get());
        feedChunks(*p, readFile(path), "video/whatever");
        // One second at 25 pictures a second makes 25, of which 24 are awaited: nothing follows
        // the last picture to show that it is complete.
        const auto frames = sink.waitFor(static_cast<std::size_t>(expected - 1));
        p->Stop();
        ASSERT_EQ(frames.size(), static_cast<std::size_t>(expected - 1));
        EXPECT_EQ(frames[0].type, 0);
        EXPECT_EQ(decodeCount(c.format, frames), expected - 1);
    }
}

// An H.264 byte stream that begins with a P slice delivers nothing until a
// parameter set or IDR has come.
TEST(HttpParserTest, H264WaitsForAStart)
{
    Parser p = makeStreamParser(40, 0);
    Collector sink(p.get());
    // The units are a P slice (0x41), SPS (0x67), PPS (0x68), IDR slice (0x65) and another P
    // slice. The bare start code at the end closes that last slice, which would otherwise wait for
    // a successor.
    const Bytes units = {0, 0, 0, 1, 0x41, 0x9A, 1, 2, 0, 0, 0, 1, 0x67, 0x42, 0, 0, 0, 1, 0x68, 0xCE,
                         0, 0, 0, 1, 0x65, 0x88, 3, 0, 0, 0, 1, 0x41, 0x9A, 4, 0, 0, 0, 1};
    feedChunks(*p, units, nullptr);
    const auto frames = sink.waitFor(2);
    ASSERT_EQ(frames.size(), 2u);
    // The sum is 19 bytes, which leaves no room for the 8 bytes of the leading P slice.
    EXPECT_EQ(frames[0].data.size(), 4u + 2 + 4 + 2 + 4 + 3); // SPS, PPS and IDR together
    EXPECT_EQ(frames[0].type, 0);
    EXPECT_EQ(frames[1].type, 2);
    p->Stop();
}

TEST(HttpParserTest, CiscoBlocksAreRemoved)
{
    Bytes frame = {0xFF, 0xD8, 1};
    for (int k = 0; k < 2; ++k) {
        Bytes block = text("MJPG");
        // Each block is 48 bytes, the four letters and 44 fillers. Of the 103 bytes fed, the two
        // blocks take 96; the seven left include 2 and 3, which show that the byte right behind a
        // block survives.
        block.resize(48, 0xEE);
        frame.insert(frame.end(), block.begin(), block.end());
        frame.push_back(static_cast<std::uint8_t>(2 + k));
    }
    frame.insert(frame.end(), {0xFF, 0xD9});
    Parser p = makeStreamParser(27, 28);
    Collector sink(p.get());
    p->ReceiveSample(nullptr, frame.data(), static_cast<int>(frame.size()));
    const auto frames = sink.waitFor(1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].data, (Bytes{0xFF, 0xD8, 1, 2, 3, 0xFF, 0xD9}));
    p->Stop();
}

// Relay samples: a header block may carry the timestamp; the frame type
// follows the relay format.
TEST(RelayParserTest, TimestampAndTypes)
{
    // A clock of 1000 makes one timestamp tick a millisecond, so 2234 - 1234 comes out as 1000 ms.
    Parser p = makeStreamParser(21, 28, 0, 1000, 1);
    ASSERT_EQ(p->GetSampleFormat(), 0);
    Collector sink(p.get());
    Bytes jpeg = {0xFF, 0xD8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xD9};
    Bytes sample = text("HTTP/1.0 200 OK\r\nx-mrv-timestamp: 1234\r\n\r\n");
    sample.insert(sample.end(), jpeg.begin(), jpeg.end());
    p->ReceiveSample(nullptr, sample.data(), static_cast<int>(sample.size()));
    // This header block has no status line and no space after the colon, and its timestamp must be
    // read all the same.
    Bytes later = text("x-mrv-timestamp:2234\r\n\r\n");
    later.insert(later.end(), jpeg.begin(), jpeg.end());
    p->ReceiveSample(nullptr, later.data(), static_cast<int>(later.size()));
    const auto frames = sink.waitFor(2);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].data, jpeg);
    EXPECT_EQ(frames[0].type, 0);
    EXPECT_EQ(frames[1].timestampMs - frames[0].timestampMs, 1000);
    p->Stop();

    struct TypeCase {
        int format;
        Bytes frame;
        int type;
    };
    // Type 0 goes to frames that open with stream headers, 1 to the H.264 IDR slice and 2 to the
    // rest. The fourth row starts like an IDR but is only five bytes long and gets 2. Both MPEG-2
    // picture rows give 2 although their coding type bits differ: (0x08 >> 3) & 7 is 1, (0x38 >>
    // 3) & 7 is 7.
    const TypeCase types[] = {
        {3, {0, 0, 0, 1, 0x65, 0, 0, 0, 0, 0}, 1},
        {3, {0, 0, 0, 1, 0x67, 0, 0, 0, 0, 0}, 0},
        {3, {0, 0, 0, 1, 0x41, 0, 0, 0, 0, 0}, 2},
        {3, {0, 0, 0, 1, 0x65}, 2},
        {1, {0, 0, 1, 0xB0, 1, 0, 0, 1, 0xB6, 0}, 0},
        {1, {0, 0, 1, 0xB6, 0x40, 0, 0, 0, 0, 0}, 2},
        {6, {0, 0, 1, 0x00, 0, 0x08, 0, 0, 0, 0}, 2},
        {6, {0, 0, 1, 0xB3, 0, 0, 0, 1, 0, 0}, 0},
        {6, {0, 0, 1, 0x00, 0, 0x38, 0, 0, 0, 0}, 2},
    };
    for (const auto& t : types)
        EXPECT_EQ(DispatcherParser::FrameType(t.format, t.frame.data(), static_cast<int>(t.frame.size())), t.type);
}

// The factory's choice by kind, codec and relay flag, shown by the decoder
// format each parser reports.
TEST(FactoryTest, ParserForEachStream)
{
    struct Case {
        int kind, codec, relay, format;
    };
    // Codec 31 of kind 21 reports format 3 with and without the relay flag. Kinds 24 to 27 and 40
    // are all given codec 0, so the differences between their formats come from the kind.
    const Case cases[] = {
        {21, 31, 1, 3}, {22, 29, 1, 1}, {21, 28, 1, 0}, {21, 43, 1, 6},
        {21, 31, 0, 3}, {21, 29, 0, 1}, {21, 43, 0, 6}, {21, 30, 0, 2}, {21, 28, 0, 0},
        {22, 28, 0, 0}, {22, 29, 0, 1}, {22, 30, 0, 2}, {22, 31, 0, 3}, {22, 43, 0, 6}, {22, 45, 0, 7},
        {22, 45, 1, 7},
        {24, 0, 0, 1}, {25, 0, 0, 4}, {26, 0, 0, 0}, {27, 0, 0, 0}, {40, 0, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << "/" << c.codec << "/" << c.relay);
        Parser p(CreatePellworthForStream(c.kind, c.codec, c.relay, 0, 90000, 96, false));
        ASSERT_TRUE(p);
        // Initialize has not been called: the format is known right after creation.
        EXPECT_EQ(p->GetSampleFormat(), c.format);
    }
    // An unsupported pair yields a null pointer at once, which is why makeStreamParser tests its
    // result before using it.
    EXPECT_EQ(CreatePellworthForStream(23, 31, 0, 0, 90000, 96, false), nullptr);
    EXPECT_EQ(CreatePellworthForStream(22, 35, 0, 0, 90000, 96, false), nullptr);
    // The short form accepts less: kind 22 with codec 28 is refused here but gets a parser in the
    // table above.
    EXPECT_EQ(CreatePellworth(22, 28), nullptr);
    EXPECT_EQ(CreatePellworth(23, 31), nullptr);
    // Made this way, kind 21 with codec 31 reports 0, where the table above has 3.
    Parser h(CreatePellworth(21, 31));
    EXPECT_EQ(h->GetSampleFormat(), 0);
    Parser r(CreatePellworth(22, 31));
    // A format set by hand is the one reported, here 6 although codec 31 was asked for.
    r->SetUserSampleFormat(6);
    EXPECT_EQ(r->GetSampleFormat(), 6);
}
