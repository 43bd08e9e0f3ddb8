// The Bosch handler against an RCP+ camera: the tags, types, numbers and
// payloads each generic command becomes, and the telemetry frames of the PTZ
// commands.
#include "Falloway/CBosch.h"
#include "TestPeer.h"

#include <gtest/gtest.h>

namespace mrv::falloway {
namespace {

using test::Peer;

// One RCP+ request as the camera logged it: "command type direction num payload".
std::string rcpLine(const QJsonValue& v)
{
    const QJsonObject o = v.toObject();
    std::string line = (o["command"].toString() + " " + o["type"].toString() + " " + o["direction"].toString() + " "
                        + o["num"].toString())
                           .toStdString();
    if (!o["payload"].toString().isEmpty())
        line += " " + o["payload"].toString().toStdString();
    return line;
}

class RcpPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensureApp();
        ASSERT_GT(peer.port(), 0);
    }
    // Runs the command and returns the RCP+ requests after the registration.
    std::vector<std::string> run(const std::string& path, int32_t expectedCode, const std::string& login = {})
    {
        const int32_t code = bosch.request(peer.base(login) + path, HTTP_GET, nullptr, 0);
        EXPECT_EQ(code, expectedCode) << path;
        std::vector<std::string> lines;
        for (const auto& v : peer.takeLog())
            lines.push_back(rcpLine(v));
        if (!lines.empty()) {
            EXPECT_EQ(lines.front(), "0xff00 0x0c WRITE 0") << path;
            lines.erase(lines.begin());
        }
        return lines;
    }
    void tags(const QByteArray& json) { peer.control("/__ctl/tags", json); }

    Peer peer{"rcpp_peer.py"};
    CBosch bosch;
};

using Lines = std::vector<std::string>;

TEST_F(RcpPeer, Commands)
{
    struct Case {
        std::string path;
        Lines requests;
        std::string answer;
    };
    const Case cases[] = {
        {"/getmodel", {"0x002e 0x10 READ 1"}, "BOSCH VIPX1 Video Server"},
        {"/getmac", {"0x00bc 0x0c READ 1"}, std::string("\x00\x04\x63\x01\xa2\xb3", 6)},
        {"/getsnapshot?camera=2", {"0x099e 0x0c READ 2 0x01"}, std::string("\xff\xd8\xff\xe0\x00\x10JFIF\xff\xd9", 12)},
        {"/setoutput?output=2&state=1", {"0x01c1 0x00 WRITE 2 0x01"}, ""},
        {"/getoutput?output=2", {"0x01c1 0x00 READ 2"}, "\x01"},
        {"/getinput?input=3", {"0x01c0 0x00 READ 3"}, "\x01"},
        {"/getmdalarm?camera=1", {"0x01c3 0x00 READ 1"}, std::string("\0", 1)},
        {"/getvideostatus?camera=1", {"0x01c2 0x00 READ 1"}, "\x01"},
        {"/getdate",
         {"0x002a 0x02 READ 1", "0x0029 0x01 READ 1", "0x0028 0x01 READ 1", "0x002d 0x01 READ 1",
          "0x002c 0x01 READ 1", "0x002b 0x01 READ 1"},
         "20240131235959"},
        {"/setdate?date=20251207080910",
         {"0x002a 0x02 WRITE 1 0x07e9", "0x0029 0x01 WRITE 1 0x0c", "0x0028 0x01 WRITE 1 0x07",
          "0x002d 0x01 WRITE 1 0x08", "0x002c 0x01 WRITE 1 0x09", "0x002b 0x01 WRITE 1 0x0a"},
         ""},
        {"/getidistance?coder=0", {"0x0600 0x08 READ 1", "0x0604 0x08 READ 3"}, std::string("\0\0\0\x2a", 4)},
        {"/setidistance?coder=2&value=9", {"0x0600 0x08 READ 2", "0x0604 0x08 WRITE 3 0x00000009"}, ""},
        {"/setdecsource?sourcecoder=1&sourceline=2&decodercoder=3&decoderline=4&sourcecodec=h264&sourceip=10.1.2.3",
         {"0x09a2 0x0c READ 4", "0x09a2 0x0c WRITE 4 0x000201020304",
          "0xffcc 0x0c WRITE 0 0x0a010203000002010304000001020001"},
         ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.path, 0), c.requests) << c.path;
        EXPECT_EQ(bosch.answer(), c.answer) << c.path;
    }
    // The date written reads back.
    run("/getdate", 0);
    EXPECT_EQ(bosch.answer(), "20251207080910");
}

TEST_F(RcpPeer, PtzFramesAfterTheDomesProtocol)
{
    // The protocol is read once per handler; Pelco-D here.
    EXPECT_EQ(run("/gotopreset?camera=1&preset=5", 0),
              (Lines{"0x01f1 0x01 READ 1", "0xffdd 0x0c WRITE 1 0x00000000ff01000700050d"}));
    EXPECT_EQ(run("/movedir?camera=2&dir=UpLeft", 0), (Lines{"0xffdd 0x0c WRITE 1 0x00000000ff02000cffff0c"}));
    // Right at full speed, down at 102, no zoom inside the dead zone.
    EXPECT_EQ(run("/continuousptz?camera=1&pan=150&tilt=-40&zoom=10", 0),
              (Lines{"0xffdd 0x0c WRITE 1 0x00000000ff010012ff6678"}));
    EXPECT_EQ(run("/movedir?camera=1&dir=sideways", 0), Lines{});
    EXPECT_EQ(run("/ptzcommand?command=A0010203F", 0), (Lines{"0xffdd 0x0c WRITE 1 0x00000000a0010203"}));

    // A dome that reports no protocol gets the short framing; Pelco-P.
    CBosch fresh;
    tags(R"({"fail": ["0x01f1"]})");
    EXPECT_EQ(fresh.request(peer.base() + "/setpreset?camera=1&preset=5", HTTP_GET, nullptr, 0), 0);
    Lines lines;
    for (const auto& v : peer.takeLog())
        lines.push_back(rcpLine(v));
    EXPECT_EQ(lines.back(), "0xffdd 0x0c WRITE 1 0x0000000086000007040516");
    tags(R"({"fail": [], "0x01f1": "03"})");
    CBosch pelcoP;
    EXPECT_EQ(pelcoP.request(peer.base() + "/movedir?camera=1&dir=stop", HTTP_GET, nullptr, 0), 0);
    lines.clear();
    for (const auto& v : peer.takeLog())
        lines.push_back(rcpLine(v));
    EXPECT_EQ(lines.back(), "0xffdd 0x0c WRITE 1 0x00000000a00000000000af0f");
    // A protocol without a framing sends nothing.
    tags(R"({"0x01f1": "07"})");
    CBosch other;
    EXPECT_EQ(other.request(peer.base() + "/movedir?camera=1&dir=up", HTTP_GET, nullptr, 0), 1);
    lines.clear();
    for (const auto& v : peer.takeLog())
        lines.push_back(rcpLine(v));
    EXPECT_EQ(lines.back(), "0x01f1 0x01 READ 1");
}

TEST_F(RcpPeer, Failures)
{
    tags(R"({"fail": ["0x00bc"]})");
    EXPECT_EQ(run("/getmac", 1), (Lines{"0x00bc 0x0c READ 1"}));
    EXPECT_EQ(run("/unknown", 1), Lines{});
    EXPECT_EQ(bosch.request(peer.base() + "/getmodel", HTTP_POST, nullptr, 0), 1);
    EXPECT_EQ(run("/setdate?date=2024", 1), Lines{});

    // The camera's login: without it, no session.
    tags(R"({"login": {"user": "service", "password": "p@ss"}})");
    EXPECT_EQ(run("/getmodel", 1), (Lines{}));
    EXPECT_EQ(run("/getmodel", 0, "service:p%40ss"), (Lines{"0x002e 0x10 READ 1"}));
    EXPECT_EQ(bosch.answer(), "BOSCH VIPX1 Video Server");

    // Nobody listening.
    const std::string closed = "http://127.0.0.1:1/getmodel";
    EXPECT_EQ(bosch.request(closed, HTTP_GET, nullptr, 0), 1);
}

TEST(BoschModels, ModelTable)
{
    struct Case {
        std::string reply, name;
    };
    const Case cases[] = {
        {"F00001", "BOSCH VIPX1 Video Server"}, {std::string("F000965\0", 8), "BOSCH Flexidome IP 4000"},
        {"21", "UNKNOWN"}, {"20", "VCS VideoJet 8000 Encoder"}, {"D0", "VCS VideoJet 8004 Encoder"},
        {"F000zz", "UNKNOWN"}, {"", "UNKNOWN"}, {"F0", "UNKNOWN"}, {"E0", "UNKNOWN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CBosch::modelName(c.reply), c.name) << c.reply;
}

} // namespace
} // namespace mrv::falloway
