#include "mrv/drevanta/DispatcherStreamer.h"
#include "mrv/drevanta/GenericSPJPEGStreamer.h"
#include "mrv/drevanta/stdfilestreamer.h"
#include "mrv/drevanta/axisrtpstreamer.h"
#include "mrv/net/Base64.h"

#include "Collector.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace mrv::drevanta;

TEST(Factory, Table)
{
    struct Case { int brand, type; bool made; int kind; int vcodec; };
    const Case cases[] = {
        {6, 1, true, 22, 29}, {6, 2, true, 22, 29}, {36, 3, true, 22, 29}, {41, 4, true, 22, 29},
        {42, 5, true, 21, 28}, {10, 4, true, 25, 28}, {10, 5, true, 26, 28}, {16, 5, true, 27, 28},
        {8, 4, true, 21, 29}, {38, 5, true, 21, 28}, {12, 7, true, 0, 0}, {13, 99, true, 0, 0},
        {39, 3, true, 21, 28}, {44, 1, true, 21, 29}, {44, 5, true, 21, 28}, {7, 5, true, 21, 28},
        {11, 1, true, 22, 29}, {11, 2, true, 22, 29}, {11, 4, true, 22, 29}, {11, 5, true, 21, 28},
        {15, 5, true, 21, 28}, {11, 3, false, 0, 0}, {16, 2, true, 22, 29}, {16, 3, true, 22, 29},
        {7, 1, true, 22, 30}, {7, 2, true, 22, 30}, {7, 3, true, 22, 30}, {7, 4, true, 22, 30},
        {14, 4, true, 21, 28}, {37, 4, true, 21, 28}, {14, 9, true, 21, 28},
        {20, 1, false, 0, 0}, {9, 3, false, 0, 0}, {6, 6, false, 0, 0}, {43, 1, false, 0, 0}, {5, 2, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.brand << "/" << c.type);
        ClientPtr d(CreateDrevanta(c.brand, c.type));
        ASSERT_EQ(d.get() != nullptr, c.made);
        if (!d.get())
            continue;
        EXPECT_EQ(d->brand(), c.brand);
        _Drevantamproperties p{};
        d->GetProperties(&p);
        EXPECT_EQ(p.streamkind, c.kind);
        EXPECT_EQ(p.vcodec, c.vcodec);
    }
    DeleteDrevanta(nullptr);
}

// Connect without any channel requested parses the URLs and opens nothing.
TEST(Connect, UrlsMuteAndRelay)
{
    ClientPtr d(CreateDrevanta(6, 5));
    char audio[] = "mute";
    EXPECT_EQ(d->Connect("http://cam:8080/mjpg/video.mjpg?x=1", audio, "u", "p", 0, 1000), 1);
    EXPECT_EQ(audio[0], '\0') << "the caller's buffer is emptied";
    EXPECT_TRUE(d->muted());
    EXPECT_EQ(d->host(), "cam");
    EXPECT_EQ(d->port(), 8080);
    EXPECT_EQ(d->path(), "/mjpg/video.mjpg?x=1");
    EXPECT_EQ(d->scheme(), "http");
    EXPECT_EQ(d->Connect("", nullptr, nullptr, nullptr, 3, 1000), 0) << "empty URL";
    EXPECT_EQ(d->Connect("rtsp://cam/onvifvideo?profile=1", nullptr, nullptr, nullptr, 0, 1000), 0)
        << "no ONVIF resolver installed";

    // Two relays: the client talks to A; A's payload wraps the request to B.
    d->SetStreamControl(nullptr, nullptr);
    d->SetDispatcher("relayA:8080|relayB", 6);
    char mute[] = "mute";
    EXPECT_EQ(d->Connect("rtsp://cam/h264", mute, "u", "pw", 1, 1000), 1);
    EXPECT_EQ(d->host(), "relayA");
    EXPECT_EQ(d->port(), 8080);
    EXPECT_EQ(d->path(), "/h264");
    ASSERT_EQ(d->relayRequest().rfind("/dispatcher.cgi?", 0), 0u);
    EXPECT_TRUE(d->relayRequest().ends_with("&forcecodec=h264"));
    const std::string q = d->relayRequest().substr(16, d->relayRequest().find('&') - 16);
    const std::string payload = mrv::net::MRV_Base64Decode(q).value();
    EXPECT_EQ(payload.find("rhttp://relayB/dispatcher.cgi?"), 0u);
    EXPECT_NE(payload.find("&audio=0\n\n\n2\n"), std::string::npos) << payload;

    // SetStreamControl forgets the relay.
    d->SetStreamControl(nullptr, nullptr);
    EXPECT_EQ(d->relays(), "");

    // A proxy: connect to it, ask for the absolute URL.
    d->SetHTTPProxy("proxy:3128");
    EXPECT_EQ(d->Connect("rhttp://cam:81/a", nullptr, nullptr, nullptr, 0, 1000), 1);
    EXPECT_EQ(d->host(), "proxy");
    EXPECT_EQ(d->port(), 3128);
    EXPECT_EQ(d->path(), "http://cam:81/a");
}

TEST(Connect, UriParameters)
{
    std::string v;
    EXPECT_TRUE(MRV_Drevanta::_get_uri_param("file://x/a.mjpg?fps=5&Loop=1&VFORMAT=h264", "loop", v));
    EXPECT_EQ(v, "1");
    EXPECT_FALSE(MRV_Drevanta::_get_uri_param("file://x/a.mjpg?fps=5", "LOOP", v));
    std::int32_t n = 0;
    EXPECT_TRUE(MRV_Drevanta::_get_int_uri_param("x://h/p?SR=8000&CH=1", "sr", n));
    EXPECT_EQ(n, 8000);
    EXPECT_EQ(MRV_Drevanta::_geturl(2, "http://cam/a?b=c:80"), "") << "a colon in the query is no port";
    EXPECT_EQ(MRV_Drevanta::_geturl(0, "nothing"), "nothing");
}

TEST(CodecHints, CameraPath)
{
    struct Case { const char* path; int codec; const char* rest; };
    const Case cases[] = {
        {"/axis-cgi/h264/x", 31, "/axis-cgi/h264/x"},
        {"/video?videocodec=h264&res=1", 31, "/video"},
        {"/video?a=1&forcecodec=h263", 30, "/video?a=1"},
        {"/video?forcecodec=mjpeg", 28, "/video"},
        {"/v?a=1&forcecodec=mpeg2&b", 43, "/v?a=1"},
        {"/plain", 0, "/plain"},
    };
    for (const auto& c : cases) {
        std::string p = c.path;
        EXPECT_EQ(sonymjpegstreamer::ApplyCodecHints(p), c.codec) << c.path;
        EXPECT_EQ(p, c.rest);
    }
}

TEST(ParameterSets, H264Block)
{
    // Sets from the GStreamer peer's description.
    auto block = axisrtpstreamer::MakeH264Block("Z0LAFdoFB+wFqDAwNSgAAAMACAAAAwGUeLF1,aM48gA==");
    std::uint32_t len;
    std::memcpy(&len, block.data(), 4);
    ASSERT_EQ(len, block.size());
    const std::string b(block.begin() + 4, block.end());
    EXPECT_EQ(b.substr(0, 5), std::string("\0\0\0\1\x67", 5));
    const auto pps = b.find(std::string("\0\0\0\1\x68", 5));
    ASSERT_NE(pps, std::string::npos);
    EXPECT_EQ(b.substr(b.size() - 4), std::string("\0\0\0\1", 4));
    // An SPS alone still makes a usable block.
    auto sps = axisrtpstreamer::MakeH264Block("Z0LAFdoFB+wFqDAwNSgAAAMACAAAAwGUeLF1");
    EXPECT_GT(sps.size(), 8u);
    EXPECT_EQ(axisrtpstreamer::MakeH264Block("").size(), 4u);
}

TEST(RtpHeader, Lengths)
{
    std::uint8_t p[32] = {0x80};
    EXPECT_EQ(axisrtpstreamer::RtpHeaderLength(p, 32), 12);
    p[0] = 0x82; // two CSRC
    EXPECT_EQ(axisrtpstreamer::RtpHeaderLength(p, 32), 20);
    p[0] = 0x90; // extension of one word
    p[15] = 1;
    EXPECT_EQ(axisrtpstreamer::RtpHeaderLength(p, 32), 20);
    EXPECT_EQ(axisrtpstreamer::RtpHeaderLength(p, 8), 0);
    // An extension whose header the packet cannot hold is not counted; the
    // header never runs past the packet.
    EXPECT_EQ(axisrtpstreamer::RtpHeaderLength(p, 15), 12);
    p[15] = 9;
    EXPECT_EQ(axisrtpstreamer::RtpHeaderLength(p, 32), 32);
    p[0] = 0x8F; // fifteen CSRC
    EXPECT_EQ(axisrtpstreamer::RtpHeaderLength(p, 32), 32);
}

TEST(SnapshotPoller, PeriodIsClamped)
{
    EXPECT_EQ(GenericSPJPEGStreamer::PeriodMs(25), 40);
    EXPECT_EQ(GenericSPJPEGStreamer::PeriodMs(5), 200);
    EXPECT_EQ(GenericSPJPEGStreamer::PeriodMs(0), 1000);
    EXPECT_EQ(GenericSPJPEGStreamer::PeriodMs(-3), 1000);
    EXPECT_EQ(GenericSPJPEGStreamer::PeriodMs(5000), 1);
}

TEST(FileClient, SeriesFormatCheck)
{
    struct Case { const char* f; bool ok; };
    for (const Case c : {Case{"%04d.jpg", true}, Case{"_%u.mjp", true}, Case{"%s.jpg", false}, Case{"%d%d", false},
                         Case{".jpg", false}, Case{"%%%i", true}, Case{"%n", false}, Case{"%04", false}})
        EXPECT_EQ(stdfilestreamer::ValidSeriesFormat(c.f), c.ok) << c.f;
}
