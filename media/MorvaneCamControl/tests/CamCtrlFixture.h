#pragma once
// Shared set-up of the control tests: one application object per process, a
// private installation folder, JPEG pictures and an MJPEG server on loopback.
#include "MorvaneCamControl/CMorvaneCamCtrl.h"
#include "TestPeers.h"

#include <QApplication>
#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include <mrv/test/TestPaths.h>

namespace camtest {

inline QApplication& app()
{
    static int argc = 1;
    static char name[] = "camctrl_tests";
    static char* argv[] = {name, nullptr};
    static QTemporaryDir home;
    qputenv("MORVANE_HOME", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: the platform's devices must outlive every widget of
    // the static objects' tear-down.
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

// The RTSP peer on `port` (0: any free port); the port or 0.
inline int startPeer(mrv::testpeers::PeerProcess& peer, int port)
{
    return peer.start({"/usr/bin/python3", mrv::test::source("media/testpeers/rtsp_peer.py"), "--port",
                       std::to_string(port)});
}

inline QByteArray jpeg(QColor colour, int w = 160, int h = 120)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer io(&bytes);
    io.open(QIODevice::WriteOnly);
    image.save(&io, "JPG", 90);
    return bytes;
}

// Picture read-out: the 24-bit pixel (B, G, R) at x, y of a region buffer.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bytes;
    const std::uint8_t* at(int x, int y) const
    {
        return bytes.data() + 44 + (static_cast<std::size_t>(y) * width + x) * 3;
    }
};

inline Picture readOut(mrv::camctrl::CMorvaneCamCtrl& ctl)
{
    Picture p;
    QVariant v;
    long size = 0;
    if (ctl.GetCurrentImage(1, &v, &size) != mrv::camctrl::S_OK_ || size < 44)
        return p;
    const QByteArray b = v.toByteArray();
    p.bytes.assign(b.begin(), b.end());
    std::int32_t wh[2];
    std::memcpy(wh, p.bytes.data() + 4, 8);
    p.width = wh[0];
    p.height = wh[1];
    return p;
}

// An MJPEG server: every connection gets a multipart stream of `frame` about
// 25 times a second until it closes.
class MjpegServer {
public:
    explicit MjpegServer(QByteArray frame)
        : frame_(std::move(frame)), server_([this](int fd) { serve(fd); })
    {
    }
    int port() const { return server_.port(); }
    void stop() { server_.stop(); }

private:
    void serve(int fd)
    {
        mrv::testpeers::readRequestHeader(fd);
        std::string out = "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=myboundary\r\n\r\n";
        if (!mrv::testpeers::sendAll(fd, out))
            return;
        const std::string jpg(frame_.constData(), static_cast<std::size_t>(frame_.size()));
        for (int i = 0; i < 2000; ++i) {
            const std::string part = "--myboundary\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                                     std::to_string(jpg.size()) + "\r\n\r\n" + jpg + "\r\n";
            if (!mrv::testpeers::sendAll(fd, part))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
    }
    QByteArray frame_;
    mrv::testpeers::TcpServer server_;
};

// A camera's HTTP interface that records each request line.
class RequestRecorder {
public:
    RequestRecorder()
        : server_([this](int fd) {
              const std::string head = mrv::testpeers::readRequestHeader(fd);
              {
                  std::lock_guard g(lock_);
                  lines_.push_back(head.substr(0, head.find("\r\n")));
              }
              mrv::testpeers::sendAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n");
          })
    {
    }
    int port() const { return server_.port(); }
    std::vector<std::string> lines()
    {
        std::lock_guard g(lock_);
        return lines_;
    }

private:
    std::mutex lock_;
    std::vector<std::string> lines_;
    mrv::testpeers::TcpServer server_;
};

} // namespace camtest
