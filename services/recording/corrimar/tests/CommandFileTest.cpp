// The command channel of the service over a real local socket: clients on
// their own threads, the service side on the Qt event loop.
#include "CommandFile.h"
#include "CommandTarget.h"

#include "database/DateValue.h"
#include "mrv/platform/LocalChannel.h"
#include "mrv/platform/NamedEvent.h"
#include "mrv/platform/SharedMemory.h"

#include "TestApp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

using mrv::corrimar::CmdProcess;
using mrv::corrimar::CommandFile;
using mrv::corrimar::CommandTarget;
using mrv::corrimar::ServiceEnv;
using mrv::platform::LocalChannelClient;
using mrv::platform::NamedEvent;

namespace {

// ProcList and the control array as plain data; every action is noted.
class FakeTarget : public CommandTarget {
public:
    // launchProc and stopProc change this list as well as noting the call, so a command sees the
    // effect of its own earlier steps.
    std::vector<CmdProcess> procs;
    std::vector<CmdProcess> extraControls; // loaded controls not in ProcList
    std::vector<std::string> calls;
    bool failList = false;

    // The list is returned by value, so a caller can go on walking its copy while stopProc removes
    // entries here.
    std::vector<CmdProcess> procList() override
    {
        if (failList)
            throw std::runtime_error("list broken");
        return procs;
    }
    std::vector<CmdProcess> controls() override
    {
        auto all = procs;
        all.insert(all.end(), extraControls.begin(), extraControls.end());
        return all;
    }
    // Positions count from 1: in the list test the second process is the one that shows 46000.75,
    // and the first shows 0.
    double nextStopTime(int position) override { return position == 2 ? 46000.75 : 0.0; }
    void pause(std::int32_t hwnd) override { calls.push_back("pause " + std::to_string(hwnd)); }
    void stopProc(std::int32_t hwnd) override
    {
        calls.push_back("stop " + std::to_string(hwnd));
        std::erase_if(procs, [&](const CmdProcess& p) { return p.hwnd == hwnd; });
    }
    std::int16_t launchProc(std::int16_t prog, std::int32_t camera) override
    {
        calls.push_back("launch " + std::to_string(prog) + "/" + std::to_string(camera));
        CmdProcess p;
        // With three processes listed the new handle is 903, well apart from the handles 101 to
        // 105 that the tests hand out.
        p.hwnd = 900 + static_cast<std::int32_t>(procs.size());
        p.prog = prog;
        p.camera = camera;
        procs.push_back(p);
        return 0;
    }
    void refreshMovDet(std::int32_t hwnd) override { calls.push_back("refresh " + std::to_string(hwnd)); }
    void getTaskForToday() override { calls.push_back("tasks"); }
};

// Reads size bytes, 1 to 8, as a signed little-endian number, starting from the highest byte. FF
// FF with size 2 gives 65535, whose top bit is set, so 65536 is taken off and the result is -1.
// Eight bytes skip that step, since a shift by 64 is undefined, and rely on the cast alone.
std::int64_t le(const QByteArray& data, qsizetype at, int size)
{
    std::uint64_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(data.at(at + i));
    const int bits = size * 8;
    return bits < 64 && (v >> (bits - 1)) ? static_cast<std::int64_t>(v) - (std::int64_t(1) << bits)
                                          : static_cast<std::int64_t>(v);
}

CmdProcess proc(std::int32_t hwnd, std::int16_t prog, std::int32_t cam, std::uint8_t state, int mode = 0)
{
    CmdProcess p;
    p.hwnd = hwnd;
    p.prog = prog;
    p.camera = cam;
    // The 16-bit field can't hold every camera code: 40000 becomes -25536 here. The list test
    // expects 40000 back, so the reply has to carry the 32-bit camera.
    p.camId = static_cast<std::int16_t>(cam);
    p.state = state;
    p.recordingMode = mode;
    p.startTime = QDateTime(QDate(2026, 12, 17), QTime(6, 0));
    return p;
}

class CommandFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        corrimar_test::ensureApp();
        char pattern[] = "/tmp/mrv-cmdfile-XXXXXX";
        home_ = ::mkdtemp(pattern);
        ::setenv("MORVANE_HOME", home_.c_str(), 1);
        // Each log line becomes the id, an E if the flag is set, and the text, as in "1049 E
        // ExecuteCommand list broken". The tests compare against this form.
        env_.writeLog = [this](std::int32_t id, const QString& text, std::uint8_t flag, const QString&) {
            log_.push_back(std::to_string(id) + (flag ? " E " : " ") + text.toStdString());
        };
        // The log hook is set before the service is built, so lines written while it opens are
        // kept too.
        cmd_ = std::make_unique<CommandFile>(env_, target_);
        QString error;
        ASSERT_TRUE(cmd_->open(&error)) << error.toStdString();
    }
    void TearDown() override
    {
        // The service goes first, while its events and its home folder still exist. The events are
        // named system objects and are unlinked so that the next test starts with fresh ones.
        cmd_.reset();
        NamedEvent::unlink(mrv::almpipe::kRefreshTableEvent);
        NamedEvent::unlink(mrv::almpipe::kRefreshMovDetEvent);
        // With an error code remove_all reports failure without throwing, so a leftover file can't
        // end the tear-down early.
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
        ::unsetenv("MORVANE_HOME");
    }

    // Sends `record` from another thread while this one runs the service's
    // event loop.
    LocalChannelClient::Result send(const QByteArray& record)
    {
        LocalChannelClient::Result result;
        std::atomic<bool> done{false};
        // The request blocks until the service has answered, and the service answers from this
        // thread's event loop. Made on this thread, it would hold up the very loop it waits for.
        std::thread client([&] {
            result = LocalChannelClient::request(mrv::almpipe::kChannelName, record.constData(),
                                                 static_cast<std::size_t>(record.size()));
            done = true;
        });
        QElapsedTimer t;
        t.start();
        // The loop stops after ten seconds even without an answer, and the join then waits for the
        // client's own end. The result is read only after the join, when the client no longer
        // writes it.
        while (!done && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        client.join();
        return result;
    }
    QByteArray reply(const LocalChannelClient::Result& r)
    {
        return QByteArray(reinterpret_cast<const char*>(r.reply.data()), static_cast<qsizetype>(r.reply.size()));
    }
    // The body length is the four bytes after the command byte, so a whole reply is 5 bytes longer
    // than this number.
    static std::int32_t replyLength(const QByteArray& r) { return static_cast<std::int32_t>(le(r, 1, 4)); }

    std::filesystem::path home_;
    ServiceEnv env_;
    std::vector<std::string> log_;
    FakeTarget target_;
    // Declared last, so it is destroyed before the target and the log that it uses.
    std::unique_ptr<CommandFile> cmd_;
};

} // namespace

TEST_F(CommandFileTest, ListsTheProcessesInTheirOrder)
{
    auto r = send(mrv::almpipe::buildRequest(1, {}));
    ASSERT_TRUE(r.ok && r.replied) << r.error;
    EXPECT_EQ(reply(r), QByteArray("\x01\x00\x00\x00\x00", 5)) << "no process: length 0";

    // A program of -1 and a camera above 32767 show whether the sign and the full width of the
    // fields survive the trip.
    target_.procs = {proc(101, 3, 12, 1), proc(102, -1, 40000, 2)};
    r = send(mrv::almpipe::buildRequest(1, {}));
    ASSERT_TRUE(r.replied) << r.error;
    const QByteArray rec = reply(r);
    // Two records of 27 bytes make the 54: handle 4, program 2, camera 4, state 1, and 8 each for
    // start time and next stop.
    ASSERT_EQ(rec.size(), 5 + 54);
    EXPECT_EQ(replyLength(rec), 54);
    const auto list = mrv::almpipe::parseProcessList(rec);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].hwnd, 101);
    EXPECT_EQ((*list)[0].prog, 3);
    EXPECT_EQ((*list)[0].camera, 12);
    EXPECT_EQ((*list)[0].state, 1);
    EXPECT_DOUBLE_EQ((*list)[0].startTime, mrv::brennix::toDayNumber(QDateTime(QDate(2026, 12, 17), QTime(6, 0))));
    EXPECT_DOUBLE_EQ((*list)[0].nextStop, 0.0);
    EXPECT_EQ((*list)[1].hwnd, 102);
    EXPECT_EQ((*list)[1].prog, -1);
    EXPECT_EQ((*list)[1].camera, 40000);
    EXPECT_EQ((*list)[1].state, 2);
    EXPECT_DOUBLE_EQ((*list)[1].nextStop, 46000.75);
    // Field offsets of the packed 27-byte record.
    EXPECT_EQ(le(rec, 5 + 27, 4), 102);
    // These bytes are read without parseProcessList, so a layout mistake shared by writer and
    // parser would still show. The second record starts at 32, which puts its program at 36 and
    // its state at 42.
    EXPECT_EQ(le(rec, 5 + 27 + 4, 2), -1);
    EXPECT_EQ(static_cast<std::uint8_t>(rec.at(5 + 27 + 10)), 2);
}

TEST_F(CommandFileTest, ActsOnTheNamedProcessesOnly)
{
    struct Case {
        const char* what;
        QByteArray record;
        std::vector<std::string> calls;
    };
    // The request names process 101 in a 4-byte body. The length byte is raised to 6 and two bytes
    // are added, so the body matches its length but is no whole number of handles. Process 101
    // must not be stopped although its handle is there.
    QByteArray sixBytes = mrv::almpipe::buildRequest(3, {101});
    sixBytes[1] = 6;
    sixBytes.append("\x00\x00", 2);
    // An empty handle list means every process for pause, but none for stop and restart. Stop
    // works through the list from its end, so 103 goes before 101.
    const Case cases[] = {
        {"pause one", mrv::almpipe::buildRequest(2, {102}), {"pause 102"}},
        {"pause without handles: all, first to last", mrv::almpipe::buildRequest(2, {}), {"pause 101", "pause 102", "pause 103"}},
        {"stop two, last to first", mrv::almpipe::buildRequest(3, {101, 103}), {"stop 103", "stop 101"}},
        {"stop an unknown handle", mrv::almpipe::buildRequest(3, {555}), {}},
        {"stop without handles changes nothing", mrv::almpipe::buildRequest(3, {}), {}},
        {"a body of 6 bytes names no process", sixBytes, {}},
        {"restart starts the new process first", mrv::almpipe::buildRequest(4, {102}), {"launch -1/40000", "stop 102"}},
        {"restart without handles changes nothing", mrv::almpipe::buildRequest(4, {}), {}},
        {"unknown command", mrv::almpipe::buildRequest(9, {101}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stop and launch change the list, so each case starts again from the same three
        // processes.
        target_.procs = {proc(101, 3, 12, 1), proc(102, -1, 40000, 2), proc(103, 3, 13, 1)};
        target_.calls.clear();
        const auto r = send(c.record);
        ASSERT_TRUE(r.ok && r.replied) << r.error;
        const QByteArray rec = reply(r);
        // Unknown commands and those that did nothing are answered as well, with the bare 5-byte
        // head.
        ASSERT_EQ(rec.size(), 5);
        EXPECT_EQ(rec.at(0), c.record.at(0)) << "the command byte stays";
        EXPECT_EQ(replyLength(rec), 0);
        EXPECT_EQ(target_.calls, c.calls);
    }
}

TEST_F(CommandFileTest, MotionRefreshCameraAndTheRefreshEvents)
{
    // For camera 12 only 101 and 103 qualify. Process 102 has recording mode 0, 104 belongs to
    // camera 13, and 105 is a control outside ProcList in state 3.
    target_.procs = {proc(101, 3, 12, 1, 1), proc(102, 3, 12, 1, 0), proc(103, 4, 12, 2, 11), proc(104, 4, 13, 1, 12)};
    target_.extraControls = {proc(105, 3, 12, 3, 12)}; // ended: not refreshed
    auto movDet = NamedEvent::open(mrv::almpipe::kRefreshMovDetEvent);
    auto table = NamedEvent::open(mrv::almpipe::kRefreshTableEvent);
    ASSERT_TRUE(movDet && table) << "the service creates both events";

    // Set without a command 5 before it: nothing to refresh.
    movDet->set();
    // The timer turn is called directly, so the result doesn't depend on when a real timer would
    // fire. The event is reset even though no camera was stored.
    cmd_->Tm_Msg_Timer();
    EXPECT_TRUE(target_.calls.empty());
    EXPECT_FALSE(movDet->isSet());

    auto r = send(mrv::almpipe::buildRequest(5, {12}));
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_FALSE(r.replied) << "command 5 is answered with nothing";
    // Command 5 only stores the camera. The refresh itself waits until the event is set and the
    // next timer turn sees it.
    EXPECT_EQ(cmd_->motionRefreshCamera(), 12);
    movDet->set();
    cmd_->Tm_Msg_Timer();
    EXPECT_EQ(target_.calls, (std::vector<std::string>{"refresh 101", "refresh 103"}));
    EXPECT_EQ(cmd_->motionRefreshCamera(), mrv::almpipe::kNoCamera) << "used once";

    // A command 5 without a camera code stores none.
    send(mrv::almpipe::buildRequest(5, {}));
    EXPECT_EQ(cmd_->motionRefreshCamera(), mrv::almpipe::kNoCamera);

    target_.calls.clear();
    table->set();
    cmd_->Tm_Msg_Timer();
    // The second turn finds the event already reset and must not load the tasks again.
    cmd_->Tm_Msg_Timer();
    EXPECT_EQ(target_.calls, (std::vector<std::string>{"tasks"})) << "served once, event reset";
    EXPECT_FALSE(table->isSet());
}

TEST_F(CommandFileTest, ConcurrentClientsEachGetTheirReply)
{
    target_.procs = {proc(101, 3, 12, 1), proc(102, -1, 40000, 2)};
    std::atomic<int> done{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> clients;
    // Four clients send 25 requests each. Clients 1 and 3 ask for the list and expect 54 bytes of
    // body, while 0 and 2 send the unknown command 9 and expect none, so a reply given to the
    // wrong client shows up.
    for (int k = 0; k < 4; ++k)
        clients.emplace_back([&, k] {
            for (int i = 0; i < 25; ++i) {
                const std::uint8_t command = k % 2 ? 1 : 9;
                const QByteArray record = mrv::almpipe::buildRequest(command, {k, i, 7, 8});
                const auto r = LocalChannelClient::request(mrv::almpipe::kChannelName, record.constData(),
                                                           static_cast<std::size_t>(record.size()));
                const std::int32_t expected = command == 1 ? 54 : 0;
                const QByteArray got(reinterpret_cast<const char*>(r.reply.data()),
                                     static_cast<qsizetype>(r.reply.size()));
                // The size is tested before the bytes are read, so a missing or short reply counts
                // as wrong and is not read past its end. The threads only count, and the
                // expectation is checked after they are joined.
                if (!r.replied || got.size() != 5 + expected || static_cast<std::uint8_t>(got.at(0)) != command ||
                    le(got, 1, 4) != expected)
                    ++wrong;
            }
            ++done;
        });
    QElapsedTimer t;
    t.start();
    // All clients are served from this one loop, which has to run until the last of them is done.
    while (done < 4 && t.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    for (auto& c : clients)
        c.join();
    EXPECT_EQ(wrong, 0);
}

TEST_F(CommandFileTest, FailuresAreLoggedAndAnswered)
{
    target_.failList = true;
    // The exception from procList must not escape into the event loop. It ends in an error line
    // and an empty reply, so the client isn't left waiting.
    auto r = send(mrv::almpipe::buildRequest(1, {}));
    ASSERT_TRUE(r.replied) << r.error;
    EXPECT_EQ(replyLength(reply(r)), 0) << "an error while executing replies with length 0";
    ASSERT_FALSE(log_.empty());
    EXPECT_EQ(log_.back(), "1049 E ExecuteCommand list broken");

    // A record shorter than the body it announces is dropped, not guessed at.
    QByteArray torn = mrv::almpipe::buildRequest(3, {101, 102});
    // Two handles make a body of 8 bytes and a record of 13. Without its last 3 bytes only 5 of
    // the announced 8 arrive, so even the complete first handle must not be acted on.
    torn.chop(3);
    r = send(torn);
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.replied);
    EXPECT_NE(log_.back().find("Tm_Msg request announces 8 bytes"), std::string::npos) << log_.back();

    // Only one service serves the channel.
    CommandFile second(env_, target_);
    QString error;
    // The fixture's service still holds the channel, so the second open fails and gives the reason
    // in its error text, even within one process.
    EXPECT_FALSE(second.open(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("another process"))) << error.toStdString();
}
