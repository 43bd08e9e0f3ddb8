// A tunnel against the outside relay's stand-ins and a camera on loopback.
#include "CTunnel.h"
#include "LogMessage.h"

#include "PnpTestSupport.h"

#include <set>

using namespace mrv::pnpclient;
using namespace mrv::pnpclient::test;

namespace {

// A loopback port nobody listens on.
std::uint16_t closedPort()
{
    mrv::testpeers::TcpServer gone([](int) {});
    const int port = gone.port();
    gone.stop();
    return static_cast<std::uint16_t>(port);
}

// A tunnel for a virtual camera of kind 1 (view 2): identifier 112345670005,
// requests to localhost with "group=2".
struct TunnelRig {
    explicit TunnelRig(std::vector<std::string> relayOptions = {"--mask", "1"}, bool holdOpen = false)
        : relay(std::move(relayOptions))
        , camera("HTTP/1.0 200 OK\r\n\r\nhello camera", holdOpen)
    {
        OpenLog();
        tunnel.SetCamera("112345670005", static_cast<std::uint16_t>(camera.port()), closedPort(), "group=2");
        tunnel.SetLookupHost("127.0.0.1", static_cast<std::uint16_t>(relay.lookupPort));
        tunnel.Start();
    }
    ~TunnelRig()
    {
        tunnel.Stop();
        CloseLog();
    }
    // Asks for a connection; its id.
    int open()
    {
        relay.send("open");
        const auto accepted = relay.waitLine("MSG type=2 ");
        return accepted ? std::stoi(RelayFixture::field(*accepted, "id")) : 0;
    }

    PnpHome home;
    RelayFixture relay;
    CameraPeer camera;
    CTunnel tunnel;
};

} // namespace

TEST(Tunnel, RegistersAndCarriesAMaskedRequestWithTheCamerasParameters)
{
    TunnelRig rig;
    ASSERT_NE(rig.relay.lookupPort, 0);
    ASSERT_TRUE(rig.relay.waitLine("LOOKUP mac=112345670005"));
    const auto registered = rig.relay.waitLine("REGISTER ");
    ASSERT_TRUE(registered);
    EXPECT_EQ(RelayFixture::field(*registered, "mac"), "112345670005");
    EXPECT_NE(RelayFixture::field(*registered, "seed"), "0") << "with the flag every message is masked";
    ASSERT_TRUE(rig.home.waitForText("logs/PnPClient.log", "Connected to service!"));

    const int id = rig.open();
    ASSERT_NE(id, 0);
    // The relay's bytes arrive masked; the camera gets them in clear, with
    // the view's parameter in the first request line.
    rig.relay.sendData(id, "GET /video.cgi HTTP/1.0\r\n\r\n");
    const auto request = rig.camera.request(0);
    ASSERT_TRUE(request);
    EXPECT_EQ(*request, "GET /video.cgi?group=2 HTTP/1.0\r\n\r\n");
    const auto reply = rig.relay.waitLine("MSG type=16 id=" + std::to_string(id));
    ASSERT_TRUE(reply);
    EXPECT_EQ(RelayFixture::field(*reply, "data"), "HTTP/1.0 200 OK\r\n\r\nhello camera");
    EXPECT_NE(RelayFixture::field(*reply, "seed"), "0");
    // The camera closed: the connection closes at the relay too.
    ASSERT_TRUE(rig.relay.waitLine("MSG type=4 id=" + std::to_string(id) + " "));

    // A query in the path gets "&"; an RTSP request goes to the RTSP port
    // (where nobody listens): the relay hears of the failure.
    const int second = rig.open();
    rig.relay.sendData(second, "GET /image.jpg?a=1 HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(rig.camera.request(1));
    EXPECT_EQ(*rig.camera.request(1), "GET /image.jpg?a=1&group=2 HTTP/1.0\r\n\r\n");
    const int rtsp = rig.open();
    rig.relay.sendData(rtsp, "OPTIONS rtsp://x/ RTSP/1.0\r\nX: a HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(rig.relay.waitLine("MSG type=4 id=" + std::to_string(rtsp) + " "));
    EXPECT_TRUE(rig.home.waitForText("logs/PnPClient.log", "Unable to connect to webserver. Closing Connection"));
}

TEST(Tunnel, RefusesThe129thConnectionAndAnswersUnknownIds)
{
    TunnelRig rig(std::vector<std::string>{});
    ASSERT_TRUE(rig.relay.waitLine("REGISTER "));
    ASSERT_TRUE(rig.home.waitForText("logs/PnPClient.log", "Connected to service!"));
    for (int i = 0; i < 129; ++i)
        rig.relay.send("open");
    for (int i = 0; i < 128; ++i)
        ASSERT_TRUE(rig.relay.waitLine("MSG type=2 ")) << i;
    const auto refused = rig.relay.waitLine("MSG type=4 ");
    ASSERT_TRUE(refused);
    EXPECT_EQ(RelayFixture::field(*refused, "id"), "0");
    EXPECT_EQ(RelayFixture::field(*refused, "seed"), "0") << "without the flag nothing is masked";

    // A close of a connection id the tunnel never gave: a log line, no answer
    // beyond that; a close of a free slot still gets the keep-alive answer.
    rig.relay.send("close 12345");
    ASSERT_TRUE(rig.home.waitForText("logs/PnPClient.log", "Incorrect connection id"));
    rig.relay.send("close 65536");
    ASSERT_TRUE(rig.relay.waitLine("MSG type=128 id=0"));
}

TEST(Tunnel, ServesEveryConnectedSlot)
{
    // 70 connections the camera keeps open: the answers on slots beyond the
    // first 64 come through as well.
    TunnelRig rig(std::vector<std::string>{}, true);
    ASSERT_TRUE(rig.relay.waitLine("REGISTER "));
    ASSERT_TRUE(rig.home.waitForText("logs/PnPClient.log", "Connected to service!"));
    std::vector<int> ids;
    for (int i = 0; i < 70; ++i) {
        ids.push_back(rig.open());
        ASSERT_NE(ids.back(), 0);
    }
    for (int id : ids)
        rig.relay.sendData(id, "GET /a HTTP/1.0\r\n\r\n");
    std::set<int> answered;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const auto line = rig.relay.waitLine("MSG type=16 ");
        ASSERT_TRUE(line) << answered.size() << " answers";
        answered.insert(std::stoi(RelayFixture::field(*line, "id")));
    }
    EXPECT_EQ(answered, std::set<int>(ids.begin(), ids.end()));
}

TEST(Tunnel, SendsAKeepAliveAfterSilenceAndReconnectsWhenTheRelayStaysSilent)
{
    TunnelRig rig(std::vector<std::string>{});
    rig.tunnel.SetServeCycle(100); // ten silent waits: one second
    ASSERT_TRUE(rig.relay.waitLine("REGISTER "));
    ASSERT_TRUE(rig.relay.waitLine("MSG type=128 id=0 "));
    // No answer from the relay: after another silent stretch, a new
    // connection and registration.
    ASSERT_TRUE(rig.relay.waitLine("DISCONNECTED"));
    ASSERT_TRUE(rig.relay.waitLine("REGISTER "));
    const std::string log = rig.home.read("logs/PnPClient.log");
    EXPECT_NE(log.find("No KeepAlive from server"), std::string::npos) << log;
}

TEST(Tunnel, ReconnectsAfterAHeaderAnnouncingMoreThan8192Bytes)
{
    TunnelRig rig(std::vector<std::string>{});
    ASSERT_TRUE(rig.relay.waitLine("REGISTER "));
    const int id = rig.open();
    ASSERT_NE(id, 0);
    // magic, id 0, type 8, length 8193, seed 0
    rig.relay.send("raw ff00ff00000000000800000001200000" "00000000");
    ASSERT_TRUE(rig.relay.waitLine("DISCONNECTED"));
    ASSERT_TRUE(rig.relay.waitLine("REGISTER "));
    EXPECT_TRUE(rig.home.waitForText("logs/PnPClient.log", "Connection to service closed. Reconnecting..."));
    // The connections of the lost relay connection are gone: slot ids start
    // over.
    EXPECT_EQ(rig.open(), id);
}

TEST(Tunnel, HardwareAddressFromTheIdentifierOrTheAddressTable)
{
    PnpHome home;
    OpenLog();
    CameraPeer camera;
    const auto table = home.dir() / "arp";
    std::ofstream(table) << "IP address       HW type     Flags       HW address            Mask     Device\n"
                            "127.000.0.01     0x1         0x2         a0:b1:c2:d3:e4:f5     *        lo\n";
    CTunnel tunnel;
    tunnel.SetArpTable(table);
    const auto port = static_cast<std::uint16_t>(camera.port());
    struct Case {
        std::string address;
        bool found;
        std::array<std::uint8_t, 6> mac;
    } cases[] = {
        {"0A0000010203", true, {0x0A, 0x00, 0x00, 0x01, 0x02, 0x03}}, // an identifier, no probe
        // Twelve characters with dots is an address: probed, then looked up.
        {"127.000.0.01", true, {0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5}},
        {"127.0.0.1", false, {}}, // reachable, not in the table
        {"0A00000102GZ", false, {}},
    };
    for (const auto& c : cases) {
        std::array<std::uint8_t, 6> mac{};
        EXPECT_EQ(tunnel.GetHardwareAddress(c.address, port, mac), c.found) << c.address;
        if (c.found) {
            EXPECT_EQ(mac, c.mac) << c.address;
        }
    }
    EXPECT_TRUE(home.waitForText("logs/PnPClient.log", "Unable to get MAC address"));
    CloseLog();
}

TEST(Tunnel, AStopEndsAWaitForASilentLookupService)
{
    PnpHome home;
    OpenLog();
    // A lookup service that takes the request and never answers.
    std::atomic<int> asked{0};
    mrv::testpeers::TcpServer silent([&](int fd) {
        mrv::testpeers::readRequestHeader(fd);
        ++asked;
        char c;
        ::recv(fd, &c, 1, 0); // until the server stops
    });
    {
        CTunnel tunnel;
        tunnel.SetCamera("0A0000010203", 80, 554, "");
        tunnel.SetLookupHost("127.0.0.1", static_cast<std::uint16_t>(silent.port()));
        tunnel.Start();
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (asked == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        ASSERT_EQ(asked, 1);
        tunnel.Stop(); // returns although the lookup service is still silent
        EXPECT_TRUE(tunnel.IsFinished());
    }
    silent.stop();
    EXPECT_EQ(home.read("logs/PnPClient.log").find("Service address"), std::string::npos);
    CloseLog();
}
