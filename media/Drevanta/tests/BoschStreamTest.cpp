// The Bosch client against the GStreamer RTSP peer, through the RCP+
// library's RTP streamer: codec ids from the path, whole RTP packets in the
// sinks, and the events of the streamer's channels.
#include "mrv/drevanta/BoschRTPStreamer.h"

#include "../../testpeers/TestPeers.h"
#include "Collector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace mrv::drevanta;

namespace {

int boschPeerPort()
{
    static mrv::testpeers::PeerProcess process;
    static const int port = mrv::testpeers::startRtspPeer(process);
    return port;
}

} // namespace

TEST(BoschStream, DeliversRtpFromTheCameraOverEachTransport)
{
    struct Case {
        int type;
        const char* path;
        int vcodec, vpayload;
    };
    const Case cases[] = {{2, "/h264", 31, 35}, {3, "/h264", 31, 35}, {4, "/mpeg4", 30, 34}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " " << c.path);
        ASSERT_GT(boschPeerPort(), 0);
        Collector col;
        ClientPtr d(CreateDrevanta(kBrandBosch, c.type));
        ASSERT_NE(dynamic_cast<BoschRTPStreamer*>(d.get()), nullptr);
        col.attach(d.get());
        const std::string url = "rtsp://127.0.0.1:" + std::to_string(boschPeerPort()) + c.path;
        ASSERT_EQ(d->Connect(url.c_str(), nullptr, "user", "pass", kFlagVideo, 5000), 1);
        EXPECT_TRUE(col.hasEvent(kEventStarted, kChannelVideo));
        EXPECT_EQ(d->IsVideoEnabled(), 1);
        _Drevantamproperties p{};
        d->GetProperties(&p);
        EXPECT_EQ(p.streamkind, 22);
        EXPECT_EQ(p.vcodec, c.vcodec);
        EXPECT_EQ(p.vpayload, c.vpayload);
        EXPECT_EQ(p.vclock, 90000);
        ASSERT_EQ(p.vformatlen, 8);
        EXPECT_EQ(static_cast<const std::int32_t*>(p.vformat)[0], 8);
        EXPECT_EQ(d->Start(), 1);
        EXPECT_TRUE(Collector::waitFor([&] { return col.videoCount >= 30; })) << col.videoCount;
        {
            std::lock_guard<std::mutex> g(col.m);
            for (size_t i = 0; i < col.video.size() && i < 30; ++i) {
                EXPECT_EQ(static_cast<unsigned char>(col.video[i][0]) & 0xC0, 0x80) << "whole RTP packets";
                if (c.vcodec == 31) {
                    EXPECT_TRUE(col.videoSecondArgNull[i]);
                }
            }
        }
        d->Disconnect();
        EXPECT_EQ(d->IsVideoEnabled(), 0);
        EXPECT_TRUE(col.hasEvent(kEventStopped, kChannelVideo));
    }
}

// The format block says whether the connected stream's pictures are
// half-height (704 x 288, one field each), as the stream's configuration
// tells at connect time; each connect says it anew.
TEST(BoschStream, FormatBlockFollowsThePictureSizeOfEachConnect)
{
    ASSERT_GT(boschPeerPort(), 0);
    struct Case {
        const char* path;
        std::int32_t halfHeight;
    };
    const Case cases[] = {{"/h264half", 1}, {"/h264", 0}, {"/h264half", 1}, {"/mpeg4", 0}};
    Collector col;
    BoschRTPStreamer client(3);
    col.attach(&client);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string url = "rtsp://127.0.0.1:" + std::to_string(boschPeerPort()) + c.path;
        ASSERT_EQ(client.Connect(url.c_str(), nullptr, nullptr, nullptr, kFlagVideo, 15000), 1);
        _Drevantamproperties p{};
        client.GetProperties(&p);
        ASSERT_EQ(p.vformatlen, 8);
        EXPECT_EQ(static_cast<const std::int32_t*>(p.vformat)[0], 8);
        EXPECT_EQ(static_cast<const std::int32_t*>(p.vformat)[1], c.halfHeight);
        client.Disconnect();
    }
}

// The resolution codes of the RCP+ library's streamer, by picture size.
TEST(BoschStream, ResolutionCodesBySize)
{
    const struct {
        int width, height, code;
    } cases[] = {{176, 144, 1}, {352, 240, 2}, {704, 576, 3}, {720, 480, 3}, {320, 240, 4}, {640, 480, 5},
                 {1280, 720, 6}, {1920, 1080, 7}, {704, 288, 8}, {720, 240, 8}, {704, 289, 0}, {0, 0, 0},
                 {1920, 1088, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(rcpplus::MRV_RCPRTPStreamer::ResolutionCode(c.width, c.height), c.code)
            << c.width << "x" << c.height;
}

TEST(BoschStream, ARefusedConnectionFails)
{
    Collector col;
    ClientPtr d(CreateDrevanta(kBrandBosch, 3));
    col.attach(d.get());
    EXPECT_EQ(d->Connect("rtsp://127.0.0.1:1/h264", nullptr, nullptr, nullptr, kFlagVideo, 2000), 0);
    EXPECT_EQ(d->IsVideoEnabled(), 0);
    EXPECT_FALSE(col.hasEvent(kEventStarted, kChannelVideo));
}

TEST(BoschStream, LibraryEventsBecomeStreamEvents)
{
    Collector col;
    BoschRTPStreamer client(3);
    col.attach(&client);
    struct Case {
        int length, media, event, channel;
    };
    const Case cases[] = {{0, 1, kEventStopped, kChannelVideo}, {-2, 1, kEventRemoteStopped, kChannelVideo},
                          {-1, 2, kEventError, kChannelAudio}, {-7, 1, kEventError, kChannelVideo}};
    for (const auto& c : cases) {
        BoschRTPStreamer::OnData(&client, nullptr, nullptr, c.length, c.media);
        EXPECT_TRUE(col.hasEvent(c.event, c.channel)) << c.length;
    }
    EXPECT_EQ(BoschRTPStreamer::SelectorOf(1), 2);
    EXPECT_EQ(BoschRTPStreamer::SelectorOf(2), 1);
    EXPECT_EQ(BoschRTPStreamer::SelectorOf(3), 4);
    EXPECT_EQ(BoschRTPStreamer::SelectorOf(4), 4);
}

namespace {

// One scripted packet: a 12-byte RTP header and 100 payload bytes, handed on
// as the suite's RTP clients do (the packet, its payload length).
std::vector<std::uint8_t> gScriptedPacket;

class ScriptedSource : public rcpplus::RTPSource {
public:
    bool Open(const std::string&, const std::string&, const std::string&, std::int32_t, std::int32_t, std::uint32_t,
              Deliver deliver) override
    {
        gScriptedPacket.assign(112, 0x11);
        gScriptedPacket[0] = 0x80;
        static std::uint8_t block[8] = {8, 0, 0, 0, 0, 0, 0, 1};
        deliver(1, block, gScriptedPacket.data(), 100);
        return true;
    }
    void Close() override {}
};

std::unique_ptr<rcpplus::RTPSource> makeScripted()
{
    return std::make_unique<ScriptedSource>();
}

} // namespace

TEST(BoschStream, PacketsReachTheSinksAsFromTheOtherRtpClients)
{
    for (const char* path : {"/h264", "/mpeg4"}) {
        SCOPED_TRACE(path);
        rcpplus::SetRTPSourceFactory(&makeScripted);
        Collector col;
        BoschRTPStreamer client(3);
        col.attach(&client);
        const std::string url = std::string("rtsp://127.0.0.1:554") + path;
        ASSERT_EQ(client.Connect(url.c_str(), nullptr, nullptr, nullptr, kFlagVideo, 1000), 1);
        std::lock_guard<std::mutex> g(col.m);
        ASSERT_EQ(col.video.size(), 1u);
        EXPECT_EQ(col.video[0].size(), 100u) << "the payload length, as the RTP parsers take it";
        EXPECT_EQ(col.videoSecondArgNull[0], std::string(path) == "/h264");
    }
    rcpplus::SetRTPSourceFactory(nullptr);
}
