// HTTP clients (multipart MJPEG, relay, snapshots), the PCM audio source and
// the file client against small servers on loopback.
#include "mrv/drevanta/DARivodUrorodod.h"
#include "mrv/drevanta/DispatcherStreamer.h"

#include "../../testpeers/TestPeers.h"
#include "Collector.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>

using namespace mrv::drevanta;
using mrv::testpeers::readRequestHeader;
using mrv::testpeers::sendAll;
using mrv::testpeers::TcpServer;

namespace {

bool hasBasicAuth(const std::string& request)
{
    return request.find("Authorization: Basic dXNlcjpwYXNz") != std::string::npos;
}

std::string multipartStream(int frames)
{
    std::string s;
    for (int i = 0; i < frames; ++i) {
        const std::string jpeg = "\xff\xd8 frame " + std::to_string(i) + std::string(3000, 'x') + "\xff\xd9";
        s += "--myboundary\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(jpeg.size()) + "\r\n\r\n"
            + jpeg + "\r\n";
    }
    return s;
}

} // namespace

TEST(MjpegClient, AuthModesAndChannels)
{
    struct Case {
        const char* name; int brand; const char* auth; const char* user; const char* channels;
        int connectResult; int audioEnabled; int acodec; int requests;
    };
    const Case cases[] = {
        {"open", 6, "none", "", "", 1, 0, 0, 1},
        {"basic after 401", 6, "basic", "user", "", 1, 0, 0, 2},
        {"pause before retry", 42, "basic", "user", "", 1, 0, 0, 2},
        {"401 without user", 6, "basic", "", "", 0, 0, 0, 1},
        {"video only channels", 6, "none", "", "video=jpeg", 1, 0, 0, 1},
        {"video and audio", 6, "none", "", "video=jpeg;audio=audio/32kadpcm", 1, 1, 1, 1},
        {"channels without video", 6, "none", "", "nothing", 0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> requests;
        std::mutex m;
        TcpServer server([&](int fd) {
            const std::string req = readRequestHeader(fd);
            {
                std::lock_guard<std::mutex> g(m);
                requests.push_back(req);
            }
            if (std::string(c.auth) == "basic" && !hasBasicAuth(req)) {
                sendAll(fd, "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"cam\"\r\n\r\n");
                return;
            }
            std::string head = "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=myboundary\r\n";
            if (*c.channels)
                head += std::string("x-mrv-channels: ") + c.channels + "\r\n";
            sendAll(fd, head + "\r\n" + multipartStream(10));
        });
        ClientPtr d(CreateDrevanta(c.brand, 5));
        Collector col;
        col.attach(d.get());
        const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/mjpg/video.mjpg";
        const auto t0 = std::chrono::steady_clock::now();
        ASSERT_EQ(d->Connect(url.c_str(), nullptr, c.user, "pass", kFlagVideo, 3000), c.connectResult);
        EXPECT_EQ(requests.size(), static_cast<std::size_t>(c.requests));
        if (c.brand == 42) {
            EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
        }
        if (!c.connectResult)
            continue;
        EXPECT_EQ(d->IsAudioEnabled(), c.audioEnabled);
        _Drevantamproperties p{};
        d->GetProperties(&p);
        EXPECT_EQ(p.acodec, c.acodec);
        d->Start();
        // The server closes after its frames: the remote end is reported.
        ASSERT_TRUE(Collector::waitFor([&] { return col.hasEvent(kEventRemoteStopped, kChannelVideo); }));
        EXPECT_TRUE(col.hasEvent(kEventStarted, kChannelVideo));
        std::lock_guard<std::mutex> g(col.m);
        std::string all;
        for (auto& v : col.video) {
            EXPECT_LE(v.size(), 8192u);
            all += v;
        }
        EXPECT_EQ(all, multipartStream(10)) << "every byte, in order";
        EXPECT_EQ(col.videoSecondArgNull[0], false) << "Content-Type goes with each block";
    }
}

TEST(MjpegClient, SinkStopEndsWithError)
{
    TcpServer server([&](int fd) {
        readRequestHeader(fd);
        sendAll(fd, "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=b\r\n\r\n");
        for (int i = 0; i < 50 && sendAll(fd, multipartStream(1)); ++i)
            ::usleep(20000);
    });
    ClientPtr d(CreateDrevanta(6, 5));
    Collector col;
    col.stopAfter = 1;
    col.attach(d.get());
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/v";
    ASSERT_EQ(d->Connect(url.c_str(), nullptr, nullptr, nullptr, kFlagVideo, 3000), 1);
    d->Start();
    EXPECT_TRUE(Collector::waitFor([&] { return col.hasEvent(kEventError, kChannelVideo); }));
    d->Disconnect();
}

// The relay's answer, cut into pieces at every possible place, yields the
// same parts as in one piece; the last part is delivered when the relay closes.
TEST(RelayClient, DemultiplexesRelayAnswers)
{
    const std::string answerHead = "HTTP/1.0 200 OK\n"
                                   "Cache-Control: no-cache\n"
                                   "Pragma: no-cache\n"
                                   "Connection: close\n"
                                   "Content-Type: multipart/x-mixed-replace;boundary=myboundary\n"
                                   "x-mrv-channels: video=h264;audio=g711a\n\n--myboundary";
    std::string parts;
    parts += "\r\nContent-Type: text/plain\r\n\r\nvideo=h264\r\naudio=g711a\r\n--myboundary";
    // The third picture is a run of the boundary's first letter up to the boundary.
    const char fill[] = "abmd";
    for (int i = 0; i < 4; ++i)
        parts += "\r\nContent-Type: image/jpeg\r\nx-mrv-timestamp: " + std::to_string(1000 + 40 * i) + "\r\n\r\n"
            + std::string(5000 + i, fill[i]) + "--myboundary";
    parts += "\r\nContent-Type: audio/g711a\r\n\r\n" + std::string(160, '\x55') + "--myboundary";
    parts += "\r\nContent-Type: image/jpeg\r\nx-mrv-timestamp: 2000\r\n\r\nLAST";
    struct Case { const char* name; int chunk; };
    for (const Case c : {Case{"one piece", 1 << 20}, Case{"7-byte pieces", 7}, Case{"1-byte pieces", 1}}) {
        SCOPED_TRACE(c.name);
        std::string seenTarget;
        TcpServer relay([&](int fd) {
            seenTarget = readRequestHeader(fd);
            sendAll(fd, answerHead);
            for (std::size_t i = 0; i < parts.size(); i += static_cast<std::size_t>(c.chunk))
                if (!sendAll(fd, parts.substr(i, static_cast<std::size_t>(c.chunk))))
                    return;
        });
        ClientPtr d(CreateDrevanta(44, 1));
        Collector col;
        col.attach(d.get());
        d->SetDispatcher(("127.0.0.1:" + std::to_string(relay.port())).c_str(), 6);
        ASSERT_EQ(d->Connect("rtsp://10.1.2.3/h264", nullptr, "u", "p", kFlagVideo | kFlagAudio, 3000), 1);
        EXPECT_EQ(seenTarget.find("GET /dispatcher.cgi?"), 0u);
        EXPECT_NE(seenTarget.find("&forcecodec=h264 HTTP/1.0"), std::string::npos);
        _Drevantamproperties p{};
        d->GetProperties(&p);
        EXPECT_EQ(p.acodec, 5);
        EXPECT_EQ(p.relay & 0xFF, 1);
        EXPECT_EQ(p.vcodec, 31);
        EXPECT_EQ(p.vclock, 1000);
        EXPECT_EQ(d->IsAudioEnabled(), 1);
        d->Start();
        ASSERT_TRUE(Collector::waitFor([&] { return col.hasEvent(kEventRemoteStopped, kChannelVideo); }));
        std::lock_guard<std::mutex> g(col.m);
        ASSERT_EQ(col.video.size(), 5u);
        EXPECT_EQ(col.video[0], "Content-Type: image/jpeg\r\nx-mrv-timestamp: 1000\r\n\r\n" + std::string(5000, 'a'));
        EXPECT_TRUE(col.videoSecondArgNull[0]) << "the relay client passes no header text";
        EXPECT_EQ(col.video[2], "Content-Type: image/jpeg\r\nx-mrv-timestamp: 1080\r\n\r\n" + std::string(5002, 'm'));
        EXPECT_EQ(col.video[4], "Content-Type: image/jpeg\r\nx-mrv-timestamp: 2000\r\n\r\nLAST");
        ASSERT_EQ(col.audio.size(), 1u);
        EXPECT_EQ(col.audio[0], "Content-Type: audio/g711a\r\n\r\n" + std::string(160, '\x55'));
    }
}

TEST(RelayClient, MutedAudioAndBoundaryForms)
{
    struct Case { const char* type; const char* boundary; };
    for (const Case c : {Case{"multipart/x-mixed-replace;boundary=\"abc\"", "--abc"},
                         Case{"multipart/x-mixed-replace; boundary=--xyz", "--xyz"},
                         Case{"image/jpeg", ""}}) {
        DispatcherStreamer d;
        std::string chunk = "--xyz\r\n";
        DispatcherStreamer::Demultiplex(&d, const_cast<char*>(c.type), chunk.data(), 7);
        EXPECT_EQ(d.boundary(), c.boundary) << c.type;
    }
    TcpServer relay([&](int fd) {
        readRequestHeader(fd);
        sendAll(fd, "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=myboundary\r\n"
                    "x-mrv-channels: video=mjpeg;audio=g711\r\n\r\n");
        ::usleep(300000);
    });
    ClientPtr d(CreateDrevanta(44, 5));
    d->SetDispatcher(("127.0.0.1:" + std::to_string(relay.port())).c_str(), 6);
    char mute[] = "mute";
    ASSERT_EQ(d->Connect("http://cam/mjpg", mute, nullptr, nullptr, kFlagVideo | kFlagAudio, 3000), 1);
    EXPECT_EQ(d->IsAudioEnabled(), 0);
}

TEST(SnapshotPoller, PollsAndAuthenticates)
{
    struct Case { const char* name; int brand; bool needAuth; const char* user; int minPictures; int endEvent; };
    const Case cases[] = {
        {"per picture, credentials up front", 39, true, "user", 3, kEventStopped},
        {"kept connection, 401 then picture", 7, true, "user", 3, kEventStopped},
        {"kept connection, no user", 7, true, "", 0, kEventError},
        {"open camera", 39, false, "", 3, kEventStopped},
    };
    const std::string jpeg = "\xff\xd8" + std::string(20000, 'p') + "\xff\xd9";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> served{0}, refused{0};
        TcpServer cam([&](int fd) {
            for (;;) {
                const std::string req = readRequestHeader(fd);
                if (req.empty())
                    return;
                if (c.needAuth && !hasBasicAuth(req)) {
                    ++refused;
                    sendAll(fd, "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\n"
                                "Content-Length: 0\r\n\r\n");
                    continue;
                }
                ++served;
                sendAll(fd, "HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: "
                                + std::to_string(jpeg.size()) + "\r\n\r\n" + jpeg);
            }
        });
        ClientPtr d(CreateDrevanta(c.brand, 5));
        Collector col;
        col.attach(d.get());
        const std::string url = "http://127.0.0.1:" + std::to_string(cam.port()) + "/cgi-bin/video.jpg?fps=10";
        ASSERT_EQ(d->Connect(url.c_str(), nullptr, c.user, "pass", kFlagVideo, 3000), 1);
        d->Start();
        if (c.minPictures) {
            EXPECT_TRUE(Collector::waitFor([&] { return served >= c.minPictures; }));
            d->Disconnect();
            std::string all;
            for (auto& v : col.video)
                all += v;
            EXPECT_GE(all.size(), static_cast<std::size_t>(c.minPictures - 1) * jpeg.size());
            EXPECT_EQ(all.substr(0, jpeg.size()), jpeg) << "only the picture, no 401 page";
            EXPECT_LE(refused.load(), 1);
        }
        EXPECT_TRUE(Collector::waitFor([&] { return col.hasEvent(c.endEvent, kChannelVideo); }, 30000));
        d->Disconnect();
    }
}

// A camera on a port other than HTTP's own is named with its port in the
// Host header of every picture request: the wizard's test picture, the
// multipart stream and the server-push pictures alike.
TEST(HttpClients, TheHostHeaderCarriesAPortThatIsNotTheDefault)
{
    const struct Case { const char* name; int brand; } cases[] = {
        {"multipart stream", 36}, {"server push, kept connection", 7}, {"server push, per picture", 39},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::mutex m;
        std::string first;
        TcpServer cam([&](int fd) {
            const std::string req = readRequestHeader(fd);
            {
                std::lock_guard<std::mutex> g(m);
                if (first.empty())
                    first = req;
            }
            sendAll(fd, "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        });
        ClientPtr d(CreateDrevanta(c.brand, 5));
        Collector col;
        col.attach(d.get());
        const std::string url = "http://127.0.0.1:" + std::to_string(cam.port()) + "/cgi-bin/video.jpg";
        d->Connect(url.c_str(), nullptr, "", "", kFlagVideo, 3000);
        d->Start();
        ASSERT_TRUE(Collector::waitFor([&] {
            std::lock_guard<std::mutex> g(m);
            return !first.empty();
        }));
        d->Disconnect();
        std::lock_guard<std::mutex> g(m);
        EXPECT_NE(first.find("\r\nHost: 127.0.0.1:" + std::to_string(cam.port()) + "\r\n"), std::string::npos) << first;
    }
}

TEST(SnapshotPoller, StopEndsTheWaitForACameraThatStoppedAnswering)
{
    // One picture, then the camera answers no connection any more: the
    // poller waits in the next picture's connect when it is told to stop.
    mrv::testpeers::StalledListener cam;
    std::thread camera([&] {
        const int probe = cam.accept();
        if (probe >= 0)
            ::close(probe);
        const int fd = cam.accept();
        if (fd < 0)
            return;
        readRequestHeader(fd);
        cam.fill();
        sendAll(fd, "HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: 4\r\n\r\nJPEG");
        ::close(fd);
    });
    ClientPtr d(CreateDrevanta(39, 5));
    Collector col;
    col.attach(d.get());
    const std::string url = "http://127.0.0.1:" + std::to_string(cam.port()) + "/snap.jpg?fps=10";
    // A network time-out far beyond the bound below.
    ASSERT_EQ(d->Connect(url.c_str(), nullptr, nullptr, nullptr, kFlagVideo, 120000), 1);
    d->Start();
    EXPECT_TRUE(Collector::waitFor([&] { return col.videoCount >= 1; }));
    camera.join();
    ::usleep(200000);
    const auto t0 = std::chrono::steady_clock::now();
    d->Disconnect();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(60)) << "not the connect time-out";
    EXPECT_TRUE(col.hasEvent(kEventStopped, kChannelVideo));
    EXPECT_FALSE(col.hasEvent(kEventError, kChannelVideo));
}

TEST(SnapshotPoller, ErrorPagesDoNotReachTheSinkAndMissingLengthEnds)
{
    TcpServer cam([&](int fd) {
        readRequestHeader(fd);
        sendAll(fd, "HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found");
        readRequestHeader(fd);
        sendAll(fd, "HTTP/1.0 200 OK\r\n\r\nJPEGBYTES");
        ::usleep(200000);
    });
    ClientPtr d(CreateDrevanta(7, 5));
    Collector col;
    col.attach(d.get());
    const std::string url = "http://127.0.0.1:" + std::to_string(cam.port()) + "/snap.jpg?fps=20";
    ASSERT_EQ(d->Connect(url.c_str(), nullptr, nullptr, nullptr, kFlagVideo, 3000), 1);
    d->Start();
    EXPECT_TRUE(Collector::waitFor([&] { return col.hasEvent(kEventRemoteStopped, kChannelVideo); }));
    std::lock_guard<std::mutex> g(col.m);
    ASSERT_EQ(col.video.size(), 1u);
    EXPECT_EQ(col.video[0], "JPEGBYTES");
}

TEST(PcmSource, FormatAndDatagrams)
{
    ClientPtr d(CreateDrevanta(13, 4));
    Collector col;
    col.attach(d.get());
    char bad[] = "udp://127.0.0.1:5000/pcm?SR=8000&CH=1";
    EXPECT_EQ(d->Connect("x://unused/", bad, nullptr, nullptr, kFlagAudio, 1000), 0);
    // Find a free port, then receive from a sender.
    mrv::net::MRV_UDPClient probe;
    ASSERT_EQ(probe.Connect("127.0.0.1", 0, 100, nullptr), 0);
    const int port = probe.GetPort();
    probe.Disconnect();
    std::string audio = "udp://127.0.0.1:" + std::to_string(port) + "/pcm?SR=8000&CH=1&BPS=16";
    ASSERT_EQ(d->Connect("x://unused/", audio.data(), nullptr, nullptr, kFlagAudio, 1000), 1);
    _Drevantamproperties p{};
    d->GetProperties(&p);
    EXPECT_EQ(p.acodec, 33);
    ASSERT_EQ(p.aformatlen, 12);
    const auto* f = static_cast<const std::int32_t*>(p.aformat);
    EXPECT_EQ(f[0], 8000);
    EXPECT_EQ(f[1], 1);
    EXPECT_EQ(f[2], 16);
    EXPECT_EQ(d->IsVideoEnabled(), 0);
    d->Start();
    ASSERT_TRUE(Collector::waitFor([&] { return col.hasEvent(kEventStarted, kChannelAudio); }));
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    // Another local address than the URL's: not the negotiated sender.
    const int stranger = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(0x7F000002);
    ASSERT_EQ(::bind(stranger, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_TRUE(Collector::waitFor([&] {
        ::sendto(stranger, "intruder", 8, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        ::sendto(s, "pcmdata", 7, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        return col.audioCount >= 2;
    }));
    ::close(s);
    ::close(stranger);
    {
        std::lock_guard<std::mutex> g(col.m);
        for (const auto& datagram : col.audio)
            EXPECT_EQ(datagram, "pcmdata");
    }
    d->Disconnect();
    EXPECT_TRUE(col.hasEvent(kEventStopped, kChannelAudio)) << col.events.size() << " " << col.events.back().first;
}

TEST(FileClient, PlaysFilesAndSeries)
{
    const auto dir = std::filesystem::temp_directory_path() / ("drevanta-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // A real MJPEG file made by ffmpeg.
    const auto movie = dir / "clip.mjpeg";
    const std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=10 -frames:v 5 -c:v mjpeg -f mjpeg "
        + movie.string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(movie, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    for (int i = 7; i < 10; ++i)
        std::ofstream(dir / ("img" + std::to_string(10000 + i).substr(1) + ".jpg")) << "picture" << i;

    struct Case { std::string url; int connect; std::string expect; int endEvent; int vcodec; };
    const Case cases[] = {
        {"file://" + movie.string() + "?FPS=10", 1, bytes, kEventStopped, 28},
        {"file://" + (dir / "img.jpg").string() + "?INC_EXT=%04d.jpg&INC_START=7&VFORMAT=h264", 1,
         "picture7picture8picture9", kEventError, 31},
        {"file://" + movie.string() + "?VFORMAT=divx", 0, "", 0, 0},
        {"file://" + movie.string() + "?INC_EXT=%s.jpg", 0, "", 0, 0},
        {"file://" + (dir / "missing.mjpeg").string(), 1, "", kEventError, 28},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        ClientPtr d(CreateDrevanta(12, 4));
        Collector col;
        col.attach(d.get());
        ASSERT_EQ(d->Connect(c.url.c_str(), nullptr, nullptr, nullptr, kFlagVideo, 1000), c.connect);
        if (!c.connect)
            continue;
        _Drevantamproperties p{};
        d->GetProperties(&p);
        EXPECT_EQ(p.vcodec, c.vcodec);
        d->Start();
        ASSERT_TRUE(Collector::waitFor([&] { return col.hasEvent(c.endEvent, kChannelVideo); }));
        std::string all;
        for (auto& v : col.video)
            all += v;
        EXPECT_EQ(all, c.expect);
    }
    // A looping file runs until it is stopped.
    ClientPtr loop(CreateDrevanta(12, 1));
    Collector col;
    col.attach(loop.get());
    const std::string url = "file://" + movie.string() + "?LOOP=1";
    ASSERT_EQ(loop->Connect(url.c_str(), nullptr, nullptr, nullptr, kFlagVideo, 1000), 1);
    loop->Start();
    EXPECT_TRUE(Collector::waitFor([&] { return col.videoCount > static_cast<int>(3 * bytes.size() / 2048); }));
    loop->Disconnect();
    EXPECT_TRUE(col.hasEvent(kEventStopped, kChannelVideo));
    std::filesystem::remove_all(dir);
}
