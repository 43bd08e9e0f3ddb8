// The Equitel handler against a device on loopback: text commands on the
// text port after its greeting, Pelco-D telemetry on the PTZ port.
#include "Falloway/CCamQuery.h"
#include "Falloway/CEquitel.h"
#include "TestPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace mrv::falloway {
namespace {

using test::Peer;

class EquitelPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensureApp();
        ASSERT_GT(peer.port(), 0);
        equitel.setPortsForTest(static_cast<uint16_t>(peer.value("text")), static_cast<uint16_t>(peer.value("ptz")));
        equitel.setTimeout(5000);
    }
    // The exchanges the device saw, once there are `count`.
    QJsonArray exchanges(int count)
    {
        return QJsonDocument::fromJson(
                   peer.control("/__ctl/log?clear=1&wait_ms=30000&at_least=" + std::to_string(count), {}).c_str())
            .array();
    }
    int32_t run(const std::string& path) { return equitel.request("http://127.0.0.1:80" + path, HTTP_GET, nullptr, 0); }

    Peer peer{"equitel_peer.py"};
    CEquitel equitel;
};

TEST_F(EquitelPeer, TextCommandsAnswerAsTextOnly)
{
    peer.control("/__ctl/set", R"({"answers": {"GETMODEL": "EQ-2000\r\n"}})");
    EXPECT_EQ(run("/Command.cgi?GETMODEL"), 0);
    EXPECT_EQ(exchanges(1)[0].toObject()["data"].toString(), "GETMODEL\r\n");
    EXPECT_EQ(equitel.answer(), "EQ-2000\r\n");
    EXPECT_EQ(equitel.withAnswerBytes([](std::string_view a) { return a.size(); }), 0u);

    // 31 characters go; 32 are refused before any connection.
    const std::string longest(31, 'A');
    EXPECT_EQ(run("/command.cgi?" + longest + " ignored"), 0);
    EXPECT_EQ(exchanges(1)[0].toObject()["data"].toString().toStdString(), longest + "\r\n");
    EXPECT_EQ(equitel.answer(), "OK " + longest);
    EXPECT_EQ(run("/Command.cgi?" + longest + "B"), 1);
    EXPECT_EQ(run("/Command.cgi?" + longest), 0);
    EXPECT_EQ(exchanges(1).size(), 1) << "the refused command reached the device";
}

TEST_F(EquitelPeer, PtzCommandsSendPelcoDFrames)
{
    struct Case {
        std::string path, frame;
    };
    const Case cases[] = {
        {"/movedir?dir=stop&camera=1", "FF010000000001"},
        {"/continuousptz?pan=-50&camera=1", "FF0100047F0084"},
        {"/gotopreset?camera=1&preset=5", "FF01000700050D"},
        {"/setpreset?camera=2&preset=9", "FF02000300090E"},
        {"/ptzcommand?command=A00102", "A00102"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.path), 0) << c.path;
        const QJsonObject e = exchanges(1)[0].toObject();
        EXPECT_EQ(e["port"].toString(), "ptz") << c.path;
        EXPECT_EQ(e["data"].toString().toStdString(), c.frame) << c.path;
        EXPECT_EQ(equitel.answer(), "") << c.path;
    }
    EXPECT_EQ(run("/movedir?dir=nowhere"), 0);
    EXPECT_EQ(run("/zoom?x=1"), 1);
    EXPECT_EQ(equitel.request("http://localhost/movedir?dir=up", HTTP_GET, nullptr, 0), 2);
    EXPECT_EQ(equitel.request("http://127.0.0.1/movedir?dir=up", HTTP_POST, nullptr, 0), 1);
    EXPECT_EQ(exchanges(0).size(), 0);
}

TEST_F(EquitelPeer, ASilentDeviceTimesOutAndAnAbortEndsTheExchange)
{
    peer.control("/__ctl/set", R"({"hold": true})");
    equitel.setTimeout(1000);
    EXPECT_EQ(run("/Command.cgi?STATUS"), 4);
    exchanges(1);

    // With a long time-out, only the abort can end it.
    equitel.setTimeout(120000);
    const auto start = std::chrono::steady_clock::now();
    auto result = std::async(std::launch::async, [&] { return run("/Command.cgi?STATUS"); });
    ASSERT_EQ(exchanges(1).size(), 1) << "the device never got the command";
    equitel.abort();
    EXPECT_EQ(result.get(), 4);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    // Until rearmed, nothing more is sent.
    EXPECT_EQ(run("/movedir?dir=stop&camera=1"), 2);
    equitel.rearm();
    EXPECT_EQ(run("/movedir?dir=stop&camera=1"), 0);
}

TEST(Equitel, NobodyListening)
{
    CEquitel equitel;
    equitel.setPortsForTest(1, 1);
    EXPECT_EQ(equitel.request("http://127.0.0.1/Command.cgi?X", HTTP_GET, nullptr, 0), 2);
}

} // namespace
} // namespace mrv::falloway
