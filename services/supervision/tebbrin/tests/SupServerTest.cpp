// The supervision channel against raw loopback clients and the console's
// own client control: the frames byte for byte, the subscriptions, the full
// state and the state changes, one receive as one request, the limits on
// peers, connections and request sizes, and a port change.
#include "ChannelTestSupport.h"

#include "SupClientCtrl.h"

#include <QRegularExpression>
#include <QTcpServer>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>

using namespace mrv::tebbrin;
using namespace mrv::tebbrin::test;

namespace {

const QByteArray kAllMessages = "3#0#1#0#1#1#1#1#1#1#1#1#1#1";
const QByteArray kAllStates = "3#1#0#0#1#1#1#1#1#1#1#1#1#1";

// A child process of the user nobody that sends `request` to the channel on
// loopback, from the address `from`, and keeps its connection open until it
// is killed.
pid_t runAsNobody(quint16 port, const char* request, const char* from = "127.0.0.1")
{
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::size_t length = std::strlen(request);
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
        ::_exit(2);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 ||
        ::send(fd, request, length, 0) != static_cast<ssize_t>(length))
        ::_exit(3);
    char byte;
    while (::recv(fd, &byte, 1, 0) > 0) {
    }
    ::_exit(0);
}

TEST(SupServer, AnswersAKeepAliveAndPushesMessagesAfterItsLogin)
{
    Home home(false);
    ServerRig rig;
    RawClient client(rig.port(), &rig.handled);
    ASSERT_TRUE(client.connected());

    client.send("5");
    ASSERT_TRUE(client.waitBytes(7));
    EXPECT_EQ(client.received.toHex(' '), QByteArray("05 02 00 00 00 4f 4b"));

    // Before its login a connection gets no MESSAGE.
    const qint32 before = writeItem(QStringLiteral("5#0#0#Servicio de grabación en marcha#"));
    ASSERT_GT(before, 0);
    rig.server.ExpandMsg(before, 0, 5, 0);
    client.received.clear();
    ASSERT_TRUE(client.sync());
    EXPECT_EQ(client.beforeSync(), QByteArray());

    client.send(kAllMessages);
    ASSERT_TRUE(spinUntil([&] { return rig.log.has(QStringLiteral("LoginConf received - Socket 1 : ") + kAllMessages); }))
        << rig.log.all();
    const qint32 pos = writeItem(QStringLiteral("5#0#0#Servicio de grabación en marcha#"));
    rig.server.ExpandMsg(pos, 0, 5, 0);
    client.received.clear();
    ASSERT_TRUE(client.sync());
    const QList<QByteArray> items = messageItems(client.beforeSync());
    ASSERT_EQ(items.size(), 1) << client.received.toHex(' ').toStdString();
    // The item as the record file gives it back, in Windows-1252.
    const QList<QByteArray> fields = items[0].split('#');
    ASSERT_EQ(fields.size(), 6);
    EXPECT_EQ(fields.mid(0, 5), (QList<QByteArray>{"5", "0", "0", "Servicio de grabaci\xF3n en marcha", ""}));
    EXPECT_TRUE(rig.log.has(QStringLiteral("ExpandMsg Socket: 1 Proc: 5"))) << rig.log.all();
}

struct SubscriptionCase {
    const char* login;
    quint8 kind;
    quint8 monitor;
    quint8 type;
    bool monitorOnly;
    int expected;
};

TEST(SupServer, SubscriptionTestFollowsTheLoginFields)
{
    const SubscriptionCase cases[] = {
        // messages of every type and monitor
        {"3#0#1#0#1#1#1#1#1#1#1#1#1#1", 0, 2, 0, false, 0},
        {"3#0#1#0#1#1#1#1#1#1#1#1#1#1", 1, 2, 255, false, -1}, // no states wanted
        // the type flags: 0 and 3 share field 4, 1 field 5, 2 field 6
        {"3#0#1#0#0#1#1#1#1#1#1#1#1#1", 0, 2, 3, false, -1},
        {"3#0#1#0#0#1#1#1#1#1#1#1#1#1", 0, 2, 1, false, 0},
        {"3#0#1#0#1#0#1#1#1#1#1#1#1#1", 0, 2, 1, false, -1},
        {"3#0#1#0#1#1#0#1#1#1#1#1#1#1", 0, 2, 2, false, -1},
        {"3#0#1#0#0#0#0#1#1#1#1#1#1#1", 0, 2, 255, false, 0}, // no type asked
        // a monitor flag off refuses even the monitor-only test
        {"3#1#1#0#1#1#1#1#1#0#1#1#1#1", 1, 2, 255, false, -1},
        {"3#1#1#0#1#1#1#1#1#0#1#1#1#1", 1, 2, 255, true, -1},
        {"3#1#1#0#1#1#1#1#1#0#1#1#1#1", 1, 3, 255, false, 0},
        {"3#0#0#0#0#0#0#1#1#1#1#1#1#1", 1, 3, 255, true, 0},
        // the third kind is stored and tested, though no reply uses it
        {"3#0#0#1#0#0#0#1#1#1#1#1#1#1", 2, 255, 255, false, 0},
        {"3#0#0#0#0#0#0#1#1#1#1#1#1#1", 2, 255, 255, false, -1},
        // any value but 0 switches a flag on
        {"3#2#0#0#0#0#0#0#0#0#0#0#7#0", 1, 5, 255, false, 0},
    };
    Home home(false);
    ServerRig rig;
    for (const auto& c : cases) {
        RawClient client(rig.port(), &rig.handled);
        client.send(c.login);
        ASSERT_TRUE(spinUntil([&] { return rig.log.has(QStringLiteral(" : ") + QString::fromLatin1(c.login)); }));
        const int index = rig.server.elementIndexes().constLast();
        EXPECT_EQ(rig.server.SubscriptionTest(c.kind, c.monitor, index, c.type, c.monitorOnly), c.expected)
            << c.login << " kind " << int(c.kind) << " monitor " << int(c.monitor) << " type " << int(c.type);
        rig.log.lines.clear();
        client.close();
        ASSERT_TRUE(spinUntil([&] { return rig.server.connectedCount() == 0; }));
    }
    EXPECT_EQ(rig.server.SubscriptionTest(0, 0, 99, 0, false), -1); // no such connection
}

TEST(SupServer, SendsTheFullStateOfTheSubscribedMonitorsAtLoginAndOnRequest)
{
    Home home(false);
    ServerRig rig;
    rig.positions[0] = writeItem(QStringLiteral("0#3#0#Fin#1$/rec@10@5@ERROR$"));
    rig.errors[0] = 1;
    rig.positions[4] = writeItem(QStringLiteral("4#3#0#Fin#0$"));
    rig.positions[5] = writeItem(QStringLiteral("5#0#0#En marcha#"));

    // Monitors 0 and 5 only.
    RawClient client(rig.port(), &rig.handled);
    client.send("3#1#0#0#1#1#1#1#0#0#0#0#1#0");
    ASSERT_TRUE(client.sync());
    const auto records = stateRecords(client.beforeSync());
    ASSERT_EQ(records.size(), 2) << client.received.toHex(' ').toStdString();
    EXPECT_EQ(records[0].first, 1);
    EXPECT_TRUE(records[0].second.startsWith("0#3#0#Fin#1$/rec@10@5@ERROR$#")) << records[0].second.toStdString();
    EXPECT_EQ(records[1].first, 0);
    EXPECT_TRUE(records[1].second.startsWith("5#0#0#En marcha##"));
    // The full state keeps the code text as the monitor's detail text.
    EXPECT_EQ(rig.server.detailText(0), QStringLiteral("1$/rec@10@5@ERROR$"));

    // SEND_STATE again, the same frame; with field 1 "2" there is none at
    // login; with every monitor flag 0 nothing at all.
    client.received.clear();
    client.send("4");
    ASSERT_TRUE(client.sync());
    EXPECT_EQ(stateRecords(client.beforeSync()).size(), 2);
    RawClient second(rig.port(), &rig.handled);
    second.send("3#2#0#0#1#1#1#1#1#1#1#1#1#1");
    ASSERT_TRUE(second.sync());
    EXPECT_EQ(second.beforeSync(), QByteArray());
    RawClient none(rig.port(), &rig.handled);
    none.send("3#1#1#0#1#1#1#0#0#0#0#0#0#0");
    ASSERT_TRUE(none.sync());
    none.received.clear();
    none.send("4");
    ASSERT_TRUE(none.sync());
    EXPECT_EQ(none.beforeSync(), QByteArray());

    // After midnight the positions are gone: the stored item strings stand in.
    rig.positions = {};
    client.received.clear();
    client.send("4");
    ASSERT_TRUE(client.sync());
    const auto stored = stateRecords(client.beforeSync());
    ASSERT_EQ(stored.size(), 2);
    EXPECT_TRUE(stored[0].second.startsWith("0#3#0#Fin#"));
    EXPECT_TRUE(stored[1].second.startsWith("5#0#0#En marcha#"));
}

TEST(SupServer, SendsAStateOnlyWhenAProbesSummaryChangesAndEveryServiceStateReport)
{
    Home home(false);
    ServerRig rig;
    RawClient client(rig.port(), &rig.handled);
    client.send(kAllStates);
    ASSERT_TRUE(client.sync());
    client.received.clear();
    const auto notice = [&](int monitor, const QString& item, quint8 error) {
        rig.positions[static_cast<std::size_t>(monitor)] = writeItem(item);
        rig.errors[static_cast<std::size_t>(monitor)] = error;
        rig.server.ExpandServerSt(static_cast<quint8>(monitor), 0);
    };
    notice(4, QStringLiteral("4#3#0#Fin#0$"), 0);
    notice(4, QStringLiteral("4#3#0#Fin otra vez#0$"), 0); // same code text: no change
    notice(4, QStringLiteral("4#3#0#Fin#1$/rec/a.dsc"), 1);
    notice(5, QStringLiteral("5#0#0#En marcha#"), 0);
    notice(5, QStringLiteral("5#0#0#En marcha#"), 0);
    ASSERT_TRUE(client.sync());
    QByteArray rest = client.beforeSync();
    QList<QPair<int, QByteArray>> frames;
    while (!rest.isEmpty()) {
        ASSERT_EQ(rest.at(0), 1);
        ASSERT_EQ(rest.at(1), 1) << "one record per state frame";
        const auto r = stateRecords(rest);
        ASSERT_EQ(r.size(), 1);
        frames << r[0];
        rest = rest.mid(2 + 5 + r[0].second.size());
    }
    ASSERT_EQ(frames.size(), 4);
    EXPECT_TRUE(frames[0].second.startsWith("4#3#0#Fin#0$#"));
    EXPECT_EQ(frames[1].first, 1);
    EXPECT_TRUE(frames[1].second.startsWith("4#3#0#Fin#1$/rec/a.dsc#"));
    // A service's report is sent again though nothing in it changed; each
    // record ends with the time its item was written, which may differ by
    // the second that passed between the two writes.
    for (int i : {2, 3}) {
        EXPECT_EQ(frames[i].first, 0);
        EXPECT_TRUE(frames[i].second.startsWith("5#0#0#En marcha##")) << frames[i].second.toStdString();
    }

    // Without a subscribed connection the detail text stays for later.
    client.close();
    ASSERT_TRUE(spinUntil([&] { return rig.server.connectedCount() == 0; }));
    notice(4, QStringLiteral("4#3#0#Fin#2$/rec/a.dsc$/rec/b.dsc"), 1);
    EXPECT_TRUE(rig.log.has(QStringLiteral("ExpandServerSt UBound(m_index) = 0")));
    EXPECT_EQ(rig.server.detailText(4), QStringLiteral("1$/rec/a.dsc"));
}

TEST(SupServer, OneReceiveIsOneRequest)
{
    Home home(false);
    ServerRig rig;
    rig.positions[5] = writeItem(QStringLiteral("5#0#0#En marcha#"));
    RawClient client(rig.port(), &rig.handled);

    // "4" and "5" in one receive read as "45": nothing is answered.
    client.send(kAllStates + "#");
    client.send("4" "5");
    ASSERT_TRUE(client.sync());
    EXPECT_EQ(client.beforeSync(), QByteArray());
    EXPECT_TRUE(rig.log.has(QStringLiteral("ERR SckExpand_DataArrival: Socket 127.0.0.1 - "))) << rig.log.all();

    // A login split over two receives is lost: the subscription stays.
    client.send("3#1#0#0#1#1#1");
    ASSERT_TRUE(client.sync());
    client.send("#1#1#1#1#1#1#1");
    ASSERT_TRUE(client.sync());
    EXPECT_EQ(rig.server.subscription(1).serverState, 0);
    // A field that is no byte stops the login there; the fields before stay.
    client.send("3#1#1#0#1#1#300#1#1#1#1#1#1#1");
    ASSERT_TRUE(client.sync());
    EXPECT_EQ(rig.server.subscription(1).message, 1);
    EXPECT_EQ(rig.server.subscription(1).type2, 0);
    EXPECT_TRUE(rig.log.has(QStringLiteral("LoginConf field 6 is no number"))) << rig.log.all();

    // More than 4 KiB in one receive is dropped unread, the connection stays.
    client.received.clear();
    client.send("4#" + QByteArray(SupServer::kMaxRequestBytes, 'x'));
    ASSERT_TRUE(spinUntil([&] { return rig.log.has(QStringLiteral("is over 4096; dropped")); })) << rig.log.all();
    ASSERT_TRUE(client.sync());
    EXPECT_EQ(client.beforeSync(), QByteArray());
}

// A client that sends its request and closes its sending side at once (a
// half-close) still gets the answer before the service closes.
TEST(SupServer, ARequestWithAHalfCloseIsAnswered)
{
    Home home(false);
    ServerRig rig;
    rig.positions[5] = writeItem(QStringLiteral("5#0#0#En marcha#"));
    const struct {
        QByteArray request;
        qsizetype atLeast;
    } cases[] = {{"5", 7}, {kAllStates, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request.toStdString());
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(rig.port());
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
        ASSERT_EQ(::send(fd, c.request.constData(), static_cast<size_t>(c.request.size()), MSG_NOSIGNAL),
                  c.request.size());
        ASSERT_EQ(::shutdown(fd, SHUT_WR), 0);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        QByteArray got;
        bool ended = false;
        spinUntil([&] {
            char buf[4096];
            for (;;) {
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n > 0) {
                    got.append(buf, n);
                    continue;
                }
                ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
                return ended;
            }
        });
        ::close(fd);
        EXPECT_TRUE(ended);
        EXPECT_GE(got.size(), c.atLeast) << got.toHex(' ').toStdString() << "\n" << rig.log.all();
    }
}

TEST(SupServer, LaunchesOnlyTheMonitorsZeroToFive)
{
    Home home(false);
    ServerRig rig;
    QList<int> launched;
    rig.server.setLauncher([&](int m) { launched << m; });
    RawClient client(rig.port(), &rig.handled);
    for (const char* request : {"6#2", "6#6", "6#9", "6# 3", "6#5#x", "6"}) {
        client.send(request);
        ASSERT_TRUE(client.sync());
    }
    EXPECT_EQ(launched, (QList<int>{2, 5}));
    EXPECT_TRUE(rig.log.has(QStringLiteral("ERR SckExpand_DataArrival: Socket 127.0.0.1 - LAUNCH_SUPPROCESS names no monitor")));
    EXPECT_EQ(client.received, SupServer::KeepAliveFrame().repeated(6)); // no reply to any of them
}

TEST(SupServer, ServesOnlyAllowedPeersAndAtMostSixtyFourConnections)
{
    Home home(false);
    ServerRig rig;
    // Subscribed clients from four addresses fill the slots, a quarter each.
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < SupServer::kMaxConnections; ++i) {
        const QString from = i < SupServer::kMaxPerAddress ? QStringLiteral("127.0.0.1")
                                                           : QStringLiteral("127.0.0.%1").arg(2 + i / SupServer::kMaxPerAddress);
        clients.push_back(std::make_unique<RawClient>(rig.port(), &rig.handled, from));
        clients.back()->send(kAllMessages);
        ASSERT_TRUE(clients.back()->sync()) << "client " << i;
    }
    RawClient extra(rig.port(), &rig.handled);
    ASSERT_TRUE(extra.waitClosed());
    EXPECT_TRUE(rig.log.has(QStringLiteral("127.0.0.1 refused: its network holds its share of 16 of the 64 connections")))
        << rig.log.all();
    EXPECT_TRUE(clients.front()->sync());

    // A closed element is taken again, the first in index order.
    clients[2]->close();
    clients[5]->close();
    ASSERT_TRUE(spinUntil([&] { return rig.server.connectedCount() == SupServer::kMaxConnections - 2; }));
    rig.log.lines.clear();
    RawClient again(rig.port(), &rig.handled);
    ASSERT_TRUE(again.sync());
    EXPECT_TRUE(rig.log.has(QStringLiteral("ConnectionRequest - Socket 3 - IP 127.0.0.1"))) << rig.log.all();
    clients.clear();

    // An allow-list without loopback turns this machine's loopback away.
    rig.server.setAllowList(QStringLiteral("192.0.2.0/24, nonsense"));
    EXPECT_TRUE(rig.log.has(QStringLiteral("'nonsense' is no address")));
    RawClient refused(rig.port(), &rig.handled);
    ASSERT_TRUE(refused.waitClosed());
    EXPECT_TRUE(rig.log.has(QStringLiteral("127.0.0.1 refused: peer not allowed")));
    rig.server.setAllowList(QStringLiteral("127.0.0.1"));
    RawClient allowed(rig.port(), &rig.handled);
    EXPECT_TRUE(allowed.sync());
    EXPECT_TRUE(rig.server.peerAllowed(QHostAddress(QStringLiteral("::ffff:127.0.0.1"))));
    EXPECT_FALSE(rig.server.peerAllowed(QHostAddress(QStringLiteral("127.0.0.2"))));
}

// Fifty consoles of one /24 (a control room's subnet) were held to their
// network's share: 16 were kept and the others refused "64 connections
// already". Now they are all served while no other network wants a place,
// up to the channel's 64; the 65th is told the channel is full.
TEST(SupServer, ConsolesOfOneNetworkAreServedUpToTheWholeChannel)
{
    Home home(false);
    ServerRig rig;
    auto limits = rig.server.limits();
    limits.ipv4Prefix = 24;
    rig.server.setLimits(limits);
    std::vector<std::unique_ptr<RawClient>> consoles;
    for (int i = 0; i < SupServer::kMaxConnections; ++i) {
        consoles.push_back(std::make_unique<RawClient>(rig.port(), &rig.handled, QStringLiteral("127.0.0.%1").arg(1 + i)));
        consoles.back()->send(kAllMessages);
        ASSERT_TRUE(consoles.back()->sync()) << "console " << i << "\n" << rig.log.all();
    }
    for (const auto& c : consoles)
        ASSERT_TRUE(c->sync());
    RawClient extra(rig.port(), &rig.handled, QStringLiteral("127.0.0.99"));
    ASSERT_TRUE(extra.waitClosed());
    EXPECT_TRUE(rig.log.has(QStringLiteral("127.0.0.99 refused: 64 connections already"))) << rig.log.all();
    EXPECT_EQ(rig.server.connectedCount(), SupServer::kMaxConnections);
}

TEST(SupServer, ANewPortTakesOverOnlyOnceItIsBound)
{
    Home home(false);
    ServerRig rig;
    const quint16 first = rig.port();
    RawClient client(rig.port(), &rig.handled);
    ASSERT_TRUE(client.sync());

    // A port that is taken: the old listener and its clients stay.
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::Any, 0));
    EXPECT_EQ(rig.server.StartServer(squatter.serverPort()), -1);
    EXPECT_TRUE(rig.log.has(QStringLiteral("ERR frmContainer.StartServer: "))) << rig.log.all();
    EXPECT_EQ(rig.server.port(), first);
    EXPECT_TRUE(client.sync());

    // A free one: every client is let go, the new port serves.
    const quint16 next = squatter.serverPort();
    squatter.close();
    ASSERT_EQ(rig.server.StartServer(next), 0);
    EXPECT_TRUE(client.waitClosed());
    EXPECT_TRUE(rig.log.has(QStringLiteral("StartServer: Listening in port: ") + QString::number(next)));
    RawClient moved(next);
    EXPECT_TRUE(moved.sync());
}

TEST(SupServer, TheConsolesClientControlFollowsTheServer)
{
    Home home(false);
    ServerRig rig;
    rig.positions[0] = writeItem(QStringLiteral("0#3#0#Fin#0$/rec@10@50@OK$"));
    mrv::supervision::SupClientCtrl console;
    QList<QStringList> states;
    QList<QStringList> messages;
    QObject::connect(&console, &mrv::supervision::SupClientCtrl::NewServerState,
                     [&](qint32, quint8 procid, quint8 state, quint8 type, const QString& desc, const QString& tm,
                         const QString& info) {
                         states << QStringList{QString::number(procid), QString::number(state), QString::number(type),
                                               desc, tm, info};
                     });
    QObject::connect(&console, &mrv::supervision::SupClientCtrl::NewMessage,
                     [&](qint32, quint8 procid, quint8 type, const QString& desc, const QString&, const QString& info) {
                         messages << QStringList{QString::number(procid), QString::number(type), desc, info};
                     });
    console.setServerId(7);
    console.setServerHost(QStringLiteral("127.0.0.1"));
    console.setServerPort(rig.port());
    console.setLoginConf(QStringLiteral("3#1#1#0#1#1#1#1#1#1#1#1#1#1"));
    ASSERT_EQ(console.AddServer(), 0);
    ASSERT_EQ(console.StartSupervision(7), 0);
    ASSERT_TRUE(spinUntil([&] { return states.size() == 1; })) << rig.log.all();
    EXPECT_EQ(states[0].mid(0, 4), (QStringList{"0", "0", "3", "Fin"}));
    EXPECT_EQ(states[0][4].size(), 14) << states[0][4].toStdString();
    EXPECT_EQ(states[0][5], QStringLiteral("0$/rec@10@50@OK$"));

    const qint32 pos = writeItem(QStringLiteral("0#2#0#Poco espacio#/rec@10@5@ERROR"));
    rig.server.ExpandMsg(pos, 2, 0, 1);
    ASSERT_TRUE(spinUntil([&] { return messages.size() == 1; }));
    EXPECT_EQ(messages[0], (QStringList{"0", "2", "Poco espacio", "/rec@10@5@ERROR"}));
    console.CloseSupSession(7);
}

// Silent connections used to hold the 64 slots for ever, so that a client
// that came later was turned away: now the oldest of them give way to a new
// connection, and each ends when it has sent no request in time.
TEST(SupServer, SilentConnectionsGiveWayToNewClientsAndEndInTime)
{
    Home home(false);
    ServerRig rig;
    SupServer::Limits limits = rig.server.limits();
    limits.loginMs = 3000;
    limits.checkIntervalMs = 100;
    rig.server.setLimits(limits);
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    for (int i = 0; i < 70; ++i) {
        silent.push_back(std::make_unique<QTcpSocket>());
        silent.back()->connectToHost(QHostAddress::LocalHost, rig.port());
    }
    ASSERT_TRUE(spinUntil([&] {
        return std::all_of(silent.begin(), silent.end(),
                           [](const auto& s) { return s->state() != QAbstractSocket::ConnectingState; });
    }));
    RawClient client(rig.port(), &rig.handled);
    client.send(kAllMessages);
    ASSERT_TRUE(client.sync()) << rig.log.all();
    EXPECT_TRUE(spinUntil(
        [&] {
            return std::all_of(silent.begin(), silent.end(),
                               [](const auto& s) { return s->state() == QAbstractSocket::UnconnectedState; });
        },
        60000));
    EXPECT_TRUE(client.sync()) << "a connection that made a request stays";
}

// Connections that each sent a keep-alive, or a login, from one, eight or
// 64 addresses used to hold every slot for good: the console's keep-alive
// was refused. Now a keep-alive earns no slot, an address holds a quarter
// of them at most, one that holds clearly more than a newcomer's address
// gives way to it, and when each holds one, the one that came last gives
// way to an address holding none; a client that was there before the flood
// keeps its place.
TEST(SupServer, ConnectionsThatMadeARequestFromManyAddressesLockNoClientOut)
{
    const struct {
        const char* request;
        int addresses;
    } cases[] = {{"5", 1},
                 {"5", 8},
                 {"5", 64},
                 {kAllMessages.constData(), 1},
                 {kAllMessages.constData(), 8},
                 {kAllMessages.constData(), 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.request) + " from " + std::to_string(c.addresses));
        Home home(false);
        ServerRig rig;
        RawClient early(rig.port(), &rig.handled, QStringLiteral("127.0.0.200"));
        early.send(kAllMessages);
        ASSERT_TRUE(early.sync());
        std::vector<std::unique_ptr<RawClient>> held;
        for (int i = 0; i < SupServer::kMaxConnections; ++i) {
            held.push_back(std::make_unique<RawClient>(rig.port(), &rig.handled,
                                                       QStringLiteral("127.0.0.%1").arg(2 + i % c.addresses)));
            if (held.back()->connected())
                held.back()->send(c.request);
        }
        RawClient console(rig.port(), &rig.handled, QStringLiteral("127.0.0.1"));
        EXPECT_TRUE(console.sync()) << rig.log.all();
        EXPECT_TRUE(early.sync()) << "the client that came before the flood keeps its place";
    }
}

// Subscribers of an address each holding every slot, a console that had
// just subscribed was closed for the next connection of a new address before
// that one had sent anything. A silent newcomer now waits beyond the slots
// and closes no connection that made a request.
TEST(SupServer, SilentNewcomersCloseNoClientThatMadeARequest)
{
    Home home(false);
    ServerRig rig;
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < SupServer::kMaxConnections; ++i) {
        held.push_back(std::make_unique<RawClient>(rig.port(), &rig.handled, QStringLiteral("127.1.0.%1").arg(1 + i)));
        held.back()->send(kAllMessages);
    }
    RawClient console(rig.port(), &rig.handled, QStringLiteral("127.0.0.200"));
    console.send(kAllMessages);
    ASSERT_TRUE(console.sync()) << rig.log.all();
    std::vector<std::unique_ptr<RawClient>> silent;
    for (int i = 1; i <= 4; ++i) {
        const QString from = QStringLiteral("127.2.0.%1").arg(i);
        silent.push_back(std::make_unique<RawClient>(rig.port(), &rig.handled, from));
        // Taken by the service (or turned away) before the console asks.
        ASSERT_TRUE(spinUntil([&] {
            if (!silent.back()->connected())
                return true;
            for (int index = 1; index <= 2 * SupServer::kMaxConnections; ++index)
                if (rig.server.remoteAddress(index) == from)
                    return true;
            return false;
        })) << from.toStdString();
        EXPECT_TRUE(console.sync()) << "the console lost its place to a silent newcomer from " << from.toStdString();
    }
}

// Each connection of a flood that was closed for a newcomer wrote three
// lines (its acceptance, its closing and its release): a flood of a hundred
// thousand connections wrote megabytes. The drops of a flood write a line
// when they begin and one with their count, and a client that comes in the
// middle of it and makes a request still has its line.
TEST(SupServer, AFloodOfDroppedConnectionsWritesALineABurst)
{
    Home home(false);
    ServerRig rig;
    std::vector<std::unique_ptr<QTcpSocket>> flood;
    const auto wave = [&](int n) {
        for (int i = 0; i < n; ++i) {
            flood.push_back(std::make_unique<QTcpSocket>());
            flood.back()->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + i % 8)), 0);
            flood.back()->connectToHost(QHostAddress::LocalHost, rig.port());
        }
        ASSERT_TRUE(spinUntil([&] {
            return std::all_of(flood.begin(), flood.end(),
                               [](const auto& s) { return s->state() != QAbstractSocket::ConnectingState; });
        }));
    };
    wave(200);
    RawClient client(rig.port(), &rig.handled, QStringLiteral("127.0.0.100"));
    client.send(kAllMessages);
    const qsizetype before = rig.log.lines.size();
    for (int i = 0; i < 3; ++i)
        wave(200);
    ASSERT_TRUE(client.sync()) << rig.log.all();
    EXPECT_TRUE(rig.log.has(QStringLiteral("- IP 127.0.0.100"))) << "the client's acceptance is written";
    EXPECT_LT(rig.log.lines.size() - before, 20) << rig.log.all();
    rig.server.StopServer();
    // The count comes with the end of the burst.
    static const QRegularExpression count(QStringLiteral("Socket 0 - (\\d+) connections closed for a new connection in"));
    int dropped = 0;
    for (const QString& line : rig.log.lines)
        if (const auto m = count.match(line); m.hasMatch())
            dropped = m.captured(1).toInt();
    EXPECT_GE(dropped, 100) << rig.log.all();
}

// A subscriber that never reads its frames used to make the service keep
// them all; beyond the bound its connection ends.
TEST(SupServer, AClientThatDoesNotReadIsDroppedOnceItsFramesPileUp)
{
    Home home(false);
    ServerRig rig;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(rig.port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    ASSERT_EQ(::send(fd, kAllMessages.constData(), kAllMessages.size(), 0), kAllMessages.size());
    ASSERT_TRUE(spinUntil([&] { return rig.server.subscription(1).message == 1; }));
    const QByteArray frame = SupServer::MessageFrame(QByteArray(65536, 'x'));
    int sent = 0;
    while (rig.server.connectedCount() == 1 && sent < 2000) {
        rig.server.sendToEach([](int) { return true; }, frame);
        ++sent;
        if (sent % 16 == 0)
            spinUntil([] { return false; }, 1);
    }
    EXPECT_EQ(rig.server.connectedCount(), 0) << sent << " frames of 64 KiB wait for a client that never reads";
    EXPECT_TRUE(rig.log.has(QStringLiteral("wait unread"))) << rig.log.all();
    ::close(fd);
}

// 20,000 requests wrote a log line each: one connection's requests write a
// bounded number of lines, whatever their count.
TEST(SupServer, TheRequestsOfAConnectionWriteABoundedNumberOfLogLines)
{
    Home home(false);
    ServerRig rig;
    rig.positions[0] = writeItem(QStringLiteral("0#3#0#Fin#/rec@10@50@OK"));
    RawClient client(rig.port(), &rig.handled);
    client.send(kAllStates);
    for (int i = 0; i < 300; ++i)
        client.send("4");
    ASSERT_TRUE(client.sync());
    EXPECT_LT(rig.log.lines.size(), 60) << rig.log.all();
}

// A local user other than the suite's used to start any monitor with 6#n:
// the request now needs the suite's user or the channel password.
TEST(SupServer, OnlyTheSuitesUserOrTheChannelPasswordStartsAMonitor)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a peer of another user needs root to be made";
    Home home(false);
    ServerRig rig;
    rig.server.setLaunchPassword(QStringLiteral("Secret1"));
    QList<int> launched;
    rig.server.setLauncher([&](int m) { launched << m; });
    const struct {
        const char* request;
        QList<int> launched;
    } cases[] = {{"6#2", {}}, {"6#2#wrong", {}}, {"6#3#SECRET1", {3}}};
    for (const auto& c : cases) {
        launched.clear();
        const qsizetype before = rig.handled.size();
        const pid_t child = runAsNobody(rig.port(), c.request);
        ASSERT_GT(child, 0);
        EXPECT_TRUE(spinUntil([&] { return rig.handled.size() > before; }, 30000)) << c.request;
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        EXPECT_EQ(launched, c.launched) << c.request;
    }
    // The suite's own user needs no password; everyone still reads states.
    launched.clear();
    RawClient own(rig.port(), &rig.handled);
    own.send("6#5");
    EXPECT_EQ(launched, QList<int>{5});
    EXPECT_TRUE(own.sync());
}

// Wrong launch passwords were taken as fast as one connection could send
// them (1,733 a second), and from ever new addresses unslowed. A guess that
// comes before its address's delay, or beyond the budget of the networks
// that never showed the password, is refused unlooked at, right or wrong;
// an address that passed goes on, and so does another of its network,
// which draws on a reserve the newcomers do not.
TEST(SupServer, WrongLaunchPasswordsSlowDownTheNextGuesses)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a peer of another user needs root to be made";
    using namespace std::chrono_literals;
    Home home(false);
    ServerRig rig;
    rig.server.setLaunchPassword(QStringLiteral("Secret1"));
    rig.server.setGuessLimits(
        {.freeFailures = 2, .firstDelay = 600s, .maxDelay = 600s, .globalBurst = 4, .globalPerSecond = 0.001});
    QList<int> launched;
    rig.server.setLauncher([&](int m) { launched << m; });
    const struct {
        const char* from;
        const char* request;
        QList<int> launched;
    } cases[] = {
        {"127.0.0.1", "6#2#wrong", {}},   {"127.0.0.1", "6#2#wrong", {}},  {"127.0.0.1", "6#2#wrong", {}},
        {"127.0.0.1", "6#3#Secret1", {}}, // the address waits
        {"127.0.0.2", "6#3#Secret1", {3}}, // the budget's last guess
        {"127.1.2.3", "6#2#wrong", {}},   {"127.1.2.4", "6#3#Secret1", {}}, // the budget is spent
        {"127.0.0.2", "6#4#Secret1", {4}}, // passed before
        {"127.0.0.9", "6#5#Secret1", {5}}, // of a network that logged in before
        {"127.2.0.1", "6#6#Secret1", {}},  // a network never seen shares the newcomers' spent budget
    };
    for (const auto& c : cases) {
        launched = {}; // not clear(): an emptied list beside an empty one trips the sanitizer in Qt's compare
        const qsizetype before = rig.handled.size();
        const pid_t child = runAsNobody(rig.port(), c.request, c.from);
        ASSERT_GT(child, 0);
        EXPECT_TRUE(spinUntil([&] { return rig.handled.size() > before; }, 30000)) << c.from << " " << c.request;
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        EXPECT_EQ(launched, c.launched) << c.from << " " << c.request;
    }
    EXPECT_TRUE(rig.log.has(QStringLiteral("LAUNCH_SUPPROCESS refused: too many wrong passwords"))) << rig.log.all();
}

} // namespace
