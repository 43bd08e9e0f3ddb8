// The I/O state control against the module service itself and against a
// small stream peer on loopback (refusals, relays, drops, slow owners).
#include "EbberstonFixture.h"
#include "StreamPeer.h"

#include "mrv/net/Base64.h"
#include "mrv/netzemb/MRVNetZEMBControl.h"

#include <QCoreApplication>

using mrv::netzemb::MRVNetZEMBControl;
using zembtest::spin;
using zembtest::StreamPeer;

namespace {

QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "zembcontrol_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication a(argc, argv);
    return a;
}

std::string part(const std::string& inputs) { return "--b\r\n\r\nINPUTS=" + inputs + "\r\nOUTPUTS=0\r\n"; }

struct Events {
    explicit Events(MRVNetZEMBControl& c)
    {
        c.OnNewState = [this](const QString& s, int length) {
            states << s;
            lengths.push_back(length);
        };
        c.OnConnectionBroken = [this] { ++broken; };
        c.OnConnectionFailed = [this] { ++failed; };
    }
    QStringList states;
    std::vector<int> lengths;
    int broken = 0, failed = 0;
};

class ModuleStream : public ebbtest::Module {
protected:
    void SetUp() override
    {
        app();
        Module::SetUp();
    }
    // Reads the module's state push as root with `password`.
    void play(MRVNetZEMBControl& c, const char* password)
    {
        c.setUsername(QStringLiteral("root"));
        c.setPassword(QString::fromLatin1(password));
        c.setURL(QStringLiteral("http://127.0.0.1:%1/cgi-bin/io/states.cgi?refreshinterval=50").arg(service_->httpPort()));
        c.Play();
    }
};

// A control reading a stream peer that answers 200.
class PeerStream : public ::testing::Test {
protected:
    void SetUp() override { app(); }
    void play()
    {
        c.setURL(QString::fromStdString(peer.url()));
        c.Play();
    }
    StreamPeer peer;
    MRVNetZEMBControl c;
    Events e{c};
};

} // namespace

TEST_F(ModuleStream, EachStatePushPartGivesOneInputsAndOutputsText)
{
    service_->context().ipc.SetInput(7, 1);
    MRVNetZEMBControl c;
    Events e(c);
    play(c, "yoft");
    ASSERT_TRUE(spin([&] { return e.states.size() >= 2; }));
    c.Stop();
    const QString zeros = QStringLiteral(",0").repeated(31);
    EXPECT_EQ(e.states[0], QStringLiteral("INPUTS=-128") + zeros + QStringLiteral("\r\nOUTPUTS=0") + zeros);
    EXPECT_EQ(e.lengths[0], e.states[0].size());
    EXPECT_EQ(e.broken + e.failed, 0) << "a stop while reading reports nothing";
}

TEST_F(ModuleStream, AWrongPasswordFailsOnceWithoutReconnect)
{
    MRVNetZEMBControl c;
    Events e(c);
    play(c, "wrong");
    ASSERT_TRUE(spin([&] { return e.failed == 1 && !c.isPlaying(); }));
    EXPECT_TRUE(e.states.isEmpty());
    EXPECT_EQ(e.broken, 0);
}

TEST(StateControl, RefusedRequestsAreRepeatedWithAGrowingPause)
{
    app();
    StreamPeer peer("401 Unauthorized");
    MRVNetZEMBControl c;
    Events e(c);
    std::vector<int> pauses;
    c.setURL(QString::fromStdString(peer.url()));
    c.setReconnect(true);
    c.setReconnectBackoff(20, 80);
    c.Play();
    for (int i = 1; i <= 4; ++i) {
        ASSERT_TRUE(spin([&] { return e.failed == i; }));
        pauses.push_back(c.nextReconnectDelay()); // the pause after the next failure
    }
    c.Stop();
    EXPECT_EQ(pauses, (std::vector<int>{40, 80, 80, 80}));
    EXPECT_GE(peer.requests(), 4u);
}

TEST_F(PeerStream, ABrokenStreamIsOpenedAgainAndARecordResetsThePause)
{
    c.setReconnect(true);
    c.setReconnectBackoff(20, 1000);
    play();
    ASSERT_TRUE(spin([&] { return peer.connected(); }));
    peer.drop();
    ASSERT_TRUE(spin([&] { return e.broken == 1 && peer.connected(); }));
    EXPECT_EQ(c.nextReconnectDelay(), 40);
    // A marker cut between two sends is found.
    peer.send(part("5").substr(0, 12));
    peer.send(part("5").substr(12) + "--");
    ASSERT_TRUE(spin([&] { return e.states.size() == 1; }));
    EXPECT_EQ(e.states[0], QStringLiteral("INPUTS=5\r\nOUTPUTS=0"));
    EXPECT_EQ(c.nextReconnectDelay(), 20);
    c.Stop();
    c.Stop(); // nothing the second time
    EXPECT_FALSE(c.isPlaying());
}

TEST_F(PeerStream, PlayWhilePlayingEndsTheRunningRequestFirst)
{
    play();
    ASSERT_TRUE(spin([&] { return peer.requests() == 1; }));
    c.Play();
    ASSERT_TRUE(spin([&] { return peer.requests() == 2; }));
    peer.send(part("1") + "--");
    ASSERT_TRUE(spin([&] { return e.states.size() == 1; }));
    EXPECT_EQ(e.broken + e.failed, 0);
    c.Stop();
}

TEST_F(PeerStream, AnOversizedRecordBreaksTheStream)
{
    play();
    ASSERT_TRUE(spin([&] { return peer.connected(); }));
    peer.send("INPUTS=" + std::string(12000, '1'));
    ASSERT_TRUE(spin([&] { return e.broken == 1; }));
    EXPECT_TRUE(e.states.isEmpty());
    EXPECT_FALSE(c.isPlaying());
}

TEST_F(PeerStream, AnOwnerThatKeepsTheNextRecordWaitingBreaksTheStream)
{
    c.OnNewState = [&](const QString& s, int) {
        e.states << s;
        // Longer than the reader waits for the owner to take a record.
        std::this_thread::sleep_for(std::chrono::milliseconds(7000));
    };
    play();
    ASSERT_TRUE(spin([&] { return peer.connected(); }));
    peer.send(part("1") + part("2") + "--");
    ASSERT_TRUE(spin([&] { return e.broken == 1; }));
    EXPECT_EQ(e.states, QStringList{QStringLiteral("INPUTS=1\r\nOUTPUTS=0")});
    c.Stop();
}

TEST(StateControl, ThroughTwoRelaysTheFirstIsAskedForTheSecondsRequest)
{
    app();
    StreamPeer relayA;
    MRVNetZEMBControl c;
    Events e(c);
    c.setURL(QStringLiteral("http://10.1.2.3/cgi-bin/io/states.cgi"));
    c.setUsername(QStringLiteral("root"));
    c.setPassword(QStringLiteral("yoft"));
    c.setDispatcher(QStringLiteral("127.0.0.1:%1|relay-b:8080").arg(relayA.port()));
    c.Play();
    ASSERT_TRUE(spin([&] { return relayA.connected(); }));
    const std::string head = relayA.heads().at(0);
    const std::string prefix = "GET /dispatcher.cgi?";
    ASSERT_EQ(head.rfind(prefix, 0), 0u) << head;
    EXPECT_EQ(head.find("Authorization"), std::string::npos) << "relays get no login";
    const auto outer = mrv::net::MRV_Base64Decode(head.substr(prefix.size(), head.find(' ', prefix.size()) - prefix.size()));
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->rfind("http://relay-b:8080/dispatcher.cgi?", 0), 0u);
    EXPECT_NE(outer->find("\n\n\n0\n"), std::string::npos);
    relayA.send(part("3") + "--");
    ASSERT_TRUE(spin([&] { return e.states.size() == 1; }));
    c.Stop();
}

TEST(StateControl, SilenceFailsARequestAndBreaksAStream)
{
    app();
    struct Case {
        const char* name;
        bool answered; // the server answers 200 before it falls silent
    } cases[] = {{"no answer to the request", false}, {"silence after the answer", true}};
    for (const Case& k : cases) {
        StreamPeer peer;
        std::uint16_t port = peer.port();
        int mute = -1;
        if (!k.answered)
            mute = ebbtest::listenLoopback(port); // connects, never answers
        MRVNetZEMBControl c;
        Events e(c);
        c.setNetworkTimeout(2000);
        c.setURL(QStringLiteral("http://127.0.0.1:%1/stream").arg(port));
        c.Play();
        ASSERT_TRUE(spin([&] { return e.failed + e.broken == 1; })) << k.name;
        EXPECT_EQ(e.broken, k.answered ? 1 : 0) << k.name;
        if (mute >= 0)
            ::close(mute);
    }
}

TEST_F(PeerStream, ADirectRequestGoesThroughTheProxy)
{
    c.setHTTPProxy(QStringLiteral("127.0.0.1:%1").arg(peer.port()));
    c.setURL(QStringLiteral("http://camera.example:8080/cgi-bin/io/states.cgi"));
    c.Play();
    ASSERT_TRUE(spin([&] { return peer.connected(); }));
    EXPECT_EQ(peer.heads().at(0).rfind("GET http://camera.example:8080/cgi-bin/io/states.cgi HTTP/1.1\r\n", 0), 0u);
    peer.send(part("9") + "--");
    ASSERT_TRUE(spin([&] { return e.states.size() == 1; }));
    c.Stop();
}
