// The Pelco handler against the scripted camera: the HTTP API scripts and the
// SOAP services (checked by the camera for action, namespace and login).
#include "Falloway/CCamQuery.h"
#include "TestPeer.h"

#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace mrv::falloway {
namespace {

using test::Peer;

const std::string kPositionPage = "<pre>Array\n(\n    [x] => 1200\n    [y] => -300\n)\n</pre>";

// True when xmllint reads the text as well-formed XML.
bool wellFormed(const QString& xml)
{
    QTemporaryFile file;
    if (!file.open())
        return false;
    file.write(xml.toUtf8());
    file.flush();
    return mrv::test::runProgram({"xmllint", "--noout", file.fileName().toStdString()}, 30000).exit == 0;
}

class Pelco : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensureApp();
        ASSERT_GT(peer.port(), 0);
        peer.auth("basic", "ad min", "p@ss:");
        query.setBrand(CB_PELCO);
        query.setNetworkTimeout(5000);
    }
    int32_t run(const std::string& command, int32_t method = HTTP_GET)
    {
        QVariant result;
        query.OpenURLEx(QString::fromStdString(peer.base("ad%20min:p%40ss%3A") + command), method, QVariant(), RTPE_STRING,
                        &result);
        int32_t code = 0, info = 0;
        query.GetLastError(&code, &info);
        return code;
    }
    std::string answer()
    {
        QVariant a;
        query.GetResponse(RTPE_STRING, &a);
        return a.toString().toStdString();
    }
    // The requests that carried the login (the HTTP client asks without it
    // first and answers the camera's 401).
    static QJsonArray withLogin(const QJsonArray& log)
    {
        QJsonArray out;
        for (const auto& entry : log)
            if (entry.toObject()["authorization"].toString() == "Basic")
                out.append(entry);
        return out;
    }
    std::vector<std::string> paths(const QJsonArray& log)
    {
        std::vector<std::string> out;
        for (const auto& entry : withLogin(log))
            out.push_back(entry.toObject()["path"].toString().toStdString());
        return out;
    }
    // The fields of the last request of a SOAP operation.
    QJsonObject seen(const char* operation) { return peer.state()["pelco_seen"].toObject()[operation].toObject(); }

    Peer peer;
    CCamQuery query;
};

TEST_F(Pelco, ApiCommandsSendTheScriptsAndAnswerShortTexts)
{
    peer.route("/api/positioningControl.php?action=getPosition", 200, kPositionPage);
    peer.route("/api/lensControl.php?action=getMag", 200, "Mag=4\n");
    EXPECT_EQ(run("/GetPosition"), 0);
    EXPECT_EQ(answer(), "pan=1200\ntilt=-300\nzoom=4");
    // Both steps on one kept connection, with the (encoded) login accepted.
    const QJsonArray log = withLogin(peer.takeLog());
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].toObject()["client_port"], log[1].toObject()["client_port"]);

    peer.route("/api/lensControl.php?action=getMag", 200, "no magnification here");
    EXPECT_EQ(run("/GetPosition"), -1);
    peer.takeLog();

    struct ApiCase {
        std::string command;
        int32_t code;
        std::vector<std::string> sent;
    };
    const ApiCase cases[] = {
        {"/SetPosition?p=10&t=20", -1, {}},
        {"/SetPosition?p=10&t=-20&z=3", 0,
         {"/api/positioningControl.php?action=setPosition&x=10&y=-20", "/api/lensControl.php?action=setMag&mag=3"}},
        {"/ContinuousPTZ?x=5&z=-7", 0,
         {"/api/positioningControl.php?action=setVelocity&x=5&y=0", "/api/lensControl.php?action=zoom&zoom=1"}},
        {"/OnScreenPTZ?x=320&y=240", 0, {"/api/positioningControl.php?action=viewObject&x=320&y=240&z=1"}},
        {"/Zoom", 0, {}},
        {"/Zoom?z=0", 0, {}},
        {"/Zoom?z=-1", 0, {"/api/positioningControl.php?action=viewObject&z=66"}},
    };
    peer.route("*", 200, "OK");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(run(c.command), c.code);
        EXPECT_EQ(paths(peer.takeLog()), c.sent);
    }
    EXPECT_EQ(answer(), "OK"); // the API form leaves the camera's answer
    EXPECT_FALSE(query.KeepAliveMode());

    // Anything else is fetched as it stands; other methods are refused.
    peer.route("/getmodel", 200, "plain");
    EXPECT_EQ(run("/getmodel"), 0);
    EXPECT_EQ(answer(), "plain");
    EXPECT_EQ(run("/GetModelName", HTTP_PUT), 1);
    EXPECT_EQ(paths(peer.takeLog()), std::vector<std::string>{"/getmodel"});
}

TEST_F(Pelco, SoapCommandsCallTheServices)
{
    EXPECT_EQ(run("/GetModelName"), 0);
    EXPECT_EQ(answer(), "Spectra IV");
    EXPECT_EQ(run("/GetAlarmStates"), 0);
    EXPECT_EQ(answer(), "0110");
    EXPECT_EQ(run("/GetPosition2"), 0);
    EXPECT_EQ(answer(), "pan=1200\ntilt=-300\nzoom=4");

    EXPECT_EQ(run("/SetPosition2?p=10&t=-20&z=3"), 0);
    EXPECT_EQ(answer(), "pan=10\ntilt=-20\nzoom=3");
    EXPECT_EQ(seen("SetPosition")["position/rotation/x"], "10");
    EXPECT_EQ(seen("SetPosition")["position/rotation/y"], "-20");
    EXPECT_EQ(seen("SetMag")["magnification"], "3");

    EXPECT_EQ(run("/ContinuousPTZ2?x=5&y=-3&z=2"), 0);
    EXPECT_EQ(seen("SetVelocity")["velocity/rotation/x"], "5");
    EXPECT_EQ(seen("SetVelocity")["velocity/rotation/z"], "2");
    EXPECT_EQ(seen("Zoom")["inOut"], "2");

    EXPECT_EQ(run("/OnScreenPTZ2?x=320&y=240"), 0);
    EXPECT_EQ(seen("ViewObject")["position/translation/z"], "100");
    EXPECT_EQ(seen("ViewObject")["position/rotation/x"], "320");
    EXPECT_EQ(run("/Zoom2?z=3"), 0);
    const QJsonObject view = seen("ViewObject");
    EXPECT_EQ(view["position/translation/z"], "150");
    EXPECT_EQ(view["position/rotation/x"], "0");
    EXPECT_EQ(view["radius"], "0");
    EXPECT_FALSE(view.contains("position/translation/x")); // unset parts stay out

    const QJsonArray log = peer.takeLog();
    ASSERT_EQ(log.size(), 10); // the login goes with every exchange
    for (const auto& entry : log) {
        const QJsonObject e = entry.toObject();
        EXPECT_TRUE(e["path"].toString().startsWith("/control/"));
        EXPECT_EQ(e["authorization"].toString(), "Basic");
        EXPECT_TRUE(wellFormed(e["body"].toString())) << e["body"].toString().toStdString();
    }
    EXPECT_EQ(log[0].toObject()["soapaction"].toString(),
              "\"urn:schemas-pelco-com:service:PelcoConfiguration:1#GetModelName\"");
}

TEST_F(Pelco, FailedExchangesFailTheCommand)
{
    ASSERT_EQ(run("/GetModelName"), 0);
    peer.pelco({{"fail", QJsonArray{"GetModelName", "GetPosition"}}});
    EXPECT_EQ(run("/GetModelName"), 1);
    EXPECT_EQ(answer(), "Spectra IV"); // left as it was
    // A position the camera did not give is not reported as pan 0, tilt 0.
    EXPECT_EQ(run("/GetPosition2"), 1);
    EXPECT_EQ(answer(), "Spectra IV");

    // A wrong login is a failed exchange too.
    peer.auth("basic", "ad min", "other");
    EXPECT_EQ(run("/GetAlarmStates"), 1);
}

TEST_F(Pelco, SoapExchangesEndAtTheQueryTimeout)
{
    peer.pelco({{"hold", QJsonArray{"GetModelName"}}});
    query.setNetworkTimeout(1000);
    EXPECT_EQ(run("/GetModelName"), 1);
    EXPECT_EQ(peer.held(1, 0), 1);
}

} // namespace
} // namespace mrv::falloway
