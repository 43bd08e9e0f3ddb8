// The relay handler: camera requests travel as "/camquery.cgi" requests
// through one or more relays, the last of which translates the brand.
#include "Falloway/CCamQuery.h"
#include "Falloway/CDispatcher.h"
#include "RelayPeer.h"
#include "TestPeer.h"

#include <QSignalSpy>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace mrv::falloway {
namespace {

using test::Peer;
using test::RelayPeer;

class Relay : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensureApp();
        ASSERT_GT(camera.port(), 0);
        query.setNetworkTimeout(3000);
    }
    QString get(const std::string& url, int32_t method = HTTP_GET, const QVariant& body = {})
    {
        QVariant result;
        query.OpenURLEx(QString::fromStdString(url), method, body, RTPE_STRING, &result);
        query.GetLastError(&code, &info);
        return result.toString();
    }

    Peer camera;
    RelayPeer first;
    CCamQuery query;
    int32_t code = 0, info = 0;
};

TEST_F(Relay, OneRelayCarriesTheCameraRequest)
{
    camera.auth("basic", "root", "p@ss");
    camera.route("/snap.jpg?res=cif", 200, "IMG");
    query.setDispatcher(QString::fromStdString(first.address()));
    query.setHTTPProxy("proxy.example:3128");
    const std::string url = camera.base("root:p%40ss") + "/snap.jpg?res=cif";
    // The proxy is the last relay's business; from here the relay is reached
    // directly, and the relay's own request would go through the proxy.
    camera.auth("none");
    query.setHTTPProxy("");
    EXPECT_EQ(get(url), "IMG");
    EXPECT_EQ(code, 0);
    const auto received = first.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].url, url);
    EXPECT_EQ(received[0].user, "root");
    EXPECT_EQ(received[0].password, "p@ss");
    EXPECT_EQ(received[0].brand, 0);
    EXPECT_FALSE(received[0].keepAlive);
    EXPECT_EQ(camera.takeLog().size(), 1);
}

TEST_F(Relay, ProxyAndKeepAliveTravelInTheRequest)
{
    camera.route("*", 200, "x");
    query.setDispatcher(QString::fromStdString(first.address()));
    query.setBrand(CB_AXIS);
    query.setKeepAliveMode(true);
    query.setHTTPProxy("127.0.0.1:1");
    const std::string url = camera.base() + "/a";
    CDispatcher handler(first.address(), CB_AXIS);
    handler.setKeepAlive(true);
    handler.setProxy("127.0.0.1:1");
    const auto request = mrv::net::ParseCamQueryTarget(handler.relayUrl(url).substr(std::string("http://").size() + first.address().size()));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->proxy, "127.0.0.1:1");
    EXPECT_TRUE(request->keepAlive);
    EXPECT_EQ(request->brand, CB_AXIS);
    // The local connection to the relay goes without the proxy and is kept.
    query.setHTTPProxy("");
    get(url);
    EXPECT_EQ(code, 0);
    get(url + "?again");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(first.connections(), 1);
}

TEST_F(Relay, NestedRelaysAndBrandTranslationAtTheLast)
{
    RelayPeer second;
    camera.route("/System/deviceInfo", 200, "<DeviceInfo><model>DS-9</model></DeviceInfo>");
    query.setBrand(CB_HIKVISION);
    query.setDispatcher(QString::fromStdString(first.address() + "|" + second.address()));
    EXPECT_EQ(get(camera.base() + "/getmodel"), "DS-9");
    EXPECT_EQ(code, 0);

    const auto outer = first.received();
    ASSERT_EQ(outer.size(), 1u);
    EXPECT_TRUE(outer[0].url.starts_with("http://" + second.address() + "/camquery.cgi?")) << outer[0].url;
    EXPECT_EQ(outer[0].user, "");
    EXPECT_EQ(outer[0].password, "");
    EXPECT_EQ(outer[0].brand, 0);
    const auto inner = second.received();
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner[0].url, camera.base() + "/getmodel");
    EXPECT_EQ(inner[0].brand, CB_HIKVISION);
    const QJsonArray log = camera.takeLog();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].toObject()["path"].toString(), "/System/deviceInfo");

    // Three passes for a doubled separator: the middle hop is empty.
    CDispatcher doubled("a:1||b:2", CB_NONE);
    const std::string target = doubled.relayUrl("http://cam/x");
    ASSERT_TRUE(target.starts_with("http://a:1/camquery.cgi?"));
    const auto a = mrv::net::ParseCamQueryTarget(target.substr(std::string("http://a:1").size()));
    ASSERT_TRUE(a);
    ASSERT_TRUE(a->url.starts_with("http:///camquery.cgi?")) << a->url;
    const auto middle = mrv::net::ParseCamQueryTarget(a->url.substr(std::string("http://").size()));
    ASSERT_TRUE(middle);
    EXPECT_TRUE(middle->url.starts_with("http://b:2/camquery.cgi?"));
}

TEST_F(Relay, FailuresComeBackWithTheirCodes)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const std::string deadRelay = "127.0.0.1:" + std::to_string(closed.serverPort());
    closed.close();
    camera.route("/e1", 200, "ERROR\r\n12\n34");
    camera.route("/e2", 200, "ERROR\r\n");
    camera.route("/put", 200, "stored");

    struct Case {
        std::string relays, path;
        int32_t code, info;
        QString answer;
    } cases[] = {
        {first.address(), "/missing", -1, 404, ""},
        {deadRelay, "/e1", 12029, 0, ""},
        // A camera answer that reads like a relay error is taken as one.
        {first.address(), "/e1", 12, 34, ""},
        {first.address(), "/e2", 0, 0, "ERROR\r\n"},
    };
    for (const auto& c : cases) {
        query.setDispatcher(QString::fromStdString(c.relays));
        EXPECT_EQ(get(camera.base() + c.path), c.answer) << c.path;
        EXPECT_EQ(code, c.code) << c.relays << c.path;
        EXPECT_EQ(info, c.info) << c.relays << c.path;
    }
    query.setDispatcher(QString::fromStdString(first.address()));
    camera.takeLog();
    EXPECT_EQ(get(camera.base() + "/put", HTTP_PUT, QString("<a/>")), "stored");
    const QJsonArray log = camera.takeLog();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].toObject()["method"].toString(), "PUT");
    EXPECT_EQ(log[0].toObject()["body"].toString(), "<a/>");
}

TEST_F(Relay, CancelReachesTheRelayConnection)
{
    camera.route("/held", 200, "late", {{"hold", true}});
    query.setDispatcher(QString::fromStdString(first.address()));
    QSignalSpy error(&query, &CCamQuery::OnError);
    query.Execute(QString::fromStdString(camera.base() + "/held"));
    ASSERT_EQ(camera.held(1, 30000), 1) << "the relay never passed the request on";
    query.Cancel();
    ASSERT_TRUE(error.wait(15000));
    EXPECT_EQ(error.at(0).at(0).toInt(), 12017);
}

} // namespace
} // namespace mrv::falloway
