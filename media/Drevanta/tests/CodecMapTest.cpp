// The video codec id and codec set-up block the RTSP client takes from a
// camera's session description, for each RTP map a camera may announce.
#include "mrv/drevanta/AxisRTSPStreamer.h"

#include "../../testpeers/TestPeers.h"
#include "Collector.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace mrv::drevanta;
using mrv::testpeers::readRequestHeader;
using mrv::testpeers::sendAll;
using mrv::testpeers::TcpServer;

namespace {

// Answers OPTIONS, DESCRIBE (with `media` as the video section) and SETUP.
void describingCamera(int fd, const std::string& media)
{
    for (;;) {
        const std::string req = readRequestHeader(fd);
        if (req.empty())
            return;
        const auto at = req.find("CSeq: ") + 6;
        const std::string head = "RTSP/1.0 200 OK\r\nCSeq: " + req.substr(at, req.find("\r\n", at) - at) + "\r\n";
        if (req.rfind("DESCRIBE", 0) == 0) {
            const std::string sdp = "v=0\r\n" + media + "a=control:track1\r\n";
            sendAll(fd, head + "Content-Length: " + std::to_string(sdp.size()) + "\r\n\r\n" + sdp);
        } else if (req.rfind("SETUP", 0) == 0) {
            sendAll(fd, head + "Session: 42\r\nTransport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n\r\n");
        } else {
            sendAll(fd, head + "\r\n");
        }
    }
}

std::string startCodes(std::initializer_list<std::string> units)
{
    std::string out;
    for (const auto& u : units)
        out += std::string("\0\0\0\1", 4) + u;
    return out;
}

} // namespace

TEST(CodecMap, FromTheDescription)
{
    struct Case {
        const char* name;
        std::string media;
        int codec;
        std::string block; // set-up block after its 32-bit length
    };
    // H.265 sets as base64: "@\x01\x0c" (VPS), "B\x01\x01" (SPS), "D\x01\xc1" (PPS).
    const Case cases[] = {
        {"H.264", "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n"
                  "a=fmtp:96 packetization-mode=1;sprop-parameter-sets=Z0LAFdoFB+wFqDAwNSgAAAMACAAAAwGUeLF1,aM48gA==\r\n",
         31, "H264"},
        {"H.265 with its parameter sets", "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H265/90000\r\n"
                                          "a=fmtp:96 sprop-vps=QAEM;sprop-sps=QgEB;sprop-pps=RAHB\r\n",
         kCodecH265, startCodes({"@\x01\x0c", "B\x01\x01", "D\x01\xc1"}) + std::string("\0\0\0\1", 4)},
        {"H.265 without sets", "m=video 0 RTP/AVP 97\r\na=rtpmap:97 h265/90000\r\n", kCodecH265, ""},
        {"H.263-1998", "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H263-1998/90000\r\n", 30, ""},
        {"H.263-2000", "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H263-2000/90000\r\n", 30, ""},
        {"H.263 (RFC 2190)", "m=video 0 RTP/AVP 34\r\na=rtpmap:34 H263/90000\r\n", 30, ""},
        {"MPEG-4 with its configuration", "m=video 0 RTP/AVP 96\r\na=rtpmap:96 MP4V-ES/90000\r\n"
                                          "a=fmtp:96 profile-level-id=1;config=000001B001\r\n",
         29, std::string("\0\0\1\xB0\1", 5)},
        {"MPEG-2", "m=video 0 RTP/AVP 32\r\na=rtpmap:32 MPV/90000\r\n", 43, ""},
        {"JPEG", "m=video 0 RTP/AVP 26\r\na=rtpmap:26 JPEG/90000\r\n", 28, ""},
        {"no map", "m=video 0 RTP/AVP 26\r\n", 28, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TcpServer server([&](int fd) { describingCamera(fd, c.media); });
        ClientPtr d(CreateDrevanta(6, 3));
        Collector col;
        col.attach(d.get());
        const std::string url = "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/media";
        ASSERT_EQ(d->Connect(url.c_str(), nullptr, nullptr, nullptr, kFlagVideo, 3000), 1);
        _Drevantamproperties props{};
        d->GetProperties(&props);
        EXPECT_EQ(props.vcodec, c.codec);
        const auto& block = dynamic_cast<axisrtpstreamer*>(d.p)->parameterBlock();
        ASSERT_GE(block.size(), 4u);
        std::uint32_t length = 0;
        std::memcpy(&length, block.data(), 4);
        const std::string body(block.begin() + 4, block.end());
        if (c.block == "H264") {
            EXPECT_EQ(body.substr(0, 5), std::string("\0\0\0\1\x67", 5));
        } else {
            EXPECT_EQ(body, c.block);
        }
        d->Disconnect();
    }
}
