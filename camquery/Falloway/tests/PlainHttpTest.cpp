// The query object with the plain HTTP handler against a scripted camera on
// loopback: statuses, authentication, connection reuse, time-outs, aborts and
// the asynchronous events.
#include "Falloway/CCamQuery.h"
#include "TestPeer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace mrv::falloway {
namespace {

using test::Peer;

class PlainHttp : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensureApp();
        ASSERT_GT(peer.port(), 0);
        query.setNetworkTimeout(3000);
    }
    // Runs a GET and returns the answer text; code and info through GetLastError.
    QString get(const std::string& url)
    {
        QVariant result;
        EXPECT_EQ(query.OpenURL(QString::fromStdString(url), RTPE_STRING, &result), S_OK);
        query.GetLastError(&code, &info);
        return result.toString();
    }

    Peer peer;
    CCamQuery query;
    int32_t code = 0, info = 0;
};

TEST_F(PlainHttp, NewObjectHasNoAnswer)
{
    QVariant result;
    EXPECT_EQ(query.GetResponse(RTPE_STRING, &result), S_FALSE);
    EXPECT_FALSE(result.isValid());
    EXPECT_EQ(query.ContentLength(), 0);
    EXPECT_EQ(query.ResponseLength(), 0);
    query.GetLastError(&code, &info);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(info, 0);
}

TEST_F(PlainHttp, StatusDecidesSuccess)
{
    struct Case {
        int status;
        std::string body;
        int32_t code, info;
        QString answer;
    } cases[] = {
        {200, "model=P1", 0, 0, "model=P1"},
        {204, "", 0, 0, ""},
        {404, "not here", -1, 404, ""},
        {301, "moved", -1, 301, ""},
        {401, "no", -1, 401, ""},
        {500, "oops", -1, 500, ""},
    };
    for (const auto& c : cases) {
        peer.route("/x.cgi?n=1", c.status, c.body);
        EXPECT_EQ(get(peer.base() + "/x.cgi?n=1"), c.answer) << c.status;
        EXPECT_EQ(code, c.code) << c.status;
        EXPECT_EQ(info, c.info) << c.status;
    }
    peer.route("/x.cgi?n=1", 200, "0123456789");
    get(peer.base() + "/x.cgi?n=1");
    EXPECT_EQ(query.ContentLength(), 10);
    EXPECT_EQ(query.ResponseLength(), 10);
}

TEST_F(PlainHttp, BasicAndDigestAuthentication)
{
    struct Case {
        std::string scheme, userinfo;
        int32_t code, info;
    } cases[] = {
        {"basic", "root:s3cret", 0, 0},
        {"basic", "root:wrong", -1, 401},
        {"digest", "root:s3cret", 0, 0},
        {"digest", "root:wrong", -1, 401},
        {"digest", "", -1, 401},
    };
    peer.route("/secure", 200, "inside");
    for (const auto& c : cases) {
        peer.auth(c.scheme, "root", "s3cret");
        const QString answer = get(peer.base(c.userinfo) + "/secure");
        EXPECT_EQ(code, c.code) << c.scheme << " " << c.userinfo;
        EXPECT_EQ(info, c.info) << c.scheme << " " << c.userinfo;
        EXPECT_EQ(answer, c.code == 0 ? "inside" : "");
    }
    // Credentials with reserved characters arrive percent-encoded and are
    // decoded before they are sent.
    peer.auth("digest", "us@er", "p@ss/w:rd");
    EXPECT_EQ(get(peer.base("us%40er:p%40ss%2Fw%3Ard") + "/secure"), "inside");
    EXPECT_EQ(code, 0);
}

TEST_F(PlainHttp, FailedRequestClearsThePreviousAnswer)
{
    peer.route("/a", 200, "first");
    EXPECT_EQ(get(peer.base() + "/a"), "first");
    peer.route("/b", 404, "");
    get(peer.base() + "/b");
    QVariant result;
    EXPECT_EQ(query.GetResponse(RTPE_STRING, &result), S_OK);
    EXPECT_EQ(result.toString(), "");
}

TEST_F(PlainHttp, KeepAliveReusesOneConnectionPerCamera)
{
    Peer other;
    peer.route("*", 200, "a");
    other.route("*", 200, "b");
    for (bool keepAlive : {true, false}) {
        query.setKeepAliveMode(keepAlive);
        get(peer.base() + "/1");
        get(peer.base() + "/2");
        get(other.base() + "/3");
        get(peer.base() + "/4");
        const QJsonArray log = peer.takeLog();
        ASSERT_EQ(log.size(), 3);
        const int first = log[0].toObject()["client_port"].toInt();
        EXPECT_EQ(log[1].toObject()["client_port"].toInt() == first, keepAlive);
        // Going to another camera in between drops the kept connection.
        EXPECT_NE(log[2].toObject()["client_port"].toInt(), first);
        other.takeLog();
    }
}

TEST_F(PlainHttp, MethodsAndBodies)
{
    peer.route("*", 200, "ok");
    struct Case {
        int32_t method;
        QVariant data;
        QString verb, body;
    } cases[] = {
        {HTTP_GET, QVariant(), "GET", ""},
        {HTTP_PUT, QVariant(QString("<a>1</a>")), "PUT", "<a>1</a>"},
        {HTTP_POST, QVariant(QByteArray("\x01\x02zz", 4)), "POST", QString::fromLatin1("\x01\x02zz")},
        {HTTP_DELETE, QVariant(), "DELETE", ""},
        {HTTP_PUT, QVariant(QByteArray()), "PUT", ""},
        {HTTP_POST, QVariant(42), "POST", ""},
    };
    for (const auto& c : cases) {
        QVariant result;
        query.OpenURLEx(QString::fromStdString(peer.base() + "/m"), c.method, c.data, RTPE_BYTEARRAY, &result);
        EXPECT_EQ(result.toByteArray(), QByteArray("ok"));
        const QJsonArray log = peer.takeLog();
        ASSERT_EQ(log.size(), 1);
        EXPECT_EQ(log[0].toObject()["method"].toString(), c.verb);
        EXPECT_EQ(log[0].toObject()["body"].toString(), c.body) << c.verb.toStdString();
        EXPECT_EQ(log[0].toObject()["user_agent"].toString(), "Morvane Falloway");
    }
    // Formats other than text and bytes give an empty variant.
    QVariant result;
    query.OpenURL(QString::fromStdString(peer.base() + "/m"), 2, &result);
    EXPECT_FALSE(result.isValid());
}

TEST_F(PlainHttp, NetworkFailuresGiveWinInetCodes)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 unusedPort = closed.serverPort();
    closed.close();
    // Far slower than the time-out, so the bound below has a wide margin.
    peer.route("/slow", 200, "late", {{"delay_ms", 30000}});
    peer.route("/cut", 200, "0123456789abcdef", {{"cut_after", 4}});
    peer.route("/good", 200, "good");

    struct Case {
        std::string url;
        int32_t code;
    } cases[] = {
        {"http://127.0.0.1:" + std::to_string(unusedPort) + "/x", 12029},
        {peer.base() + "/slow", 12002},
        {peer.base() + "/cut", 12030},
        {"http://no-such-camera.invalid/x", 12007},
        {"not a url", -1},
    };
    query.setNetworkTimeout(500);
    for (const auto& c : cases) {
        EXPECT_EQ(get(peer.base() + "/good"), "good");
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(get(c.url), "") << c.url;
        EXPECT_EQ(code, c.code) << c.url;
        EXPECT_EQ(info, 0) << c.url;
        EXPECT_LT(timer.elapsed(), 15000) << c.url;
        QVariant result;
        query.GetResponse(RTPE_STRING, &result);
        EXPECT_EQ(result.toString(), "") << "a failed request leaves no answer: " << c.url;
    }
}

// Answers that never end: a stream fetched as a document ends at the body cap,
// a body that stops half-way ends at the silence time-out.
TEST_F(PlainHttp, EndlessAndStalledBodiesEnd)
{
    peer.route("/mjpeg", 200, "", {{"endless", true}});
    peer.route("/stalled", 200, "0123456789abcdef", {{"cut_after", 4}, {"stall_ms", 30000}});
    struct Case {
        std::string path;
        int32_t code;
    } cases[] = {
        {"/mjpeg", 12030},
        {"/stalled", 12002},
    };
    query.setNetworkTimeout(500);
    for (const auto& c : cases) {
        EXPECT_EQ(get(peer.base() + c.path), "") << c.path;
        EXPECT_EQ(code, c.code) << c.path;
    }
}

TEST_F(PlainHttp, ProxyAndItsRemoval)
{
    Peer proxy;
    proxy.route("*", 200, "via proxy");
    peer.route("/direct", 200, "direct");
    query.setHTTPProxy(QString::fromStdString("127.0.0.1:" + std::to_string(proxy.port())));
    EXPECT_EQ(get(peer.base() + "/direct"), "via proxy");
    const QJsonArray log = proxy.takeLog();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].toObject()["path"].toString().toStdString(), peer.base() + "/direct");
    // An empty proxy goes back to direct connections.
    query.setHTTPProxy(QString());
    EXPECT_EQ(get(peer.base() + "/direct"), "direct");
    EXPECT_EQ(proxy.takeLog().size(), 0);
}

TEST_F(PlainHttp, ExecuteReportsOnTheOwnersThread)
{
    peer.route("/ok", 200, "fine");
    peer.route("/missing", 404, "");
    QSignalSpy state(&query, &CCamQuery::OnStateChange);
    QSignalSpy error(&query, &CCamQuery::OnError);

    EXPECT_EQ(query.ExecuteEx(QString::fromStdString(peer.base() + "/ok"), HTTP_GET, QVariant()), S_OK);
    ASSERT_TRUE(state.wait(30000));
    EXPECT_EQ(state.takeFirst().at(0).value<short>(), 0);
    QVariant result;
    EXPECT_EQ(query.GetResponse(RTPE_STRING, &result), S_OK);
    EXPECT_EQ(result.toString(), "fine");

    EXPECT_EQ(query.Execute(QString::fromStdString(peer.base() + "/missing")), S_OK);
    ASSERT_TRUE(error.wait(30000));
    const auto args = error.takeFirst();
    EXPECT_EQ(args.at(0).toInt(), -1);
    EXPECT_EQ(args.at(1).toInt(), 404);
    // Asynchronous results are not the last error of the synchronous calls.
    query.GetLastError(&code, &info);
    EXPECT_EQ(code, 0);

    // A null URL fails at once, before the call returns.
    EXPECT_EQ(query.ExecuteEx(QString(), HTTP_GET, QVariant()), S_FALSE);
    ASSERT_EQ(error.size(), 1);
    EXPECT_EQ(error.at(0).at(0).toInt(), -1);
    EXPECT_EQ(error.at(0).at(1).toInt(), -1);
}

TEST_F(PlainHttp, CancelAndANewExecuteAbortTheRunningRequest)
{
    // Never answered, or far slower than every bound below: only a cancel
    // ends them in time.
    peer.route("/held", 200, "late", {{"hold", true}});
    peer.route("/slow", 200, "late", {{"delay_ms", 30000}});
    peer.route("/fast", 200, "fast");
    QSignalSpy state(&query, &CCamQuery::OnStateChange);
    QSignalSpy error(&query, &CCamQuery::OnError);

    QElapsedTimer timer;
    timer.start();
    query.Execute(QString::fromStdString(peer.base() + "/held"));
    ASSERT_EQ(peer.held(1, 30000), 1) << "the camera never got the request";
    timer.restart();
    query.Cancel();
    EXPECT_LT(timer.elapsed(), 15000);
    ASSERT_TRUE(error.wait(15000));
    EXPECT_EQ(error.takeFirst().at(0).toInt(), 12017);

    // A Cancel right behind the Execute, before the worker has even sent
    // anything, still stops it.
    timer.restart();
    query.Execute(QString::fromStdString(peer.base() + "/slow"));
    query.Cancel();
    EXPECT_LT(timer.elapsed(), 15000);
    ASSERT_TRUE(error.wait(15000));
    EXPECT_EQ(error.takeFirst().at(0).toInt(), 12017);

    // With keep-alive off a second Execute aborts the first; both report, in
    // the order they finished.
    query.Execute(QString::fromStdString(peer.base() + "/held"));
    ASSERT_EQ(peer.held(2, 30000), 2) << "the camera never got the request";
    timer.restart();
    query.Execute(QString::fromStdString(peer.base() + "/fast"));
    ASSERT_TRUE(state.wait(15000));
    ASSERT_EQ(error.size(), 1);
    EXPECT_EQ(error.at(0).at(0).toInt(), 12017);
    EXPECT_LT(timer.elapsed(), 25000);
    QVariant result;
    query.GetResponse(RTPE_STRING, &result);
    EXPECT_EQ(result.toString(), "fast");
}

TEST_F(PlainHttp, HandlerFollowsBrandAndRelaySetting)
{
    peer.route("*", 200, "x");
    query.setKeepAliveMode(true);
    auto port = [&] {
        get(peer.base() + "/p");
        return peer.takeLog().last().toObject()["client_port"].toInt();
    };
    const int first = port();
    query.setBrand(CB_NONE);
    EXPECT_EQ(port(), first) << "same brand, same handler and connection";
    query.setBrand(CB_AXIS);
    const int second = port();
    EXPECT_NE(second, first) << "a new brand makes a new handler";
    query.setDispatcher("");
    EXPECT_EQ(port(), second);
}

TEST_F(PlainHttp, ObjectGoesAwayWhileAWorkerRuns)
{
    peer.route("/slow", 200, "late", {{"delay_ms", 1000}});
    auto* doomed = new CCamQuery;
    bool fired = false;
    QObject::connect(doomed, &CCamQuery::OnError, [&] { fired = true; });
    doomed->Execute(QString::fromStdString(peer.base() + "/slow"));
    delete doomed;
    QCoreApplication::processEvents();
    EXPECT_FALSE(fired);
}

} // namespace
} // namespace mrv::falloway
