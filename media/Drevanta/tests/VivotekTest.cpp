// The Vivotek client: the VCM framing bytes, the tunnel against the scripted
// camera (vivotek_peer.py) and the RTSP-over-HTTP delegation against the
// RTSP peer.
#include "mrv/drevanta/MRV_VIVOTEK.h"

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

std::string fileText(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

struct VcmPeer {
    mrv::testpeers::PeerProcess process;
    std::string dir;
    int port = 0;
    explicit VcmPeer(const std::string& auth = "none")
    {
        char tmpl[] = "/tmp/vcmpeerXXXXXX";
        dir = ::mkdtemp(tmpl);
        port = process.start({"/usr/bin/python3", mrv::test::source("media/Drevanta/tests/vivotek_peer.py"),
                              "--auth", auth, "--log", dir + "/log", "--dump", dir + "/dump"});
    }
    ~VcmPeer()
    {
        process.stop();
        std::system(("rm -rf " + dir).c_str());
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    std::string log() const { return fileText(dir + "/log"); }
    std::string sent() const { return fileText(dir + "/dump"); }
};

std::string joined(Collector& col)
{
    std::lock_guard<std::mutex> g(col.m);
    std::string all;
    for (const auto& v : col.video)
        all += v;
    return all;
}

} // namespace

TEST(VivotekVcm, RequestFraming)
{
    const std::string setup = MRV_VIVOTEK::RequestText(
        "SETUP", {{"CSeq", "1"}, {"ChDir", "downstream"}, {"Accept", "video/mp4v"}, {"ChNo", "vonly"}, {"Transport", "HTTP"}});
    EXPECT_EQ(setup, "SETUP  VCM/1.0\r\nCSeq: 1\r\nChDir: downstream\r\nAccept: video/mp4v\r\nChNo: vonly\r\n"
                     "Transport: HTTP\r\n\r\n");
    EXPECT_EQ(MRV_VIVOTEK::RequestText("CLOSE", {}), "CLOSE  VCM/1.0\r\n\r\n");
    // "CLOSE  VCM/1.0\r\n\r\n" is 18 bytes: 24 base64 characters behind 00 18.
    EXPECT_EQ(MRV_VIVOTEK::FrameRequest("CLOSE  VCM/1.0\r\n\r\n"), std::string("\x00\x18", 2) + "Q0xPU0UgIFZDTS8xLjANCg0K");

    const std::pair<const char*, int> replies[] = {
        {"SETUP VCM/1.0 200", 200}, {"START_STREAM VCM/1.0 404", 404}, {"VCM/1.0 200 OK", 0},
        {"SETUP VCM/1.0 200\r\nSession: 7", 200}, {"OPEN", 0}, {"", 0},
    };
    for (const auto& [text, status] : replies)
        EXPECT_EQ(MRV_VIVOTEK::ReplyStatus(text), status) << text;

    std::uint8_t body[40] = {};
    body[19] = 3;
    EXPECT_EQ(MRV_VIVOTEK::PayloadOffset(0x21, body, 40), 32);
    EXPECT_EQ(MRV_VIVOTEK::PayloadOffset(0x20, body, 40), 32);
    EXPECT_EQ(MRV_VIVOTEK::PayloadOffset(0x22, body, 40), 0);
    EXPECT_EQ(MRV_VIVOTEK::PayloadOffset(0x21, body, 31), -1) << "body shorter than its block";
    EXPECT_EQ(MRV_VIVOTEK::PayloadOffset(0x21, body, 12), -1);
}

TEST(VivotekVcm, TunnelDeliversMpeg4AndLogsInOnlyAfter401)
{
    VcmPeer peer("basic");
    ASSERT_GT(peer.port, 0);
    Collector col; // outlives the client, whose threads report into it
    ClientPtr c(CreateDrevanta(kBrandVivotek, kTransportHttpTunnel));
    auto* vcm = dynamic_cast<MRV_VIVOTEK*>(c.get());
    ASSERT_NE(vcm, nullptr);
    col.attach(c.get());
    ASSERT_EQ(c->Connect(peer.url("/downstream.cgi?VFMT=MPEG4").c_str(), nullptr, "root", "pa:ss", kFlagVideo, 5000), 1);
    EXPECT_FALSE(vcm->delegating());
    _Drevantamproperties p{};
    c->GetProperties(&p);
    EXPECT_EQ(p.streamkind, 21);
    EXPECT_EQ(p.vcodec, 29);
    EXPECT_EQ(vcm->channelId(), 5);
    EXPECT_EQ(vcm->sessionId(), 4242);
    EXPECT_EQ(vcm->sessionCookie().size(), 22u);
    EXPECT_EQ(c->IsVideoEnabled(), 1);
    EXPECT_EQ(c->IsAudioEnabled(), 0);
    ASSERT_EQ(c->Start(), 1);
    EXPECT_EQ(vcm->sequence(), 3);
    // Every payload byte the camera sent arrives, in order, without the
    // packet headers and blocks.
    ASSERT_TRUE(Collector::waitFor([&] { return joined(col).size() > 20000; })) << joined(col).size();
    const std::string got = joined(col);
    // The peer rewrites its dump after sending: wait until a reading of it
    // covers what arrived, and compare with that reading.
    std::string sent;
    ASSERT_TRUE(Collector::waitFor([&] {
        sent = peer.sent();
        return sent.size() >= got.size();
    }));
    EXPECT_EQ(sent.compare(0, got.size(), got), 0);
    EXPECT_EQ(got.compare(0, 4, std::string("\0\0\1\xB0", 4)), 0) << "an MPEG-4 sequence start";
    EXPECT_TRUE(col.hasEvent(kEventStarted, kChannelVideo));

    const std::string log = peer.log();
    const std::string cookie = vcm->sessionCookie();
    EXPECT_EQ(log.find("HTTP GET /cgi-bin/control.cgi HTTP/1.0 | -\n"), 0u) << log;
    EXPECT_NE(log.find("HTTP GET /cgi-bin/control.cgi HTTP/1.0 | Basic cm9vdDpwYTpzcw==\n"), std::string::npos);
    EXPECT_NE(log.find("HTTP POST /cgi-bin/control.cgi HTTP/1.0 | Basic cm9vdDpwYTpzcw==\n"), std::string::npos);
    EXPECT_NE(log.find("HTTP GET /cgi-bin/downstream.cgi?SID=5 HTTP/1.0 | Basic cm9vdDpwYTpzcw==\n"),
              std::string::npos);
    EXPECT_NE(log.find("VCM SETUP  VCM/1.0|CSeq: 1|ChDir: downstream|Accept: video/mp4v|ChNo: vonly|Transport: HTTP||\n"),
              std::string::npos) << log;
    EXPECT_NE(log.find("VCM START_STREAM  VCM/1.0|CSeq: 2|ChDir: downstream|Session: 4242||\n"), std::string::npos);

    // The camera goes away.
    peer.process.stop();
    EXPECT_TRUE(Collector::waitFor([&] { return col.hasEvent(kEventRemoteStopped, kChannelVideo); }));
}

TEST(VivotekVcm, JpegTunnelStopsAndClosesOnDisconnect)
{
    VcmPeer peer;
    ASSERT_GT(peer.port, 0);
    Collector col; // outlives the client, whose threads report into it
    ClientPtr c(CreateDrevanta(kBrandVivotek37, kTransportHttpTunnel));
    col.attach(c.get());
    // The path is matched without case; no login is sent to a camera that
    // never asks for one.
    ASSERT_EQ(c->Connect(peer.url("/DOWNSTREAM.CGI?vfmt=jpeg").c_str(), nullptr, "root", "pa:ss", kFlagVideo, 5000), 1);
    _Drevantamproperties p{};
    c->GetProperties(&p);
    EXPECT_EQ(p.vcodec, 28);
    ASSERT_EQ(c->Start(), 1);
    ASSERT_TRUE(Collector::waitFor([&] { return joined(col).size() > 8000; }));
    const std::string got = joined(col);
    EXPECT_EQ(got.compare(0, 2, "\xFF\xD8"), 0) << "the body is the picture";
    c->Disconnect();
    EXPECT_TRUE(col.hasEvent(kEventStopped, kChannelVideo));
    EXPECT_FALSE(col.hasEvent(kEventError, kChannelVideo));
    std::string log;
    ASSERT_TRUE(Collector::waitFor([&] {
        log = peer.log();
        return log.find("VCM CLOSE") != std::string::npos;
    })) << log;
    EXPECT_NE(log.find("Accept: video/jpeg"), std::string::npos);
    EXPECT_NE(log.find("VCM STOP_STREAM  VCM/1.0|CSeq: 3|ChDir: downstream|Session: 4242||\nVCM CLOSE  VCM/1.0||\n"),
              std::string::npos) << log;
    EXPECT_EQ(log.find("Basic"), std::string::npos) << log;
}

TEST(VivotekVcm, OtherPathsTunnelRtspOverHttp)
{
    mrv::testpeers::PeerProcess rtsp;
    const int port = mrv::testpeers::startRtspPeer(rtsp);
    ASSERT_GT(port, 0);
    Collector col; // outlives the client, whose threads report into it
    ClientPtr c(CreateDrevanta(kBrandVivotek, kTransportHttpTunnel));
    col.attach(c.get());
    const std::string url = "rhttp://127.0.0.1:" + std::to_string(port) + "/h264";
    ASSERT_EQ(c->Connect(url.c_str(), nullptr, "user", "pass", kFlagVideo, 5000), 1);
    EXPECT_TRUE(static_cast<MRV_VIVOTEK*>(c.get())->delegating());
    _Drevantamproperties p{};
    c->GetProperties(&p);
    EXPECT_EQ(p.vcodec, 31);
    EXPECT_EQ(c->IsVideoEnabled(), 1);
    ASSERT_EQ(c->Start(), 1);
    EXPECT_TRUE(Collector::waitFor([&] { return col.videoCount >= 20; }));
    EXPECT_TRUE(col.hasEvent(kEventStarted, kChannelVideo)) << "the stream control set before Connect is forwarded";
    c->Disconnect();
    EXPECT_TRUE(col.hasEvent(kEventStopped, kChannelVideo));
}
