// The session handlers (Canon, Cisco, ZTE) and the Honeywell handler against
// the scripted camera that speaks their session protocols: each request's
// steps, in order, as the camera logged them.
#include "Falloway/CCamQuery.h"
#include "Falloway/CCanon.h"
#include "Falloway/CCisco.h"
#include "Falloway/CHoneywell.h"
#include "Falloway/CZTE.h"
#include "TestPeer.h"

#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <future>
#include <mrv/test/TestPaths.h>

namespace mrv::falloway {
namespace {

using test::Peer;

// "ad min" / "p&ss": a login that changes a query or a form unless encoded.
const std::string kLogin = "ad%20min:p%26ss";

struct SessionRun {
    int32_t code;
    int32_t info;
    std::string answer;
    std::vector<std::string> steps; // "METHOD path" as the camera got them
    QJsonArray log;
};

class SessionPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensureApp();
        ASSERT_GT(peer.port(), 0);
        session(R"({"user": "ad min", "password": "p&ss"})");
    }
    void session(const QByteArray& json) { peer.control("/__ctl/session", json); }

    SessionRun run(CCamera& handler, const std::string& path, const std::string& login = kLogin)
    {
        SessionRun r;
        handler.setTimeout(5000);
        r.code = handler.request(peer.base(login) + path, HTTP_GET, nullptr, 0);
        r.info = handler.info();
        r.answer = handler.answer();
        r.log = peer.takeLog();
        for (const auto& entry : r.log)
            r.steps.push_back(entry.toObject()["method"].toString().toStdString() + " "
                              + entry.toObject()["path"].toString().toStdString());
        return r;
    }

    Peer peer{"session_peer.py"};
};

using Steps = std::vector<std::string>;

TEST_F(SessionPeer, CanonWrapsTheRequestInAWebViewSession)
{
    peer.route("/camera/info", 200, "tilt=0");
    peer.route("/camera/ptz?pan=1", 200, "moved");
    CCanon canon;
    SessionRun r = run(canon, "/camera/info");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.answer, "tilt=0");
    EXPECT_EQ(r.steps, (Steps{"GET /-wvhttp-01-/OpenCameraServer",
                              "GET /-wvhttp-01-/GetCameraControl?connection_id=a1b2c3d4e",
                              "GET /camera/info?connection_id=a1b2c3d4e",
                              "GET /-wvhttp-01-/ReleaseCameraControl?connection_id=a1b2c3d4e",
                              "GET /-wvhttp-01-/CloseCameraServer?connection_id=a1b2c3d4e"}));

    r = run(canon, "/camera/ptz?pan=1");
    EXPECT_EQ(r.answer, "moved");
    ASSERT_EQ(r.steps.size(), 5u);
    EXPECT_EQ(r.steps[2], "GET /camera/ptz?pan=1&connection_id=a1b2c3d4e");

    // The camera's own control CGI needs no session.
    peer.route("/-/control.cgi?zoom=3", 200, "zoomed");
    r = run(canon, "/-/control.cgi?zoom=3");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.answer, "zoomed");
    EXPECT_EQ(r.steps, (Steps{"GET /-/control.cgi?zoom=3"}));
}

TEST_F(SessionPeer, CanonFailures)
{
    CCanon canon;
    // An id longer than nine characters is refused before anything else.
    session(R"({"canon_id": "abcdefghij"})");
    SessionRun r = run(canon, "/camera/info");
    EXPECT_EQ(r.code, -1);
    EXPECT_EQ(r.steps, (Steps{"GET /-wvhttp-01-/OpenCameraServer"}));

    session(R"({"canon_id": "a1b2c3d4e", "fail": ["control"]})");
    r = run(canon, "/camera/info");
    EXPECT_EQ(r.code, -1);
    EXPECT_EQ(r.info, 500);
    EXPECT_EQ(r.steps, (Steps{"GET /-wvhttp-01-/OpenCameraServer",
                              "GET /-wvhttp-01-/GetCameraControl?connection_id=a1b2c3d4e",
                              "GET /-wvhttp-01-/CloseCameraServer?connection_id=a1b2c3d4e"}));

    // A camera request the camera refuses: its status, and the session is
    // still closed.
    session(R"({"fail": []})");
    r = run(canon, "/camera/missing");
    EXPECT_EQ(r.code, -1);
    EXPECT_EQ(r.info, 404);
    EXPECT_EQ(r.steps.size(), 5u);
}

TEST_F(SessionPeer, AnAbortDuringTheCameraRequestIsReportedAndEndsTheSession)
{
    peer.route("/camera/held", 200, "late", {{"hold", true}});
    CCanon canon;
    canon.setTimeout(60000);
    auto result = std::async(std::launch::async, [&] {
        return canon.request(peer.base(kLogin) + "/camera/held", HTTP_GET, nullptr, 0);
    });
    ASSERT_EQ(peer.held(1, 30000), 1) << "the camera never got the request";
    canon.abort();
    EXPECT_EQ(result.get(), 12017);
    // Neither release nor close: the connection is gone.
    const QJsonArray log = peer.takeLog();
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log.last().toObject()["path"].toString(), "/camera/held?connection_id=a1b2c3d4e");
}

TEST_F(SessionPeer, CiscoLogsInForItsXmlInterfaceOnly)
{
    peer.route("/Config.xml?get=1", 200, "<Config/>");
    peer.route("/img/snapshot.cgi", 200, "JPEG");
    CCisco cisco;
    SessionRun r = run(cisco, "/Config.xml?get=1");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.answer, "<Config/>");
    EXPECT_EQ(r.steps, (Steps{"GET /System.xml?version=1.0&action=login&userName=ad%20min&password=p%26ss",
                              "GET /Config.xml?get=1&sessionID=CS42",
                              "GET /System.xml?version=1.0&action=logout&sessionID=CS42"}));

    r = run(cisco, "/img/snapshot.cgi");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.answer, "JPEG");
    EXPECT_EQ(r.steps, (Steps{"GET /img/snapshot.cgi"}));

    // A login answer without a session id, or with one too long to keep.
    for (const char* id : {"", "0123456789abcdef"}) {
        session(QJsonDocument(QJsonObject{{"cisco_id", id}}).toJson());
        r = run(cisco, "/Config.xml?get=1");
        EXPECT_EQ(r.code, -1) << id;
        EXPECT_EQ(r.info, 0) << id;
        EXPECT_EQ(r.steps.size(), 1u) << id;
    }
}

TEST_F(SessionPeer, ZteLogsInByFormAndCarriesTheCookie)
{
    peer.route("/getpage.gch?pid=1", 200, "page");
    peer.route("/video.cgi", 200, "plain");
    CZTE zte;
    SessionRun r = run(zte, "/getpage.gch?pid=1");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.answer, "page");
    EXPECT_EQ(r.steps, (Steps{"POST /login.gch?op=1", "GET /getpage.gch?pid=1",
                              "GET /logout.gch?iptvloginname=ad%20min"}));
    EXPECT_EQ(r.log[0].toObject()["body"].toString(), "name=ad%20min&password=p%26ss");
    EXPECT_TRUE(r.log[0].toObject()["content_type"].isNull());
    EXPECT_EQ(r.log[1].toObject()["cookie"].toString(), "sessionid=Z77");
    EXPECT_EQ(r.log[2].toObject()["cookie"].toString(), "sessionid=Z77");

    // A failed logout leaves the request's result and answer alone.
    session(R"({"fail": ["logout"]})");
    r = run(zte, "/getpage.gch?pid=1");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.answer, "page");
    EXPECT_EQ(r.steps.size(), 3u);

    session(R"({"fail": [], "zte_id": "0123456789abcdef"})");
    r = run(zte, "/getpage.gch?pid=1");
    EXPECT_EQ(r.code, -1);
    EXPECT_EQ(r.steps, (Steps{"POST /login.gch?op=1"}));

    r = run(zte, "/video.cgi");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.answer, "plain");
    EXPECT_EQ(r.steps, (Steps{"GET /video.cgi"}));
}

// Every XML body the handler posts reads as a document.
void expectWellFormed(const QJsonArray& log)
{
    for (const auto& entry : log) {
        const QJsonObject o = entry.toObject();
        if (o["method"].toString() != "POST")
            continue;
        EXPECT_EQ(o["content_type"].toString(), "text/xml");
        QTemporaryFile file;
        ASSERT_TRUE(file.open());
        file.write(o["body"].toString().toUtf8());
        file.flush();
        const auto lint = mrv::test::runProgram({"xmllint", "--noout", file.fileName().toStdString()}, 30000);
        EXPECT_EQ(lint.exit, 0) << o["body"].toString().toStdString() << lint.err;
    }
}

TEST_F(SessionPeer, HoneywellPostsItsSettingsAfterALogin)
{
    CHoneywell honeywell;
    SessionRun r = run(honeywell, "/equip2/getmodel");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.answer, std::string("HCD554IP\0", 9));
    EXPECT_EQ(r.steps, (Steps{"GET /goform/loginHTTPAction?lstUser=ad%20min&txtPassword=p%26ss",
                              "POST /goform/loginHTTPAction", "POST /goform/loginHTTPAction"}));
    EXPECT_EQ(r.log[1].toObject()["body"].toString(), "<DeviceSettings/>");
    EXPECT_EQ(r.log[2].toObject()["body"].toString(), "<CameraSettings/>");
    expectWellFormed(r.log);

    r = run(honeywell, "/equip/getmac");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.answer, std::string("00:40:84:01:02:03\0", 18));
    EXPECT_EQ(r.steps.front(), "GET /cgi-bin/loginHTTPAction?lstUser=ad%20min&txtPassword=p%26ss");

    r = run(honeywell, "/equip/ptzcommand?0102030405060708AB");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.answer, std::string("OK\0", 3));
    ASSERT_EQ(r.steps.size(), 2u);
    EXPECT_EQ(r.log[1].toObject()["body"].toString(), "<PTZCommand>0102030405060708AB</PTZCommand>");
    expectWellFormed(r.log);

    // Only a whole telemetry command of hex digits is sent.
    for (const char* command : {"0102030405060708A", "0102030405060708AB0", "<a/>0405060708AB00"}) {
        r = run(honeywell, std::string("/equip/ptzcommand?") + command);
        EXPECT_EQ(r.code, -1) << command;
        EXPECT_TRUE(r.steps.empty()) << command;
        EXPECT_EQ(r.answer, std::string("OK\0", 3)) << command;
    }

    // The commands report their exchange's failure.
    r = run(honeywell, "/equip2/getmodel", "ad%20min:wrong");
    EXPECT_EQ(r.code, -1);
    EXPECT_EQ(r.info, 401);
    EXPECT_EQ(r.steps.size(), 1u);

    // Outside the two families: the URL as it is, without a login.
    peer.route("/cgi-bin/snapshot.cgi", 200, "JPEG");
    r = run(honeywell, "/cgi-bin/snapshot.cgi");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.answer, "JPEG");
    EXPECT_EQ(r.steps, (Steps{"GET /cgi-bin/snapshot.cgi"}));
}

TEST(Honeywell, ModelNames)
{
    struct Case {
        const char *product, *model, *name;
    };
    const Case cases[] = {
        {"SEYMOUR", "1", "HCD554IP"}, {"SEYMOUR", "2", "HCS554IP"}, {"CYPRESS", "", "HD4DIP"},
        {"CYPRESSII", "", "HD3MDIP"}, {"ACUIX", "1", "ACUIX IP"},    {"HD55IPX", "1", "HD55IPX"},
        {"", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CHoneywell::modelName(c.product, c.model), c.name) << c.product << " " << c.model;
    EXPECT_EQ(CHoneywell::elementText("<a><b><Model>7</Model></b></a>", "Model"), "7");
    EXPECT_EQ(CHoneywell::elementText("<a/>", "Model"), "");
    EXPECT_EQ(CHoneywell::elementText("<Model>" + std::string(128, 'x') + "</Model>", "Model"), std::nullopt);
}

TEST_F(SessionPeer, MrvtoolGetsTheHoneywellModel)
{
    const auto tool = mrv::test::runProgram({mrv::test::program("mrvtool"), "camquery", "--brand", "honeywell", "--ip",
                                             "127.0.0.1", "--port", std::to_string(peer.port()), "--user", "ad min",
                                             "--password", "-", "--text", "/equip2/getmodel"},
                                            30000, "p&ss\n");
    EXPECT_EQ(tool.exit, 0) << tool.err;
    EXPECT_EQ(tool.out, "code=0 info=0\nHCD554IP\n");
}

} // namespace
} // namespace mrv::falloway
