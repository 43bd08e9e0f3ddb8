// The module service's limits over real loopback connections: uploads one at
// a time, the tables of connections and workers, and the orderly stop.
#include "CConnectionArray.h"
#include "CInputMonitor.h"
#include "CRunProtocol.h"
#include "EbberstonFixture.h"
#include "TestPeers.h"
#include "LoopbackFlood.h"

#include <algorithm>
#include <atomic>
#include <vector>

using ebbtest::Module;
using mrv::ebberston::CInputMonitor;
using mrv::ebberston::CRunProtocol;
using mrv::ebberston::kPushHeader;
using mrv::ebberston::kTextHeader;

namespace {

// A sensor block of one timed output: `output` on for a minute.
std::string minuteOutputBlock(int sensor, int output)
{
    return "#SSTART" + std::to_string(sensor) + "\n#ACTION=hold;TP=0;PARAMS=DISP=" + std::to_string(output)
           + "$ON=2$TM=60s$;TT=;\n";
}

// Whether nothing arrives on `fd` for a moment; a fault this looks for shows
// at once, so a slow machine can only miss it, never fail on it.
bool quietFor(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) == 0;
}

// Reads and drops what comes until the peer closes; false when it has not
// closed after a minute.
bool closedByPeer(int fd)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    char buf[4096];
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0)
            continue;
        if (::recv(fd, buf, sizeof buf, 0) <= 0)
            return true;
    }
    return false;
}

std::string uploadHead(std::size_t length)
{
    return "POST /cgi-bin/config/setaapp.cgi HTTP/1.0\r\n" + ebbtest::basic("root", "yoft")
           + "Content-Length: " + std::to_string(length) + "\r\n\r\n";
}

} // namespace

TEST_F(Module, UploadsRunOneAtATime)
{
    writeFile("alarm_app", "#SSTART0\n");
    // The first upload has sent part of its body and waits for the rest.
    const int first = ebbtest::connectTo(service_->httpPort());
    ebbtest::sendAll(first, uploadHead(100) + "#SSTART1\n");
    ASSERT_TRUE(ebbtest::waitFor([&] { return !ebbtest::uploadTemporary(home_, "alarm_app").empty(); }));
    // A second, complete upload waits for the first to end.
    const int second = ebbtest::connectTo(service_->httpPort());
    ebbtest::sendAll(second, uploadHead(10) + "#SSTART2\n" + std::string(1, '\0'));
    EXPECT_EQ(get("/cgi-bin/config/getaapp.cgi"), std::string(kTextHeader) + "#SSTART0\n")
        << "other requests are served meanwhile, from the previous file";
    EXPECT_TRUE(quietFor(second, 300)) << "the second upload answered while the first one ran";
    EXPECT_EQ(readFile("alarm_app"), "#SSTART0\n");

    ebbtest::sendAll(first, "#ACTION=a;TP=0;\n" + std::string(1, '\0'));
    EXPECT_EQ(ebbtest::readAll(first), kTextHeader);
    EXPECT_EQ(ebbtest::readAll(second), kTextHeader);
    ::close(first);
    ::close(second);
    EXPECT_EQ(readFile("alarm_app"), "#SSTART2\n") << "the later upload replaced the earlier one";
    EXPECT_EQ(ebbtest::uploadTemporary(home_, "alarm_app"), std::filesystem::path());
}

TEST_F(Module, HundredAndFirstConnectionIsClosedWithoutAReply)
{
    settings_.maxPerSource = mrv::ebberston::CConnectionArray::kSlots; // every client here is 127.0.0.1
    restart();
    // A hundred state pushes hold every connection slot.
    std::vector<int> pushes;
    for (int i = 0; i < 100; ++i) {
        const int fd = ebbtest::connectTo(service_->httpPort());
        ASSERT_GE(fd, 0);
        pushes.push_back(fd);
        ebbtest::sendAll(fd, "GET /cgi-bin/io/states.cgi?refreshinterval=100 HTTP/1.0\r\n"
                                 + ebbtest::basic("root", "yoft") + "\r\n");
        const std::string head = ebbtest::readUntil(fd, [](const std::string& s) { return s.size() >= kPushHeader.size(); });
        ASSERT_EQ(head.substr(0, kPushHeader.size()), kPushHeader) << "push " << i;
    }
    const std::string setOutput = "/cgi-bin/io/writeoutput.cgi?dev=0&port=3&action=1";
    EXPECT_EQ(get(setOutput), "");
    mrv::vzemb::SharedBlock::Block block{};
    ASSERT_TRUE(service_->context().ipc.Snapshot(block));
    EXPECT_EQ(block[256 + 3], 0) << "the refused request did nothing";

    // A connection that has ended frees its slot for the next client.
    ::close(pushes.front());
    pushes.erase(pushes.begin());
    EXPECT_TRUE(ebbtest::waitFor([&] { return get(setOutput) == std::string(kTextHeader) + "OK"; }));
    ASSERT_TRUE(service_->context().ipc.Snapshot(block));
    EXPECT_EQ(block[256 + 3], 1);
    for (int fd : pushes)
        ::close(fd);
}

TEST_F(Module, AFloodFromOneAddressLeavesOthersServed)
{
    settings_.maxPerSource = 8;
    restart();
    // Silent connections from 127.0.0.2, as many as the slots (before, 100
    // of them held every connection thread and the 101st client was closed).
    // Alone, the address takes every place of connections without a whole
    // request head, beyond its share; beyond those, its oldest make room.
    constexpr int kFlood = mrv::ebberston::CConnectionArray::kSlots;
    constexpr int kRoom = kFlood - kFlood / 4;
    std::vector<int> flood;
    for (int i = 0; i < kFlood; ++i) {
        flood.push_back(mrv::testpeers::dialFrom("127.0.0.2", service_->httpPort()));
        ASSERT_GE(flood.back(), 0) << i;
    }
    const auto closed = [&] {
        return std::count_if(flood.begin(), flood.end(), [](int fd) { return mrv::testpeers::closedWithin(fd, 0); });
    };
    ASSERT_TRUE(ebbtest::waitFor([&] { return closed() == kFlood - kRoom; })) << closed();
    // A closed connection's place is free once its thread has ended, which
    // may come a moment after the client saw the close.
    EXPECT_TRUE(ebbtest::waitFor([&] { return service_->openConnections() == kRoom; })) << service_->openConnections();
    EXPECT_EQ(get("/cgi-bin/io/writeoutput.cgi?dev=0&port=3&action=1"), std::string(kTextHeader) + "OK")
        << "127.0.0.1 is served";
    for (int fd : flood)
        ::close(fd);
}

// Silent connections of eight addresses, each holding its share, used to
// take every connection thread, so that a client of a ninth address was
// closed without a reply. Now the oldest one without a whole request head
// makes room for it.
TEST_F(Module, AFloodFromManyAddressesLocksNoClientOut)
{
    settings_.maxPerSource = 13;
    settings_.requestMs = 3000;
    restart();
    const mrv::testpeers::LoopbackFlood flood(8, settings_.maxPerSource, service_->httpPort(), 2);
    ASSERT_EQ(flood.size(), 104u);
    EXPECT_EQ(get("/cgi-bin/io/writeoutput.cgi?dev=0&port=3&action=1"), std::string(kTextHeader) + "OK")
        << "127.0.0.1 is served";
    EXPECT_TRUE(flood.allClosedWithin(90000));
}

TEST_F(Module, SlowRequestsAndUnreadRepliesEndTheirConnection)
{
    settings_.idleMs = 3600000; // a byte now and then would keep it open
    settings_.requestMs = 300;
    settings_.sendMs = 300;
    restart();
    struct Case {
        const char* what;
        bool trickle;
    };
    for (const Case c : {Case{"half a head, then silence", false}, Case{"a head that trickles in", true}}) {
        const int fd = ebbtest::connectTo(service_->httpPort());
        ebbtest::sendAll(fd, "GET /cgi-bin/io/writeoutput.cgi?dev=0&port=4&action=1 HTTP/1.0\r\n");
        bool closed = false;
        // Before, a head was read for as long as its bytes kept coming, 30 s
        // between two of them.
        for (int i = 0; i < 600 && !closed; ++i) {
            if (c.trickle)
                ebbtest::sendAll(fd, "X");
            closed = mrv::testpeers::closedWithin(fd, 100);
        }
        EXPECT_TRUE(closed) << c.what;
        ::close(fd);
    }
    mrv::vzemb::SharedBlock::Block block{};
    ASSERT_TRUE(service_->context().ipc.Snapshot(block));
    EXPECT_EQ(block[256 + 4], 0) << "no cut-off request did anything";

    // A large reply to a client that never reads it.
    writeFile("bufferd.conf", std::string(16 << 20, 'x'));
    const int deaf = mrv::testpeers::dialFrom("127.0.0.1", service_->httpPort(), 4096);
    ebbtest::sendAll(deaf, "GET /cgi-bin/config/getconfig.cgi HTTP/1.0\r\n" + ebbtest::basic("root", "yoft") + "\r\n");
    const std::string head =
        ebbtest::readUntil(deaf, [](const std::string& r) { return r.size() >= kTextHeader.size(); });
    ASSERT_EQ(head.substr(0, kTextHeader.size()), kTextHeader) << "the reply has begun";
    EXPECT_TRUE(ebbtest::waitFor([&] { return service_->openConnections() == 0; }, std::chrono::seconds(60)))
        << "a reply nobody reads holds its thread";
    ::close(deaf);
}

TEST_F(Module, FullWorkerTablesRefuseTheNextWorker)
{
    auto& ctx = service_->context();
    // Runners: 101 inputs go on together; each block holds its output for a
    // minute, so no runner ends before the last one is asked for.
    std::string app;
    for (int n = 0; n <= 100; ++n)
        app += minuteOutputBlock(768 + n, n);
    // Actions: one block of 100 held outputs, then output 101 at once; the
    // time table is asked about the line after it once its turn is over.
    app += "#SSTART5\n";
    for (int n = 0; n < 100; ++n)
        app += "#ACTION=hold;TP=0;PARAMS=DISP=" + std::to_string(n) + "$ON=2$TM=60s$;TT=;\n";
    app += "#ACTION=extra;TP=0;PARAMS=DISP=101$ON=1$;TT=always;\n#ACTION=marker;TP=0;PARAMS=DISP=102$ON=1$;TT=marker;\n";
    writeFile("alarm_app", app);

    mrv::vzemb::SharedBlock::Block before{}, now{};
    for (int n = 0; n <= 100; ++n)
        now[static_cast<std::size_t>(n)] = 1;
    std::vector<int> expected;
    for (int n = 0; n < 100; ++n)
        expected.push_back(768 + n);
    {
        CInputMonitor monitor(ctx);
        EXPECT_EQ(monitor.CompareInputs(now, before), expected) << "the 101st runner is refused, not run untracked";
        mrv::vzemb::SharedBlock::Block block{};
        ASSERT_TRUE(ebbtest::waitFor([&] {
            if (!ctx.ipc.Snapshot(block))
                return false;
            for (int n = 0; n < 100; ++n)
                if (block[256 + static_cast<std::size_t>(n)] != 1)
                    return false;
            return true;
        }));
        EXPECT_EQ(block[256 + 100], 0);
    } // the monitor stops its runners, which stop their actions

    std::atomic<bool> markerSeen{false};
    const auto saved = CRunProtocol::timeTable;
    CRunProtocol::timeTable = [&](std::string_view tt) {
        if (tt == "marker")
            markerSeen = true;
        return tt == "always";
    };
    CRunProtocol runner(ctx, 5);
    runner.Start();
    const bool seen = ebbtest::waitFor([&] { return markerSeen.load(); });
    EXPECT_EQ(runner.startedActions(), 100);
    runner.Stop();
    CRunProtocol::timeTable = saved;
    ASSERT_TRUE(seen);
    mrv::vzemb::SharedBlock::Block block{};
    ASSERT_TRUE(ctx.ipc.Snapshot(block));
    EXPECT_EQ(block[256 + 101], 0) << "the 101st action is refused, not run untracked";
}

TEST_F(Module, StopEndsConnectionsAndRunnersAndLeavesTheStates)
{
    writeFile("alarm_app", minuteOutputBlock(5, 10) + minuteOutputBlock(768 + 20, 20));
    const std::string login = ebbtest::basic("root", "yoft");
    const int push = ebbtest::connectTo(service_->httpPort());
    ebbtest::sendAll(push, "GET /cgi-bin/io/states.cgi?refreshinterval=600000 HTTP/1.0\r\n" + login + "\r\n");
    const int force = ebbtest::connectTo(service_->httpPort());
    ebbtest::sendAll(force, "GET /cgi-bin/tools/forcealarm.cgi?sensor=5 HTTP/1.0\r\n" + login + "\r\n");
    ASSERT_NE(ebbtest::readUntil(push, [](const std::string& s) { return s.find("OUTPUTS=") != std::string::npos; }), "");
    ASSERT_NE(ebbtest::readUntil(force, [](const std::string& s) { return s.find("sensor=5") != std::string::npos; }), "");
    // Another program switches input 20 on; the monitor's runner holds output 20.
    mrv::vzemb::SharedBlock other;
    ASSERT_EQ(other.Create(), 0);
    ASSERT_EQ(other.SetInput(20, 1), 0);
    mrv::vzemb::SharedBlock::Block block{};
    ASSERT_TRUE(ebbtest::waitFor([&] { return other.Snapshot(block) && block[256 + 10] == 1 && block[256 + 20] == 1; }));
    const std::uint16_t port = service_->httpPort();

    service_->Stop();
    EXPECT_FALSE(service_->context().ipc.isOpen());
    // Both clients see their connection end; the port takes no one.
    EXPECT_TRUE(closedByPeer(push));
    EXPECT_TRUE(closedByPeer(force));
    ::close(push);
    ::close(force);
    EXPECT_EQ(ebbtest::connectTo(port), -1);
    // The held outputs were cut short, not undone, and the block lives on for
    // the other programs.
    ASSERT_TRUE(other.Snapshot(block));
    EXPECT_EQ(block[20], 1);
    EXPECT_EQ(block[256 + 10], 1);
    EXPECT_EQ(block[256 + 20], 1);
}
