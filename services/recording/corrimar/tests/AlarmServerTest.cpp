// The device alarm server on loopback: devices are test sockets (bound to
// other loopback addresses where a sender address matters), the traces go
// to a real day file and a real mailslot reader, recordings to real
// recording controls over the shared database file.
#include "AlarmFixture.h"
#include "AlarmMessages.h"
#include "AlarmServer.h"
#include "ctrlRecording.h"

#include "LoopbackFlood.h"

#include <mrv/platform/NamedEvent.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <climits>

using mrv::corrimar::AlarmServer;
using mrv::recording::ctrlRecording;
using namespace alarmtest;

namespace {

const QByteArray kGateMac = QByteArray::fromHex("00408c123456");  // camera 7, number 0, 127.0.0.1
const QByteArray kYardMac = QByteArray::fromHex("00408c000008");  // camera 8, number 0, 127.0.0.3
const QByteArray kHallMac = QByteArray::fromHex("0050c2000004");  // I/O device 4, 10.1.2.3, virtual inputs
const QByteArray kShedMac = QByteArray::fromHex("0050c2000005");  // I/O device 5, 10.1.2.4
const QByteArray kNoDevice = QByteArray::fromHex("ffffffffffff");

// A device: a socket from the given loopback address.
struct Device {
    explicit Device(quint16 port, const QString& from = QStringLiteral("127.0.0.1"))
    {
        QObject::connect(&s, &QTcpSocket::connected, [this] { connected = true; });
        s.bind(QHostAddress(from), 0);
        s.connectToHost(QHostAddress::LocalHost, port);
        spinUntil([this] { return connected; });
    }
    void send(const QByteArray& b)
    {
        s.write(b);
        s.flush();
        spinFor(40); // separate pieces arrive separately
    }
    bool closedByServer(int ms = 30000)
    {
        return spinUntil([this] { return s.state() == QAbstractSocket::UnconnectedState; }, ms);
    }
    QTcpSocket s;
    bool connected = false;
};

// Opens `connections` more of the flood, a few at a time, with turns of the
// event loop between, so that the listener on the test's thread accepts.
void pump(mrv::testpeers::SteadyFlood& flood, std::size_t connections)
{
    const std::size_t until = flood.opened() + connections;
    while (flood.opened() < until) {
        flood.step(4);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// A camera that only starts and delivers what the test tells it to.
struct StubCamera : mrv::recording::FrameSource {
    void Play() override { playing = true; }
    void Stop() override { playing = false; }
    QByteArray GetCurrentImageWithTimestamp(std::uint32_t* stampMs) override
    {
        *stampMs = 0;
        return {};
    }
    QByteArray GetCurrentImage() override { return {}; }
    bool playing = false;
};

class AlarmServerTest : public AlarmFixture {
protected:
    void SetUp() override
    {
        AlarmFixture::SetUp();
        const QString rec = home_.filePath("rec");
        sql("insert into ref (cod, refid, nm, brnd, mdl, ip, port, num, pth, al, audio, whenexpired) "
            "values (7, ?, 'Gate', 'AXIS', 'M1', '127.0.0.1', 80, 0, ?, 0, 0, -1)",
            {AlarmServer::CodeMac(reinterpret_cast<const unsigned char*>(kGateMac.constData())), rec});
        sql("insert into ref (cod, refid, nm, ip, num, al) values (8, ?, 'Yard', '127.0.0.3:80', 0, 0)",
            {AlarmServer::CodeMac(reinterpret_cast<const unsigned char*>(kYardMac.constData()))});
        sql("insert into netzemb (cod, refid, nm, ip, al) values (4, ?, 'Hall I/O', '10.1.2.3', 0)",
            {AlarmServer::CodeMac(reinterpret_cast<const unsigned char*>(kHallMac.constData()))});
        sql("insert into netzemb (cod, refid, nm, ip, al) values (5, ?, 'Shed I/O', '10.1.2.4', 0)",
            {AlarmServer::CodeMac(reinterpret_cast<const unsigned char*>(kShedMac.constData()))});
        // The Hall device has an input of the virtual I/O module, whose alarm
        // actions on this machine may name it.
        sql("insert into vzembin (id, name, camid, devid, intype, innum) values (-1, 'Hall door', -1, 4, 0, 3)");
        sql("insert into cxprofiles (camid, id, fs, qu, comp, stream, dispatch, flags) values (7, 0, 5, 1, 50, 0, 0, 0)");
        startConsole();
        ASSERT_EQ(alarm_->StartAlarm(), 0);
    }
    void TearDown() override
    {
        server_.reset();
        AlarmFixture::TearDown();
    }
    static AlarmServer::Options loopback()
    {
        AlarmServer::Options o;
        o.bindAddress = QHostAddress(QHostAddress::LocalHost);
        o.port = 0;
        o.unservedPort = 0;
        // The tests' loopback addresses stand for networks of their own.
        o.ipv4Prefix = 32;
        return o;
    }
    quint16 start(AlarmServer::Options o = loopback())
    {
        server_ = std::make_unique<AlarmServer>(env_, *alarm_, o);
        EXPECT_EQ(server_->StartServer(), 0) << logText().toStdString();
        return server_->serverPort();
    }

    std::unique_ptr<AlarmServer> server_;
};

} // namespace

TEST_F(AlarmServerTest, DeviceAlarmMessageLeavesRecordsAndDatagramsByteForByte)
{
    const quint16 port = start();
    const QByteArray longText(80, 'b');
    Device d(port);
    ASSERT_TRUE(d.connected);
    d.send(message(kGateMac, 3, 0, popup(1, 4, "Door open") + popup(2, 0, longText)));
    ASSERT_TRUE(d.closedByServer());

    const auto got = datagrams();
    ASSERT_EQ(got.size(), 2u) << logText().toStdString();
    const QByteArray id = got[0].mid(68, 20);
    EXPECT_TRUE(id.startsWith("20261217102030")) << id.toStdString();
    EXPECT_EQ(id.size(), 20);
    EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](char ch) { return ch >= '0' && ch <= '9'; }));
    EXPECT_EQ(got[1].mid(68, 20), id); // one id for every trace of a message

    const double when = oleOf(now_);
    QByteArray rec1(125, '\0'), rec2(125, '\0');
    rec1.replace(0, 50, padded("Gate", 50));
    rec1[50] = 3;
    rec1.replace(51, 50, padded("Door open", 50));
    put(rec1, 101, when);
    rec2.replace(0, 50, padded("Gate", 50));
    rec2[50] = 1; // type 2 pop-ups carry sensor 1
    rec2.replace(51, 50, QByteArray(50, 'b'));
    put(rec2, 101, when);
    EXPECT_EQ(almFile().toHex(), (rec1 + rec2).toHex());

    QByteArray msg1(88, '\0'), msg2(88, '\0');
    put(msg1, 0, std::int32_t{7});
    msg1[4] = 3;
    msg1.replace(5, 50, padded("Door open", 50));
    put(msg1, 55, std::int32_t{110}); // first record: acknowledgement area at 109, counted from 1
    msg1[59] = 4;
    put(msg1, 60, when);
    msg1.replace(68, 20, id);
    put(msg2, 0, std::int32_t{7});
    msg2[4] = 1;
    msg2.replace(5, 50, QByteArray(50, 'b'));
    put(msg2, 55, std::int32_t{235});
    msg2[59] = 0;
    put(msg2, 60, when);
    msg2.replace(68, 20, id);
    EXPECT_EQ(got[0].toHex(), msg1.toHex());
    EXPECT_EQ(got[1].toHex(), msg2.toHex());
}

TEST_F(AlarmServerTest, HeadersProbesAndSenders)
{
    auto o = loopback();
    o.burstQuietMs = 0; // each refusal here writes its own line
    const quint16 port = start(o);
    const QByteArray gate = message(kGateMac, 3, 0, popup(1, 0, "Door"));
    struct Case {
        const char* name;
        const char* from;
        std::vector<QByteArray> pieces;
        QByteArray echo;
        int traces;
        bool closed;
        const char* logPart;
    };
    const std::vector<Case> cases = {
        {"whole message with bytes after it", "127.0.0.1", {gate + "trailing"}, {}, 1, true, nullptr},
        {"header and payload in pieces", "127.0.0.1", {gate.left(5), gate.mid(5, 7), gate.mid(12, 3), gate.mid(15)},
         {}, 1, true, nullptr},
        {"probe in pieces, then a message", "127.0.0.1", {"TES", "T\r\n", gate}, "TEST\r\n", 1, true, nullptr},
        {"probe alone keeps the connection", "127.0.0.1", {"TEST\r\n"}, "TEST\r\n", 0, false, nullptr},
        {"unknown MAC", "127.0.0.1", {message(QByteArray::fromHex("001122334455"), 3, 0, popup(1, 0, "x"))}, {}, 0,
         true, "no device with MAC 00:11:22:33:44:55"},
        {"known MAC, other camera number", "127.0.0.1", {message(kGateMac, 3, 1, popup(1, 0, "x"))}, {}, 0, true,
         "no device"},
        {"payload length 0", "127.0.0.1", {header(kGateMac, 3, 0, 0) + "xxxx"}, {}, 0, true, "payload length 0"},
        {"payload length 256", "127.0.0.1", {header(kGateMac, 3, 256, 0) + QByteArray(256, 'x')}, {}, 0, true,
         "payload length 256"},
        {"no device named, from this machine", "127.0.0.1", {message(kNoDevice, 3, 0, popup(1, 0, "x"))}, {}, 1, true,
         nullptr},
        {"no device named, from elsewhere", "127.0.0.2", {message(kNoDevice, 3, 0, popup(1, 0, "x"))}, {}, 0, true,
         "only local modules"},
        {"camera from its own address", "127.0.0.3", {message(kYardMac, 3, 0, popup(1, 0, "x"))}, {}, 1, true,
         nullptr},
        {"camera from another address", "127.0.0.2", {message(kYardMac, 3, 0, popup(1, 0, "x"))}, {}, 0, true,
         "not its address"},
        {"I/O device by MAC alone", "127.0.0.1", {message(kHallMac, 3, 9, popup(5, 0, "In 3"))}, {}, 1, true, nullptr},
        // This machine may name only the virtual I/O module's devices.
        {"I/O device of no module input, from this machine", "127.0.0.1", {message(kShedMac, 3, 0, popup(5, 0, "x"))},
         {}, 0, true, "not its address"},
        {"camera of no module input, from this machine", "127.0.0.1", {message(kYardMac, 3, 0, popup(1, 0, "x"))}, {},
         0, true, "not its address"},
        {"item length 0 stops after the items before it", "127.0.0.1",
         {message(kGateMac, 3, 0, popup(1, 0, "a") + popup(1, 0, "b", 0) + popup(1, 0, "c"))}, {}, 1, true,
         "DoMessage item at 11 has length 0"},
        {"text of 201 bytes skips the item", "127.0.0.1",
         {message(kGateMac, 3, 0, popup(1, 0, "abc", 8, 201) + popup(1, 0, "d"))}, {}, 1, true, nullptr},
        {"unknown item type", "127.0.0.1", {message(kGateMac, 3, 0, popup(4, 0, "a"))}, {}, 0, true,
         "unknown type 4"},
        {"sensor outside 0 to 255", "127.0.0.1", {message(kGateMac, 300, 0, popup(1, 0, "a"))}, {}, 0, true,
         "sensor 300"},
    };
    int records = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        Device d(port, QString::fromLatin1(c.from));
        ASSERT_TRUE(d.connected);
        for (const QByteArray& piece : c.pieces)
            d.send(piece);
        if (c.closed)
            EXPECT_TRUE(d.closedByServer());
        else
            EXPECT_FALSE(d.closedByServer(300));
        EXPECT_EQ(d.s.readAll(), c.echo);
        const auto got = datagrams();
        EXPECT_EQ(static_cast<int>(got.size()), c.traces) << logText().toStdString();
        records += c.traces;
        EXPECT_EQ(almFile().size(), records * 125);
        if (c.logPart) {
            EXPECT_TRUE(logged(QString::fromLatin1(c.logPart))) << logText().toStdString();
        } else {
            EXPECT_TRUE(log_.empty()) << logText().toStdString();
        }
        if (std::string(c.name) == "I/O device by MAC alone" && got.size() == 1) {
            EXPECT_EQ(got[0][0], 4); // the device's code
            EXPECT_EQ(got[0][59], 2); // kind 0 of an I/O device
        }
        if (std::string(c.name) == "no device named, from this machine" && got.size() == 1) {
            EXPECT_EQ(got[0].left(4), QByteArray::fromHex("ffffffff"));
        }
    }
    EXPECT_EQ(server_->openConnections(), 0);
}

TEST_F(AlarmServerTest, RecordItemsStartAndProlongAlarmRecordings)
{
    mrv::corrimar::ProcessList list(env_);
    std::vector<StubCamera*> cameras;
    list.setFrameSourceFactory([&](std::int32_t) {
        auto cam = std::make_unique<StubCamera>();
        cameras.push_back(cam.get());
        return std::unique_ptr<mrv::recording::FrameSource>(std::move(cam));
    });
    server_ = std::make_unique<AlarmServer>(env_, *alarm_, loopback());
    server_->setStartAlarmProcess([&](const mrv::corrimar::ProcessList::AlarmStart& a) { list.StartAlarmProcess(a); });
    ASSERT_EQ(server_->StartServer(), 0);
    const quint16 port = server_->serverPort();

    auto deliver = [&](std::int16_t sensor, std::int32_t seconds) {
        Device d(port);
        ASSERT_TRUE(d.connected);
        d.send(message(kGateMac, sensor, 0, recordItem(seconds, 5, 1)));
        ASSERT_TRUE(d.closedByServer());
    };

    deliver(2, 15);
    ASSERT_EQ(cameras.size(), 1u) << logText().toStdString();
    ctrlRecording& first = *list.element(0);
    EXPECT_EQ(first.RecordingMode(), 3);
    EXPECT_EQ(first.CamId(), 7);
    EXPECT_EQ(first.SensorID(), 2);
    EXPECT_EQ(first.RecTime(), 15);
    EXPECT_TRUE(first.DoPreAlarm());
    EXPECT_TRUE(cameras[0]->playing);
    const QString firstId = first.alarmid().left(20);
    EXPECT_TRUE(firstId.startsWith("20261217102030"));
    cameras[0]->NewImage(); // the camera delivers: the recording runs
    ASSERT_EQ(first.state(), ctrlRecording::Running) << logText().toStdString();

    // The same camera and sensor again: the running recording goes on longer
    // and carries both alarms' ids.
    deliver(2, 40);
    EXPECT_EQ(cameras.size(), 1u);
    EXPECT_EQ(first.RecTime(), 40);
    EXPECT_TRUE(first.alarmid().startsWith(firstId));
    EXPECT_TRUE(first.alarmid().endsWith('@'));
    EXPECT_GE(first.alarmid().size(), 41);

    // Another sensor of the same camera: a second recording.
    deliver(100, 10);
    ASSERT_EQ(cameras.size(), 2u);
    ASSERT_NE(list.element(1), nullptr);
    EXPECT_EQ(list.element(1)->SensorID(), 100);
    EXPECT_EQ(list.element(1)->RecordingMode(), 3);
    EXPECT_EQ(first.RecTime(), 40);
    list.StopAll();
}

TEST_F(AlarmServerTest, ARecordItemWithoutPostAlarmTimeStartsNothing)
{
    mrv::corrimar::ProcessList list(env_);
    int cameras = 0;
    list.setFrameSourceFactory([&](std::int32_t) {
        ++cameras;
        return std::unique_ptr<mrv::recording::FrameSource>(std::make_unique<StubCamera>());
    });
    server_ = std::make_unique<AlarmServer>(env_, *alarm_, loopback());
    server_->setStartAlarmProcess([&](const mrv::corrimar::ProcessList::AlarmStart& a) { list.StartAlarmProcess(a); });
    ASSERT_EQ(server_->StartServer(), 0);
    // Such a recording would never end; the message goes on with its next item.
    for (const std::int32_t seconds : {0, -600}) {
        SCOPED_TRACE(seconds);
        log_.clear();
        Device d(server_->serverPort());
        ASSERT_TRUE(d.connected);
        d.send(message(kGateMac, 2, 0, recordItem(seconds, 5, 0) + popup(1, 0, "Door")));
        ASSERT_TRUE(d.closedByServer());
        EXPECT_EQ(cameras, 0);
        EXPECT_EQ(list.procCount(), 0);
        EXPECT_TRUE(logged(QStringLiteral("has %1 post-alarm seconds").arg(seconds))) << logText().toStdString();
    }
    EXPECT_EQ(datagrams().size(), 2u); // both pop-ups after the refused items reached the console
}

TEST_F(AlarmServerTest, WaitingForTheDiskMonitorKeepsTheServiceRunning)
{
    // No disk monitor: the server listens at once and leaves no event behind.
    int zemb = 0;
    {
        AlarmServer s(env_, *alarm_, loopback());
        s.setStartZEMBControl([&] { ++zemb; });
        EXPECT_EQ(s.StartServer(), 0);
        EXPECT_TRUE(s.isListening());
        EXPECT_EQ(zemb, 1);
    }
    EXPECT_EQ(mrv::platform::NamedEvent::open(AlarmServer::kDiskMonitorEvent), nullptr);

    // The disk monitor is busy with the drives.
    auto busy = mrv::platform::NamedEvent::create(AlarmServer::kDiskMonitorEvent,
                                                  mrv::platform::NamedEvent::Reset::Manual);
    ASSERT_TRUE(busy);
    AlarmServer s(env_, *alarm_, loopback());
    s.setStartZEMBControl([&] { ++zemb; });
    std::vector<int> results;
    QObject::connect(&s, &AlarmServer::started, [&](int r) { results.push_back(r); });
    int ticks = 0;
    QTimer keepAlive;
    QObject::connect(&keepAlive, &QTimer::timeout, [&] { ++ticks; });
    keepAlive.start(20);
    EXPECT_EQ(s.StartServer(), 0);
    EXPECT_TRUE(s.waitingForDiskMonitor());
    EXPECT_TRUE(spinUntil([&] { return ticks >= 5; }, 30000)) << "the event loop runs during the wait";
    EXPECT_FALSE(s.isListening());
    ASSERT_FALSE(log_.empty());
    EXPECT_EQ(log_.back().text, "Waiting to Brastel...");
    EXPECT_EQ(log_.back().tag, "5338");

    busy->set();
    ASSERT_TRUE(spinUntil([&] { return s.isListening(); }));
    EXPECT_EQ(log_.back().text, "Brastel finished");
    EXPECT_EQ(log_.back().tag, "5339");
    EXPECT_EQ(results, std::vector<int>{0});
    EXPECT_EQ(zemb, 2);
    mrv::platform::NamedEvent::unlink(AlarmServer::kDiskMonitorEvent);
}

TEST_F(AlarmServerTest, ABusyPortIsLoggedAndNothingElseStarts)
{
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
    auto o = loopback();
    o.port = other.serverPort();
    AlarmServer s(env_, *alarm_, o);
    int zemb = 0;
    s.setStartZEMBControl([&] { ++zemb; });
    EXPECT_EQ(s.StartServer(), -1);
    EXPECT_TRUE(logged("frmContainer.StartServer: "));
    EXPECT_EQ(zemb, 0);
}

TEST_F(AlarmServerTest, IdleConnectionsCloseAndTheCapHolds)
{
    auto o = loopback();
    // Long enough that the third connection meets both others still open.
    o.idleTimeoutMs = 2000;
    o.maxConnections = 2;
    const quint16 port = start(o);
    Device a(port), b(port);
    ASSERT_TRUE(a.connected && b.connected);
    EXPECT_TRUE(spinUntil([&] { return server_->openConnections() == 2; }));
    // The places are full: the oldest connection without a message makes
    // room for the new one.
    Device c(port);
    EXPECT_TRUE(a.closedByServer());
    EXPECT_TRUE(logged("closed for a new connection"));
    // Nothing sent: the others are closed after the idle time.
    EXPECT_TRUE(b.closedByServer(30000));
    EXPECT_TRUE(c.closedByServer(30000));
    EXPECT_TRUE(logged("no data for"));
    Device d(port);
    ASSERT_TRUE(d.connected);
    d.send("TEST\r\n");
    EXPECT_TRUE(spinUntil([&] { return d.s.bytesAvailable() >= 6; }));
    EXPECT_EQ(d.s.readAll(), QByteArray("TEST\r\n"));
}

TEST_F(AlarmServerTest, ADeviceAddressGivenByNameIsResolvedBeforeTheMessageIsHandled)
{
    sql("update ref set ip = 'localhost' where cod = 8");
    auto o = loopback();
    o.localSenders.clear(); // only the device's own address counts here
    const quint16 port = start(o);
    const QByteArray yard = message(kYardMac, 3, 0, popup(1, 0, "x"));
    {
        Device d(port, QStringLiteral("127.0.0.1"));
        ASSERT_TRUE(d.connected);
        d.send(yard);
        EXPECT_TRUE(d.closedByServer());
        EXPECT_TRUE(spinUntil([&] { return almFile().size() == 125; })) << logText().toStdString();
        EXPECT_TRUE(log_.empty()) << logText().toStdString();
    }
    {
        Device d(port, QStringLiteral("127.0.0.2"));
        ASSERT_TRUE(d.connected);
        d.send(yard);
        EXPECT_TRUE(d.closedByServer());
        EXPECT_TRUE(spinUntil([&] { return logged("not its address \"localhost\""); })) << logText().toStdString();
        EXPECT_EQ(almFile().size(), 125);
    }
    EXPECT_EQ(datagrams().size(), 1u);
}

TEST_F(AlarmServerTest, AFloodFromOneSenderLeavesThePortOpenToOthers)
{
    auto o = loopback();
    o.maxConnections = 8;
    o.maxPerSender = 4;
    const quint16 port = start(o);
    // One byte each from 127.0.0.2, as many as the whole port takes.
    std::vector<std::unique_ptr<Device>> flood;
    for (int i = 0; i < o.maxConnections; ++i) {
        flood.push_back(std::make_unique<Device>(port, QStringLiteral("127.0.0.2")));
        flood.back()->send("T");
    }
    // Alone, it takes every place of connections without a whole message.
    EXPECT_TRUE(spinUntil([&] { return server_->openConnections() == o.maxConnections - o.maxConnections / 4; }));
    Device d(port);
    ASSERT_TRUE(d.connected);
    d.send("TEST\r\n");
    EXPECT_TRUE(spinUntil([&] { return d.s.bytesAvailable() >= 6; }));
    EXPECT_EQ(d.s.readAll(), QByteArray("TEST\r\n"));
}

// Silent connections of eight addresses, each holding its share, used to
// take every place of the port, so that a device of a ninth address was
// turned away. Now the oldest of them make room, and each ends a few
// seconds after it came.
TEST_F(AlarmServerTest, AFloodOfSilentConnectionsLocksNoDeviceOut)
{
    auto o = loopback();
    o.messageTimeoutMs = 3000;
    const quint16 port = start(o);
    std::vector<std::unique_ptr<Device>> flood;
    for (int a = 1; a <= 8; ++a)
        for (int i = 0; i < o.maxPerSender; ++i)
            flood.push_back(std::make_unique<Device>(port, QStringLiteral("127.0.0.%1").arg(a)));
    // They hold every place not kept for whole messages.
    EXPECT_TRUE(spinUntil([&] { return server_->openConnections() == o.maxConnections - o.maxConnections / 4; }));
    Device d(port, QStringLiteral("127.0.0.9"));
    ASSERT_TRUE(d.connected);
    d.send("TEST\r\n");
    EXPECT_TRUE(spinUntil([&] { return d.s.bytesAvailable() >= 6; })) << logText().toStdString();
    EXPECT_EQ(d.s.readAll(), QByteArray("TEST\r\n"));
    for (const auto& f : flood)
        EXPECT_TRUE(f->closedByServer(60000));
}

// A device that only tests its link, from a network whose link test was
// answered before, used to count as one of the silent connections of a
// flood from ever new networks (a /24 each): among alike the oldest goes,
// and it was closed before it sent. Its network now counts as served.
TEST_F(AlarmServerTest, ADeviceOfANetworkServedBeforeOutlastsAFloodFromEverNewNetworks)
{
    auto o = loopback();
    o.ipv4Prefix = 24;
    const quint16 port = start(o);
    {
        Device before(port, QStringLiteral("127.0.0.200"));
        ASSERT_TRUE(before.connected);
        before.send("TEST\r\n");
        ASSERT_TRUE(spinUntil([&] { return before.s.bytesAvailable() >= 6; })) << logText().toStdString();
    }
    mrv::testpeers::SteadyFlood flood(mrv::testpeers::SteadyFlood::EverNewNetworks{}, port);
    pump(flood, 200);
    Device d(port, QStringLiteral("127.0.0.201"));
    ASSERT_TRUE(d.connected);
    pump(flood, 20 * static_cast<std::size_t>(o.maxConnections));
    d.send("TEST\r\n");
    EXPECT_TRUE(spinUntil([&] { return d.s.bytesAvailable() >= 6; }, 10000)) << "the device was closed";
    EXPECT_EQ(d.s.readAll(), QByteArray("TEST\r\n"));
}

TEST_F(AlarmServerTest, AMessageThatTricklesInPastItsTimeIsDropped)
{
    auto o = loopback();
    o.idleTimeoutMs = 3600000; // each byte would keep it open
    o.messageTimeoutMs = 300;
    const quint16 port = start(o);
    Device d(port);
    ASSERT_TRUE(d.connected);
    d.send(QByteArray(1, '\0'));
    EXPECT_TRUE(d.closedByServer());
    EXPECT_TRUE(logged("not whole")) << logText().toStdString();
}

TEST_F(AlarmServerTest, APostAlarmTimeAboveTheSettingIsShortened)
{
    mrv::corrimar::ProcessList list(env_);
    list.setFrameSourceFactory(
        [&](std::int32_t) { return std::unique_ptr<mrv::recording::FrameSource>(std::make_unique<StubCamera>()); });
    auto o = loopback();
    server_ = std::make_unique<AlarmServer>(env_, *alarm_, o);
    server_->setStartAlarmProcess([&](const mrv::corrimar::ProcessList::AlarmStart& a) { list.StartAlarmProcess(a); });
    ASSERT_EQ(server_->StartServer(), 0);
    Device d(server_->serverPort());
    ASSERT_TRUE(d.connected);
    // Before, the camera's 2147483647 s recorded until the service ended.
    d.send(message(kGateMac, 2, 0, recordItem(2147483647, 5, 0)));
    ASSERT_TRUE(d.closedByServer());
    ASSERT_NE(list.element(0), nullptr) << logText().toStdString();
    EXPECT_EQ(list.element(0)->RecTime(), o.maxPostAlarmSecs);
    EXPECT_TRUE(logged("2147483647 post-alarm seconds")) << logText().toStdString();
    list.StopAll();
}

// Under a steady flood of silent connections the oldest one without a whole
// message used to make room for each newcomer, and a device that took a
// moment to send was by then the oldest: it was closed before it sent. Now
// the addresses that flood make room among themselves, and the drops of
// the flood write one line when they begin and one with their count.
// Each refused message wrote a line: any host could fill the log. A burst of
// them now writes its first line and, once it is over, its count.
TEST_F(AlarmServerTest, RefusedMessagesAreLoggedAsBursts)
{
    auto o = loopback();
    o.burstQuietMs = 300;
    const quint16 port = start(o);
    constexpr int kBad = 20;
    for (int i = 0; i < kBad; ++i) {
        Device d(port, QStringLiteral("127.0.0.2"));
        ASSERT_TRUE(d.connected);
        d.send(header(kGateMac, 3, 0, 0) + "xxxx");
        EXPECT_TRUE(d.closedByServer());
    }
    EXPECT_TRUE(spinUntil([&] { return logged("connections closed for a message refused in"); })) << logText().toStdString();
    EXPECT_EQ(std::count_if(log_.begin(), log_.end(), [](const auto& l) { return l.text.contains(QLatin1String("payload length 0")); }), 1)
        << logText().toStdString();
}

TEST_F(AlarmServerTest, ADeviceThatTakesItsTimeIsServedThroughASteadyFloodOfSilentConnections)
{
    for (const int addresses : {1, 8, 64}) {
        SCOPED_TRACE(addresses);
        log_.clear();
        auto o = loopback();
        o.burstQuietMs = 300;
        const quint16 port = start(o);
        mrv::testpeers::SteadyFlood flood(addresses, port);
        pump(flood, 200);
        Device d(port, QStringLiteral("127.0.0.200"));
        ASSERT_TRUE(d.connected);
        // Many times the port's places come and go before it sends.
        pump(flood, 20 * static_cast<std::size_t>(o.maxConnections));
        d.send("TEST\r\n");
        EXPECT_TRUE(spinUntil([&] { return d.s.bytesAvailable() >= 6; }, 10000)) << "the device was closed";
        EXPECT_EQ(d.s.readAll(), QByteArray("TEST\r\n"));
        const auto lines = [&](const char* part) {
            return std::count_if(log_.begin(), log_.end(), [&](const auto& l) { return l.text.contains(QLatin1String(part)); });
        };
        if (addresses > 1) {
            EXPECT_LE(lines("closed for a new connection"), 1) << logText().toStdString();
            EXPECT_LE(lines("refused 127.0.0."), 1) << logText().toStdString();
            EXPECT_TRUE(spinUntil([&] { return logged("connections made room for newer ones in"); }))
                << logText().toStdString();
        }
        server_.reset();
    }
}
