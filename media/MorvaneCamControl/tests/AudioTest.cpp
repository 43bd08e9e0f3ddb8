// Audio of the control: a stream's audio is announced, kept for the host and
// played (to the null sink here); talk-back sends the microphone (the pipe
// source of a private sound server) to an HTTP receiver on loopback.
#include "CamCtrlFixture.h"
#include "PulsePeer.h"

#include "MorvaneCamControl/Talkback.h"

#include <QCryptographicHash>
#include <QSignalSpy>

#include <atomic>
#include <cmath>
#include <mutex>

using namespace mrv::camctrl;
using namespace camtest;

namespace {

QByteArray md5(const QByteArray& text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

// The value of `name` in a Digest Authorization line (quoted or not).
QByteArray digestField(const std::string& head, const std::string& name)
{
    const auto at = head.find(" " + name + "=") != std::string::npos ? head.find(" " + name + "=")
                                                                      : head.find("," + name + "=");
    if (at == std::string::npos)
        return {};
    std::size_t from = at + name.size() + 2;
    const bool quoted = head[from] == '"';
    from += quoted ? 1 : 0;
    const auto end = head.find_first_of(quoted ? "\"" : ",\r", from);
    return QByteArray::fromStdString(head.substr(from, end - from));
}

// An HTTP receiver of talk-back audio, as a camera has: it challenges a
// request without credentials (Basic or Digest, user "talker", password
// "s3cret"), keeps the accepted request's head and the body bytes.
class AudioReceiver {
public:
    explicit AudioReceiver(std::string scheme = "Basic")
        : scheme_(std::move(scheme)), server_([this](int fd) { serve(fd); })
    {
    }
    int port() const { return server_.port(); }
    int body() const { return body_.load(); }
    std::string head()
    {
        std::lock_guard g(lock_);
        return head_;
    }
    std::vector<std::uint8_t> bytes()
    {
        std::lock_guard g(lock_);
        return bytes_;
    }
    void stop() { server_.stop(); }

private:
    bool accepted(const std::string& head) const
    {
        const auto line = head.find("Authorization: " + scheme_ + " ");
        if (line == std::string::npos)
            return false;
        if (scheme_ == "Basic")
            return head.find("Authorization: Basic dGFsa2VyOnMzY3JldA==") != std::string::npos;
        const std::string auth = head.substr(line, head.find("\r\n", line) - line);
        const QByteArray ha1 = md5("talker:camera:s3cret");
        const QByteArray ha2 = md5("POST:" + digestField(auth, "uri"));
        const QByteArray expected = md5(ha1 + ":" + kNonce + ":" + digestField(auth, "nc") + ":" +
                                        digestField(auth, "cnonce") + ":auth:" + ha2);
        return digestField(auth, "username") == "talker" && digestField(auth, "response") == expected;
    }
    void serve(int fd)
    {
        const std::string head = mrv::testpeers::readRequestHeader(fd);
        if (!accepted(head)) {
            const std::string challenge = scheme_ == "Basic"
                ? "Basic realm=\"camera\""
                : std::string("Digest realm=\"camera\", qop=\"auth\", algorithm=MD5, nonce=\"") + kNonce + "\"";
            mrv::testpeers::sendAll(fd, "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: " + challenge +
                                            "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        {
            std::lock_guard g(lock_);
            head_ = head;
        }
        if (head.find("Expect: 100-continue") != std::string::npos)
            mrv::testpeers::sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
        char buf[4096];
        for (;;) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            body_ += static_cast<int>(n);
            std::lock_guard g(lock_);
            bytes_.insert(bytes_.end(), buf, buf + n);
        }
    }
    static constexpr const char* kNonce = "5f1c0a9e3b7d";
    const std::string scheme_;
    std::mutex lock_;
    std::string head_;
    std::vector<std::uint8_t> bytes_;
    std::atomic<int> body_{0};
    mrv::testpeers::TcpServer server_;
};

// G.711 mu-law bytes back to samples.
std::vector<int> muLaw(const std::vector<std::uint8_t>& codes)
{
    std::vector<int> out;
    for (std::uint8_t c : codes) {
        c = static_cast<std::uint8_t>(~c);
        const int t = (((c & 0x0F) << 3) + 0x84) << ((c & 0x70) >> 4);
        out.push_back((c & 0x80) ? 0x84 - t : t - 0x84);
    }
    return out;
}

// Loudness of the chunked body's audio: the RMS of the samples after the
// first second (the chunk framing bytes are too few to matter).
double rmsOf(const std::vector<std::uint8_t>& body)
{
    const std::vector<int> s = muLaw(body);
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = std::min<std::size_t>(8000, s.size() / 2); i < s.size(); ++i, ++n)
        sum += double(s[i]) * s[i];
    return n ? std::sqrt(sum / double(n)) : 0;
}

// The private sound server whose microphone plays a 1 kHz sine at 8000; empty,
// or why it cannot run. Qt Multimedia connects to the sound server once per
// process and never to another one, so all tests of this program share one
// server, started before the application first touches a sound device and
// kept until the program ends.
std::string microphone()
{
    static mrv::testpeers::PulsePeer pulse;
    static const std::string why = [] {
        if (!pulse.start())
            return "no sound server for the microphone: " + pulse.why();
        pulse.playTone(1000, 8000);
        return std::string();
    }();
    return why;
}

} // namespace

TEST(CamCtrlAudio, ReceivesPlaysAndTalksBack)
{
    if (const std::string why = microphone(); !why.empty())
        GTEST_SKIP() << why;
    app();
    mrv::testpeers::PeerProcess peer;
    const int port = mrv::testpeers::startRtspPeer(peer);
    ASSERT_GT(port, 0);
    AudioReceiver receiver;

    CMorvaneCamCtrl ctl;
    ctl.resize(320, 240);
    ctl.show();
    QSignalSpy audio(&ctl, &CMorvaneCamCtrl::OnNewAudio);
    QSignalSpy images(&ctl, &CMorvaneCamCtrl::OnNewImage);
    QVariant block;
    EXPECT_EQ(ctl.GetCurrentAudio(&block), S_FALSE_);
    EXPECT_EQ(ctl.GetAudioFormat(), AF_UNKNOWN);

    ctl.setAudio(-1);
    ctl.setMediaUserName("talker");
    ctl.setMediaPassword("s3cret");
    ctl.setAudioTransmitURL(QString("http://127.0.0.1:%1/axis-cgi/audio/transmit.cgi").arg(receiver.port()));
    EXPECT_FALSE(ctl.talkbackRunning()) << "stored only while stopped";
    ctl.setMediaURL(QString("rtsp://127.0.0.1:%1/av").arg(port));
    ctl.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return audio.count() >= 10 && images.count() >= 5; }, 20000))
        << audio.count() << " " << images.count();
    long ts = -1;
    ASSERT_EQ(ctl.GetCurrentAudioWithTimestamp(&block, &ts), S_OK_);
    EXPECT_GT(block.toByteArray().size(), 0);
    EXPECT_EQ(ctl.GetAudioFormat(), AF_G711);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ctl.audioPlayed() > 8000; }, 30000)) << "half a second of PCM played";

    EXPECT_TRUE(ctl.talkbackRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.body() >= 16000; }, 30000)) << receiver.body();
    const std::string head = receiver.head();
    EXPECT_EQ(head.rfind("POST /axis-cgi/audio/transmit.cgi HTTP/1.1\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("Authorization: Basic dGFsa2VyOnMzY3JldA=="), std::string::npos) << head;
    EXPECT_NEAR(rmsOf(receiver.bytes()), 8000 / std::sqrt(2.0), 1000) << "the microphone's sine, not a tone of ours";

    ctl.setAudioTransmitMute(-1);
    EXPECT_FALSE(ctl.talkbackRunning());
    ctl.Stop();
    receiver.stop();
}

// A camera that asks for Digest gets Digest; an address that is not http or
// https is refused and nothing is sent.
TEST(CamCtrlAudio, TalkBackAnswersDigestAndRefusesOtherSchemes)
{
    if (const std::string why = microphone(); !why.empty())
        GTEST_SKIP() << why;
    app();
    mrv::testpeers::PeerProcess peer;
    const int port = mrv::testpeers::startRtspPeer(peer);
    ASSERT_GT(port, 0);
    AudioReceiver receiver("Digest");
    CMorvaneCamCtrl ctl;
    ctl.setMediaUserName("talker");
    ctl.setMediaPassword("s3cret");
    ctl.setMediaURL(QString("rtsp://127.0.0.1:%1/h264").arg(port));
    ctl.Play();
    ctl.setAudioTransmitURL(QString("http://127.0.0.1:%1/axis-cgi/audio/transmit.cgi").arg(receiver.port()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.body() >= 1600; }, 30000)) << receiver.body();
    EXPECT_NE(receiver.head().find("Authorization: Digest username=\"talker\""), std::string::npos) << receiver.head();

    mrv::testpeers::TcpServer other([](int) {});
    ctl.setAudioTransmitURL(QString("ftp://127.0.0.1:%1/audio").arg(other.port()));
    EXPECT_FALSE(ctl.talkbackRunning());
    EXPECT_FALSE(ctl.talkbackRestartPending());
    EXPECT_EQ(other.connections(), 0);
    ctl.Stop();
}

// A talk-back target that cannot be reached is retried after 5 s; Stop
// cancels that retry.
TEST(CamCtrlAudio, StopCancelsTheTalkbackRestart)
{
    if (const std::string why = microphone(); !why.empty())
        GTEST_SKIP() << why;
    app();
    mrv::testpeers::PeerProcess peer;
    const int port = mrv::testpeers::startRtspPeer(peer);
    ASSERT_GT(port, 0);
    int closedPort = 0;
    {
        mrv::testpeers::TcpServer probe([](int) {});
        closedPort = probe.port();
    }
    CMorvaneCamCtrl ctl;
    ctl.setAudioTransmitURL(QString("http://127.0.0.1:%1/axis-cgi/audio/transmit.cgi").arg(closedPort));
    ctl.setMediaURL(QString("rtsp://127.0.0.1:%1/h264").arg(port));
    ctl.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctl.talkbackRestartPending(); }, 20000));
    ctl.Stop();
    EXPECT_FALSE(ctl.talkbackRestartPending());
}

// A separate audio-only source (raw PCM datagrams named by a "vuvez" receive
// address) beside the camera's video: its blocks are announced and played,
// and its format is told from the address.
TEST(CamCtrlAudio, AudioOnlySource)
{
    app();
    mrv::testpeers::PeerProcess peer;
    const int port = mrv::testpeers::startRtspPeer(peer);
    ASSERT_GT(port, 0);
    // A free UDP port for the source.
    const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&a), &len);
    const int audioPort = ntohs(a.sin_port);
    ::close(probe);

    CMorvaneCamCtrl ctl;
    ctl.resize(320, 240);
    ctl.show();
    QSignalSpy audio(&ctl, &CMorvaneCamCtrl::OnNewAudio);
    QSignalSpy images(&ctl, &CMorvaneCamCtrl::OnNewImage);
    ctl.setAudio(-1);
    ctl.setAudioReceiveURL(QString("vuvez://127.0.0.1:%1/pcm?SR=16000&CH=1&BPS=16").arg(audioPort));
    ctl.setMediaURL(QString("rtsp://127.0.0.1:%1/h264").arg(port));
    ctl.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return images.count() >= 3 && ctl.audioOnlySource(); }, 20000));
    const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    a.sin_port = htons(static_cast<std::uint16_t>(audioPort));
    const std::vector<char> pcm(640, 0x11);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        ::sendto(sender, pcm.data(), pcm.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
        return audio.count() >= 5;
    }, 10000));
    ::close(sender);
    QVariant block;
    ASSERT_EQ(ctl.GetCurrentAudio(&block), S_OK_);
    EXPECT_EQ(block.toByteArray(), QByteArray(pcm.data(), static_cast<qsizetype>(pcm.size())));
    EXPECT_EQ(ctl.GetAudioFormat(), 5 + 512 + (1 << 13)) << "16-bit mono at 16000 Hz";
    EXPECT_TRUE(QTest::qWaitFor([&] { return ctl.audioPlayed() >= 640; }, 30000));
    ctl.Stop();
    EXPECT_FALSE(ctl.audioOnlySource());
}

// The level filter (id 20) hears the camera's decoded audio even with
// playback off, and its results reach the host as metadata of id 20;
// removed, it reports nothing more.
TEST(CamCtrlAudio, LevelFilterReportsThroughMetaData)
{
    app();
    mrv::testpeers::PeerProcess peer;
    const int port = mrv::testpeers::startRtspPeer(peer);
    ASSERT_GT(port, 0);
    CMorvaneCamCtrl ctl;
    ctl.resize(320, 240);
    ctl.show();
    std::vector<std::pair<short, QByteArray>> meta;
    QObject::connect(&ctl, &CMorvaneCamCtrl::OnMetaData,
                     [&](short id, const QByteArray& data, short) { meta.emplace_back(id, data); });
    EXPECT_EQ(ctl.SetFilterProps(20, QVariant()), 0) << "forgotten while there is no filter";
    EXPECT_EQ(ctl.AddFilter(20), 0);
    EXPECT_TRUE(ctl.audioLevelFilter());
    const std::int32_t props[2] = {0, 0};
    EXPECT_EQ(ctl.SetFilterProps(20, QByteArray(reinterpret_cast<const char*>(props), 8)), 0);
    ctl.setAudio(-1);
    ctl.setAudioPlayback(0);
    ctl.setMediaURL(QString("rtsp://127.0.0.1:%1/av").arg(port));
    ctl.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return meta.size() >= 5; }, 20000)) << meta.size();
    EXPECT_EQ(ctl.audioPlayed(), 0);
    EXPECT_EQ(meta.back().first, 20);
    ASSERT_EQ(meta.back().second.size(), 8);
    std::int32_t levels[2];
    std::memcpy(levels, meta.back().second.constData(), 8);
    EXPECT_GT(levels[0], 10) << "the test tone is not silence";
    EXPECT_GE(levels[1], levels[0]);

    EXPECT_EQ(ctl.RemoveFilter(20), 0);
    EXPECT_FALSE(ctl.audioLevelFilter());
    // Reports already under way arrive with the next pictures; none after.
    QSignalSpy images(&ctl, &CMorvaneCamCtrl::OnNewImage);
    ASSERT_TRUE(QTest::qWaitFor([&] { return images.count() >= 8; }, 30000)) << images.count();
    const std::size_t before = meta.size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return images.count() >= 20; }, 30000)) << images.count();
    EXPECT_EQ(meta.size(), before);
    ctl.Stop();
}

// The talk-back alone, beside a receiver and the microphone: it sends until
// it is stopped or the control's stop is set, and asks for a retry when the
// camera cannot be reached.
TEST(Talkback, SendsTheMicrophoneUntilStoppedAndAsksForARetryWhenTheCameraIsAway)
{
    if (const std::string why = microphone(); !why.empty())
        GTEST_SKIP() << why;
    app();
    AudioReceiver receiver;
    EventSet events;
    EventSet::Event controlStop{false, true};
    std::atomic<int> retries{0};
    Talkback talk(events, controlStop, [&] { ++retries; }, [](const char*) {});
    EXPECT_FALSE(talk.running());
    EXPECT_TRUE(talk.ended(0));
    const std::string url = "http://127.0.0.1:" + std::to_string(receiver.port()) + "/axis-cgi/audio/transmit.cgi";
    // Stopped while it sends, several times: a block the stopping
    // transmitter refused used to ask for a retry now and then.
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE(round);
        const int sent = receiver.body();
        talk.start(url, "talker", "s3cret");
        EXPECT_TRUE(talk.running());
        ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.body() >= sent + 1600; }, 30000)) << receiver.body();
        EXPECT_NE(receiver.head().find("Authorization: Basic dGFsa2VyOnMzY3JldA=="), std::string::npos)
            << receiver.head();
        EXPECT_FALSE(talk.ended(0));
        talk.stop();
        EXPECT_FALSE(talk.running());
        EXPECT_TRUE(talk.ended(0));
        EXPECT_EQ(retries.load(), 0);
    }

    int closedPort = 0;
    {
        mrv::testpeers::TcpServer probe([](int) {});
        closedPort = probe.port();
    }
    talk.start("http://127.0.0.1:" + std::to_string(closedPort) + "/axis-cgi/audio/transmit.cgi", "talker",
               "s3cret");
    ASSERT_TRUE(QTest::qWaitFor([&] { return retries.load() > 0; }, 20000));
    EXPECT_TRUE(talk.ended(20000));
    talk.stop();

    talk.start(url, "talker", "s3cret");
    events.set(controlStop);
    EXPECT_TRUE(talk.ended(20000));
    talk.stop();
    receiver.stop();
}
