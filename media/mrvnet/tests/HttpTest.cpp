/*
 * Checks how requests are serialised and signed, how responses are read from a socket, and how SDP
 * texts are parsed. The socket tests run a TcpServer on the loopback address whose handler plays
 * the camera's side, so the client code works on real connections. Digest answers hold an
 * unpredictable client nonce, so the test reads it back from the header and computes the expected
 * response from it.
 */
#include "mrv/net/MRV_HTTPRequest.h"
#include "mrv/net/MRV_HTTPResponse.h"
#include "mrv/net/MRV_TCPClient.h"
#include "mrv/net/SDP.h"

#include "../../testpeers/TestPeers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <mrv/test/TestPaths.h>

using namespace mrv::net;
using mrv::testpeers::TcpServer;

namespace {

// Binary mode keeps the line ends as stored. A file that cannot be opened gives an empty string,
// so the failure shows up in the caller's expectations.
std::string fixture(const char* name)
{
    std::ifstream in(std::string(mrv::test::source("media/mrvnet/tests/data/")) + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The Authorization value's item, e.g. item(v, "nc") -> "00000001".
std::string item(const std::string& v, const std::string& key)
{
    std::string out;
    // Starts after the scheme word and its blank. Without a blank, npos + 1 wraps to 0 and the
    // whole value is searched.
    getvaluefromstr(v.c_str() + v.find(' ') + 1, key.c_str(), out, 256, "", true, ',');
    return out;
}

} // namespace

TEST(HTTPRequest, Serialisation)
{
    MRV_HTTPRequest r("RTSP/1.0");
    r.SetCommand("OPTIONS");
    r.SetUri("rtsp://cam/axis-media/media.amp");
    r.AddHeader("CSeq", 1);
    // A header with an empty value must not appear in the output.
    r.AddHeader("Accept", "");
    EXPECT_EQ(r.Serialize(), "OPTIONS rtsp://cam/axis-media/media.amp RTSP/1.0\r\nCSeq: 1\r\n\r\n");

    MRV_HTTPRequest post;
    post.SetCommand("POST");
    post.AddHeader("Content-Length", "1");
    // Names compare without case: this replaces the first value and adds no second line. The
    // spelling of the first call stays.
    post.AddHeader("content-length", "2");
    post.base64Body = 1;
    post.SetContent("abcd", 4);
    // The length is that of the encoded body, not the "2" set above: 4 bytes make two base64
    // groups of 4 characters, so 8. Method line and version also show the defaults "/" and
    // HTTP/1.0.
    EXPECT_EQ(post.Serialize(), "POST / HTTP/1.0\r\nContent-Length: 8\r\n\r\nYWJjZA==");
    post.bodyOnly = 1;
    EXPECT_EQ(post.Serialize(), "YWJjZA==");

    MRV_HTTPRequest outer;
    // The inner request becomes the body of the outer one in its serialised form.
    outer.AddRequest(r);
    EXPECT_EQ(std::string(outer.Content().begin(), outer.Content().end()), r.Serialize());
    // A copy owns its own body.
    MRV_HTTPRequest copy = outer;
    outer.SetContent("x", 1);
    EXPECT_EQ(copy.Content().size(), r.Serialize().size());
}

TEST(HTTPRequest, DigestMatchesTheStandardExample)
{
    // Plain MD5 leaves nonce and client nonce out of the first hash, so both are passed empty.
    // Fixed inputs tie the arithmetic to a known result, apart from the header building tested
    // below.
    const std::string h1 = digest::ha1("MD5", "Mufasa", "testrealm@host.com", "Circle Of Life", "", "");
    EXPECT_EQ(digest::response(h1, "dcd98b7102dd2f0e8b11d0f600bfb0c093", "00000001", "0a4f113b", "auth", "GET",
                               "/dir/index.html", ""),
              "6629fae49393a05397450978507c4ef1");
}

TEST(HTTPRequest, DigestAuthorizationHeader)
{
    // The same request is signed for a challenge with qop and for one without, since the two use
    // different response formulas.
    struct Case { const char* challenge; bool qop; };
    for (const Case c : {Case{"Digest realm=\"cam\", nonce=\"abc123\", qop=\"auth,auth-int\"", true},
                         Case{"Digest realm=\"cam\",nonce=\"abc123\"", false}}) {
        SCOPED_TRACE(c.challenge);
        MRV_HTTPRequest r;
        r.SetUri("/mjpg/video.mjpg");
        r.SetAuthorizationType(c.challenge);
        ASSERT_EQ(r.AuthorizationType(), 1);
        r.SetAuthorization("admin", "pw");
        const std::string first = r.GetHeader("Authorization");
        // Position 0 means the header starts with this text, which fixes the order of the items as
        // well as their values.
        EXPECT_EQ(first.find("Digest username=\"admin\",realm=\"cam\",nonce=\"abc123\",uri=\"/mjpg/video.mjpg\""), 0u)
            << first;
        EXPECT_EQ(first.find(", "), std::string::npos) << "no blank after commas";
        const std::string cnonce = item(first, "cnonce");
        // The challenge names no algorithm, so the expected value uses MD5.
        const std::string ha1 = digest::ha1("md5", "admin", "cam", "pw", "abc123", cnonce);
        if (c.qop) {
            EXPECT_EQ(item(first, "qop"), "auth") << "qop is read up to the next comma";
            EXPECT_EQ(item(first, "nc"), "00000001");
            EXPECT_EQ(item(first, "response"),
                      digest::response(ha1, "abc123", "00000001", cnonce, "auth", "GET", "/mjpg/video.mjpg", ""));
            // Signing again under the same challenge must raise the nonce count, as a server may
            // refuse a repeated count.
            r.SetAuthorization("admin", "pw");
            const std::string second = r.GetHeader("Authorization");
            EXPECT_EQ(item(second, "nc"), "00000002");
            EXPECT_NE(item(second, "cnonce"), cnonce) << "a fresh client nonce per request";
        } else {
            // Without qop the response covers just the first hash, the nonce and the second hash,
            // so neither count nor client nonce may be sent.
            EXPECT_EQ(first.find("cnonce"), std::string::npos);
            EXPECT_EQ(first.find("nc="), std::string::npos);
            EXPECT_EQ(item(first, "response"),
                      digest::response(ha1, "abc123", "", "", "", "GET", "/mjpg/video.mjpg", ""));
        }
    }
    MRV_HTTPRequest basic;
    // The scheme is recognised despite leading blanks and lower case; the expected value is the
    // base64 form of "user:pass".
    basic.SetAuthorizationType("  basic realm=\"x\"");
    basic.SetAuthorization("user", "pass");
    EXPECT_EQ(basic.GetHeader("Authorization"), "Basic dXNlcjpwYXNz");
    // An unknown scheme resets the type to 0, and signing with null credentials must leave no
    // trace of the Basic header set before.
    basic.SetAuthorizationType("Negotiate");
    EXPECT_EQ(basic.AuthorizationType(), 0);
    basic.SetAuthorization(nullptr, nullptr);
    EXPECT_EQ(basic.Serialize().find("Authorization"), std::string::npos);
}

TEST(HTTPResponse, HeaderReadingOverRealSockets)
{
    // A status of 0 marks a response whose header could not be read; type and rest are then not
    // compared.
    struct Case {
        const char* name;
        std::string wire;
        int status;
        const char* type;       // Content-Type as read
        std::string rest;       // what the socket returns next
    };
    // The interleaved case holds NUL bytes, so its strings need explicit lengths: 8 bytes in
    // front, 34 of response and 2 behind make 44. The bytes in front are not lost but come out
    // first, 8 + 2 = 10. The last case exceeds the reader's header limit with 3000 characters in
    // one line.
    const Case cases[] = {
        {"plain", "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=myboundary\r\n\r\n--myb",
         200, "multipart/x-mixed-replace;boundary=myboundary", "--myb"},
        {"no space after colon", "HTTP/1.1 401 Unauthorized\r\ncontent-type:text/html\r\nX: y\r\n\r\n", 401,
         "text/html", ""},
        {"bare line feeds", "RTSP/1.0 200 OK\nCSeq: 2\n\nbody", 200, "", "body"},
        {"interleaved bytes before the answer", std::string("$\0\0\4abcdRTSP/1.0 454 Session Not Found\r\n\r\n$\1", 44),
         454, "", std::string("$\0\0\4abcd$\1", 10)},
        {"header too long", "HTTP/1.0 200 OK\r\nX: " + std::string(3000, 'a') + "\r\n\r\n", 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The pause after sending keeps the connection open while the client reads.
        TcpServer server([&](int fd) {
            mrv::testpeers::sendAll(fd, c.wire);
            ::usleep(200000);
        });
        MRV_TCPClient client;
        ASSERT_EQ(client.Connect("127.0.0.1", server.port(), 2000, nullptr), 0);
        MRV_HTTPResponse resp;
        // The result is 0 even for the oversized header; the failure shows in the status alone.
        ASSERT_EQ(resp.ReceiveResponse(&client), 0);
        EXPECT_EQ(resp.GetStatus(), c.status);
        if (c.status == 0)
            continue;
        EXPECT_EQ(resp.GetResponseHeader("Content-Type"), c.type);
        EXPECT_EQ(resp.GetResponseHeader("Missing"), "");
        std::string rest;
        char buf[64];
        int n;
        // One read may bring fewer bytes than expected, so reading goes on until the expected
        // count is there. With nothing expected no read is made, which would otherwise wait for
        // the peer.
        while (rest.size() < c.rest.size() && (n = resp.ReceiveData(buf, sizeof buf)) > 0)
            rest.append(buf, static_cast<std::size_t>(n));
        EXPECT_EQ(rest, c.rest);
    }
    MRV_HTTPResponse none;
    EXPECT_EQ(none.ReceiveResponse(nullptr), -1);
    EXPECT_EQ(none.ReceiveData(nullptr, 0), -1);
}

TEST(HTTPRequest, SendsThroughASocket)
{
    std::string seen;
    TcpServer server([&](int fd) {
        // Stored before the answer is sent, so the text is complete once the client has received
        // the response.
        seen = mrv::testpeers::readRequestHeader(fd);
        mrv::testpeers::sendAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n");
    });
    MRV_TCPClient client;
    MRV_HTTPRequest r;
    EXPECT_EQ(r.SendRequest(&client), -1) << "not connected";
    ASSERT_EQ(client.Connect("127.0.0.1", server.port(), 2000, nullptr), 0);
    r.SetUri("/axis-cgi/jpg/image.cgi");
    r.AddHeader("Host", "cam");
    ASSERT_EQ(r.SendRequest(&client), 0);
    MRV_HTTPResponse resp;
    ASSERT_EQ(resp.ReceiveResponse(&client), 0);
    EXPECT_EQ(resp.GetStatus(), 200);
    EXPECT_EQ(seen, "GET /axis-cgi/jpg/image.cgi HTTP/1.0\r\nHost: cam\r\n\r\n");
}

// Descriptions captured from the GStreamer RTSP server.
TEST(SDP, ParsesRealDescriptions)
{
    const std::string av = fixture("sdp_gst_av.sdp");
    const std::string before = av;
    SDP sdp;
    // Passes exactly the bytes of the file; LoadSDP leaves out the last one, which belongs to the
    // final line end.
    sdp.LoadSDP(av.data(), static_cast<std::int32_t>(av.size()));
    EXPECT_EQ(av, before) << "the caller's text is left alone";
    EXPECT_STREQ(sdp.GetVideoControl(), "stream=0");
    EXPECT_STREQ(sdp.GetAudioControl(), "stream=1");
    EXPECT_STREQ(sdp.GetVideoFormat(), "96 H264/90000");
    EXPECT_STREQ(sdp.GetAudioFormat(), "0 PCMU/8000");
    // Both parameter sets must arrive with their '=' padding, although '=' also separates name and
    // value.
    EXPECT_STREQ(sdp.GetVideoPropsPrmsSet(), "Z0LAFdoFB+wFqDAwNSgAAAMACAAAAwGUeLF1,aM48gA==");
    EXPECT_STREQ(sdp.GetConfigFrame(), "");
    EXPECT_EQ(sdp.GetVideoPayloadType(), 96);
    EXPECT_EQ(sdp.GetAudioPayloadType(), 0);
    EXPECT_EQ(sdp.GetMediaVideoPort(), 0);

    const std::string mp4 = fixture("sdp_gst_mpeg4.sdp");
    SDP m;
    m.LoadSDP(mp4.data(), static_cast<std::int32_t>(mp4.size()));
    EXPECT_STREQ(m.GetVideoFormat(), "96 MP4V-ES/90000");
    // rfind with position 0 tests the start alone, so the rest of the configuration is left open.
    EXPECT_EQ(std::string(m.GetConfigFrame()).rfind("000001b001000001b58913", 0), 0u);
    // No audio section, so the control stays empty.
    EXPECT_STREQ(m.GetAudioControl(), "");

    // An audio section after the MPEG-4 video keeps the video's decoder set-up.
    const std::string mp4av = fixture("sdp_gst_mpeg4_audio.sdp");
    SDP ma;
    ma.LoadSDP(mp4av.data(), static_cast<std::int32_t>(mp4av.size()));
    EXPECT_STREQ(ma.GetConfigFrame(), m.GetConfigFrame());
    EXPECT_STREQ(ma.GetAudioControl(), "stream=1");
    EXPECT_STREQ(ma.GetAudioFormat(), "0 PCMU/8000");
}

TEST(SDP, EdgeCases)
{
    // The v and a prefixes stand for video and audio; apt is the audio payload type.
    struct Case {
        const char* name; std::string text;
        const char* vcontrol; const char* acontrol; const char* aformat; int apt;
    };
    // In the malformed case "m=video" lacks port and payload, so its control "x" must not be taken
    // while the audio section still counts. An empty audio format means no audio section was read,
    // as the PCMU default is set only inside one.
    const Case cases[] = {
        {"audio without rtpmap", "v=0\r\nm=audio 0 RTP/AVP 0\r\na=Control:trackID=2\r\n", "", "trackID=2",
         "0 PCMU/8000", 0},
        {"attribute names without case", "v=0\nm=video 0 RTP/AVP 26\na=CONTROL:rtsp://cam/track1\n", "rtsp://cam/track1",
         "", "", 0},
        {"later section overwrites", "m=video 0 RTP/AVP 96\na=control:a\nm=video 0 RTP/AVP 97\na=control:b\n", "b", "",
         "", 0},
        {"malformed m= line skipped", "m=video\na=control:x\nm=audio 0 RTP/AVP 8\na=rtpmap:8 PCMA/8000\n", "", "",
         "8 PCMA/8000", 8},
        {"empty", "", "", "", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SDP s;
        s.LoadSDP(c.text.c_str(), static_cast<std::int32_t>(c.text.size()));
        EXPECT_STREQ(s.GetVideoControl(), c.vcontrol);
        EXPECT_STREQ(s.GetAudioControl(), c.acontrol);
        EXPECT_STREQ(s.GetAudioFormat(), c.aformat);
        EXPECT_EQ(s.GetAudioPayloadType(), c.apt);
    }
}
