// Audio of the control: a stream's audio is announced, kept for the host and
// played (to the null sink here); talk-back sends the microphone to an HTTP
// receiver on loopback.
#include "CamCtrlFixture.h"

#include <QSignalSpy>

#include <mutex>

using namespace mrv::camctrl;
using namespace camtest;

namespace {

// An HTTP receiver of talk-back audio: keeps the request head and counts
// the body bytes.
class AudioReceiver {
public:
    AudioReceiver()
        : server_([this](int fd) {
              const std::string head = mrv::testpeers::readRequestHeader(fd);
              {
                  std::lock_guard g(lock_);
                  head_ = head;
              }
              char buf[4096];
              for (;;) {
                  const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                  if (n <= 0)
                      break;
                  body_ += static_cast<int>(n);
              }
          })
    {
    }
    int port() const { return server_.port(); }
    int body() const { return body_.load(); }
    std::string head()
    {
        std::lock_guard g(lock_);
        return head_;
    }
    void stop() { server_.stop(); }

private:
    std::mutex lock_;
    std::string head_;
    std::atomic<int> body_{0};
    mrv::testpeers::TcpServer server_;
};

} // namespace

TEST(CamCtrlAudio, ReceivesPlaysAndTalksBack)
{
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
    EXPECT_TRUE(QTest::qWaitFor([&] { return ctl.audioPlayed() > 8000; }, 5000)) << "half a second of PCM played";

    EXPECT_TRUE(ctl.talkbackRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.body() >= 1600; }, 10000)) << receiver.body();
    const std::string head = receiver.head();
    EXPECT_EQ(head.rfind("POST /axis-cgi/audio/transmit.cgi HTTP/1.1\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("Authorization: Basic dGFsa2VyOnMzY3JldA=="), std::string::npos) << head;

    ctl.setAudioTransmitMute(-1);
    EXPECT_FALSE(ctl.talkbackRunning());
    ctl.Stop();
    receiver.stop();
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
    EXPECT_TRUE(QTest::qWaitFor([&] { return ctl.audioPlayed() >= 640; }, 5000));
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
    QTest::qWait(300);
    const std::size_t before = meta.size();
    QTest::qWait(500);
    EXPECT_EQ(meta.size(), before);
    ctl.Stop();
}
