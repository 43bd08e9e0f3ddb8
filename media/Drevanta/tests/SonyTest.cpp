// The Sony RTP over UDP client: the inquiry, the start request, RTP from
// ffmpeg, and the receiver reports and goodbye the camera gets.
#include "mrv/drevanta/SonyUDPstreamer.h"

#include "../../testpeers/TestPeers.h"
#include "Collector.h"

#include <gtest/gtest.h>
#include <mrv/test/TestPaths.h>

using namespace mrv::drevanta;

namespace {

struct SonyPeer {
    mrv::testpeers::PeerProcess process;
    int port = 0;
    explicit SonyPeer(std::vector<std::string> options = {})
    {
        std::vector<std::string> argv = {"/usr/bin/python3", mrv::test::source("media/Drevanta/tests/sony_peer.py")};
        argv.insert(argv.end(), options.begin(), options.end());
        port = process.start(argv);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    std::string log() const { return peerGet(port, "/__log"); }
};

std::string hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

} // namespace

TEST(SonyUdp, ReportAndInquiryForms)
{
    const std::uint8_t ssrc[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    const std::uint8_t sequence[2] = {0x12, 0x34};
    const auto r = SonyUDPstreamer::ReceiverReport(ssrc, sequence);
    EXPECT_EQ(hex(std::string(r.begin(), r.end())),
              "81c90007" "00000000" "deadbeef" "00000000" "00001234" "00000000" "00000000" "00000000");
    EXPECT_EQ(SonyUDPstreamer::InquiryPort("UcVideoPort1=7001&UcVideoPort=6000&x=1", "UcVideoPort"), 6000);
    EXPECT_EQ(SonyUDPstreamer::InquiryPort("UcVideoPort1=7001", "UcVideoPort"), 0);
    EXPECT_EQ(SonyUDPstreamer::InquiryText("a=1&McAddress=239.1.2.3&b=2", "McAddress", 15), "239.1.2.3");
}

TEST(SonyUdp, UnicastStreamWithReceiverReportsAndGoodbye)
{
    SonyPeer peer;
    ASSERT_GT(peer.port, 0);
    Collector col;
    ClientPtr c(CreateDrevanta(kBrandSony, kTransportUnicast));
    ASSERT_NE(dynamic_cast<SonyUDPstreamer*>(c.get()), nullptr);
    col.attach(c.get());
    ASSERT_EQ(c->Connect(peer.url("/image?speed=5&videocodec=h264&x=1").c_str(), nullptr, "user", "pass", kFlagVideo,
                         5000),
              1);
    _Drevantamproperties p{};
    c->GetProperties(&p);
    EXPECT_EQ(p.streamkind, 40);
    EXPECT_EQ(c->Start(), 0);
    ASSERT_TRUE(Collector::waitFor([&] { return col.videoCount >= 20; }));
    std::string firstPacket;
    {
        std::lock_guard<std::mutex> g(col.m);
        firstPacket = col.video.front();
    }
    // A receiver report about the stream within its 10 s period.
    ASSERT_TRUE(Collector::waitFor([&] { return peer.log().find("\"81c90007") != std::string::npos; }));
    const std::string log = peer.log();
    const auto at = log.find("\"81c90007");
    const std::string report = log.substr(at + 1, log.find('"', at + 1) - at - 1);
    EXPECT_EQ(report.size(), 64u);
    EXPECT_EQ(report.substr(16, 8), hex(firstPacket.substr(8, 4))) << "the stream's source";
    EXPECT_EQ(report.substr(24, 4), "0000");
    // The start request: the path without the codec hint, the unicast port.
    const auto portAt = log.find("\"uc\": ");
    ASSERT_NE(portAt, std::string::npos);
    const std::string ucPort = log.substr(portAt + 6, log.find_first_of(",}", portAt) - portAt - 6);
    EXPECT_NE(log.find("\"path\": \"/image?speed=5&UdpPort=" + ucPort + "\""), std::string::npos) << log;
    EXPECT_NE(log.find("SNC ActiveX Viewer"), std::string::npos);

    c->Disconnect();
    EXPECT_TRUE(col.hasEvent(kEventStopped, kChannelVideo));
    EXPECT_TRUE(Collector::waitFor([&] { return peer.log().find("\"81cb000100000000\"") != std::string::npos; }));
}

TEST(SonyUdp, BusyCameraFails)
{
    SonyPeer peer({"--busy"});
    ClientPtr c(CreateDrevanta(kBrandSony, kTransportUnicast));
    EXPECT_EQ(c->Connect(peer.url("/image").c_str(), nullptr, nullptr, nullptr, kFlagVideo, 5000), 0);
}
