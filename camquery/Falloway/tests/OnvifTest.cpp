// The ONVIF handler and client against the scripted camera's SOAP services.
#include "Falloway/CCamQuery.h"
#include "Falloway/COnvif.h"
#include "TestPeer.h"

#include "mrv/drevanta/Drevanta.h"

#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace mrv::falloway {
namespace {

using test::Peer;

class Onvif : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensureApp();
        ASSERT_GT(peer.port(), 0);
        peer.auth("wsse", "onvif", "pa ss&<word>");
        query.setBrand(CB_ONVIF);
        query.setNetworkTimeout(3000);
    }
    // The answer to a command, with its code and info in `code` and `info`.
    // A failed command leaves the handler's answer "ERROR"; OpenURL itself
    // then gives an empty text.
    std::string run(const std::string& command, const std::string& userinfo = kUser)
    {
        QVariant result;
        query.OpenURL(QString::fromStdString(peer.base(userinfo) + command), RTPE_STRING, &result);
        query.GetLastError(&code, &info);
        if (code == 0)
            return result.toString().toStdString();
        EXPECT_EQ(result.toString(), "") << command;
        QVariant answer;
        query.GetResponse(RTPE_STRING, &answer);
        return answer.toString().toStdString();
    }
    // A command that succeeds with `answer`, or fails (-1) when it is "ERROR".
    void expect(const std::string& command, const std::string& answer)
    {
        EXPECT_EQ(run(command), answer) << command;
        EXPECT_EQ(code, answer == "ERROR" ? -1 : 0) << command;
    }

    static constexpr const char* kUser = "onvif:pa%20ss%26%3Cword%3E";
    Peer peer;
    CCamQuery query;
    int32_t code = -2, info = -2;
};

TEST_F(Onvif, DeviceCommands)
{
    const std::pair<std::string, std::string> cases[] = {
        {"/getmodel", "PeerCam PC-100"},
        {"/getmac", "00:11:22:aa:bb:cc"},
        {"/getdate", "utc=20260102T030405\r\ntimezone=CET-1\r\ndst=0\r\nntp=0"},
        {"/setdate?ntp=0&utc=20270304T050607&timezone=UTC0&dst=1", "OK"},
        {"/getdate", "utc=20270304T050607\r\ntimezone=CET-1\r\ndst=0\r\nntp=0"},
        {"/setdate?ntp=0&utc=yesterday", "ERROR"},
        {"/setoutput?output=2&state=1", "OK"},
        {"/setoutput?output=5&state=1", "ERROR"},
        {"/reboot", "Rebooting"},
    };
    for (const auto& [command, answer] : cases)
        expect(command, answer);
    const QJsonObject state = peer.state();
    EXPECT_EQ(state["tz"].toString(), "UTC0");
    EXPECT_EQ(state["date_type"].toString(), "Manual");
    EXPECT_EQ(state["outputs"].toObject()["relay1"].toString(), "active");
}

TEST_F(Onvif, PtzCommands)
{
    expect("/continuousptz?camera=1&pan=50&tilt=-120&zoom=0", "OK");
    QJsonObject move = peer.state()["move"].toObject();
    EXPECT_EQ(move["token"].toString(), "profile_1");
    EXPECT_EQ(move["pan"].toString(), "0.50");
    EXPECT_EQ(move["tilt"].toString(), "-1.00");
    expect("/continuousptz?camera=1", "OK");
    EXPECT_TRUE(peer.state()["move"].toObject()["stop"].toBool());

    const std::pair<std::string, std::string> cases[] = {
        {"/getpresets?camera=1", "1|Home\r\n"},
        {"/setpreset?camera=1&name=Gate", "11"},
        {"/getpresets?camera=1", "1|Home\r\n11|Gate\r\n"},
        {"/gotopreset?camera=1&token=11", "OK"},
        {"/delpreset?camera=1&token=11", "OK"},
        {"/gotopreset?camera=1&token=11", "ERROR"},
        {"/getpresets?camera=2", "ERROR"},
        {"/getpresets?camera=4294967297", "ERROR"}, // not camera 1
    };
    for (const auto& [command, answer] : cases)
        expect(command, answer);
}

// An operator's desktop program runs in the operator's locale (its Qt start
// takes the environment's), where the C library writes "0,50": the speeds
// still go to the camera with a point.
TEST_F(Onvif, PtzSpeedsKeepTheirPointInACommaLocale)
{
    static constexpr char kChild[] = "MRV_ONVIF_COMMA_LOCALE_CHILD";
    if (std::getenv(kChild)) {
        char text[16];
        std::snprintf(text, sizeof text, "%.2f", 0.5);
        ASSERT_STREQ(text, "0,50") << "no de_DE.UTF-8 locale here: scripts/install-deps.sh generates it";
        expect("/continuousptz?camera=1&pan=50&tilt=-120&zoom=25", "OK");
        const QJsonObject move = peer.state()["move"].toObject();
        EXPECT_EQ(move["pan"].toString().toStdString(), "0.50");
        EXPECT_EQ(move["tilt"].toString().toStdString(), "-1.00");
        EXPECT_EQ(move["zoom"].toString().toStdString(), "0.25");
        return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
    env.insert(QString::fromLatin1(kChild), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
                {QStringLiteral("--gtest_filter=Onvif.PtzSpeedsKeepTheirPointInACommaLocale")});
    ASSERT_TRUE(child.waitForFinished(-1));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}

TEST_F(Onvif, VideoConfigurationAndStreams)
{
    expect("/getvideoconfig?camera=1&profile=1",
           "camera: 1\nprofile: 1\nvideocodec: H264\nresolution: 1920x1080\nfps: 25\nbitrate: 4096\ngovlen: 50\n");
    // "H264" in capitals is no codec name: the encoding stays.
    expect("/setvideoconfig?camera=1&profile=1&videocodec=H264&resolution=1280x720&fps=15&govlen=30", "OK");
    QJsonObject encoder = peer.state()["encoder"].toObject();
    EXPECT_EQ(encoder["Width"].toString(), "1280");
    EXPECT_EQ(encoder["FrameRateLimit"].toString(), "15");
    EXPECT_EQ(encoder["GovLength"].toString(), "30");
    EXPECT_EQ(encoder["BitrateLimit"].toString(), "4096");
    EXPECT_EQ(encoder["Encoding"].toString(), "H264");
    expect("/setvideoconfig?profile=1&videocodec=mjpeg", "OK");
    EXPECT_EQ(peer.state()["encoder"].toObject()["Encoding"].toString(), "JPEG");
    expect("/getvideoconfig?profile=3", "ERROR");

    const std::string host = "127.0.0.1";
    // Stream strings number the streams from 0, as the drivers write them.
    expect("/onvifvideo?camera=1&profile=1", "rtsp://onvif:pa%20ss%26%3Cword%3E@" + host + "/stream/profile_2?proto=RTSP");
    expect("/onvifvideo?profile=0&scheme=rhttp", "rhttp://onvif:pa%20ss%26%3Cword%3E@" + host + "/stream/profile_1?proto=HTTP");
    expect("/onvifvideo?profile=2", "ERROR");

    UrlParts parts;
    ASSERT_TRUE(splitUrl("http://user:pw@cam:8080/onvifvideo?camera=1&profile=2", parts));
    EXPECT_EQ(COnvif::streamUrl(parts), "rtsp://user:pw@cam:554/onvifvideo?camera=1&profile=2&&httpport=8080");
    ASSERT_TRUE(splitUrl("http://cam/onvifvideo?profile=2&forcecodec=h264&scheme=rhttp", parts));
    EXPECT_EQ(COnvif::streamUrl(parts), "rhttp://cam:80/onvifvideo?&profile=2&forcecodec=h264");
}

// A failed request leaves the answer "ERROR" and reports why, as the plain
// handler does: -1 with the status for an HTTP error, -1 for a refused
// command, the HTTP layer's number when the camera broke the connection.
TEST_F(Onvif, FailuresAnswerErrorWithTheirCode)
{
    peer.route("/snapshot.jpg", 200, "JPEG");
    peer.route("/cut", 200, "0123456789abcdef", {{"cut_after", 4}});
    struct Case {
        std::string command;
        std::string userinfo;
        std::string answer;
        int32_t code, info;
    } cases[] = {
        {"/snapshot.jpg", kUser, "JPEG", 0, 0},
        {"/nothing.cgi", kUser, "ERROR", -1, 404},
        {"/cut", kUser, "ERROR", 12030, 0},
        {"/getmodel", "onvif:wrong", "ERROR", -1, 0},
        {"/getmodel", "", "ERROR", -1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.command, c.userinfo), c.answer) << c.command << " as " << c.userinfo;
        EXPECT_EQ(code, c.code) << c.command << " as " << c.userinfo;
        EXPECT_EQ(info, c.info) << c.command << " as " << c.userinfo;
    }
    // Devices that also want HTTP authentication get it.
    peer.auth("digest", "onvif", "pa ss&<word>");
    expect("/getmodel", "PeerCam PC-100");

    QVariant result;
    query.OpenURLEx(QString::fromStdString(peer.base() + "/getmodel"), HTTP_PUT, QVariant(), RTPE_STRING, &result);
    query.GetLastError(&code, &info);
    EXPECT_EQ(code, -1);
    query.GetResponse(RTPE_STRING, &result);
    EXPECT_EQ(result.toString(), "ERROR");
}

// Cancel ends a command and a plain fetch alike while the camera holds its
// answer: the request has ended (and reported "cancelled") by the time
// Cancel returns.
TEST_F(Onvif, CancelEndsTheRunningRequest)
{
    peer.route("/held.jpg", 200, "late", {{"hold", true}});
    // Far beyond the waits below: only the abort can end the requests.
    query.setNetworkTimeout(600000);
    QSignalSpy state(&query, &CCamQuery::OnStateChange);
    QSignalSpy error(&query, &CCamQuery::OnError);
    const char* commands[] = {"/held.jpg", "/getmodel"};
    int held = 0;
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        if (std::string_view(command) == "/getmodel")
            peer.control("/__ctl/onvif", R"({"onvif_hold": true})");
        query.Execute(QString::fromStdString(peer.base(kUser) + command));
        ASSERT_EQ(peer.held(++held, 30000), held) << "the camera never got the request";
        query.Cancel();
        QCoreApplication::sendPostedEvents();
        ASSERT_EQ(error.size(), 1) << "the request outlived Cancel";
        EXPECT_EQ(state.size(), 0);
        const QList<QVariant> args = error.takeFirst();
        EXPECT_EQ(args.at(0).toInt(), 12017);
        EXPECT_EQ(args.at(1).toInt(), 0);
        QVariant answer;
        query.GetResponse(RTPE_STRING, &answer);
        EXPECT_EQ(answer.toString(), "ERROR");
    }
}

} // namespace
} // namespace mrv::falloway

namespace mrv::falloway {
namespace {

// The stream clients ask the device for a profile's stream address before
// they connect; the address keeps the scheme and the credentials of the URL.
TEST_F(Onvif, StreamClientsTranslateProfileUrls)
{
    const std::string port = std::to_string(peer.port());
    struct Case {
        std::string url;
        std::string expected;
    } cases[] = {
        {"rtsp://127.0.0.1:554/onvifvideo?camera=1&profile=1&httpport=" + port,
         "rtsp://127.0.0.1/stream/profile_2?proto=RTSP"},
        {"rhttp://127.0.0.1:" + port + "/onvifvideo?profile=0", "rhttp://127.0.0.1/stream/profile_1?proto=HTTP"},
        {"rtsp://127.0.0.1:554/onvifvideo?profile=2&httpport=" + port, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mrv::drevanta::TranslateOnvifUrl(c.url, "onvif", "pa ss&<word>", 3000, ""), c.expected) << c.url;
    // A wrong password gets no address.
    EXPECT_EQ(mrv::drevanta::TranslateOnvifUrl(cases[0].url, "onvif", "wrong", 3000, ""), "");
}

// An RTSP server on 127.0.0.2 that asks every request for a login and notes
// whether one came.
struct ForeignStreamHost {
    ForeignStreamHost()
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(0x7F000002);
        socklen_t len = sizeof addr;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        port = ntohs(addr.sin_port);
        thread = std::thread([this] {
            for (int c; (c = ::accept(fd, nullptr, nullptr)) >= 0;) {
                std::string in;
                char buf[2048];
                for (ssize_t n; (n = ::recv(c, buf, sizeof buf, 0)) > 0;) {
                    in.append(buf, static_cast<size_t>(n));
                    for (size_t end; (end = in.find("\r\n\r\n")) != std::string::npos; in.erase(0, end + 4)) {
                        const std::string request = in.substr(0, end);
                        ++requests;
                        if (request.find("Authorization:") != std::string::npos)
                            sawLogin = true;
                        const size_t cseq = request.find("CSeq:");
                        const std::string number =
                            cseq == std::string::npos ? "1" : request.substr(cseq + 5, request.find("\r\n", cseq) - cseq - 5);
                        const std::string answer = "RTSP/1.0 401 Unauthorized\r\nCSeq:" + number +
                            "\r\nWWW-Authenticate: Basic realm=\"cam\"\r\n\r\n";
                        [[maybe_unused]] const ssize_t sent = ::send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
                    }
                }
                ::close(c);
            }
        });
    }
    ~ForeignStreamHost()
    {
        ::shutdown(fd, SHUT_RDWR);
        if (thread.joinable())
            thread.join();
        ::close(fd);
    }
    int fd = -1;
    int port = 0;
    std::thread thread;
    std::atomic<int> requests{0};
    std::atomic<bool> sawLogin{false};
};

// The login goes only to the device's own host: a stream address on another
// host gets none, in the address or from the stream client.
TEST_F(Onvif, AStreamOnAnotherHostGetsNoCredentials)
{
    const std::string port = std::to_string(peer.port());
    peer.control("/__ctl/onvif", R"({"stream_uri": "rtsp://192.0.2.7:554/stream/profile_2?proto=RTSP"})");
    expect("/onvifvideo?camera=1&profile=1", "rtsp://192.0.2.7:554/stream/profile_2?proto=RTSP");
    peer.control("/__ctl/onvif", R"({"stream_uri": "rtsp://127.0.0.1:8554/stream/profile_2?proto=RTSP"})");
    expect("/onvifvideo?camera=1&profile=1", "rtsp://onvif:pa%20ss%26%3Cword%3E@127.0.0.1:8554/stream/profile_2?proto=RTSP");
    // Nor does the stream client send the login it holds there: that host
    // asks for one and gets none.
    ForeignStreamHost foreign;
    ASSERT_GT(foreign.port, 0);
    peer.control("/__ctl/onvif", QByteArray::fromStdString(R"({"stream_uri": "rtsp://127.0.0.2:)" +
                                                           std::to_string(foreign.port) + "/stream/profile_2\"}"));
    mrv::drevanta::MRV_Drevanta* client = mrv::drevanta::CreateDrevanta(6, 2);
    ASSERT_TRUE(client);
    const std::string url = "rtsp://127.0.0.1:554/onvifvideo?camera=1&profile=1&httpport=" + port;
    EXPECT_EQ(client->Connect(url.c_str(), nullptr, "onvif", "pa ss&<word>", mrv::drevanta::kFlagVideo, 5000), 0);
    mrv::drevanta::DeleteDrevanta(client);
    EXPECT_GE(foreign.requests.load(), 1);
    EXPECT_FALSE(foreign.sawLogin.load());
}

} // namespace
} // namespace mrv::falloway
