// The supervision client controls against a fake supervision service on a
// loopback port: logins, state requests, socket indexes, reconnection, and
// mrvtool sup watch.
#include "FakeSupService.h"
#include "Gbl_NET.h"
#include "SupClientCtrl.h"
#include "SupCorpCtrl.h"

#include "QtTestLoop.h"

#include <mrv/test/TestPaths.h>

#include <QProcess>

#include <gtest/gtest.h>

using namespace mrv::supervision;
using namespace mrv::supervision::fake;
using mrv::testpeers::spinUntil;

namespace {

// Each text has 14 fields, a count the corporate test relies on. The two differ in their second
// and third fields, so a test can tell which login arrived.
const QString kAllMessages = QStringLiteral("3#0#1#0#1#1#1#1#1#1#1#1#1#1");
const QString kAllStates = QStringLiteral("3#1#0#0#1#1#1#1#1#1#1#1#1#1");

// The events a control raised, as texts.
struct Recorder {
    QStringList events;
    // The lambdas capture this without a context object, so the recorder must stay alive and in
    // place while the control raises events. The first letter gives the signal: M for a message, S
    // for a state, C for a connection change.
    explicit Recorder(SupClientCtrl& c)
    {
        QObject::connect(&c, &SupClientCtrl::NewMessage, [this](qint32 id, quint8 p, quint8 t, const QString& d,
                                                               const QString& tm, const QString& i) {
            // The last call to arg takes the three texts together, so a percent sign inside one is
            // not taken for a place marker.
            events << QStringLiteral("M%1 %2 %3 %4 %5 %6").arg(id).arg(p).arg(t).arg(d, tm, i);
        });
        QObject::connect(&c, &SupClientCtrl::NewServerState, [this](qint32 id, quint8 p, quint8 s, quint8 t,
                                                                   const QString& d, const QString& tm,
                                                                   const QString& i) {
            events << QStringLiteral("S%1 %2 %3 %4 %5 %6 %7").arg(id).arg(p).arg(s).arg(t).arg(d, tm, i);
        });
        QObject::connect(&c, &SupClientCtrl::ServerConnectionChanged,
                         [this](qint32 id, quint8 s) { events << QStringLiteral("C%1 %2").arg(id).arg(s); });
    }
};

// Sets the control's current server and adds a copy of it. The settings stay behind for a later
// AddServer, including a version of 1. A failed ASSERT here only leaves this helper; the calling
// test goes on.
void addServer(SupClientCtrl& c, qint32 id, quint16 port, const QString& login = kAllMessages, quint8 version = 0)
{
    c.setServerId(id);
    c.setServerHost(QStringLiteral("127.0.0.1"));
    c.setServerPort(port);
    c.setLoginConf(login);
    c.setServerSupVersion(version);
    ASSERT_EQ(c.AddServer(), 0);
}

class SupClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        mrv::testpeers::testApp();
        // A fatal failure in SetUp keeps the test body from running without a service.
        ASSERT_TRUE(service.listen());
    }
    FakeSupService service;
};

// A loopback port nothing listens on.
quint16 deadPort()
{
    // listen picks a free port, and the server closes when s goes out of scope, so connections to
    // the returned number are refused.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return s.serverPort();
}

} // namespace

TEST_F(SupClient, LogsInAndRaisesWhatTheServicePushes)
{
    SupClientCtrl c;
    Recorder r(c);
    addServer(c, 0, service.port());
    // The current server id is still 0 from addServer, so this asks for a duplicate.
    EXPECT_EQ(c.AddServer(), -1) << "an id already listed";
    EXPECT_EQ(c.server(0)->LoginConf, kAllMessages);
    EXPECT_EQ(c.SendStateRequest(0).value<qint16>(), -1) << "not connected";
    EXPECT_EQ(c.SendLoginConf(0), -1);
    ASSERT_EQ(c.StartSupervision(), 0);
    ASSERT_TRUE(spinUntil([&] { return service.received(0) == kAllMessages.toLatin1(); }));
    // The connection signal comes before the login is sent, so it is already recorded once the
    // service has the text.
    EXPECT_EQ(r.events, QStringList{QStringLiteral("C0 1")});
    EXPECT_EQ(c.server(0)->SckIndex, 1);

    // The keep-alive frame between the two messages raises nothing but must be stepped over for
    // the second to decode. The literal is split after \xF1 because the hex escape would otherwise
    // swallow the following "a". That byte is ñ in Windows-1252.
    service.send(messageFrame(itemText(2, 0, "Gate answers", "")) + keepAliveFrame() +
                     messageFrame(itemText(3, 2, "Se\xF1" "al", "7@Yard")),
                 FakeSupService::Pieces::OneByte);
    ASSERT_TRUE(spinUntil([&] { return r.events.size() == 3; }));
    // The empty MsgInfo leaves the trailing space.
    EXPECT_EQ(r.events[1], QStringLiteral("M0 2 0 Gate answers 20230315120000 "));
    EXPECT_EQ(r.events[2], QString::fromUtf8("M0 3 2 Señal 20230315120000 7@Yard"));

    // The leading 3 is the record's state byte; the item brings Procid 1 and type 3, hence "S0 1 3
    // 3" below.
    service.setStateReply(stateFrame({{3, itemText(1, 3, "clocks", "1$4@Gate@ERROR$")}}));
    EXPECT_EQ(c.SendStateRequest(0).value<qint16>(), 0);
    ASSERT_TRUE(spinUntil([&] { return r.events.size() == 4; }));
    EXPECT_EQ(r.events[3], QStringLiteral("S0 1 3 3 clocks 20230315120000 1$4@Gate@ERROR$"));

    // A new login goes out at once; closing the session raises nothing.
    EXPECT_EQ(c.UpdateLoginConf(0, kAllStates), 0);
    // Requests have no terminator, so the earlier "4" and the new login stand side by side in the
    // received bytes.
    ASSERT_TRUE(spinUntil([&] { return service.received(0).endsWith("4" + kAllStates.toLatin1()); }));
    ASSERT_TRUE(spinUntil([&] { return r.events.size() == 5; })) << "the state answer of the login";
    EXPECT_EQ(c.CloseSupSession(), 0);
    EXPECT_EQ(c.ServersCount(), 0);
    // Waiting until the service sees the close gives a stray signal time to show before the count
    // is checked.
    ASSERT_TRUE(spinUntil([&] { return !service.connected(0); }));
    EXPECT_EQ(r.events.size(), 5);
    EXPECT_EQ(c.CloseSupSession(7), -1);
}

TEST_F(SupClient, SocketIndexesReconnectionAndExcludedServers)
{
    SupClientCtrl c;
    Recorder r(c);
    c.reconnectTimer().setInterval(200);
    addServer(c, 1, service.port());
    addServer(c, 2, service.port());
    addServer(c, 3, service.port(), kAllMessages, 1); // excluded
    // The helper left the version at 1, which the next AddServer would copy.
    c.setServerSupVersion(0);
    EXPECT_EQ(c.StartSupervision(), 0);
    ASSERT_TRUE(spinUntil([&] { return r.events.size() == 2; }));
    // The excluded server takes no index, and its SckIndex keeps the 0 of a record never
    // attempted.
    EXPECT_EQ(c.socketIndexes(), (QList<int>{1, 2}));
    EXPECT_EQ(c.server(3)->SckIndex, 0);
    EXPECT_EQ(service.clientCount(), 2);

    // Not connected: the text is kept and sent at the next connection.
    EXPECT_EQ(c.CloseSupSession(1), 0);
    EXPECT_EQ(c.socketIndexes(), QList<int>{2});
    // This login ends in 0 and is replaced before connecting, so the check below proves that the
    // updated text is the one sent.
    addServer(c, 4, service.port(), QStringLiteral("3#0#1#0#1#1#1#1#1#1#1#1#1#0"));
    EXPECT_EQ(c.UpdateLoginConf(4, kAllStates), 0);
    EXPECT_EQ(c.StartSupervision(4), 0);
    EXPECT_EQ(c.server(4)->SckIndex, 1) << "the lowest free index";
    ASSERT_TRUE(spinUntil([&] { return service.received(2) == kAllStates.toLatin1(); }));

    // The service closes: every connected server raises 0, is released and
    // comes back after the timer; a frame cut by the close is forgotten.
    r.events.clear();
    // Nine bytes hold the five-byte header and four bytes of text, so the parser keeps an
    // unfinished frame when the connection closes.
    service.send(messageFrame(itemText(2, 0, "cut", "")).left(9), FakeSupService::Pieces::Whole);
    ASSERT_TRUE(spinUntil([&] { return service.allSent(); }));
    service.closeClients();
    ASSERT_TRUE(spinUntil([&] { return r.events.count(QStringLiteral("C2 0")) == 1 && r.events.count("C4 0") == 1; }));
    EXPECT_EQ(c.server(2)->SckIndex, -1);
    EXPECT_EQ(c.server(2)->Connected, 0);
    ASSERT_TRUE(spinUntil([&] { return r.events.count("C2 1") == 1 && r.events.count("C4 1") == 1; }));
    EXPECT_EQ(c.server(3)->SckIndex, 0) << "an excluded server is never connected";
    const int last = service.clientCount() - 1;
    service.send(messageFrame(itemText(2, 0, "after", "")), FakeSupService::Pieces::OneByte, last);
    // Servers 2 and 4 may return in either order, so the text is searched for without its server
    // id. Bytes left from the cut frame would have been joined to this one and spoiled it.
    ASSERT_TRUE(spinUntil([&] { return r.events.filter(QStringLiteral("after")).size() == 1; }));
    EXPECT_TRUE(r.events.filter(QStringLiteral("cut")).isEmpty());
}

TEST_F(SupClient, AServiceThatIsDownRaisesOnePerAttempt)
{
    SupClientCtrl c;
    Recorder r(c);
    c.reconnectTimer().setInterval(100);
    addServer(c, 9, deadPort());
    c.StartSupervision();
    // StartSupervision makes one attempt; reaching three events needs the timer to start again
    // after each failure.
    ASSERT_TRUE(spinUntil([&] { return r.events.size() >= 3; }));
    for (const QString& e : r.events)
        EXPECT_EQ(e, QStringLiteral("C9 0"));
    // A failed socket is released before the next attempt, so sockets do not pile up.
    EXPECT_LE(c.socketIndexes().size(), 1);
}

TEST_F(SupClient, CorporateLoginNamesTheRelayedServers)
{
    SupCorpCtrl c;
    c.reconnectTimer().setInterval(100);
    QStringList events;
    QObject::connect(&c, &SupCorpCtrl::CorpConnectionChanged,
                     [&](qint32 id, quint8 s) { events << QStringLiteral("C%1 %2").arg(id).arg(s); });
    QObject::connect(&c, &SupCorpCtrl::NewMessage, [&](qint32 corp, qint32 id, quint8 p, quint8, const QString& d,
                                                       const QString&, const QString&) {
        events << QStringLiteral("M%1 %2 %3 %4").arg(corp).arg(id).arg(p).arg(d);
    });
    QObject::connect(&c, &SupCorpCtrl::RefreshConf, [&] { events << QStringLiteral("R"); });
    c.setCorpID(5);
    c.setCorpHost(QStringLiteral("127.0.0.1"));
    c.setCorpPort(service.port());
    c.setCorpPwd(QStringLiteral("secret"));
    c.setLoginConf(kAllMessages);
    ASSERT_EQ(c.AddCorp(), 0);
    EXPECT_EQ(c.server(5)->SckIndex, -1);
    // ServerId stays at 40 after the loop, which makes the next AddServer a duplicate.
    for (qint32 id : {12, 40}) {
        c.setServerId(id);
        EXPECT_EQ(c.AddServer(), 0);
    }
    EXPECT_EQ(c.AddServer(), -1);
    EXPECT_EQ(c.corporateLogin(5), kAllMessages + QStringLiteral("#2#12#40"));
    // 14 login fields, the count and two ids make 17.
    EXPECT_EQ(c.corporateLogin(5).split('#').size(), 17);
    c.StartSupervision();
    ASSERT_TRUE(spinUntil([&] { return service.received(0) == (kAllMessages + "#2#12#40").toLatin1(); }));
    EXPECT_FALSE(service.received(0).contains("secret"));
    service.send(corpMessageFrame(12, itemText(1, 1, "a", "")) + refreshConfFrame() +
                     corpMessageFrame(40, itemText(2, 2, "b", "")),
                 FakeSupService::Pieces::Random);
    ASSERT_TRUE(spinUntil([&] { return events.size() == 4; }));
    // The refresh keeps its place between the messages, showing that events follow stream order
    // across both relayed servers.
    EXPECT_EQ(events, (QStringList{"C5 1", "M5 12 1 a", "R", "M5 40 2 b"}));

    EXPECT_EQ(c.RemoveServer(-2), 0);
    EXPECT_EQ(c.corporateLogin(5), kAllMessages + QStringLiteral("#0"));
    // One server is listed again so that CloseSupSession has something to empty.
    c.setServerId(12);
    c.AddServer();
    // A corporate server that goes away is tried again at every tick.
    service.stopListening();
    service.closeClients();
    // The first "C5 0" comes from the close. The second needs a failed new attempt, which is why
    // the service stops listening before it drops its clients.
    ASSERT_TRUE(spinUntil([&] { return events.count(QStringLiteral("C5 0")) >= 2; }));
    EXPECT_EQ(c.CloseSupSession(5), 0);
    EXPECT_TRUE(c.relayedServers().isEmpty());
    EXPECT_EQ(c.CorpCount(), 0);
}

TEST(GblNet, LocalAddressIsAnIPv4OrEmpty)
{
    EXPECT_TRUE(Gbl_NET::StartWinsock());
    const QString ip = Gbl_NET::GetLocalIP();
    // An empty result is accepted, since a machine may have no IPv4 address to report.
    if (!ip.isEmpty()) {
        EXPECT_EQ(QHostAddress(ip).protocol(), QAbstractSocket::IPv4Protocol) << ip.toStdString();
    }
    Gbl_NET::EndWinsock();
}

TEST_F(SupClient, ToolWatchShowsWhatTheServiceSends)
{
    service.setStateReply(stateFrame({{1, itemText(3, 3, "video", "2$4@Gate@OK$7@Yard@ERROR$")}}));
    QProcess watch;
    // The 600 seconds outlast the waits below, so the tool is ended by kill and not by its own
    // limit.
    watch.start(QString(mrv::test::program("mrvtool")),
                {"sup", "watch", "--port", QString::number(service.port()), "--seconds", "600"});
    QStringList lines;
    // Takes only whole lines and adds them to those of earlier calls, so the counts 2, 5 and 6 are
    // running totals.
    auto has = [&](int n) {
        while (watch.canReadLine())
            lines << QString::fromUtf8(watch.readLine()).trimmed();
        return lines.size() >= n;
    };
    ASSERT_TRUE(spinUntil([&] { return has(2); }, 60000)) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("connected=1"));
    // The tool prints the state byte between Procid and type: state 1 with item fields 3 and 3
    // reads "3#1#3".
    EXPECT_EQ(lines[1], QStringLiteral("state=3#1#3#video#20230315120000#2$4@Gate@OK$7@Yard@ERROR$"));
    EXPECT_EQ(service.received(0), "3#1#1#0#1#1#1#1#1#1#1#1#1#1");
    service.send(messageFrame(itemText(2, 0, "one byte at a time", "")), FakeSupService::Pieces::OneByte);
    // The process list must be skipped without a line of output. In "45000,25" the fraction is a
    // quarter of a day, six hours, so the time ends in 060000 below.
    service.send(messageFrame(itemText(4, 1, "before", "x")) + processListFrame(2) +
                     messageFrame(itemText(4, 2, "after", "y", "45000,25")),
                 FakeSupService::Pieces::Random);
    ASSERT_TRUE(spinUntil([&] { return has(5); }, 60000)) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.mid(2), (QStringList{"message=2#0#one byte at a time#20230315120000#",
                                         "message=4#1#before#20230315120000#x",
                                         "message=4#2#after#20230315060000#y"}));
    service.closeClients();
    ASSERT_TRUE(spinUntil([&] { return has(6); }, 60000));
    EXPECT_EQ(lines[5], QStringLiteral("connected=0"));
    watch.kill();
    // The process must have ended before its QProcess is destroyed.
    watch.waitForFinished();
}
