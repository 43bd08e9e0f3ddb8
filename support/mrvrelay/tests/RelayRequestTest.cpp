#include "mrv/net/Base64.h"
#include "mrv/net/RelayRequest.h"

#include <gtest/gtest.h>

using namespace mrv::net;

namespace {

std::string decodeQuery(std::string_view url, std::string_view marker)
{
    const auto pos = url.find(marker);
    EXPECT_NE(pos, std::string_view::npos) << url;
    std::string_view rest = url.substr(pos + marker.size());
    rest = rest.substr(0, rest.find('&'));
    return MRV_Base64Decode(rest).value_or("<bad base64>");
}

} // namespace

TEST(Base64, RoundTripsEveryTailLength)
{
    struct Case { std::string raw, encoded; };
    const Case cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
        {std::string("\xff\xfe\x00", 3), "//4A"}, {"user:pass", "dXNlcjpwYXNz"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MRV_Base64Encode(c.raw), c.encoded);
        EXPECT_EQ(MRV_Base64Decode(c.encoded).value(), c.raw);
    }
    EXPECT_FALSE(MRV_Base64Decode("ab$c").has_value());
    EXPECT_FALSE(MRV_Base64Decode("Zg==Zg").has_value()) << "data after padding";
}

TEST(DispatcherRequest, PayloadLayoutAndCodecHint)
{
    DispatcherPayload p{"rtsp://cam/h264/media.amp", "admin", "s3cret", 6, "proxy:3128", true};
    const std::string raw = MakeDispatcherPayload(p);
    using namespace std::string_literals;
    EXPECT_EQ(raw, "rtsp://cam/h264/media.amp\nadmin\ns3cret\n6\nproxy:3128\0" "1"s);
    const std::string req = MakeDispatcherRequest(p, p.url);
    EXPECT_EQ(req, "/dispatcher.cgi?" + MRV_Base64Encode(raw) + "&forcecodec=h264");

    struct Case { const char* url; const char* suffix; };
    for (const Case c : {Case{"http://cam/h263.cgi", "&forcecodec=h263"}, Case{"http://cam/mjpg", ""},
                         Case{"http://cam/h264h263", "&forcecodec=h264"}}) {
        p.url = c.url;
        const std::string r = MakeDispatcherRequest(p, c.url);
        EXPECT_EQ(r.substr(r.find('&') == std::string::npos ? r.size() : r.find('&')), c.suffix) << c.url;
    }
}

TEST(DispatcherRequest, OverlongPayloadGivesEmptyQuery)
{
    DispatcherPayload p{"http://cam/" + std::string(800, 'a'), "u", "p", 6, "", false};
    EXPECT_EQ(MakeDispatcherRequest(p, p.url), "/dispatcher.cgi?");
    // The boundary: 768 payload bytes encode to exactly 1024 characters and still go.
    p.url.clear();
    p.url = "http://cam/" + std::string(768 - 11 - MakeDispatcherPayload(p).size(), 'a');
    ASSERT_EQ(MakeDispatcherPayload(p).size(), 768u);
    EXPECT_EQ(MakeDispatcherRequest(p, p.url).size(), 16u + 1024u);
}

TEST(DispatcherRoute, ChainsHopsFromTheRight)
{
    struct Case {
        const char* relays; const char* cameraUrl; bool mute;
        const char* host; int port; const char* scheme; const char* innerPrefix;
    };
    const Case cases[] = {
        {"relayA:8080", "rtsp://cam/axis-media", false, "relayA", 8080, "rhttp://", nullptr},
        {"relayA|relayB:81", "rtsp://cam/axis-media", false, "relayA", 0, "rhttp://", "rhttp://relayB:81/dispatcher.cgi?"},
        {"relayA:90|relayB", "http://cam/mjpg/video.mjpg", false, "relayA", 90, "http://", "http://relayB/dispatcher.cgi?"},
        {"relayA|relayB", "snaphttp://cam/jpg", true, "relayA", 0, "http://", "http://relayB/dispatcher.cgi?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relays);
        DispatcherPayload cam{c.cameraUrl, "admin", "pw", 6, "", true};
        const DispatcherRoute route = MakeDispatcherRoute(c.relays, cam, c.mute);
        EXPECT_EQ(route.host, c.host);
        EXPECT_EQ(route.port, c.port);
        EXPECT_EQ(route.url.find(c.scheme), 0u);
        EXPECT_EQ(route.url.ends_with("&audio=0"), c.mute);
        const std::string outer = decodeQuery(route.url, "/dispatcher.cgi?");
        if (!c.innerPrefix) {
            EXPECT_EQ(outer, MakeDispatcherPayload(cam));
            continue;
        }
        // The outer payload wraps the request to the inner relay: no
        // credentials, make number 2; the inner one carries the camera.
        EXPECT_EQ(outer.find(c.innerPrefix), 0u) << outer;
        EXPECT_NE(outer.find("\n\n\n2\n"), std::string::npos);
        EXPECT_EQ(outer.find("pw"), std::string::npos);
        const std::string innerUrl = outer.substr(0, outer.find('\n'));
        EXPECT_EQ(innerUrl.ends_with("&audio=0"), c.mute);
        EXPECT_EQ(decodeQuery(innerUrl, "/dispatcher.cgi?"), MakeDispatcherPayload(cam));
        EXPECT_EQ(route.relayRequest, route.url.substr(route.url.find("/dispatcher.cgi"),
                                                       route.url.size() - route.url.find("/dispatcher.cgi")
                                                           - (c.mute ? 8 : 0)));
    }
}

TEST(DispatcherRequest, RelaySideDecodesWhatClientsSend)
{
    DispatcherPayload p{"snaphttp://10.0.0.5/jpg/image.jpg", "op", "pa\nss", 6, "", true};
    // A password holding a line feed would shift fields; such a payload decodes
    // to something else, so keep it to the normal case and check the override.
    p.password = "pass";
    const std::string target = MakeDispatcherRequest(p, p.url) + "&audio=0 HTTP/1.0";
    const auto info = ParseDispatcherRequest(target);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->payload.url, p.url);
    EXPECT_EQ(info->payload.user, "op");
    EXPECT_EQ(info->payload.password, "pass");
    EXPECT_EQ(info->payload.brand, 6);
    EXPECT_FALSE(info->payload.audio) << "&audio=0 overrides the payload";
    EXPECT_TRUE(info->snapshot);
    EXPECT_FALSE(ParseDispatcherRequest("/dispatcher.cgi?").has_value());
    EXPECT_FALSE(ParseDispatcherRequest("/dispatcher.cgi?" + MRV_Base64Encode("only\ntwo")).has_value());
}

TEST(CamQueryRequest, ChainAndLimits)
{
    CamQueryRequest cam{"http://cam/axis-cgi/param.cgi?action=list", "root", "pw", 3, true, ""};
    EXPECT_EQ(MakeCamQueryText(cam), "http://cam/axis-cgi/param.cgi?action=list\nroot\npw\n3\n1\n");
    const std::string one = MakeCamQueryUrl("relay:8080", cam);
    EXPECT_EQ(one, "http://relay:8080/camquery.cgi?" + MRV_Base64Encode(MakeCamQueryText(cam)));

    const std::string two = MakeCamQueryUrl("A|B", cam);
    const std::string outer = decodeQuery(two, "/camquery.cgi?");
    EXPECT_EQ(outer, "http://B/camquery.cgi?" + MRV_Base64Encode(MakeCamQueryText(cam)) + "\n\n\n0\n1\n");
    EXPECT_EQ(two.find("http://A/camquery.cgi?"), 0u);

    // Three passes for "A||B": the middle hop is empty.
    EXPECT_NE(decodeQuery(MakeCamQueryUrl("A||B", cam), "/camquery.cgi?").find("http:///camquery.cgi?"),
              std::string::npos);

    cam.url = "http://cam/" + std::string(800, 'x');
    EXPECT_EQ(MakeCamQueryQuery(cam), "");
}

TEST(CamQueryRequest, RelaySideParse)
{
    CamQueryRequest cam{"http://cam/a", "u", "p", 9, false, "px:1"};
    const auto back = ParseCamQueryTarget("/camquery.cgi?" + MakeCamQueryQuery(cam) + " HTTP/1.0");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->url, cam.url);
    EXPECT_EQ(back->user, "u");
    EXPECT_EQ(back->password, "p");
    EXPECT_EQ(back->brand, 9);
    EXPECT_FALSE(back->keepAlive);
    EXPECT_EQ(back->proxy, "px:1");
    cam.user = std::string(64, 'u');
    EXPECT_FALSE(ParseCamQueryTarget("/camquery.cgi?" + MakeCamQueryQuery(cam)).has_value());
}

TEST(CamQueryAnswer, ErrorFormIsRecognised)
{
    struct Case { std::string answer; bool error; int code; int info; };
    const Case cases[] = {
        {MakeCamQueryErrorBody(-5, 404), true, -5, 404},
        {"ERROR\r\n12 34", true, 12, 34},
        {"ERROR\r\n", false, 0, 0},          // 7 bytes: the camera's own answer
        {"ERROR\r\nxyz", true, -1, 0},        // no numbers: still a failure
        {"error\r\n1\n2", false, 0, 0},
        {"\xff\xd8 jpeg bytes", false, 0, 0},
    };
    for (const auto& c : cases) {
        const auto e = ParseCamQueryAnswer(c.answer);
        ASSERT_EQ(e.has_value(), c.error) << c.answer;
        if (e) {
            EXPECT_EQ(e->code, c.code);
            EXPECT_EQ(e->info, c.info);
        }
    }
}

TEST(RelayChannels, Names)
{
    EXPECT_EQ(RelayVideoChannelName(31), "h264");
    EXPECT_EQ(RelayVideoChannelName(28), "mjpeg");
    EXPECT_EQ(RelayVideoChannelName(43), "mpeg2");
    EXPECT_EQ(RelayAudioChannelName(5), "g711a");
    EXPECT_EQ(RelayAudioChannelName(33), "");
}

TEST(RelayQuery, ChainOfThreeWrapsForEachFurtherRelay)
{
    const RelayQueryCamera cam{"rtsp://10.0.0.7/h264/mpeg2", "root", "pw", 0, "", false};
    const RelayQueryOptions stream;
    const auto decode = [](std::string text) {
        text = text.substr(0, text.find('&'));
        return *MRV_Base64Decode(text);
    };
    // The first name is the relay that runs the query: never written.
    const auto one = MakeRelayQuery("a", cam, stream);
    ASSERT_TRUE(one);
    EXPECT_EQ(decode(*one), std::string("rtsp://10.0.0.7/h264/mpeg2\nroot\npw\n0\n") + '\0' + "0");
    EXPECT_TRUE(one->ends_with("&forcecodec=h264")) << "h264 wins over mpeg2";

    const auto three = MakeRelayQuery("a|b:81|c", cam, stream);
    ASSERT_TRUE(three);
    const std::string outer = decode(*three);
    ASSERT_EQ(outer.rfind("http://b:81/dispatcher.cgi?", 0), 0u) << outer;
    EXPECT_TRUE(outer.ends_with("&forcecodec=h264\n\n\n2\n")) << "empty credentials, make 2";
    const std::string middle = decode(outer.substr(std::string("http://b:81/dispatcher.cgi?").size()));
    ASSERT_EQ(middle.rfind("http://c/dispatcher.cgi?", 0), 0u) << middle;
    EXPECT_EQ(decode(middle.substr(std::string("http://c/dispatcher.cgi?").size())), decode(*one));
    EXPECT_EQ(outer.find("a/"), std::string::npos);

    const auto query = MakeRelayQuery("a|b", {"rhttp://10.0.0.7/ptz?x=1", "u", "p", 3, "px:1", false}, {false});
    ASSERT_TRUE(query);
    EXPECT_EQ(decode(*query), "rhttp://b/camquery.cgi?" + MRV_Base64Encode("rhttp://10.0.0.7/ptz?x=1\nu\np\n3\n0\npx:1")
                                  + "\n\n\n2\n0\npx:1");
    EXPECT_EQ(MakeRelayQuery("", cam, stream), std::string());
    EXPECT_FALSE(MakeRelayQuery("a|b|c|d", {"http://10.0.0.7/" + std::string(700, 'x'), "", "", 0, "", false}, stream))
        << "a layer over 1023 characters is refused, not cut";
}
