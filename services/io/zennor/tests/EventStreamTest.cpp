// Camera event streams through the camera event listener: each make's
// stream, cut at its markers, switches the virtual input its row names.
#include "ListenerFixture.h"
#include "StreamPeer.h"

#include <QSqlQuery>

using zennortest::Listener;
using zennortest::spin;

namespace {

// Adds a camera at the loopback address to table ref, where rows of vzembin find it by its code.
// The port is that of the test's own peer, so the listener connects to the peer instead of a real
// camera.
void addCamera(QSqlDatabase db, int code, const char* make, const char* model, std::uint16_t port)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("insert into ref (cod, refid, nm, brnd, mdl, ip, port, num, al) "
                             "values (?, 0, 'cam', ?, ?, '127.0.0.1', ?, 1, 0)"));
    q.addBindValue(code);
    q.addBindValue(QString::fromLatin1(make));
    q.addBindValue(QString::fromLatin1(model));
    q.addBindValue(port);
    ASSERT_TRUE(q.exec());
}

// Adds a row that ties virtual input `id` to input or window `innum` of the camera. The values are
// bound in the order of the question marks, so the list in the loop must keep that order.
void addRow(QSqlDatabase db, int id, int camera, int intype, int innum)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("insert into vzembin values (?, 'stream', ?, -1, ?, ?, '')"));
    for (int v : {id, camera, intype, innum})
        q.addBindValue(v);
    ASSERT_TRUE(q.exec());
}

} // namespace

TEST_F(Listener, EachMakesEventStreamSwitchesItsInput)
{
    // The sample bytes end with the make's end marker, because a piece of the stream is judged
    // once it is cut out. The AXIS sample is just over its limit: level 41 against threshold 40.
    struct Case {
        const char* make;
        const char* model;
        int intype, innum;
        const char* path;  // part of the stream's request line
        std::string on;    // stream bytes that switch the source on
    } cases[] = {
        {"AXIS", "AXIS M1065-L Network Camera", 1, 0, "motiondata.cgi?group=0",
         "--myboundary\r\n\r\ngroup=0;level=41;threshold=40\r\n--myboundary\r\n"},
        {"HIKVISION", "HIKVISION DS-2CD2142FWD-I", 1, 1, "alertStream",
         "--boundary\r\nContent-Type: application/xml\r\n\r\n<EventNotificationAlert><eventType>VMD</eventType>"
         "<eventState>active</eventState></EventNotificationAlert>\r\n--boundary\r\n"},
        {"INDIGOVISION", "INDIGOVISION BX620", 1, 1, "group=Motion HTTP", // window 0: no window number
         "--eventboundary\r\n\r\nTRIGGERED=1\r\n----eventboundary\r\n"},
        {"3S", "3S N1072", 1, 1, "type=md", "\r\n\nmotion.m1.status=\"1\"\r\n--eventbd\r\n\r\n"},
        {"SIQURA", "SIQURA BC820H2", 0, 1, "InputPin:1=on", "--multipartBoundary\r\n\r\n<event state=\"close\"/>\r\n--multipartBoundary\r\n"},
    };
    // Peers are kept to the end of the test, so the streams of earlier cameras stay open while
    // later ones are added. Holding them by pointer keeps each peer in place when the vector
    // grows.
    std::vector<std::unique_ptr<zembtest::StreamPeer>> peers;
    // The same number serves as camera code, row id and index into state(), running from 20 to 24
    // for the five makes.
    int id = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.make);
        auto& peer = *peers.emplace_back(std::make_unique<zembtest::StreamPeer>());
        peer.answerPlain("/param.cgi", "Brand.ProdFullName=N1072\r\n"); // asked before a 3S stream
        addCamera(db_->database(), id, c.make, c.model, peer.port());
        addRow(db_->database(), id, id, c.intype, c.innum);
        // Loading by hand takes up the new row now, without waiting for the listener to notice the
        // change.
        ASSERT_TRUE(listener_->LoadConfig());
        ASSERT_TRUE(spin([&] { return peer.connected(); }));
        const std::vector<std::string> heads = peer.heads();
        if (std::string(c.make) == "3S") {
            EXPECT_NE(heads.front().find("/param.cgi?"), std::string::npos) << "the model first";
        }
        // Only the text up to the first CR LF is searched, so a match in a later header does not
        // count. The last request is the stream's own; for 3S the first one asked for the model.
        EXPECT_NE(heads.back().substr(0, heads.back().find("\r\n")).find(c.path), std::string::npos) << heads.back();
        // The input must be off before the bytes are sent, or the 1 awaited below would prove
        // nothing.
        EXPECT_EQ(state()[static_cast<std::size_t>(id)], 0);
        peer.send(c.on);
        ASSERT_TRUE(spin([&] { return state()[static_cast<std::size_t>(id)] == 1; }));
        ++id;
    }
}

TEST_F(Listener, AStreamedMotionHoldsTenSecondsAndAnInputStreamReportsAtOnce)
{
    zembtest::StreamPeer axis, siqura;
    addCamera(db_->database(), 30, "AXIS", "AXIS M1065-L Network Camera", axis.port());
    addCamera(db_->database(), 31, "SIQURA", "SIQURA BC820H2", siqura.port());
    addRow(db_->database(), 30, 30, 1, 0);
    addRow(db_->database(), 31, 31, 0, 1);
    ASSERT_TRUE(listener_->LoadConfig());
    ASSERT_TRUE(spin([&] { return axis.connected() && siqura.connected(); }));
    // Two events arrive in one piece: level 90 over threshold 40 switches on, level 1 switches
    // off. The off falls within the hold, so it is remembered and shows only when the hold ends,
    // with no further bytes sent.
    axis.send("--myboundary\r\n\r\ngroup=0;level=90;threshold=40\r\n--myboundary\r\n\r\n"
              "group=0;level=1;threshold=40\r\n--myboundary\r\n");
    siqura.send("--multipartBoundary\r\n\r\nstate=\"CLOSE\"\r\n--multipartBoundary\r\n");
    ASSERT_TRUE(spin([&] { return state()[30] == 1 && state()[31] == 1; }));
    // Taken after the state was seen, so a little later than the hold began. That is why the check
    // below asks for nine seconds and not the full ten.
    const auto on = std::chrono::steady_clock::now();

    // The heartbeat piece carries no state and must not disturb the OPEN that follows it.
    siqura.send("\r\nheartbeat\r\n--multipartBoundary\r\n\r\nstate=\"OPEN\"\r\n--multipartBoundary\r\n");
    ASSERT_TRUE(spin([&] { return state()[31] == 0; })) << "an input is not held";
    EXPECT_EQ(state()[30], 1) << "motion is held";
    ASSERT_TRUE(spin([&] { return state()[30] == 0; }));
    EXPECT_GE(std::chrono::steady_clock::now() - on, std::chrono::seconds(9));

    // The camera restarts: the stream is opened again by itself.
    const std::size_t before = axis.requests();
    // The count was read before the drop, so the new request cannot slip in unnoticed. connected()
    // alone could still be speaking of the old connection.
    axis.drop();
    ASSERT_TRUE(spin([&] { return axis.requests() > before && axis.connected(); }));
    axis.send("--myboundary\r\n\r\ngroup=0;level=90;threshold=40\r\n--myboundary\r\n");
    ASSERT_TRUE(spin([&] { return state()[30] == 1; }));
}
