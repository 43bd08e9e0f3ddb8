// The I/O state link against a small state-stream server on loopback that
// asks for credentials, streams records and restarts like the module service.
#include "ServiceDb.h"
#include "ZEMBControl.h"

#include "mrv/platform/Registry.h"

#include "TestApp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using mrv::corrimar::GetParam;
using mrv::netzemb::MRVNetZEMBControl;
using mrv::corrimar::ServiceEnv;
using mrv::corrimar::ZEMBControl;

namespace {

// Runs the event loop on the calling thread until the condition holds or the time is up. The test
// server and the link under test share this thread, so neither makes progress unless a test waits
// here.
bool waitFor(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so a condition met during the last slice of events still counts as success.
    return done();
}

// A full set of 32 comma-separated output values with only the first one chosen: outputs(3) gives
// "3,0,0,...,0".
QString outputs(int first)
{
    QStringList values{QString::number(first)};
    for (int i = 1; i < 32; ++i)
        values << QStringLiteral("0");
    return values.join(QLatin1Char(','));
}

// Boundary and part header in one piece. It opens the first part right after the response head,
// and sent after a record it ends that record and opens the next.
const char* const kBoundary = "--myboundary\r\nContent-Type: text/plain\r\n\r\n";

// Serves the state stream to clients that log in as root / yoft (Basic).
class StateServer {
public:
    StateServer()
    {
        // Port 0 lets the system choose a free port, which url() then reads back from the server.
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { onRequest(s); });
            }
        });
    }
    QString url() const
    {
        return QStringLiteral("http://127.0.0.1:%1/cgi-bin/io/states.cgi").arg(server.serverPort());
    }
    // One state part followed by the next part's boundary, as the module
    // pushes them: the boundary ends the record.
    void send(const QString& in, const QString& out)
    {
        // Without a logged-in client the record is dropped, not queued, so tests wait for `stream`
        // before they send.
        if (stream)
            stream->write(("INPUTS=" + in + "\r\nOUTPUTS=" + out + "\r\n" + kBoundary).toLatin1());
    }
    // The module service restarts: its connection breaks.
    void drop()
    {
        if (stream)
            stream->disconnectFromHost();
        // Cleared at once, so a later non-null `stream` can only mean that a client has logged in
        // again.
        stream = nullptr;
    }

    QTcpServer server;
    QTcpSocket* stream = nullptr;
    int refused = 0;

private:
    void onRequest(QTcpSocket* s)
    {
        // A request head may arrive in several reads; the bytes are kept per connection until the
        // blank line that ends it.
        buffers[s] += s->readAll();
        const qsizetype end = buffers[s].indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buffers[s].left(end);
        // The handled head is removed, so a second request on the same connection, such as a retry
        // after the 401, is parsed from its own start.
        buffers[s].remove(0, end + 4);
        if (!head.contains("Authorization: Basic " + QByteArray("root:yoft").toBase64())) {
            ++refused;
            s->write("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"io\"\r\nContent-Length: 0\r\n\r\n");
            return;
        }
        // No Content-Length is given: the body stays open and grows with every send() until the
        // connection ends.
        s->write(QByteArray("HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=myboundary\r\n"
                            "Connection: close\r\n\r\n")
                 + kBoundary);
        stream = s;
    }
    std::map<QTcpSocket*, QByteArray> buffers;
};

} // namespace

// The name matches in any letter case and the value runs to the line feed or the end of the text.
// A missing name, a missing equals sign and an empty value all give an empty string.
TEST(ZEMBControl, GetParam)
{
    struct Case {
        const char* text;
        const char* value;
    } cases[] = {
        {"INPUTS=1,2\nOUTPUTS=3,4\n", "3,4"},
        {"inputs=1\noutputs=5,6", "5,6"},
        {"INPUTS=1\r\nOUTPUTS=7\r\n", "7\r"}, // up to the line feed
        {"INPUTS=1\nOUTPUTS", ""},
        {"INPUTS=1", ""},
        {"OUTPUTS=\nINPUTS=1", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetParam(QString::fromLatin1(c.text), QStringLiteral("OUTPUTS")),
                  QString::fromLatin1(c.value))
            << c.text;
}

TEST(ZEMBControl, OnlyChangedOutputLinesReachTheControls)
{
    ServiceEnv env;
    QStringList handed;
    ZEMBControl link(env, [&](const QString& o) { handed << o; });
    link.OnNewState(QStringLiteral("INPUTS=1\n")); // no OUTPUTS: equals the empty start
    link.OnNewState(QStringLiteral("INPUTS=1\nOUTPUTS=\n"));
    EXPECT_TRUE(handed.isEmpty());
    link.OnNewState(QStringLiteral("INPUTS=1\nOUTPUTS=") + outputs(1));
    link.OnNewState(QStringLiteral("INPUTS=2\nOUTPUTS=") + outputs(1)); // inputs changed only
    link.OnNewState(QStringLiteral("INPUTS=2\nOUTPUTS=") + outputs(3));
    // Five states lead to two calls: the first two equal the empty start and the fourth repeats
    // the third's outputs.
    EXPECT_EQ(handed, QStringList({outputs(1), outputs(3)}));
    EXPECT_EQ(link.lastOutputState(), outputs(3));
}

TEST(ZEMBControl, ReadsTheStreamAndReconnectsAfterTheModuleRestarts)
{
    corrimar_test::ensureApp();
    StateServer module;
    ServiceEnv env;
    QStringList handed;
    int broken = 0;
    ZEMBControl link(env, [&](const QString& o) { handed << o; });
    MRVNetZEMBControl& c = link.control();
    c.OnConnectionBroken = [&] { ++broken; };
    c.setUsername(QStringLiteral("root"));
    c.setPassword(QStringLiteral("yoft"));
    c.setURL(module.url());
    c.setReconnect(true);
    // Kept small so that the reconnect fits well within the ten seconds waitFor allows.
    c.setReconnectBackoff(100, 100);
    c.Play();

    ASSERT_TRUE(waitFor([&] { return module.stream != nullptr; }));
    module.send(QStringLiteral("0"), outputs(1));
    module.send(QStringLiteral("4"), outputs(1));
    module.send(QStringLiteral("4"), outputs(2));
    ASSERT_TRUE(waitFor([&] { return handed.size() == 2; }));
    // The records end in CR LF and GetParam keeps a carriage return, so this equality also
    // requires that it is gone before the outputs are handed on.
    EXPECT_EQ(handed, QStringList({outputs(1), outputs(2)}));

    module.drop();
    ASSERT_TRUE(waitFor([&] { return broken == 1 && module.stream != nullptr; }));
    module.send(QStringLiteral("4"), outputs(2)); // unchanged after the restart
    module.send(QStringLiteral("4"), outputs(8));
    // Had the reconnect forgotten the last outputs, the repeated outputs(2) would be the third
    // entry and the check of the last one would fail.
    ASSERT_TRUE(waitFor([&] { return handed.size() == 3; }));
    EXPECT_EQ(handed.last(), outputs(8));
    c.Stop();
}

TEST(ZEMBControl, WrongCredentialsFailTheConnection)
{
    corrimar_test::ensureApp();
    StateServer module;
    MRVNetZEMBControl c;
    int failed = 0;
    c.OnConnectionFailed = [&] { ++failed; };
    c.setUsername(QStringLiteral("root"));
    c.setPassword(QStringLiteral("wrong"));
    c.setURL(module.url());
    c.Play();
    ASSERT_TRUE(waitFor([&] { return failed == 1; }));
    // At least one, not exactly one: a client may ask first without credentials and again with
    // them, and each refusal is counted.
    EXPECT_GE(module.refused, 1);
    EXPECT_FALSE(c.isPlaying()) << "no reconnect unless asked";
}

TEST(ZEMBControl, StartTakesTheCredentialsFromTheSettings)
{
    // mkdtemp replaces the X's in place, hence a writable array. The fresh folder becomes
    // MORVANE_HOME before the environment and the link are created, so the first block sees the
    // defaults.
    char pattern[] = "/tmp/mrv-zemb-XXXXXX";
    const std::filesystem::path home = ::mkdtemp(pattern);
    ::setenv("MORVANE_HOME", home.c_str(), 1);
    corrimar_test::ensureApp();
    ServiceEnv env;
    {
        ZEMBControl link(env, {});
        link.StartZEMBControl();
        EXPECT_EQ(link.control().Username(), QStringLiteral("root"));
        EXPECT_EQ(link.control().Password(), QStringLiteral("yoft"));
        EXPECT_EQ(link.control().URL(), QStringLiteral("http://127.0.0.1:88/cgi-bin/io/states.cgi"));
        EXPECT_EQ(link.control().NetworkTimeout(), 10000);
        EXPECT_TRUE(link.control().Reconnect());
        link.Stop();
    }
    // Written between the two links: the second one has to pick up both values in its own
    // StartZEMBControl.
    mrv::platform::Registry().writeString(mrv::platform::kSuiteKey, ZEMBControl::kPasswordSetting, "changed");
    mrv::platform::Registry().writeDword(mrv::platform::kSuiteKey, "ZEMBPort", 8088);
    {
        ZEMBControl link(env, {});
        link.StartZEMBControl();
        EXPECT_EQ(link.control().Password(), QStringLiteral("changed"));
        EXPECT_EQ(link.control().URL(), QStringLiteral("http://127.0.0.1:8088/cgi-bin/io/states.cgi"));
        link.Stop();
    }
    // The error code overload keeps a failed clean-up from throwing, and the variable is unset so
    // that later tests in this process do not use the removed folder.
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    ::unsetenv("MORVANE_HOME");
}
