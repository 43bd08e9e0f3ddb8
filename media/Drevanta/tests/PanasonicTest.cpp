// The Panasonic clients against the scripted camera (panasonic_peer.py): the
// JPEG stream's UID, keep-alive and stop requests, RTP read from HTTP answers
// and RTP over UDP started by HTTP.
#include "mrv/drevanta/PanasonicMJPGStreamer.h"
#include "mrv/drevanta/PanasonicRUDP.h"
#include "mrv/drevanta/panasonichttpstreamer.h"

#include "../../testpeers/TestPeers.h"
#include "Collector.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <mrv/test/TestPaths.h>

using namespace mrv::drevanta;

namespace {

// Owns the camera script's process and a temporary directory holding its log. A port of 0 or less
// means the script did not start, so tests check it before they use url().
struct PanasonicPeer {
    mrv::testpeers::PeerProcess process;
    std::string dir;
    int port = 0;
    PanasonicPeer()
    {
        // mkdtemp replaces the X characters in place, so it needs a writable array and not a
        // string literal.
        char tmpl[] = "/tmp/panapeerXXXXXX";
        dir = ::mkdtemp(tmpl);
        port = process.start({"/usr/bin/python3", mrv::test::source("media/Drevanta/tests/panasonic_peer.py"),
                              "--log", dir + "/log"});
    }
    ~PanasonicPeer()
    {
        // The process is stopped before its directory goes, so it cannot write its log there
        // during the removal. Some tests have stopped it already, so stop() must bear a second
        // call.
        process.stop();
        std::system(("rm -rf " + dir).c_str());
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    // Reads the whole file again on each call, since the script keeps adding to it; a file that
    // does not exist yet gives an empty string.
    std::string log() const
    {
        std::ifstream f(dir + "/log");
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // Polls because another process writes the log and a request may show up there a little after
    // the client has sent it. The result is false if the text does not appear before the wait runs
    // out.
    bool logged(const std::string& text) const
    {
        return Collector::waitFor([&] { return log().find(text) != std::string::npos; });
    }
};

// Records RTP deliveries: (offset of the payload in the packet, payload).
struct RtpSink {
    std::mutex m;
    std::vector<std::pair<long, std::string>> packets;
    std::atomic<int> count{0};
    // The user pointer is the sink passed at registration. The payload lies inside the packet, so
    // the difference of the two pointers is the length of the skipped header. The bytes are copied
    // into a string, so the record does not depend on the client's buffer.
    static std::int32_t on(void* u, void* payload, void* packet, std::int32_t length)
    {
        auto* s = static_cast<RtpSink*>(u);
        std::lock_guard<std::mutex> g(s->m);
        s->packets.emplace_back(static_cast<char*>(payload) - static_cast<char*>(packet),
                                std::string(static_cast<char*>(payload), static_cast<std::size_t>(length)));
        // Raised after the packet is stored, so a test that has seen count reach 1 can take
        // packets[0].
        ++s->count;
        return 0;
    }
};

} // namespace

TEST(PanasonicMjpeg, UidInThePathKeepAliveAndStop)
{
    PanasonicPeer peer;
    ASSERT_GT(peer.port, 0);
    struct Case { const char* path; int mode; const char* uidRequest; const char* streamRequest; const char* stop; };
    // The path decides the requests. "/cgi-bin/jpeg?resolution=320" already has a query, so the
    // UID is added with '&'; "/cgi-bin/push" has none and gets '?'. The UID request and the stop
    // request differ between the two modes as well.
    const Case cases[] = {
        {"/cgi-bin/jpeg?resolution=320", 1, "GET /cgi-bin/getuid?FILE=2&vcodec=jpeg HTTP/1.0",
         "GET /cgi-bin/jpeg?resolution=320&UID=4711 HTTP/1.0", "GET /cgi-bin/jpeg?connect=stop&UID=4711 HTTP/1.0"},
        {"/cgi-bin/push", 2, "GET /cgi-bin/getuid?FILE=uid.html HTTP/1.0", "GET /cgi-bin/push?UID=4711 HTTP/1.0",
         "GET /cgi-bin/push?MODE=STOP&UID=4711 HTTP/1.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ClientPtr d(CreateDrevanta(kBrandPanasonic, kTransportHttp));
        auto* jpeg = dynamic_cast<PanasonicMJPGStreamer*>(d.get());
        ASSERT_NE(jpeg, nullptr);
        // Shortened before Connect, so that a keep-alive falls within the time the test waits.
        jpeg->SetKeepAlivePeriod(50);
        Collector col;
        col.attach(d.get());
        ASSERT_EQ(d->Connect(peer.url(c.path).c_str(), nullptr, "admin", "12345", kFlagVideo, 5000), 1);
        EXPECT_EQ(jpeg->mode(), c.mode);
        // The UID handed out by the camera has to come back in the stream and stop requests, and
        // in mode 1 also in the keep-alive.
        EXPECT_EQ(jpeg->uid(), "4711");
        _Drevantamproperties p{};
        d->GetProperties(&p);
        EXPECT_EQ(p.streamkind, 21);
        EXPECT_EQ(p.vcodec, 28);
        ASSERT_EQ(d->Start(), 1);
        ASSERT_TRUE(Collector::waitFor([&] { return col.videoCount >= 5; }));
        // The log line has the authorization behind the bar, so this also checks that the login
        // given to Connect goes along with the very first request for the UID.
        EXPECT_TRUE(peer.logged(std::string(c.uidRequest) + " | Basic YWRtaW46MTIzNDU="));
        EXPECT_TRUE(peer.logged(c.streamRequest));
        // The keep-alive request is expected of mode 1 only.
        if (c.mode == 1) {
            EXPECT_TRUE(peer.logged("GET /cgi-bin/keep_alive?mode=jpeg&protocol=http&UID=4711 HTTP/1.0"));
        }
        d->Disconnect();
        EXPECT_TRUE(peer.logged(c.stop));
        // jpeg points into the object d owns, so it is still valid here: Disconnect ends the
        // stream and clears the UID but does not destroy the client.
        EXPECT_EQ(jpeg->uid(), "");
    }
}

TEST(PanasonicMjpeg, CameraGoingAwayIsARemoteStop)
{
    PanasonicPeer peer;
    ASSERT_GT(peer.port, 0);
    ClientPtr d(CreateDrevanta(kBrandPanasonic, kTransportHttp));
    Collector col;
    col.attach(d.get());
    ASSERT_EQ(d->Connect(peer.url("/cgi-bin/jpeg").c_str(), nullptr, "", "", kFlagVideo, 5000), 1);
    d->Start();
    // Waiting for pictures first makes sure that a running stream is broken, not one still
    // starting.
    ASSERT_TRUE(Collector::waitFor([&] { return col.videoCount >= 2; }));
    peer.process.stop();
    EXPECT_TRUE(Collector::waitFor([&] { return col.hasEvent(kEventRemoteStopped, kChannelVideo); }));
}

TEST(PanasonicHttp, RtpFromTheAnswersOfTheDescribedControls)
{
    PanasonicPeer peer;
    ASSERT_GT(peer.port, 0);
    ClientPtr d(CreateDrevanta(kBrandPanasonic, kTransportHttpTunnel));
    ASSERT_NE(dynamic_cast<panasonichttpstreamer*>(d.get()), nullptr);
    Collector col;
    // These sinks, unlike the Collector, keep the payload's offset in the packet, which shows how
    // much header was skipped. Video and audio get one each so that packets[0] is the first of its
    // own channel.
    RtpSink video, audio;
    d->SetStreamControl(Collector::onEvent, &col);
    d->SetVideoRecivedCallback(RtpSink::on, &video);
    d->SetAudioRecivedCallback(RtpSink::on, &audio);
    // The audio channel is fetched from the audio URL's port.
    std::string audioUrl = peer.url("/audio");
    // The audio URL is held in a named, non-const string, so data() gives a writable pointer that
    // stays valid during the call.
    ASSERT_EQ(d->Connect(peer.url("/sdp").c_str(), audioUrl.data(), "", "", kFlagVideo | kFlagAudio, 5000), 1);
    EXPECT_EQ(d->IsVideoEnabled(), 1);
    EXPECT_EQ(d->IsAudioEnabled(), 1);
    _Drevantamproperties p{};
    d->GetProperties(&p);
    EXPECT_EQ(p.streamkind, 22);
    EXPECT_EQ(p.vcodec, 29);
    EXPECT_EQ(p.acodec, 0);
    ASSERT_EQ(d->Start(), 1);
    EXPECT_EQ(d->Start(), 0) << "already started";
    ASSERT_TRUE(Collector::waitFor([&] { return video.count >= 20 && audio.count >= 5; }));
    {
        std::lock_guard<std::mutex> g(video.m);
        // ELEVENBYTES is 11 bytes long, less than the 12-byte RTP header, so the data is handed
        // over whole at offset 0.
        EXPECT_EQ(video.packets[0], std::make_pair(0L, std::string("ELEVENBYTES"))) << "no header skipped";
        // The offset is the 12-byte header plus two CSRC entries of 4 bytes: 12 + 2 * 4 = 20.
        EXPECT_EQ(video.packets[1], std::make_pair(20L, std::string("CSRC-PAYLOAD")));
        EXPECT_EQ(video.packets[2].first, 12);
        // An MPEG-4 start code. The length 4 is given because the text begins with zero bytes and
        // would otherwise be taken as empty.
        EXPECT_EQ(video.packets[2].second.compare(0, 4, std::string("\0\0\1\xB0", 4)), 0);
    }
    {
        std::lock_guard<std::mutex> g(audio.m);
        EXPECT_EQ(audio.packets[0], std::make_pair(12L, std::string(160, '\x55')));
    }
    EXPECT_TRUE(col.hasEvent(kEventStarted, kChannelVideo));
    EXPECT_TRUE(col.hasEvent(kEventStarted, kChannelAudio));
    // The audio has its own request, made with the control name as the path.
    EXPECT_TRUE(peer.logged("GET /trackID=2 HTTP/1.0"));
    peer.process.stop();
    EXPECT_TRUE(Collector::waitFor([&] {
        return col.hasEvent(kEventRemoteStopped, kChannelVideo) && col.hasEvent(kEventRemoteStopped, kChannelAudio);
    }));
}

TEST(PanasonicHttp, MediaInputPathsTunnelRtspOverHttp)
{
    mrv::testpeers::PeerProcess rtsp;
    // The alias lets the RTSP script serve its /h264 stream under the /MediaInput path, which is
    // what makes the client hand the work to RTSP over HTTP.
    const int port = rtsp.start({"/usr/bin/python3", mrv::test::source("media/testpeers/rtsp_peer.py"),
                                 "--alias", "/MediaInput/h264=/h264"});
    ASSERT_GT(port, 0);
    ClientPtr d(CreateDrevanta(kBrandPanasonic, kTransportHttpTunnel));
    Collector col;
    col.attach(d.get());
    const std::string url = "rhttp://127.0.0.1:" + std::to_string(port) + "/MediaInput/h264";
    ASSERT_EQ(d->Connect(url.c_str(), nullptr, "", "", kFlagVideo, 5000), 1);
    // The cast is unchecked and relies on this brand and transport creating a
    // panasonichttpstreamer, as the test before this one asserts.
    EXPECT_TRUE(static_cast<panasonichttpstreamer*>(d.get())->delegating());
    _Drevantamproperties p{};
    d->GetProperties(&p);
    // The stream kind is the same as for plain HTTP, while codec, payload type and clock describe
    // the tunnelled H.264 stream.
    EXPECT_EQ(p.streamkind, 22);
    EXPECT_EQ(p.vcodec, 31);
    EXPECT_EQ(p.vpayload, 96);
    EXPECT_EQ(p.vclock, 90000);
    ASSERT_EQ(d->Start(), 1);
    EXPECT_TRUE(Collector::waitFor([&] { return col.videoCount >= 20; }));
    EXPECT_TRUE(col.hasEvent(kEventStarted, kChannelVideo));
    d->Disconnect();
    // Checked without waiting, so the stopped event has to be delivered before Disconnect returns.
    EXPECT_TRUE(col.hasEvent(kEventStopped, kChannelVideo));
}

TEST(PanasonicRudp, StartsOnTheFirstFreePortAndTakesOnlyTheCamerasDatagrams)
{
    PanasonicPeer peer;
    ASSERT_GT(peer.port, 0);
    // The first port is taken (by this socket or by whoever holds it).
    const int blocker = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(PanasonicRUDP::kFirstPort);
    ::bind(blocker, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ClientPtr d(CreateDrevanta(kBrandPanasonic, kTransportUnicast));
    auto* rudp = dynamic_cast<PanasonicRUDP*>(d.get());
    ASSERT_NE(rudp, nullptr);
    // Set before Start, so keep-alives are already frequent when the log is searched for one.
    rudp->SetKeepAlivePeriod(20);
    Collector col;
    RtpSink video;
    d->SetStreamControl(Collector::onEvent, &col);
    d->SetVideoRecivedCallback(RtpSink::on, &video);
    ASSERT_EQ(d->Connect(peer.url("/").c_str(), nullptr, "admin", "12345", kFlagVideo, 5000), 1);
    EXPECT_EQ(rudp->uid(), "4711");
    _Drevantamproperties p{};
    d->GetProperties(&p);
    EXPECT_EQ(p.streamkind, 22);
    EXPECT_EQ(p.vcodec, 29);
    ASSERT_EQ(d->Start(), 1);
    // Read after Start, which chooses the port. The number is needed below because the start and
    // stop requests must both name it.
    const int local = rudp->localPort();
    // Strictly greater, because the first port is taken and the client has to move on to a later
    // one.
    EXPECT_GT(local, PanasonicRUDP::kFirstPort);
    const std::string port = std::to_string(local);
    ASSERT_TRUE(Collector::waitFor([&] { return video.count >= 20; }));
    EXPECT_TRUE(col.hasEvent(kEventStarted, kChannelVideo));
    {
        std::lock_guard<std::mutex> g(video.m);
        EXPECT_EQ(video.packets[0], std::make_pair(0L, std::string("ELEVENBYTES")));
        bool startCode = false;
        for (const auto& [offset, payload] : video.packets) {
            EXPECT_EQ(payload.find("FOREIGN"), std::string::npos) << "a datagram from another address";
            // One match is enough: a frame can be spread over several packets, and only the packet
            // that begins it starts with 00 00 01.
            startCode = startCode || payload.compare(0, 3, std::string("\0\0\1", 3)) == 0;
        }
        EXPECT_TRUE(startCode);
    }
    EXPECT_TRUE(peer.logged("GET /cgi-bin/getuid?FILE=2 HTTP/1.0 | Basic YWRtaW46MTIzNDU="));
    EXPECT_TRUE(peer.logged("GET /cgi-bin/mpeg4?connect=start&protocol=rtp&vmdinfo=none&UID=4711&my_port=" + port
                            + " HTTP/1.0"));
    // Disconnect is called only once a keep-alive has been seen, so the stop request follows
    // earlier traffic on their shared connection.
    ASSERT_TRUE(peer.logged("GET /cgi-bin/keep_alive?mode=mpeg4&protocol=rtp&UID=4711 HTTP/1.0"));
    // Keep-alives every 20 ms on the connection the stop request uses too.
    d->Disconnect();
    const std::string stop = "GET /cgi-bin/mpeg4?connect=stop&protocol=rtp&UID=4711&my_port=" + port + " HTTP/1.0";
    EXPECT_TRUE(peer.logged(stop));
    EXPECT_TRUE(col.hasEvent(kEventStopped, kChannelVideo));
    ::close(blocker);
}

TEST(PanasonicRudp, RefusedStartStartsNothing)
{
    ClientPtr d(CreateDrevanta(kBrandPanasonic, kTransportMulticast));
    Collector col;
    col.attach(d.get());
    PanasonicPeer peer;
    ASSERT_GT(peer.port, 0);
    ASSERT_EQ(d->Connect(peer.url("/").c_str(), nullptr, "", "", kFlagVideo, 5000), 1);
    // Connect has worked, so it is the start request in Start that now finds no camera. Start must
    // return 0 and report no event, not even an error.
    peer.process.stop();
    EXPECT_EQ(d->Start(), 0);
    EXPECT_TRUE(col.events.empty());
}
