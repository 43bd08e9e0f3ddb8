// The recording process list handed on to the channel's clients: from the
// real recording service, from a command channel that answers what the test
// tells it (a count out of range, a slow answer while two clients ask), the
// change test of the periodic check and who gets its broadcast.
#include "ChannelTestSupport.h"

#include "ProcStates.h"

#include "almpipe/AlmPipe.h"

#include "mrv/platform/LocalChannel.h"

#include <QSocketNotifier>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using namespace mrv::tebbrin;
using namespace mrv::tebbrin::test;

namespace {

// The recording service's command channel as the test answers it; the
// answer goes out when the test calls serve().
class FakeAlmPipe {
public:
    FakeAlmPipe()
    {
        corrimar_test::ensureApp();
        std::string error;
        server_ = mrv::platform::LocalChannelServer::create(mrv::almpipe::kChannelName, &error);
        EXPECT_TRUE(server_) << error;
    }
    void setReply(const QByteArray& reply) { reply_ = reply; }
    // Answers every request waiting now; how many.
    int serve()
    {
        return static_cast<int>(server_->processPending([this](const std::vector<std::uint8_t>& request,
                                                                const mrv::platform::PeerCredentials&) {
            requests << QByteArray(reinterpret_cast<const char*>(request.data()), qsizetype(request.size()));
            return std::optional<std::vector<std::uint8_t>>(std::vector<std::uint8_t>(reply_.begin(), reply_.end()));
        }));
    }
    // Serves every request as it comes.
    void serveAlways()
    {
        notifier_ = std::make_unique<QSocketNotifier>(server_->fd(), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { serve(); });
    }

    QList<QByteArray> requests;

private:
    std::unique_ptr<mrv::platform::LocalChannelServer> server_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QByteArray reply_;
};

QByteArray processes(const QList<mrv::almpipe::ProcessRecord>& list)
{
    QByteArray data;
    for (const auto& r : list)
        mrv::almpipe::appendProcessRecord(data, r);
    return data;
}

QByteArray listFrame(const QList<mrv::almpipe::ProcessRecord>& list)
{
    const QByteArray data = processes(list);
    return mrv::almpipe::buildReply(7, data);
}

struct ProcRig : ServerRig {
    ProcRig()
        : states(server)
    {
        states.setLog(log.hook());
        states.setRequestTimeout(std::chrono::milliseconds(20000));
        server.setProcessList({[this] { return states.periodicRunning(); }, [this](int i) { states.DoRecProcsState(i); }});
    }
    ProcStates states;
};

TEST(ProcStates, AClientGetsTheRealServicesListAndNothingWithoutTheService)
{
    Home home;
    ProcRig rig;
    auto client = rig.client();
    // No recording service: the hand-over fails, the client gets nothing.
    client->send("7");
    ASSERT_TRUE(spinUntil([&] { return rig.log.has(QStringLiteral("ERR SendComandToSvc - ")); })) << rig.log.all();
    ASSERT_TRUE(client->sync());
    EXPECT_EQ(client->beforeSync(), QByteArray());

    mrv::corrimar::test::ServiceProcess corrimar;
    // The channel's socket file shows at its bind, a moment before the
    // service listens on it: wait until a connection is taken.
    const std::string channel = mrv::platform::localChannelPath(mrv::almpipe::kChannelName).string();
    ASSERT_TRUE(spinUntil(
        [&] {
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            if (channel.size() >= sizeof addr.sun_path)
                return false;
            std::memcpy(addr.sun_path, channel.c_str(), channel.size() + 1);
            const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
            const bool taken = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
            if (fd >= 0)
                ::close(fd);
            return taken;
        },
        120000));
    client->received.clear();
    client->send("7");
    ASSERT_TRUE(client->waitBytes(5)) << rig.log.all();
    // No recording runs: the empty list.
    EXPECT_EQ(client->received.toHex(' '), QByteArray("07 00 00 00 00"));
    EXPECT_TRUE(rig.log.has(QStringLiteral("RecProcs number = 0 - Socket 1")));
    EXPECT_EQ(corrimar.terminate(), 0);
}

TEST(ProcStates, RefusesACountOverTenThousandAndAnswersEveryClientThatAsked)
{
    Home home(false);
    FakeAlmPipe pipe;
    ProcRig rig;
    auto first = rig.client();
    auto second = rig.client();

    QByteArray tooMany = mrv::almpipe::buildReply(1, QByteArray(27, 'p'));
    tooMany[1] = 0x11; // 10001 = 0x2711
    tooMany[2] = 0x27;
    pipe.setReply(tooMany);
    first->send("7");
    ASSERT_TRUE(spinUntil([&] { return pipe.serve() == 1; }));
    ASSERT_TRUE(spinUntil([&] { return !rig.states.fetchPending(); }));
    EXPECT_TRUE(rig.log.has(QStringLiteral("ERR GetRecProcsState: Socket 127.0.0.1 - Error in l_cnt: 10001")))
        << rig.log.all();
    ASSERT_TRUE(first->sync());
    EXPECT_EQ(first->beforeSync(), QByteArray());

    // The second asks while the first's request is out: both are answered.
    const QByteArray list = processes({{11, 1, 4, 2, 45000.25, 45000.5}});
    pipe.setReply(mrv::almpipe::buildReply(1, list));
    first->received.clear();
    first->send("7");
    ASSERT_TRUE(rig.states.fetchPending());
    second->send("7");
    second->send("7"); // asked twice while waiting: answered once
    ASSERT_TRUE(spinUntil([&] { return pipe.serve() == 1; }));
    ASSERT_TRUE(spinUntil([&] { return pipe.serve() == 1; })) << "the queued client's own request";
    ASSERT_TRUE(first->waitBytes(5 + 27));
    ASSERT_TRUE(second->waitBytes(5 + 27));
    const QByteArray frame = mrv::almpipe::buildReply(7, list);
    EXPECT_EQ(first->received, frame);
    ASSERT_TRUE(second->sync());
    EXPECT_EQ(second->beforeSync(), frame);
    EXPECT_EQ(pipe.requests.constLast(), mrv::almpipe::buildRequest(1, {}));
}

TEST(ProcStates, ThePeriodicListIsComparedWithThePreviousOne)
{
    using R = mrv::almpipe::ProcessRecord;
    const R a{1, 1, 10, 1, 45000.0, 45001.0};
    const R b{2, 2, 20, 1, 45000.0, 0};
    R aStopped = a;
    aStopped.state = 0;
    R aLater = a;
    aLater.nextStop = 45002.0;
    R aNewId = a;
    aNewId.hwnd = 99; // not compared
    struct Step {
        QList<R> list;
        int changed;
    };
    const Step steps[] = {
        {{}, 0},           // nothing before, nothing now
        {{a}, 1},          // the first list
        {{a}, 0},          // the same
        {{aNewId}, 0},     // only the identifier differs
        {{aStopped}, 1},   // a state
        {{aStopped, b}, 1}, // a new process
        {{aStopped, b}, 0},
        {{a, b}, 1},
        {{aLater, b}, 1},  // a next time
        {{b}, 1},          // fewer processes
        {{}, 1},           // the list became empty
        {{}, 0},
    };
    Home home(false);
    ProcRig rig;
    int n = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(rig.states.UpdateRecProcsCol(listFrame(s.list)), s.changed) << "step " << n;
        EXPECT_EQ(int(rig.states.collection().size()), int(s.list.size())) << "step " << n;
        ++n;
    }
    // A list that is not whole records changes nothing.
    EXPECT_EQ(rig.states.UpdateRecProcsCol(listFrame({a})), 1);
    EXPECT_EQ(rig.states.UpdateRecProcsCol(mrv::almpipe::buildReply(7, QByteArray(30, 'x'))), -1);
    EXPECT_EQ(rig.states.collection().size(), 1u);
}

TEST(ProcStates, ThePeriodicCheckReachesOnlyClientsOfMessagesAndStatesOfMonitorFive)
{
    Home home(false);
    FakeAlmPipe pipe;
    pipe.serveAlways();
    const QByteArray list = processes({{11, 1, 4, 2, 45000.25, 45000.5}});
    pipe.setReply(mrv::almpipe::buildReply(1, list));
    ProcRig rig;
    auto both = rig.client();
    auto statesOnly = rig.client();   // the console's server state window
    auto otherMonitors = rig.client();
    both->send("3#0#1#0#1#1#1#0#0#0#0#0#1#0");
    statesOnly->send("3#2#0#0#1#1#1#1#1#1#1#1#1#1"); // no full state at login
    otherMonitors->send("3#2#1#0#1#1#1#1#1#1#1#1#0#1");
    // With both flags and monitor 5 but the server-state field 2: subscribed
    // to states too.
    both->send("3#2#1#0#1#1#1#0#0#0#0#0#1#0");

    rig.states.DoRecProcsState(ProcStates::kPeriodic);
    ASSERT_TRUE(both->waitBytes(5 + 27)) << rig.log.all();
    EXPECT_EQ(both->received, mrv::almpipe::buildReply(7, list));
    EXPECT_TRUE(rig.log.has(QStringLiteral("ExpandRecProcState Socket: 1")));
    // The same list again is not broadcast.
    rig.states.DoRecProcsState(ProcStates::kPeriodic);
    ASSERT_TRUE(spinUntil([&] { return pipe.requests.size() == 2 && !rig.states.fetchPending(); }));
    for (auto* c : {both.get(), statesOnly.get(), otherMonitors.get()}) {
        c->received.clear();
        ASSERT_TRUE(c->sync());
        EXPECT_EQ(c->beforeSync(), QByteArray());
    }

    // A login with the server-state field 1 while the periodic check runs
    // brings the list after the full state.
    rig.states.startPeriodic();
    auto late = rig.client();
    late->send("3#1#0#0#1#1#1#1#1#1#1#1#1#1");
    ASSERT_TRUE(late->waitBytes(5 + 27));
    EXPECT_EQ(late->received, mrv::almpipe::buildReply(7, list));
    rig.states.stopPeriodic();
    EXPECT_FALSE(rig.states.hasCollection());
}

} // namespace
