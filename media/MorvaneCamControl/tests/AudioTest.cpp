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
