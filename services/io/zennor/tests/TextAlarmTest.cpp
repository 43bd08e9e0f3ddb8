// Text alarm lines through the camera event listener into the module
// service: the module's alarm application runs for the input they switch.
#include "ListenerFixture.h"
#include "TestPeers.h"

#include <QSqlQuery>

#include <algorithm>

using zennortest::Listener;
using zennortest::spin;

TEST_F(Listener, AlarmLineSwitchesItsInputAndTheModuleRunsTheBlock)
{
    ebbtest::Collector popups;
    // The block reacts to input 7 (SEN=7), the id of the first DOOR OPEN row, and sends its popup
    // to the collector's port.
    const std::string app = "#USR=root;PWD=yoft;PORT=88\n#SSTART775\n#ACTION=popup;TP=4;PARAMS=CLNT=127.0.0.1$PORT="
                            + std::to_string(popups.port()) + "$SEN=7$DESC=door$SND=1$REFID=$CAMNUM=1$;TT=;\n"
                            + "#GENERAL;FS=1;\n";
    // The body must end in a zero byte. It is added as a string of length 1, since appending the
    // literal "\0" would add nothing.
    ASSERT_EQ(post("/cgi-bin/config/setaapp.cgi", app + std::string(1, '\0')), mrv::ebberston::kTextHeader);

    // Taken before the line is sent, so the time measured below covers the whole hold.
    const auto sent = std::chrono::steady_clock::now();
    sendLine("door open\r\n");
    const auto on = state();
    EXPECT_EQ(on[7], 1) << "the first row with that text, its letters in any case";
    EXPECT_EQ(on[8], 0);
    const std::string popup = popups.next();
    // 22 bytes stand before the text and "door" has 4, which makes 26.
    EXPECT_EQ(popup.size(), 26u);
    EXPECT_EQ(popup.substr(22), "door");
    // Input 7 is the top bit of the first byte: 1 << 7 is 128, which a signed byte shows as -128.
    // The 0 after it is the next byte, where input 8 would show.
    EXPECT_EQ(mrv::ebberston::StatePart(on).find("INPUTS=-128,0,"), 42u);

    ASSERT_TRUE(spin([&] { return state()[7] == 0; })) << "the input drops after its hold";
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::seconds(9));
}

TEST_F(Listener, OnlyAlarmTextRowsMatchAndLinesEndAtTheirLineFeed)
{
    // GATE is the last column of row 9, but that row names camera 3 and not -1, so it is watched
    // as a camera and never compared with alarm lines.
    sendLine("GATE\r\n");
    sendLine("DOOR OPEN plus more");
    sendLine("DOOR OPEN\nsecond line\n");
    const auto b = state();
    EXPECT_EQ(b[9], 0) << "a camera row's params are no alarm text";
    EXPECT_EQ(b[7], 1) << "the line ends at its LF";
}

TEST_F(Listener, ConfigurationSignatureFollowsTheRows)
{
    ASSERT_TRUE(listener_->LoadConfig());
    // Columns are joined by ## and rows by ||, in order of id, so a change to any value changes
    // the signature.
    EXPECT_EQ(listener_->signature(),
              "7##door##-1##-1##1##0##DOOR OPEN||8##door too##-1##-1##1##0##DOOR OPEN||9##cam##3##-1##0##1##GATE");
    // Rows 7 and 8 have camera -1 and wait for text, which leaves row 9 as the one to watch.
    ASSERT_EQ(listener_->monitoredRows().size(), 1u);
    EXPECT_EQ(listener_->monitoredRows()[0].id, 9);

    // A failed read keeps no signature, so the next check loads again.
    QSqlQuery(db_->database()).exec(QStringLiteral("alter table vzembin rename to vzembin_gone"));
    EXPECT_FALSE(listener_->LoadConfig());
    EXPECT_TRUE(listener_->signature().isEmpty());
    QSqlQuery(db_->database()).exec(QStringLiteral("alter table vzembin_gone rename to vzembin"));
    EXPECT_TRUE(listener_->LoadConfig());
    EXPECT_TRUE(listener_->signature().startsWith(QStringLiteral("7##door##")));
}

namespace {

// A camera's HTTP port that answers every request with `answer`, counting
// the requests.
class AnswerPeer {
public:
    // The socket listens and port_ is set before the thread starts, so a test can use port() as
    // soon as the object exists.
    AnswerPeer()
    {
        fd_ = ebbtest::listenLoopback(port_);
        thread_ = std::thread([this] {
            while (!stop_) {
                pollfd p{fd_, POLLIN, 0};
                // The wait is cut into 100 ms pieces so that the loop sees stop_ soon after the
                // destructor sets it.
                if (::poll(&p, 1, 100) <= 0)
                    continue;
                const int c = ::accept(fd_, nullptr, nullptr);
                ebbtest::readUntil(c, [](const std::string& s) { return s.find("\r\n\r\n") != std::string::npos; });
                std::string body;
                {
                    // Copying the answer and counting the request happen under one lock, so a
                    // request counted after setAnswer() returned was given the new answer.
                    std::lock_guard lock(m_);
                    body = answer_;
                    ++requests_;
                }
                ebbtest::sendAll(c, "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                                        + std::to_string(body.size()) + "\r\n\r\n" + body);
                ::shutdown(c, SHUT_WR);
                // Reads until the client closes too. Closing with unread bytes could reset the
                // connection and cost the client the end of the answer.
                ebbtest::readAll(c);
                ::close(c);
            }
        });
    }
    ~AnswerPeer()
    {
        // The thread must have ended before its socket is closed, or it could go on polling a
        // descriptor number already given to something else.
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    std::uint16_t port() const { return port_; }
    void setAnswer(std::string a)
    {
        std::lock_guard lock(m_);
        answer_ = std::move(a);
    }
    int requests()
    {
        std::lock_guard lock(m_);
        return requests_;
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex m_;
    std::string answer_;
    int requests_ = 0;
    std::thread thread_;
};

} // namespace

TEST_F(Listener, PolledCameraInputFollowsTheAnswersAndAnUnreadableOneChangesNothing)
{
    AnswerPeer camera;
    camera.setAnswer("input1=1\r\n");
    QSqlQuery q(db_->database());
    q.prepare(QStringLiteral("insert into ref (cod, refid, nm, brnd, mdl, ip, port, num, al) "
                             "values (3, 0, 'Gate', 'AXIS', 'M1', '127.0.0.1', ?, 1, 0)"));
    q.addBindValue(camera.port());
    ASSERT_TRUE(q.exec());
    ASSERT_TRUE(listener_->LoadConfig());
    ASSERT_TRUE(spin([&] { return state()[9] == 1; })) << "input 1 of camera 3 drives virtual input 9";

    camera.setAnswer("no value here");
    // Read after setAnswer(), so the requests counted from here on get the unreadable text. The
    // peer serves one connection at a time and counts before it answers, so at the third count two
    // such answers have gone out whole.
    const int before = camera.requests();
    ASSERT_TRUE(spin([&] { return camera.requests() >= before + 3; }));
    EXPECT_EQ(state()[9], 1) << "an answer that cannot be read is no state 0";

    // A readable 0 still switches the input off, which shows that the polling went on after the
    // bad answers.
    camera.setAnswer("input1=0\r\n");
    ASSERT_TRUE(spin([&] { return state()[9] == 0; }));
}

namespace {

// The listener started anew with `s` on a free port.
std::unique_ptr<mrv::zennor::ZennorService> listenerWith(std::shared_ptr<mrv::brennix::SqlConnection> db,
                                                         mrv::vzemb::ModuleSettings s)
{
    s.inPort = 0;
    auto l = std::make_unique<mrv::zennor::ZennorService>(std::move(db), s);
    EXPECT_TRUE(l->Start());
    return l;
}

} // namespace

TEST_F(Listener, AFloodFromOneSenderLeavesThePortOpenToOthers)
{
    mrv::vzemb::ModuleSettings s;
    // Both addresses must be allowed, or the flood would be turned away for its address and not
    // for its number.
    s.inAllow = "127.0.0.1;127.0.0.2";
    s.inMaxPerSource = 3;
    s.inLineMs = 3600000; // the flood holds what it is given
    // The new listener is started before the assignment destroys the fixture's one. They can
    // overlap because each has a port of its own.
    listener_ = listenerWith(db_, s);
    // Silent connections from 127.0.0.2, twice as many as the port takes.
    std::vector<int> flood;
    for (int i = 0; i < 2 * mrv::zennor::ZennorService::kConnections; ++i) {
        flood.push_back(mrv::testpeers::dialFrom("127.0.0.2", listener_->alarmPort()));
        ASSERT_GE(flood.back(), 0) << i;
    }
    // Beyond the sender's share, each is closed at once.
    const auto closed = [&] {
        // A zero wait only asks whether the connection is closed now, so one pass over the whole
        // flood stays short.
        return std::count_if(flood.begin(), flood.end(), [](int fd) { return mrv::testpeers::closedWithin(fd, 0); });
    };
    // The count must match exactly: everything but the three connections of the sender's share is
    // closed, and those three stay open while the other sender is tried.
    ASSERT_TRUE(spin([&] { return closed() == static_cast<std::ptrdiff_t>(flood.size()) - s.inMaxPerSource; }))
        << closed();
    sendLine("DOOR OPEN\r\n");
    EXPECT_EQ(state()[7], 1) << "127.0.0.1 is heard";
    for (int fd : flood)
        ::close(fd);
}

TEST_F(Listener, ALineEndsAtTheLineTimeHoweverSlowlyItComes)
{
    mrv::vzemb::ModuleSettings s;
    s.inLineMs = 300;
    listener_ = listenerWith(db_, s);
    for (const bool trickle : {false, true}) {
        const int fd = ebbtest::connectTo(listener_->alarmPort());
        // No line feed is sent, so the line never completes and only the time limit can end it.
        ebbtest::sendAll(fd, "DOOR");
        const bool closed = spin(
            [&] {
                // A new byte goes out at every check. A limit that started again with each byte
                // would never run out here; one of 300 ms for the whole line does.
                if (trickle)
                    ebbtest::sendAll(fd, " ");
                return mrv::testpeers::closedWithin(fd, 0);
            },
            std::chrono::seconds(60));
        EXPECT_TRUE(closed) << (trickle ? "a line that trickles in" : "half a line, then silence");
        ::close(fd);
    }
    // Closing is not enough: the listener must also have given both places back.
    EXPECT_EQ(listener_->openConnections(), 0);
}
