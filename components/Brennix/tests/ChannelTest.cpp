// The client side of the remote command channel: the payload scrambler, the
// request framing and the reading of replies, against a scripted loopback
// peer that answers with chosen bytes in chosen pieces. (The real server is
// exercised by the publishing service's tests.)
#include "app/C_App.h"
#include "channel/CRemoteImageProc.h"
#include "login/CLDAP.h"
#include "channel/CSocket.h"
#include "channel/modCodec.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "files/C_File.h"
#include "util/modMRVStrConv.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtEndian>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace mrv::brennix;

namespace {

// Lowest byte first whatever the host's order, so le32(10000) is the bytes 10 27 00 00. Request
// fields are read and replies are built in this form.
QByteArray le32(qint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<qint32>(v, b.data());
    return b;
}

// A listening socket on a free loopback port.
int listenOnLoopback(int* port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so sin_port stays 0 and bind picks a free port; getsockname then reads back which
    // one it was.
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    *port = ntohs(sa.sin_port);
    ::listen(fd, 4);
    // The socket already listens here, so a client can connect before the peer's thread has
    // reached accept.
    return fd;
}

// Accepts one connection, reads one request and writes `pieces` with a
// pause between them.
class Peer {
public:
    // With waitForClose false the peer closes right after its last piece, for replies whose fault
    // is that the connection ends too soon.
    explicit Peer(std::vector<QByteArray> pieces, bool waitForClose = true)
        : pieces_(std::move(pieces))
        , waitForClose_(waitForClose)
    {
        // Opened before the thread starts and before the constructor returns, so port() needs no
        // waiting.
        fd_ = listenOnLoopback(&port_);
        thread_ = std::thread([this] { serve(); });
    }
    ~Peer()
    {
        // Joined before the listener is closed, because serve() still uses it. A test that never
        // connects a client would wait here without end.
        thread_.join();
        ::close(fd_);
    }
    int port() const { return port_; }
    // Written by the thread without a lock. The tests read it once the client call has its reply,
    // which the thread sends after its last append.
    const QByteArray& request() const { return request_; }

private:
    void serve()
    {
        const int c = ::accept(fd_, nullptr, nullptr);
        // Small sends leave at once instead of being gathered, which together with the pause below
        // keeps the pieces apart.
        int one = 1;
        ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        char buf[65536];
        // A request is a 24-byte header (16 bytes of password, the code at 16, the payload length
        // at 20) and the payload. The size is tested first, so the length is not read before it
        // has arrived. The 21 characters of "update prms set val=1" scramble to 23 bytes, so that
        // loop ends at 47.
        while (request_.size() < 24 ||
               request_.size() < 24 + qFromLittleEndian<qint32>(request_.constData() + 20)) {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            request_.append(buf, n);
        }
        for (const QByteArray& piece : pieces_) {
            ::send(c, piece.constData(), piece.size(), MSG_NOSIGNAL);
            // Without the pause the client could find several pieces in one read, and the
            // splitting would test nothing.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        // Waits for the client to close, so that every piece arrives.
        while (waitForClose_ && ::recv(c, buf, sizeof buf, 0) > 0) {
        }
        ::close(c);
    }

    int fd_ = -1;
    int port_ = 0;
    std::vector<QByteArray> pieces_;
    bool waitForClose_ = true;
    QByteArray request_;
    std::thread thread_;
};

// Serves one connection request after request, answering each with
// `answer(code)` (unscrambled, as the file commands answer), until the
// client closes it; notes the codes and the unscrambled payloads.
class SequencePeer {
public:
    explicit SequencePeer(std::function<QByteArray(qint32)> answer) : answer_(std::move(answer))
    {
        fd_ = listenOnLoopback(&port_);
        thread_ = std::thread([this] { serve(); });
    }
    ~SequencePeer()
    {
        // codes() may have joined the thread already, and joining twice throws.
        if (thread_.joinable())
            thread_.join();
        ::close(fd_);
    }
    int port() const { return port_; }
    // The codes of the requests served; waits for the client to close.
    std::vector<qint32> codes()
    {
        // The join makes codes_ and payloads_ complete and readable without a lock. It returns
        // only when the client has closed, so the test must end the connection first, and it can
        // be called once.
        thread_.join();
        return codes_;
    }
    // The payloads of the requests, after codes().
    const std::vector<QByteArray>& payloads() const { return payloads_; }

private:
    void serve()
    {
        const int c = ::accept(fd_, nullptr, nullptr);
        QByteArray in;
        char buf[65536];
        // A little-endian field of the request header.
        auto field = [&in](int offset) {
            // Gives 0 while the field has not fully arrived. The bytes are copied because they
            // need not be aligned for a 32-bit read.
            qint32 v = 0;
            if (in.size() >= offset + 4)
                std::memcpy(&v, in.data() + offset, 4);
            return qFromLittleEndian(v);
        };
        for (;;) {
            while (in.size() < 24 || in.size() < 24 + field(20)) {
                const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                // The client's close is the normal end of the sequence, and lets codes() return.
                if (n <= 0) {
                    ::close(c);
                    return;
                }
                in.append(buf, n);
            }
            const qint32 code = field(16);
            payloads_.push_back(modCodec::Decode(in.mid(24, field(20))));
            // Comes after the code and payload were taken, as field() reads from the front of the
            // buffer. Bytes beyond this request stay for the next round.
            in.remove(0, 24 + field(20));
            codes_.push_back(code);
            const QByteArray data = answer_(code);
            // The reply frame is the code, the data length and the data: an answer of le32(1000)
            // goes out as 12 bytes.
            const QByteArray reply = le32(code) + le32(static_cast<qint32>(data.size())) + data;
            ::send(c, reply.constData(), reply.size(), MSG_NOSIGNAL);
        }
    }

    std::function<QByteArray(qint32)> answer_;
    int fd_ = -1;
    int port_ = 0;
    std::vector<qint32> codes_;
    std::vector<QByteArray> payloads_;
    std::thread thread_;
};

// Works for whatever client has these four setters. The blanks around the address are deliberate:
// the client has to cope with them to connect at all.
template <typename T, typename P>
void pointAt(T& channel, const P& peer, const QString& password = QStringLiteral("pw"))
{
    channel.setRemote(true);
    channel.setRemoteHost(QStringLiteral(" 127.0.0.1 "));
    channel.setRemotePort(peer.port());
    channel.setRemotePassword(password);
}

TEST(Codec, DecodingTheEncodingGivesTheBytesBack)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    // Covers no bytes, one byte, a usual query, all 256 byte values and a long run of one value.
    const QByteArray cases[] = {QByteArray(), QByteArray("a"), QByteArray("select * from ref"), all,
                                QByteArray(100000, '\xff')};
    for (const QByteArray& data : cases) {
        const QByteArray encoded = modCodec::Encode(data);
        ASSERT_EQ(encoded.size(), data.size() + 2);
        // The last two bytes carry the seed, lowest byte first, and it must lie in 0 to kModulus -
        // 1.
        const qint16 seed = qFromLittleEndian<qint16>(encoded.constData() + data.size());
        EXPECT_GE(seed, 0);
        EXPECT_LT(seed, modCodec::kModulus);
        EXPECT_EQ(modCodec::Decode(encoded), data);
        if (data.size() > 4) {
            EXPECT_NE(encoded.left(data.size()), data); // the bytes are scrambled
        }
    }
    EXPECT_EQ(modCodec::Encode({}), QByteArray(2, '\0')); // the CRC of no bytes is 0
    // Starts as true so that the false can only come from Decode: one byte is too short to hold
    // the two-byte seed.
    bool ok = true;
    EXPECT_TRUE(modCodec::Decode("x", &ok).isEmpty());
    EXPECT_FALSE(ok);
}

TEST(StrConv, ConvertsTextsAndBytesOneToOne)
{
    namespace c = modMRVStrConv;
    EXPECT_EQ(c::ConvertString(QStringLiteral("abc"), c::vbFromUnicode).toByteArray(), QByteArray("abc"));
    EXPECT_EQ(c::ConvertString(QByteArray("abc"), c::vbUnicode).toString(), QStringLiteral("abc"));
    // The ñ must become the single byte F1; UTF-8 would give two bytes, C3 B1.
    EXPECT_EQ(c::ConvertString(QStringLiteral("Señor"), c::vbFromUnicode).toByteArray(), QByteArray("Se\xf1or"));
    const QVariant empty = c::ConvertString(QString(), c::vbFromUnicode);
    EXPECT_EQ(empty.typeId(), QMetaType::QString); // the empty text, not an empty array
    // The length 3 is passed because the literal would otherwise end at its zero byte, which has
    // to survive as a character.
    EXPECT_EQ(c::ConvertString(QByteArray("a\0b", 3), c::vbUnicode).toString().size(), 3);
}

TEST(Channel, RequestCarriesPasswordFieldCodeLengthAndScrambledArgument)
{
    // A short password is filled up with zeros to 16 bytes, and a longer one is cut at 16 with no
    // zero after it.
    const struct {
        QString password;
        QByteArray field;
    } cases[] = {
        {"", QByteArray(16, '\0')},
        {"abc", QByteArray("abc") + QByteArray(13, '\0')},
        {"01234567890123456789", QByteArray("0123456789012345")},
    };
    for (const auto& c : cases) {
        // The peer is declared before the client, so the client is destroyed first. The other way
        // round, ~Peer would join a thread still waiting for an open connection to end.
        Peer peer({le32(1) + le32(4) + le32(0)});
        C_DBConnection conn;
        pointAt(conn, peer, c.password);
        // Starts at -1, so the 0 below shows that Execute wrote it.
        std::int32_t rows = -1;
        EXPECT_EQ(conn.Execute("update prms set val=1", &rows), 0);
        EXPECT_EQ(rows, 0);
        const QByteArray& req = peer.request();
        ASSERT_GE(req.size(), 24);
        EXPECT_EQ(req.left(16), c.field);
        EXPECT_EQ(qFromLittleEndian<qint32>(req.constData() + 16), 1);
        EXPECT_EQ(qFromLittleEndian<qint32>(req.constData() + 20), req.size() - 24);
        EXPECT_EQ(modCodec::Decode(req.mid(24)), QByteArray("update prms set val=1"));
    }
}

TEST(Channel, ReplyArrivingInPiecesIsReadWhole)
{
    // Header split 3 + 5, then the status word: 3 + 9 bytes in all.
    const QByteArray reply = le32(1) + le32(4) + le32(0);
    Peer peer({reply.left(3), reply.mid(3)});
    C_DBConnection conn;
    pointAt(conn, peer);
    EXPECT_EQ(conn.Execute("delete from prms where nm='x'"), 0);
    EXPECT_EQ(conn.ResponseCode(), 1);
}

TEST(Channel, LargeResultOverManyReadsDecodes)
{
    // 1 field, 5000 rows of 20-character texts: about 115 kB in 7 pieces.
    QByteArray rows;
    // The header of the result: 1 field, 0x1388 = 5000 cells, and a name of 2 bytes.
    rows += QByteArray("\x01\x00", 2) + QByteArray("\x88\x13", 2) + QByteArray("\x02\x00", 2) + "nm";
    // A row is type 8, the length 0x14 = 20 and 20 digits, 23 bytes in all. With the 8 bytes of
    // result header, the seed and the reply header the whole is 115018 bytes, so the seventh piece
    // holds 13018.
    for (int i = 0; i < 5000; ++i)
        rows += QByteArray("\x08\x14\x00", 3) + QByteArray::number(i).rightJustified(20, '0');
    const QByteArray data = modCodec::Encode(rows);
    const QByteArray reply = le32(0) + le32(static_cast<qint32>(data.size())) + data;
    std::vector<QByteArray> pieces;
    for (qsizetype at = 0; at < reply.size(); at += 17000)
        pieces.push_back(reply.mid(at, 17000));
    Peer peer(pieces);
    C_DBConnection conn;
    pointAt(conn, peer);
    C_Rcd rcd;
    ASSERT_EQ(rcd.OpenRcd("select nm from t", conn), 0);
    EXPECT_EQ(rcd.RecordCount(), 5000);
    EXPECT_EQ(rcd["NM"].toString(), "00000000000000000000");
}

TEST(Channel, RefusalReadsAsMinusTwoForQueriesAndClosesTheConnection)
{
    // Ten bytes: the code 10000, a length of 0 and two more zeros. These extra bytes must not turn
    // it into an ordinary malformed reply, for which a query would give -1.
    const QByteArray refusal = le32(10000) + QByteArray(6, '\0');
    {
        Peer peer({refusal});
        C_DBConnection conn;
        pointAt(conn, peer);
        C_Rcd rcd;
        EXPECT_EQ(rcd.OpenRcd("select 1", conn), -2);
        EXPECT_EQ(rcd.ResponseCode(), 10000);
        EXPECT_TRUE(rcd.RECEOF());
    }
    {
        Peer peer({refusal});
        C_App app;
        pointAt(app, peer);
        // A text call has no number to return, so a refusal shows as the empty text and only
        // ResponseCode tells it from an empty answer.
        EXPECT_EQ(app.GetDateTZ(), "");
        EXPECT_EQ(app.ResponseCode(), 10000);
    }
}

TEST(Channel, MalformedRepliesFail)
{
    const struct {
        const char* what;
        QByteArray reply;
    } cases[] = {
        {"code not accepted", le32(7) + le32(4) + le32(0)},
        {"negative length", le32(1) + le32(-4)},
        {"more data than announced", le32(1) + le32(4) + le32(0) + "xx"},
        {"closed before the data", le32(1) + le32(4) + "ab"},
    };
    for (const auto& c : cases) {
        // The peer closes at once here. In the last case 2 of 4 announced bytes arrive, and a peer
        // that waited would leave both sides waiting for each other.
        Peer peer({c.reply}, false);
        C_DBConnection conn;
        pointAt(conn, peer);
        EXPECT_EQ(conn.Execute("select 1"), -1) << c.what;
    }
}

TEST(Channel, ReplyWithoutDataIsAnEmptyText)
{
    Peer peer({le32(45) + le32(0)});
    C_App app;
    pointAt(app, peer);
    // The steady clock is not moved by changes of the system time.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(app.GetTZIndex(), "");
    // A length of 0 means the reply is complete with its header; a client that still read for data
    // would sit there until it gave up.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)); // no time-out wait
    EXPECT_EQ(app.ResponseCode(), 45);
}

TEST(Channel, UnknownHostOrClosedPortFailsWithoutAConnection)
{
    CSocket socket;
    // The top-level name "invalid" is reserved and never resolves, so this fails in the name
    // lookup and not in the connecting.
    socket.setRemoteHost(QStringLiteral("no-such-host.invalid"));
    socket.setRemotePort(900);
    EXPECT_EQ(socket.Connect(), -1);
    EXPECT_EQ(socket.state(), 0);

    C_DBConnection conn;
    conn.setRemote(true);
    conn.setRemoteHost(QStringLiteral("127.0.0.1"));
    conn.setRemotePort(1); // nothing listens there
    EXPECT_EQ(conn.Execute("select 1"), -1);
    EXPECT_EQ(conn.state(), 0);
}

// Closing, by SckClose or by going, ends the connection at the peer and
// gives the descriptor back.
TEST(Channel, ASocketClosesItsDescriptor)
{
    // fcntl fails on a number that is not open, so this counts the open descriptors below 4096. It
    // counts those of the whole process, so nothing else may open or close any meanwhile.
    const auto openDescriptors = [] {
        int n = 0;
        for (int fd = 0; fd < 4096; ++fd)
            n += ::fcntl(fd, F_GETFD) != -1 ? 1 : 0;
        return n;
    };
    int port = 0;
    const int listener = listenOnLoopback(&port);
    ASSERT_GE(listener, 0);
    for (const bool byClose : {true, false}) {
        SCOPED_TRACE(byClose ? "SckClose" : "going");
        const int before = openDescriptors();
        auto socket = std::make_unique<CSocket>();
        socket->setRemoteHost(QStringLiteral("127.0.0.1"));
        socket->setRemotePort(port);
        ASSERT_EQ(socket->Connect(), 0);
        // Connect could finish before this accept because the kernel completes connections for a
        // listening socket, so one thread is enough.
        const int peer = ::accept(listener, nullptr, nullptr);
        ASSERT_GE(peer, 0);
        // Two more than before: the client's end and the accepted end.
        EXPECT_EQ(openDescriptors(), before + 2);
        if (byClose) {
            EXPECT_EQ(socket->SckClose(), 0);
            EXPECT_EQ(socket->state(), 0);
        } else {
            // Destroys the socket without a SckClose, so the destructor has to do the closing.
            socket.reset();
        }
        char byte = 0;
        // A result of 0 is an orderly end of the stream. If the client's descriptor were still
        // open, this call would block.
        EXPECT_EQ(::recv(peer, &byte, 1, 0), 0) << "the peer sees the end";
        ::close(peer);
        EXPECT_EQ(openDescriptors(), before);
    }
    ::close(listener);
}

} // namespace

namespace {

TEST(Channel, AppMembersSendTheirCommandAndReadTheDecodedText)
{
    // SetUsrPwd joins name and password with a byte 1. The reply "junk" is not a number, and
    // TraceUsrLogRemote must turn it into -1.
    const struct {
        const char* what;
        std::int32_t code;
        QByteArray argument;
        QByteArray replyText;
        std::function<QString(C_App&)> call;
        QString expected;
    } cases[] = {
        {"Path", 10, "APPPATH", "/opt/mrv/bin", [](C_App& a) { return a.Path(); }, "/opt/mrv/bin"},
        {"GetDateTZ", 41, "DATETZ", "20261216221500", [](C_App& a) { return a.GetDateTZ(); }, "20261216221500"},
        {"SetUsrPwd", 43, "ann\x01pw", "0", [](C_App& a) { return a.SetUsrPwd("ann", "pw"); }, "0"},
        {"RestartService", 40, "brastel", "-1",
         [](C_App& a) { return QString::number(a.RestartService("brastel")); }, "-1"},
        {"TraceUsrLogRemote", 44, "66#x", "junk",
         [](C_App& a) { return QString::number(a.TraceUsrLogRemote("66#x")); }, "-1"},
    };
    for (const auto& c : cases) {
        // These commands answer with scrambled text, unlike the plain answers of SequencePeer.
        const QByteArray data = modCodec::Encode(c.replyText);
        Peer peer({le32(c.code) + le32(static_cast<qint32>(data.size())) + data});
        C_App app;
        pointAt(app, peer);
        EXPECT_EQ(c.call(app), c.expected) << c.what;
        ASSERT_GE(peer.request().size(), 24) << c.what;
        EXPECT_EQ(qFromLittleEndian<qint32>(peer.request().constData() + 16), c.code) << c.what;
        EXPECT_EQ(modCodec::Decode(peer.request().mid(24)), c.argument) << c.what;
    }
}

// A picture the service re-encoded is kept apart from the file's bytes: a
// plain read of the same range asks for the bytes, and each comes back from
// its own cache afterwards.
TEST(Channel, ReencodedPicturesAreCachedApartFromTheFilesBytes)
{
    const QByteArray raw(10, 'r');
    // Codes 27 and 7 answer with a byte count and then the bytes, so a read can return fewer bytes
    // than were asked for.
    SequencePeer peer([&](qint32 code) -> QByteArray {
        switch (code) {
        case 2:
            return le32(0); // the handle
        case 4:
            return le32(1000); // the length
        case 27:
            return le32(3) + "JPG";
        case 7:
            return le32(10) + raw;
        default:
            return le32(0);
        }
    });
    C_File f;
    pointAt(f, peer);
    ASSERT_EQ(f.FileOpen("/rec/cam1.dat", AMREAD + AMBINARY), 0);
    QByteArray buf(10, '\0');
    EXPECT_EQ(f.FileGetAtReEncode(1, buf, 2, 50), 3);
    EXPECT_EQ(buf.left(3), "JPG");
    // Cleared before each further read, so that bytes left from the read before cannot pass for
    // the new ones.
    buf.fill('\0');
    EXPECT_EQ(f.FileGetAt(1, buf), 10);
    EXPECT_EQ(buf, raw);
    buf.fill('\0');
    f.FileGetAtReEncode(1, buf, 2, 50);
    EXPECT_EQ(buf.left(3), "JPG");
    buf.fill('\0');
    EXPECT_EQ(f.FileGetAt(1, buf), 10);
    EXPECT_EQ(buf, raw);
    EXPECT_EQ(f.FileClose(), 0);
    // Four reads but one 27 and one 7: the second pair came from the caches. As f still exists
    // here, codes() returns only because FileClose ended the connection.
    EXPECT_EQ(peer.codes(), (std::vector<qint32>{2, 4, 27, 7, 3}));
}

} // namespace

TEST(RemoteImageProc, WorksOnlyRemotelyAndSendsItsThreeCommandsOnOneConnection)
{
    CRemoteImageProc local;
    // The argument is a proper one of 16 bytes, so the -1 comes from the object not being remote.
    EXPECT_EQ(local.Initialize(7, QByteArray(16, 'p')), -1);

    SequencePeer peer([](qint32 code) { return code == 34 ? le32(4711) : le32(0); });
    CRemoteImageProc proc;
    pointAt(proc, peer);
    // Refused before anything is sent: the list of codes below holds a single 34, that of the
    // later good call.
    EXPECT_EQ(proc.Initialize(7, QStringLiteral("not bytes")), -1);
    QByteArray props;
    // The bytes F0 to FF are not valid UTF-8, so they would be damaged if the payload passed
    // through such a text on its way.
    for (int i = 0; i < 16; ++i)
        props.append(static_cast<char>(0xF0 + i));
    EXPECT_EQ(proc.Initialize(7, props), 4711);
    proc.SetTimeStamp(4711, 0x01D9ABCD, -5);
    proc.Finalize(4711);
    // proc still lives and would keep the connection open, and codes() would then wait without
    // end.
    proc.closeChannel();
    EXPECT_EQ(peer.codes(), (std::vector<qint32>{34, 36, 35}));
    // The first argument travels as 16 bits, so the first payload is 2 + 16 bytes; the others are
    // made of 32-bit values.
    const QByteArray filter("\x07\x00", 2);
    EXPECT_EQ(peer.payloads()[0], filter + props);
    EXPECT_EQ(peer.payloads()[1], le32(4711) + le32(0x01D9ABCD) + le32(-5));
    EXPECT_EQ(peer.payloads()[2], le32(4711));
}

TEST(RemoteImageProc, RefusedOrForeignRepliesFailInitialize)
{
    {
        Peer peer({le32(10000) + QByteArray(6, '\0')});
        CRemoteImageProc proc;
        pointAt(proc, peer);
        EXPECT_EQ(proc.Initialize(7, QByteArray(16, 'p')), -1);
        EXPECT_EQ(proc.ResponseCode(), 10000);
        proc.closeChannel();
    }
    {
        // Well formed and with a usable number, but it carries code 30 where the request was 34,
        // so the 4711 must not be taken as a handle.
        Peer peer({le32(30) + le32(4) + le32(4711)});
        CRemoteImageProc proc;
        pointAt(proc, peer);
        EXPECT_EQ(proc.Initialize(7, QByteArray(16, 'p')), -1);
        proc.closeChannel();
    }
}

TEST(DirectoryLoginRemote, NegativeLoginReplyAndTheServicesTwoByteZero)
{
    {
        const QByteArray data = modCodec::Encode("-3");
        Peer peer({le32(30) + le32(static_cast<qint32>(data.size())) + data});
        CLDAP login;
        pointAt(login, peer);
        // The texts are passed as variables the call can change; "keep" shows that a negative
        // reply leaves the last four alone.
        QString user = QStringLiteral("ana"), password = QStringLiteral("pw"), role = QStringLiteral("keep"),
                mask = QStringLiteral("keep"), start = QStringLiteral("keep"), end = QStringLiteral("keep");
        EXPECT_EQ(login.LDAPLogin(user, password, role, mask, start, end), -3);
        EXPECT_EQ(role + mask + start + end, QStringLiteral("keepkeepkeepkeep"));
    }
    {
        // The service answers command 11 with a 16-bit 0, which "0" never matched.
        const QByteArray data = modCodec::Encode(QByteArray(2, '\0'));
        Peer peer({le32(11) + le32(static_cast<qint32>(data.size())) + data});
        CLDAP conf;
        // Done before pointAt, while the object is still local and has no peer to reach.
        EXPECT_EQ(conf.ChangeLDAPConf(QStringLiteral("x")), 0); // local: nothing to do
        pointAt(conf, peer);
        EXPECT_EQ(conf.ChangeLDAPConf(QStringLiteral("Global\\RefreshTableEvent")), 0);
        EXPECT_EQ(modCodec::Decode(peer.request().mid(24)), QByteArray("Global\\RefreshTableEvent"));
    }
}
