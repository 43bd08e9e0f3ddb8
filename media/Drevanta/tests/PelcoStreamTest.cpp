// The Pelco clients against the scripted camera (pelco_stream_peer.py): the
// JPEG client's login and picture requests, the REST and the SOAP stream
// set-ups with RTP from ffmpeg.
#include "mrv/drevanta/PelcoJPEG.h"
#include "mrv/drevanta/PelcoREST.h"
#include "mrv/drevanta/PelcoUDPStreamer.h"
#include "mrv/drevanta/StreamIo.h"
#include "mrv/net/MRV_TCPClient.h"

#include "../../testpeers/TestPeers.h"
#include "Collector.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>
#include <mrv/test/TestPaths.h>

using namespace mrv::drevanta;

namespace {

// Runs the camera script with the given switches, which choose its faults and answers. Unlike the
// Panasonic script it hands out its log over HTTP on the camera port.
struct PelcoPeer {
    mrv::testpeers::PeerProcess process;
    int port = 0;
    explicit PelcoPeer(std::vector<std::string> options = {})
    {
        std::vector<std::string> argv = {"/usr/bin/python3",
                                         mrv::test::source("media/Drevanta/tests/pelco_stream_peer.py")};
        argv.insert(argv.end(), options.begin(), options.end());
        port = process.start(argv);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    // The requests the peer received, as its JSON text.
    std::string log() const { return peerGet(port, "/__log"); }
    int count(const std::string& text) const
    {
        const std::string l = log();
        int n = 0;
        // The search goes on one character after each match, so overlapping matches count too:
        // "aa" is found twice in "aaa".
        for (auto at = l.find(text); at != std::string::npos; at = l.find(text, at + 1))
            ++n;
        return n;
    }
};

// Checks the start marker FF D8 and the end marker FF D9, so a picture cut short fails. The casts
// are needed because a signed char holding 0xFF is -1 and would never equal 0xFF.
bool isJpeg(const std::string& s)
{
    return s.size() > 4 && static_cast<unsigned char>(s[0]) == 0xFF && static_cast<unsigned char>(s[1]) == 0xD8
        && static_cast<unsigned char>(s[s.size() - 2]) == 0xFF && static_cast<unsigned char>(s[s.size() - 1]) == 0xD9;
}

} // namespace

TEST(PelcoJpeg, LogsInThenFetchesPicturesWithTheCookies)
{
    PelcoPeer peer;
    ASSERT_GT(peer.port, 0);
    Collector col;
    ClientPtr c(CreateDrevanta(kBrandPelco, kTransportHttp));
    ASSERT_NE(dynamic_cast<PelcoJPEG*>(c.get()), nullptr);
    col.attach(c.get());
    // '&' and '=' in the login would break up the form body if sent as they are; the log must show
    // them as %26 and %3D.
    ASSERT_EQ(c->Connect(peer.url("/jpeg?FPS=5").c_str(), nullptr, "ad&min", "pa=ss", kFlagVideo, 5000), 1);
    auto* jpeg = static_cast<PelcoJPEG*>(c.get());
    EXPECT_EQ(jpeg->sessionCookie(), "PHPSESSID=sess456");
    EXPECT_EQ(jpeg->tokenCookie(), "authos-token=tok123");
    // Start returns 0 for this client although pictures follow, where the other clients in these
    // tests return 1.
    EXPECT_EQ(c->Start(), 0);
    ASSERT_TRUE(Collector::waitFor([&] { return col.videoCount >= 3; }));
    {
        std::lock_guard<std::mutex> g(col.m);
        for (const auto& picture : col.video)
            EXPECT_TRUE(isJpeg(picture));
        // Whole pictures come without a separate payload pointer, unlike the JPEG packets of an
        // RTP stream.
        EXPECT_TRUE(col.videoSecondArgNull[0]);
    }
    EXPECT_TRUE(col.hasEvent(kEventStarted, kChannelVideo));
    const std::string log = peer.log();
    EXPECT_NE(log.find("username=ad%26min&password=pa%3Dss"), std::string::npos) << log;
    // Both cookies belong in one header, joined by "; ".
    EXPECT_NE(log.find("\"cookie\": \"PHPSESSID=sess456; authos-token=tok123\""), std::string::npos) << log;
    // The closing quote in the search text rules out a longer path, so the FPS option of the URL
    // must not have been passed on.
    EXPECT_NE(log.find("\"path\": \"/jpeg\""), std::string::npos); // no "/jpeg?id=" in the path: plain /jpeg

    // The camera goes away: the next picture request fails.
    peer.process.stop();
    // A failed picture request is an error for this client, not a remote stop, and the Disconnect
    // that follows must not add a stopped event.
    EXPECT_TRUE(Collector::waitFor([&] { return col.hasEvent(kEventError, kChannelVideo); }));
    c->Disconnect();
    EXPECT_FALSE(col.hasEvent(kEventStopped, kChannelVideo));
}

TEST(PelcoJpeg, LoginAnswersAndPictureForms)
{
    {
        PelcoPeer peer({"--login", "nosession"});
        ClientPtr c(CreateDrevanta(kBrandPelco, kTransportHttp));
        // A login answer without a session makes Connect fail, while the 404 of the next block
        // counts as a camera without login and leaves the cookie empty.
        EXPECT_EQ(c->Connect(peer.url("/jpeg").c_str(), nullptr, "u", "p", kFlagVideo, 5000), 0);
    }
    {
        // No login on the camera, and chunked pictures: one sink call per chunk.
        PelcoPeer peer({"--login", "404", "--chunked"});
        Collector col;
        ClientPtr c(CreateDrevanta(kBrandPelco, kTransportHttp));
        col.attach(c.get());
        ASSERT_EQ(c->Connect(peer.url("/jpeg?id=2").c_str(), nullptr, "u", "p", kFlagVideo, 5000), 1);
        EXPECT_EQ(static_cast<PelcoJPEG*>(c.get())->sessionCookie(), "");
        c->Start();
        // A picture comes in three chunks here, so six calls are two pictures; only the first
        // three pieces put together have both JPEG markers.
        ASSERT_TRUE(Collector::waitFor([&] { return col.videoCount >= 6; }));
        std::lock_guard<std::mutex> g(col.m);
        EXPECT_TRUE(isJpeg(col.video[0] + col.video[1] + col.video[2]));
        EXPECT_NE(peer.log().find("\"path\": \"/jpeg?id=2\""), std::string::npos);
    }
    // A picture cut off in the middle, and chunks beyond the largest
    // picture (gathered without end before), never reach the sink.
    for (const char* option : {"--cut", "--flood"}) {
        PelcoPeer peer({option});
        Collector col;
        ClientPtr c(CreateDrevanta(kBrandPelco, kTransportHttp));
        col.attach(c.get());
        ASSERT_EQ(c->Connect(peer.url("/jpeg").c_str(), nullptr, "u", "p", kFlagVideo, 5000), 1) << option;
        c->Start();
        // The error is awaited first, since a count of zero would prove nothing while the picture
        // is still being read.
        ASSERT_TRUE(Collector::waitFor([&] { return col.hasEvent(kEventError, kChannelVideo); })) << option;
        EXPECT_EQ(col.videoCount.load(), 0) << option;
    }
}

TEST(StreamIo, ABodyAboveTheLargestPictureIsNeitherReservedNorRead)
{
    // A camera announces lengths up to 2 GiB and sends a few bytes: before
    // the bound the client reserved the whole length first.
    mrv::testpeers::StalledListener camera;
    struct Case {
        std::int32_t announced;
        bool read;
    };
    // 8 is exactly what the camera sends and must be read. kMaxBody + 1 is the smallest length to
    // be refused, and 0x7fffffff is the largest a 32-bit signed length can hold.
    const Case cases[] = {{8, true}, {kMaxBody + 1, false}, {400 * 1000 * 1000, false}, {0x7fffffff, false}};
    for (const auto& c : cases) {
        mrv::net::MRV_TCPClient client;
        // Here 0 means connected, unlike the streaming clients, whose Connect returns 1. The
        // connection is made before accept() runs because the system completes it in the
        // listener's queue.
        ASSERT_EQ(client.Connect("127.0.0.1", camera.port(), 5000, nullptr), 0);
        const int answer = camera.accept();
        // All 8 bytes are sent and the socket is closed at once, so a read for more meets the end
        // of the stream and does not hang.
        ASSERT_EQ(::send(answer, "12345678", 8, 0), 8);
        ::close(answer);
        std::string body;
        EXPECT_EQ(ReadBody(client, c.announced, body), c.read) << c.announced;
        // Capacity is checked and not size, because memory reserved ahead of the read shows only
        // there.
        EXPECT_LE(body.capacity(), static_cast<std::size_t>(kMaxBody)) << c.announced;
    }
}

TEST(PelcoRest, SetsUpTheStreamAndEndsTheSession)
{
    // The script's refresh time is in seconds and the client keeps milliseconds: 1 becomes 1000,
    // short enough to see a refresh during the test.
    PelcoPeer peer({"--refresh", "1"});
    ASSERT_GT(peer.port, 0);
    Collector col;
    ClientPtr c(CreateDrevanta(kBrandPelco, kTransportHttpTunnel));
    ASSERT_NE(dynamic_cast<PelcoREST*>(c.get()), nullptr);
    col.attach(c.get());
    ASSERT_EQ(c->Connect(peer.url("/stream?QUALITY=high").c_str(), nullptr, "user", "pass", kFlagVideo, 5000), 1);
    auto* rest = static_cast<PelcoREST*>(c.get());
    // The id is kept without the "uuid:" that the requests below put in front of it.
    EXPECT_EQ(rest->sessionId(), "abc-123");
    EXPECT_EQ(rest->refreshInterval(), 1000);
    EXPECT_EQ(c->Start(), 1);
    ASSERT_TRUE(Collector::waitFor([&] { return col.videoCount >= 20; }));
    {
        std::lock_guard<std::mutex> g(col.m);
        // RTP packets (the sink gets the packet start) with MPEG-4 behind
        // their 12-byte header: frames begin with a start code.
        bool startCode = false;
        for (const auto& p : col.video) {
            // Also guards the compare below, which throws if the position 12 lies beyond the end
            // of the string.
            ASSERT_GT(p.size(), 12u);
            // The top two bits are the RTP version: 0x80 masked with 0xC0 stays 0x80, version 2.
            EXPECT_EQ(static_cast<unsigned char>(p[0]) & 0xC0, 0x80);
            startCode = startCode || p.compare(12, 3, std::string("\0\0\1", 3)) == 0;
        }
        EXPECT_TRUE(startCode);
    }
    // The refresh has to be seen while the session is open, so the wait comes before Disconnect.
    ASSERT_TRUE(Collector::waitFor([&] { return peer.count("action=refreshSession&sessionId=uuid:abc-123") >= 1; }));
    c->Disconnect();
    EXPECT_TRUE(col.hasEvent(kEventStopped, kChannelVideo));
    const std::string log = peer.log();
    EXPECT_NE(log.find("/api/videoOutput.php?action=connect&unicast=1&quality=high"), std::string::npos) << log;
    EXPECT_NE(log.find("/api/streamControl.php?action=play&sessionId=uuid:abc-123"), std::string::npos);
    // Polled afresh and not looked up in the copy above, as the request may be logged only after
    // Disconnect has returned. It must have been sent exactly once.
    EXPECT_TRUE(Collector::waitFor([&] { return peer.count("action=disconnect&sessionId=uuid:abc-123") == 1; }));
    EXPECT_NE(log.find("\"authorization\": \"Basic dXNlcjpwYXNz\""), std::string::npos);
}

TEST(PelcoSoapStream, QueriesConnectsAndPlays)
{
    PelcoPeer peer;
    ASSERT_GT(peer.port, 0);
    Collector col;
    ClientPtr c(CreateDrevanta(kBrandPelco, kTransportUnicast));
    ASSERT_NE(dynamic_cast<PelcoUDPStreamer*>(c.get()), nullptr);
    col.attach(c.get());
    ASSERT_EQ(c->Connect(peer.url("/?RES=1&KBPS=900").c_str(), nullptr, "user", "pass", kFlagVideo, 5000), 1);
    auto* soap = static_cast<PelcoUDPStreamer*>(c.get());
    EXPECT_EQ(soap->sessionId(), "7d3f-42");
    // Kept before Disconnect, to be compared with the transport URL in the logged Connect request.
    const int local = soap->localPort();
    EXPECT_GE(local, 30000);
    EXPECT_EQ(c->Start(), 1);
    ASSERT_TRUE(Collector::waitFor([&] { return col.videoCount >= 20; }));
    c->Disconnect();
    EXPECT_TRUE(col.hasEvent(kEventStopped, kChannelVideo));
    // Fetched once after Disconnect and not polled, so the Disconnect action must have reached the
    // camera before the call returns.
    const std::string log = peer.log();
    for (const char* action : {"VideoOutput:1#Query", "VideoOutput:1#Connect", "StreamControl:1#Play",
                               "VideoOutput:1#Disconnect"})
        EXPECT_NE(log.find(action), std::string::npos) << action;
    // The first entry's size changed to 1 matches no MPEG-4 entry: the first
    // entry goes out, with the path's bit rate and the local port.
    EXPECT_NE(log.find("<videosize>1</videosize>"), std::string::npos) << log;
    EXPECT_NE(log.find("<bitrate>900</bitrate>"), std::string::npos);
    EXPECT_NE(log.find("<transportURL>rtp://127.0.0.1:" + std::to_string(local) + "</transportURL>"), std::string::npos);
    EXPECT_NE(log.find("<maxBytes>52488</maxBytes>"), std::string::npos);
}
