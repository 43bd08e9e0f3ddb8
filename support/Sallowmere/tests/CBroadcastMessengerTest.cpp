#include "CBroadcastMessenger.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using mrv::sallowmere::CBroadcastMessenger;

namespace {

struct Received {
    int type;
    QByteArray data;
    bool onCreatingThread;
};

// Records what one messenger raises.
struct Listener {
    explicit Listener(CBroadcastMessenger& m)
    {
        QObject::connect(&m, &CBroadcastMessenger::OnMessageReceived, &m, [this](int type, QByteArray data) {
            got.push_back({type, data, QThread::currentThread() == QCoreApplication::instance()->thread()});
        });
    }
    std::vector<Received> got;
};

// Processes events until `done` holds or 30 s have passed.
bool pumpUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(30000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

void pumpFor(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A plain socket on the loopback broadcast address: it reserves a port for
// the test (address reuse lets the messengers share it) and sees what is sent.
class PortHolder {
public:
    PortHolder()
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(0x7FFFFFFF);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~PortHolder() { ::close(fd_); }
    int port() const { return port_; }

    // The next datagram that reached the port (waits up to 10 s).
    std::string next()
    {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 10000) != 1)
            return "<nothing>";
        char buf[4096];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        return std::string(buf, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    }

    void sendRaw(const std::string& bytes)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(port_));
        to.sin_addr.s_addr = htonl(0x7FFFFFFF);
        ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

std::string typed(int type, const std::string& data)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>(static_cast<std::uint32_t>(type) >> (8 * i));
    return s + data;
}

class Sallowmere : public ::testing::Test {
protected:
    int argc_ = 1;
    char name_[16] = "sallowmere";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_ = std::make_unique<QCoreApplication>(argc_, argv_);
    PortHolder port_;
};

} // namespace

TEST_F(Sallowmere, EveryObjectRegisteredForTheTypeReceivesOnItsOwnThread)
{
    CBroadcastMessenger a, b, other, sender;
    for (auto* m : {&a, &b, &other})
        m->setPort(port_.port() + 65536); // only the low 16 bits count
    sender.setPort(port_.port());
    Listener la(a), lb(b), lo(other);
    a.RegisterForMessageType(10);
    b.RegisterForMessageType(10);
    other.RegisterForMessageType(11);

    ASSERT_EQ(sender.SendBroadcastMessage(10, QVariant(QByteArray("event text"))), 0);
    ASSERT_TRUE(pumpUntil([&] { return la.got.size() == 1 && lb.got.size() == 1; }));
    for (const auto* l : {&la, &lb}) {
        EXPECT_EQ(l->got[0].type, 10);
        EXPECT_EQ(l->got[0].data, QByteArray("event text"));
        EXPECT_TRUE(l->got[0].onCreatingThread);
    }
    // The type-11 object got the datagram too and dropped it; a second message
    // shows it is still listening and nothing else was raised.
    ASSERT_EQ(sender.SendBroadcastMessage(11, QVariant(QByteArray("x"))), 0);
    ASSERT_TRUE(pumpUntil([&] { return lo.got.size() == 1; }));
    EXPECT_EQ(lo.got[0].type, 11);
    EXPECT_EQ(la.got.size(), 1u);
}

TEST_F(Sallowmere, DatagramLayout)
{
    CBroadcastMessenger m;
    m.setPort(port_.port());
    const struct {
        const char* name;
        QVariant data;
        int result;
        std::string wire; // what reaches the port; "" when nothing may be sent
    } cases[] = {
        {"bytes", QVariant(QByteArray("abc")), 0, typed(0x01020304, "abc")},
        {"empty array", QVariant(QByteArray()), 0, typed(0x01020304, "")},
        {"2000 bytes", QVariant(QByteArray(2000, 'z')), 0, typed(0x01020304, std::string(1024, 'z'))},
        {"text", QVariant(QString("abc")), -1, ""},
        {"number", QVariant(42), -1, ""},
        {"nothing", QVariant(), -1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(m.SendBroadcastMessage(0x01020304, c.data), c.result) << c.name;
        if (!c.wire.empty()) {
            EXPECT_EQ(port_.next(), c.wire) << c.name;
        }
    }
    // Refused sends put nothing on the wire: the next datagram is this one.
    ASSERT_EQ(m.SendBroadcastMessage(-1, QVariant(QByteArray("end"))), 0);
    EXPECT_EQ(port_.next(), typed(-1, "end"));
}

TEST_F(Sallowmere, ReceivedDataAndShortDatagrams)
{
    CBroadcastMessenger m;
    m.setPort(port_.port());
    Listener l(m);
    m.RegisterForMessageType(10);
    port_.sendRaw("");    // carries no type: ignored, reception goes on
    port_.sendRaw("\x0a"); // likewise
    port_.sendRaw(typed(10, ""));
    port_.sendRaw(typed(10, std::string(1024, 'q')));
    port_.sendRaw(typed(10, std::string(1500, 'r'))); // more than a message holds
    ASSERT_TRUE(pumpUntil([&] { return l.got.size() == 3; }));
    EXPECT_EQ(l.got[0].data, QByteArray());
    EXPECT_EQ(l.got[1].data, QByteArray(1024, 'q'));
    EXPECT_EQ(l.got[2].data, QByteArray(1024, 'r'));
}

// A message the creating thread has not handled yet must neither block the
// end of a registration nor reach anybody afterwards.
TEST_F(Sallowmere, EndingARegistrationWhileAMessageWaits)
{
    enum Stop { Unregister, Destroy, UnregisterInSlot, DestroyInSlot, ReregisterInSlot };
    const struct {
        const char* name;
        Stop stop;
    } cases[] = {{"unregister", Unregister},
                 {"destroy", Destroy},
                 {"unregister in the slot", UnregisterInSlot},
                 {"destroy in the slot", DestroyInSlot},
                 {"register again in the slot", ReregisterInSlot}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* m = new CBroadcastMessenger;
        QPointer<CBroadcastMessenger> alive(m);
        m->setPort(port_.port());
        int raised = 0;
        QObject::connect(m, &CBroadcastMessenger::OnMessageReceived, [&](int, QByteArray) {
            ++raised;
            if (c.stop == UnregisterInSlot)
                m->UnregisterForMessages();
            else if (c.stop == DestroyInSlot)
                delete m;
            else if (c.stop == ReregisterInSlot)
                m->RegisterForMessageType(10);
        });
        m->RegisterForMessageType(10);
        port_.sendRaw(typed(10, "one"));
        if (c.stop == Unregister || c.stop == Destroy) {
            QThread::msleep(100); // the receiver now waits for this thread
            QElapsedTimer t;
            t.start();
            if (c.stop == Unregister)
                m->UnregisterForMessages();
            else
                delete m;
            EXPECT_LT(t.elapsed(), 10000); // no waiting for a receiver that cannot finish
            pumpFor(200);
            EXPECT_EQ(raised, 0);
        } else {
            ASSERT_TRUE(pumpUntil([&] { return raised == 1; }));
            port_.sendRaw(typed(10, "two"));
            pumpFor(300);
            EXPECT_EQ(raised, c.stop == ReregisterInSlot ? 2 : 1);
        }
        delete alive.data();
    }
}

TEST_F(Sallowmere, APortThatCannotBeBoundLeavesTheObjectSilent)
{
    // A socket without address reuse keeps everybody else off its port.
    const int blocker = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(0x7FFFFFFF);
    ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ::getsockname(blocker, reinterpret_cast<sockaddr*>(&addr), &len);
    CBroadcastMessenger m;
    m.setPort(ntohs(addr.sin_port));
    m.RegisterForMessageType(10);
    m.UnregisterForMessages();
    m.UnregisterForMessages(); // nothing registered: returns at once
    ::close(blocker);
}

// Two programs, each with two objects registered for type 10 on one port,
// all receive one broadcast once.
TEST_F(Sallowmere, EveryProcessOnThePortReceives)
{
    const int port = port_.port();
    struct Child {
        pid_t pid;
        int fd;
    };
    std::vector<Child> children;
    app_.reset(); // each process makes its own application object
    for (int i = 0; i < 2; ++i) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            int argc = 1;
            char name[] = "peer";
            char* argv[] = {name, nullptr};
            QCoreApplication app(argc, argv);
            CBroadcastMessenger x, y;
            Listener lx(x), ly(y);
            for (auto* m : {&x, &y}) {
                m->setPort(port);
                m->RegisterForMessageType(10);
            }
            if (write(fds[1], "R", 1) != 1)
                _exit(1);
            pumpUntil([&] { return lx.got.size() + ly.got.size() >= 2; });
            pumpFor(300); // a duplicate would show up now
            std::string report = std::to_string(lx.got.size()) + std::to_string(ly.got.size());
            for (const auto* l : {&lx, &ly})
                for (const auto& r : l->got)
                    report += " " + r.data.toStdString();
            const bool ok = write(fds[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
            x.UnregisterForMessages();
            y.UnregisterForMessages();
            _exit(ok ? 0 : 1);
        }
        close(fds[1]);
        char ready = 0;
        ASSERT_EQ(read(fds[0], &ready, 1), 1);
        children.push_back({pid, fds[0]});
    }
    CBroadcastMessenger sender;
    sender.setPort(port);
    ASSERT_EQ(sender.SendBroadcastMessage(10, QVariant(QByteArray("hello"))), 0);
    for (const auto& c : children) {
        std::string report;
        char buf[256];
        ssize_t n;
        while ((n = read(c.fd, buf, sizeof buf)) > 0)
            report.append(buf, static_cast<std::size_t>(n));
        close(c.fd);
        int status = 0;
        waitpid(c.pid, &status, 0);
        EXPECT_EQ(report, "11 hello hello");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

// Another user's process can reach the port, from a socket of its own or by
// sharing the receivers' port through address reuse: its messages are
// dropped, the suite's own still arrive.
TEST_F(Sallowmere, MessagesOfOtherUsersAreDropped)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to send as another user";
    CBroadcastMessenger m;
    m.setPort(port_.port());
    Listener l(m);
    m.RegisterForMessageType(10);
    for (const bool sharePort : {false, true}) {
        SCOPED_TRACE(sharePort ? "sharing the port" : "own socket");
        int sent[2], done[2];
        ASSERT_EQ(pipe(sent), 0);
        ASSERT_EQ(pipe(done), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            close(sent[0]);
            close(done[1]);
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                _exit(2);
            const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
            const int on = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(static_cast<std::uint16_t>(port_.port()));
            to.sin_addr.s_addr = htonl(0x7FFFFFFF);
            if (sharePort) {
                ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
                if (::bind(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
                    _exit(3);
            }
            const std::string bytes = typed(10, "stranger");
            const bool ok = ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
                static_cast<ssize_t>(bytes.size());
            char c = ok ? 'S' : 'F';
            if (write(sent[1], &c, 1) != 1)
                _exit(4);
            // The socket stays open until the receiver has seen the message.
            [[maybe_unused]] const ssize_t n = read(done[0], &c, 1);
            _exit(0);
        }
        close(sent[1]);
        close(done[0]);
        char c = 0;
        ASSERT_EQ(read(sent[0], &c, 1), 1);
        EXPECT_EQ(c, 'S');
        EXPECT_EQ(port_.next(), typed(10, "stranger")); // it did reach the port
        CBroadcastMessenger friendly;
        friendly.setPort(port_.port());
        ASSERT_EQ(friendly.SendBroadcastMessage(10, QVariant(QByteArray("friend"))), 0);
        // Messages are handled in order: once "friend" is in, "stranger" was
        // looked at before it.
        ASSERT_TRUE(pumpUntil([&] { return !l.got.empty(); }));
        ASSERT_EQ(l.got.size(), 1u);
        EXPECT_EQ(l.got[0].data, QByteArray("friend"));
        l.got.clear();
        close(sent[0]);
        close(done[1]);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        port_.next(); // our own "friend"
    }
}
