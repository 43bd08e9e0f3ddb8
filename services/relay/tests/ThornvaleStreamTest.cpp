// The relay service end to end: real cameras (an HTTP MJPEG peer and the
// GStreamer RTSP peer), the relay process and socket clients.
#include "CConnection.h"
#include "RelayHarness.h"

#include "mrv/net/Base64.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <mrv/test/TestPaths.h>


using relaytest::streamRequest;
using relaytest::Thornvale;

namespace {

// The picture the MJPEG peer sends, from its source.
std::string peerJpeg()
{
    const std::string source = relaytest::readFile(mrv::test::source("drivers/Quillon/tests/http_request_peer.py"));
    const auto start = source.find("JPEG = bytes.fromhex(");
    const auto end = source.find(')', start);
    std::string hex;
    bool inQuote = false;
    for (std::size_t i = start; i < end; ++i) {
        if (source[i] == '"')
            inQuote = !inQuote;
        else if (inQuote)
            hex += source[i];
    }
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

constexpr const char* kStreamHead = "HTTP/1.0 200 OK\n"
                                    "Cache-Control: no-cache\r\n"
                                    "Pragma: no-cache\r\n"
                                    "Connection: close\r\n"
                                    "Content-Type: multipart/x-mixed-replace;boundary=myboundary\r\n";

// "Content-Type: image/jpeg", then the time stamp line.
bool isFrameHead(const std::string& head)
{
    const std::string lead = "Content-Type: image/jpeg\r\nx-mrv-timestamp: ";
    if (head.rfind(lead, 0) != 0 || !head.ends_with("\r\n\r\n"))
        return false;
    const std::string value = head.substr(lead.size(), head.size() - lead.size() - 4);
    return !value.empty() && value.find_first_not_of("-0123456789") == std::string::npos;
}

int cameraConnections(const std::string& log)
{
    const std::string text = relaytest::readFile(log);
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

} // namespace

TEST(ThornvaleStream, TwoClientsOnTwoPortsShareOneMjpegCamera)
{
    char logPattern[] = "/tmp/relay-mjpeg-log-XXXXXX";
    const int logFd = ::mkstemp(logPattern);
    ::close(logFd);
    const std::string log = logPattern;
    mrv::testpeers::PeerProcess camera;
    const int cameraPort = camera.start({"/usr/bin/python3", mrv::test::source("drivers/Quillon/tests/http_request_peer.py"),
                                         "--mjpeg", "--log", log});
    ASSERT_GT(cameraPort, 0);
    Thornvale relay;
    const int port = relaytest::freePort(), port2 = relaytest::freePort();
    ASSERT_TRUE(relay.start(port, port2));

    const std::string req = streamRequest("http://127.0.0.1:" + std::to_string(cameraPort) + "/video.mjpg");
    const int a = relaytest::connectTo(port);
    const int b = relaytest::connectTo(port2);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    mrv::testpeers::sendAll(a, req);
    mrv::testpeers::sendAll(b, req);
    std::string replyA, replyB;
    const auto threeFrames = [](const std::string& r) { return relaytest::countParts(r, "Content-Type: image/jpeg") >= 3; };
    ASSERT_TRUE(relaytest::readUntil(a, replyA, threeFrames));
    ASSERT_TRUE(relaytest::readUntil(b, replyB, threeFrames));

    const std::string jpeg = peerJpeg();
    ASSERT_FALSE(jpeg.empty());
    for (const std::string* reply : {&replyA, &replyB}) {
        ASSERT_EQ(reply->rfind(std::string(kStreamHead) + "\r\n--myboundary\r\n", 0), 0u) << reply->substr(0, 300);
        for (const auto& [head, data] : relaytest::splitParts(*reply)) {
            EXPECT_TRUE(isFrameHead(head)) << head;
            // The MJPEG parser hands on a picture with the line break that
            // ends it on the camera's stream.
            const std::string picture = data.ends_with("\r\n") ? data.substr(0, data.size() - 2) : data;
            EXPECT_EQ(picture, jpeg) << "a part carries the camera's picture, byte for byte";
        }
    }
    EXPECT_EQ(cameraConnections(log), 1) << "both clients read one camera connection";
    const std::string status = relay.status();
    EXPECT_NE(status.find("\tClients: 2\r\n"), std::string::npos) << status;
    EXPECT_NE(status.find("Total CamConnections: 1"), std::string::npos) << status;

    ::close(a);
    ::close(b);
    EXPECT_TRUE(relaytest::waitFor([&] { return relay.status().find("Total CamConnections: 0") != std::string::npos; }))
        << relay.status();

    // A snapshot: the reply header, one frame part, and the relay closes.
    const int snap = relaytest::connectTo(port);
    ASSERT_GE(snap, 0);
    mrv::testpeers::sendAll(snap, streamRequest("snaphttp://127.0.0.1:" + std::to_string(cameraPort) + "/video.mjpg"));
    std::string snapshot;
    relaytest::readUntil(snap, snapshot, [](const std::string&) { return false; }, 60000);
    char byte;
    EXPECT_EQ(::recv(snap, &byte, 1, MSG_DONTWAIT), 0) << "the relay closed the snapshot's connection";
    ::close(snap);
    EXPECT_EQ(snapshot.rfind(std::string(kStreamHead) + "\r\n--myboundary\r\n", 0), 0u) << snapshot.substr(0, 300);
    const auto parts = relaytest::splitParts(snapshot);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_TRUE(isFrameHead(parts[0].first)) << parts[0].first;

    EXPECT_EQ(relaytest::request(port, "GET /nothing.cgi HTTP/1.0\r\n\r\n"), "") << "an unknown path gets no reply";
    EXPECT_EQ(relaytest::request(port, "GET /x HTTP/1.0\r\nReferer: /getstatus.cgi\r\n\r\n"), "")
        << "a path named in a header does not route";
    ::unlink(log.c_str());
}

TEST(ThornvaleStream, MrvtoolQueryTargetStreams)
{
    char logPattern[] = "/tmp/relay-mjpeg-log-XXXXXX";
    ::close(::mkstemp(logPattern));
    mrv::testpeers::PeerProcess camera;
    const int cameraPort = camera.start({"/usr/bin/python3", mrv::test::source("drivers/Quillon/tests/http_request_peer.py"),
                                         "--mjpeg", "--log", logPattern});
    ASSERT_GT(cameraPort, 0);
    const std::string command = "echo 's3cret' | " + std::string(mrv::test::program("mrvtool")) + " relay query --url http://127.0.0.1:"
                                + std::to_string(cameraPort) + "/video.mjpg --user op --password - --audio 0";
    FILE* p = ::popen(command.c_str(), "r");
    char line[4096] = {0};
    const bool read = std::fgets(line, sizeof line, p) != nullptr;
    ASSERT_EQ(::pclose(p), 0);
    ASSERT_TRUE(read);
    std::string target = line;
    ASSERT_EQ(target.rfind("target=/dispatcher.cgi?", 0), 0u) << target;
    target = target.substr(7, target.find('\n') - 7);
    EXPECT_EQ(target.find("s3cret"), std::string::npos) << "the password travels only inside the base64 text";

    Thornvale relay;
    const int port = relaytest::freePort();
    ASSERT_TRUE(relay.start(port));
    const int fd = relaytest::connectTo(port);
    mrv::testpeers::sendAll(fd, "GET " + target + " HTTP/1.0\r\n\r\n");
    std::string reply;
    EXPECT_TRUE(relaytest::readUntil(fd, reply, [](const std::string& r) {
        return relaytest::countParts(r, "Content-Type: image/jpeg") >= 2;
    })) << reply.substr(0, 300);
    ::close(fd);

    // The camera control shows pictures through the relay.
    const std::string show = "QT_QPA_PLATFORM=offscreen " + std::string(mrv::test::program("mrvtool")) + " camctl --url http://127.0.0.1:"
                             + std::to_string(cameraPort) + "/video.mjpg --brand 0 --seconds 4 --relay 127.0.0.1:"
                             + std::to_string(port) + " 2>&1";
    p = ::popen(show.c_str(), "r");
    std::string shown;
    while (std::fgets(line, sizeof line, p))
        shown += line;
    EXPECT_EQ(::pclose(p), 0) << shown;
    EXPECT_NE(shown.find("event=OnNewImage first"), std::string::npos) << shown;
    ::unlink(logPattern);
}

TEST(ThornvaleStream, RtspH264PartsDecode)
{
    mrv::testpeers::PeerProcess camera;
    const int cameraPort = mrv::testpeers::startRtspPeer(camera);
    ASSERT_GT(cameraPort, 0);
    Thornvale relay;
    const int port = relaytest::freePort();
    ASSERT_TRUE(relay.start(port));
    const int fd = relaytest::connectTo(port);
    mrv::testpeers::sendAll(fd, streamRequest("rtsp://127.0.0.1:" + std::to_string(cameraPort) + "/h264"));
    std::string reply;
    ASSERT_TRUE(relaytest::readUntil(
        fd, reply, [](const std::string& r) { return relaytest::countParts(r, "Content-Type: image/jpeg") >= 40; }, 60000));
    ::close(fd);
    ASSERT_EQ(reply.rfind(std::string(kStreamHead) + "x-mrv-channels: video=h264\r\n\r\n--myboundary\r\n", 0), 0u)
        << reply.substr(0, 300);
    const auto parts = relaytest::splitParts(reply);
    ASSERT_GE(parts.size(), 2u);
    EXPECT_EQ(parts[0].first, "Content-Type: text/plain\r\n\r\n");
    EXPECT_EQ(parts[0].second, "video=h264");
    std::string annexB;
    for (std::size_t i = 1; i < parts.size(); ++i)
        annexB += parts[i].second;
    const std::string& first = parts[1].second;
    ASSERT_GT(first.size(), 5u);
    EXPECT_EQ(first[4] & 0x1f, 7) << "the first frame opens with the sequence parameter set";
    EXPECT_NE(first.find(std::string("\0\0\0\1", 4) + "\x68"), std::string::npos) << "and carries the picture parameter set";

    char pattern[] = "/tmp/relay-h264-XXXXXX";
    const int out = ::mkstemp(pattern);
    ASSERT_EQ(::write(out, annexB.data(), annexB.size()), static_cast<ssize_t>(annexB.size()));
    ::close(out);
    const std::string command = std::string("ffmpeg -v error -f h264 -i ") + pattern + " -f null - 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    std::string errors;
    char line[512];
    while (std::fgets(line, sizeof line, p))
        errors += line;
    EXPECT_EQ(::pclose(p), 0) << errors;
    EXPECT_EQ(errors, "") << "every part decodes";
    ::unlink(pattern);
}


namespace {

// The frame parts of a reply as (time stamp, data), from `from` on; `next`
// is where an unfinished part begins.
std::vector<std::pair<long, std::string>> frameParts(const std::string& reply, std::size_t from, std::size_t* next)
{
    std::vector<std::pair<long, std::string>> out;
    const std::string boundary = "--myboundary\r\n";
    const std::string stamp = "x-mrv-timestamp: ";
    std::size_t pos = reply.find(boundary, from);
    *next = pos == std::string::npos ? from : pos;
    while (pos != std::string::npos) {
        const std::size_t end = reply.find(boundary, pos + boundary.size());
        if (end == std::string::npos)
            break;
        const std::size_t headEnd = reply.find("\r\n\r\n", pos);
        const std::size_t at = reply.find(stamp, pos);
        if (headEnd < end && at < headEnd && reply.compare(pos + boundary.size(), 24, "Content-Type: image/jpeg") == 0)
            out.emplace_back(std::atol(reply.c_str() + at + stamp.size()), reply.substr(headEnd + 4, end - headEnd - 4));
        pos = end;
        *next = end;
    }
    return out;
}

bool holdsIdr(const std::string& frame)
{
    for (std::size_t i = 0; i + 3 < frame.size(); ++i)
        if (frame[i] == 0 && frame[i + 1] == 0 && frame[i + 2] == 1 && (frame[i + 3] & 0x1f) == 5)
            return true;
    return false;
}

// Reads `count` more frames from a streaming client; the seconds it took.
double readFrames(int fd, std::string& reply, std::size_t& from, int count)
{
    const auto start = std::chrono::steady_clock::now();
    int got = 0;
    relaytest::readUntil(
        fd, reply,
        [&](const std::string& r) {
            got += static_cast<int>(frameParts(r, from, &from).size());
            return got >= count;
        },
        120000);
    return got >= count ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() : -1.0;
}

// A camera of random pictures at 8 Mbit/s, so that a client that stops
// reading soon has its way full; its port.
int snowCamera(mrv::testpeers::PeerProcess& camera)
{
    return camera.start({"/usr/bin/python3", mrv::test::source("bench/relay/relay_peers.py"), "camera", "--size",
                         "320x240", "--pattern", "snow", "--kbps", "8192"});
}

long threadCount(pid_t pid)
{
    std::istringstream status(relaytest::readFile("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0)
            return std::atol(line.c_str() + 8);
    return -1;
}

// A connection to the relay with a small receive buffer (a client that
// will read little or nothing).
int connectSmall(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TEST(ThornvaleStream, StoppedAndSlowClientsLeaveTheOthersFrameRate)
{
    mrv::testpeers::PeerProcess camera;
    const int cameraPort = snowCamera(camera);
    ASSERT_GT(cameraPort, 0);
    Thornvale relay;
    // A long recording of large pictures, so that a bulk client that reads
    // nothing soon has its queue and socket full.
    const std::string config = relay.home().string() + "/helper.json";
    std::ofstream(config) << "{\"recordings\": {\"1\": {\"frames\": 250, \"fps\": 25, \"gap_after\": 0, "
                             "\"start\": \"2026-01-02T03:04:05.678Z\", \"width\": 640, \"height\": 480, \"type\": 0, "
                             "\"mask\": \"\", \"dewarp\": 0, \"resconv\": \"\", \"config\": 0, \"motion\": null}}}";
    mrv::testpeers::PeerProcess helper;
    const int helperPort = helper.start({"/usr/bin/python3", mrv::test::source("services/relay/tests/fulbrisk_server.py"), "--config", config}, 60000);
    ASSERT_GT(helperPort, 0);
    const int port = relaytest::freePort();
    ASSERT_TRUE(relay.start(port, 0, "[server]\nip=127.0.0.1\nport=" + std::to_string(helperPort) + "\n"));
    const std::string request = streamRequest("rtsp://127.0.0.1:" + std::to_string(cameraPort) + "/cam");

    const int watcher = relaytest::connectTo(port);
    ASSERT_GE(watcher, 0);
    mrv::testpeers::sendAll(watcher, request);
    std::string seen;
    std::size_t from = 0;
    ASSERT_GT(readFrames(watcher, seen, from, 25), 0.0);

    // The client to stop: socat writing what it reads to a file.
    const std::string stoppedOut = relay.home().string() + "/stopped.out";
    int in[2];
    ASSERT_EQ(::pipe(in), 0);
    const std::string target = "TCP:127.0.0.1:" + std::to_string(port) + ",rcvbuf=4096";
    const char* argv[] = {"/usr/bin/socat", "-t", "600", "STDIO", target.c_str(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_addopen(&fa, 1, stoppedOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addclose(&fa, in[1]);
    pid_t stopped = -1;
    ASSERT_EQ(posix_spawn(&stopped, argv[0], &fa, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ASSERT_EQ(::write(in[1], request.data(), request.size()), static_cast<ssize_t>(request.size()));
    ASSERT_TRUE(relaytest::waitFor([&] {
        std::size_t next = 0;
        return frameParts(relaytest::readFile(stoppedOut), 0, &next).size() >= 10;
    }));

    // The bulk recording client reads its first bytes and then nothing.
    const int bulk = connectSmall(port);
    ASSERT_GE(bulk, 0);
    mrv::testpeers::sendAll(bulk, "GET /recvideo.cgi?sessionid=S1&recid=1&bulkmode=1 HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(relaytest::waitReadableFor(bulk, 60000)) << "the recording plays";

    const double before = readFrames(watcher, seen, from, 50);
    ASSERT_GT(before, 0.0);
    ASSERT_EQ(::kill(stopped, SIGSTOP), 0);
    const std::size_t sizeAtStop = seen.size();
    const double during = readFrames(watcher, seen, from, 100);
    ASSERT_GT(during, 0.0) << "the watcher kept receiving while the other client was stopped";
    // Frames per second against the camera's own 25, with a wide margin for
    // a loaded machine: a stopped client that held up the source would bring
    // it to nothing. (The rate before the stop is no baseline: it includes
    // what queued for the watcher while the other clients were set up.)
    EXPECT_GT(100.0 / during, 0.5 * 25.0) << "before " << before << " s for 50, during " << during << " s for 100";
    // The stop lasts until more has gone to the watcher than the stopped
    // client's way can hold (the relay's send buffer grows to 4 MiB at most).
    while (seen.size() - sizeAtStop < 5000000)
        ASSERT_GT(readFrames(watcher, seen, from, 25), 0.0);
    ASSERT_EQ(::kill(stopped, SIGCONT), 0);

    // The stopped client goes on at a key frame after the frames it missed
    // and catches up with the stream.
    std::size_t next = 0;
    const auto watched = frameParts(seen, 0, &next);
    ASSERT_FALSE(watched.empty());
    const long newest = watched.back().first;
    std::vector<std::pair<long, std::string>> resumed;
    EXPECT_TRUE(relaytest::waitFor(
        [&] {
            resumed = frameParts(relaytest::readFile(stoppedOut), 0, &next);
            return !resumed.empty() && resumed.back().first >= newest;
        },
        60000))
        << "the stopped client does not catch up";
    int skips = 0;
    for (std::size_t i = 1; i < resumed.size(); ++i) {
        if (resumed[i].first - resumed[i - 1].first > 60) {
            ++skips;
            EXPECT_TRUE(holdsIdr(resumed[i].second)) << "a skip ends at a key frame, at " << resumed[i].first;
        }
    }
    EXPECT_GE(skips, 1) << "the stopped client's queue overran";
    ::kill(stopped, SIGTERM);
    ::close(in[1]);
    ::waitpid(stopped, nullptr, 0);
    ::close(bulk);
    ::close(watcher);
}

TEST(ThornvaleStream, ManyClientsOnAFewThreadsAndNeverReadingOnesHoldUpNoOne)
{
    mrv::testpeers::PeerProcess camera;
    const int cameraPort = snowCamera(camera);
    ASSERT_GT(cameraPort, 0);
    Thornvale relay;
    const int port = relaytest::freePort();
    // A sender held up by a full socket would stay held for the whole test,
    // not be freed by the send limit.
    ASSERT_TRUE(relay.start(port, 0, "[limits]\nsend=600\n"));
    const std::string request = streamRequest("rtsp://127.0.0.1:" + std::to_string(cameraPort) + "/cam");

    struct Reader {
        explicit Reader(int fd) : fd(fd) {}
        int fd;
        std::string pending;
        long frames = 0;
        std::size_t bytes = 0;
    };
    std::vector<Reader> readers;
    std::vector<int> stalled;
    readers.emplace_back(relaytest::connectTo(port));
    ASSERT_GE(readers[0].fd, 0);
    mrv::testpeers::sendAll(readers[0].fd, request);
    {
        std::string seen;
        std::size_t from = 0;
        ASSERT_GT(readFrames(readers[0].fd, seen, from, 25), 0.0);
    }
    const long oneClient = threadCount(relay.pid());
    ASSERT_GT(oneClient, 0);

    // Clients that never read, with small receive buffers, among readers,
    // so that every sender thread has both.
    for (int i = 0; i < 24; ++i) {
        int fd;
        if (i % 3 == 0) {
            fd = connectSmall(port);
            ASSERT_GE(fd, 0);
            stalled.push_back(fd);
        } else {
            fd = relaytest::connectTo(port);
            ASSERT_GE(fd, 0);
            readers.emplace_back(fd);
        }
        mrv::testpeers::sendAll(fd, request);
    }
    for (const int fd : stalled)
        ASSERT_TRUE(relaytest::waitReadableFor(fd, 60000)) << "a client that never reads still gets its stream";

    // Reads every reader until `done`; false when that did not come.
    const auto readAll = [&](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        std::vector<pollfd> fds(readers.size());
        char buffer[65536];
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            for (std::size_t i = 0; i < readers.size(); ++i)
                fds[i] = {readers[i].fd, POLLIN, 0};
            if (::poll(fds.data(), fds.size(), 1000) <= 0)
                continue;
            for (std::size_t i = 0; i < readers.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                Reader& r = readers[i];
                const ssize_t n = ::recv(r.fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    return false; // a reader was closed
                r.pending.append(buffer, static_cast<std::size_t>(n));
                r.bytes += static_cast<std::size_t>(n);
                std::size_t next = 0;
                r.frames += static_cast<long>(frameParts(r.pending, 0, &next).size());
                r.pending.erase(0, next);
            }
        }
        return true;
    };
    const auto everyReader = [&](const std::function<bool(const Reader&)>& test) {
        return std::all_of(readers.begin(), readers.end(), test);
    };

    EXPECT_TRUE(readAll([&] { return threadCount(relay.pid()) <= oneClient + 2; }))
        << "threads: " << threadCount(relay.pid()) << " with " << readers.size() + stalled.size()
        << " clients, " << oneClient << " with one";
    // By the time every reader has had more than the relay's send buffer
    // and a stalled client's receive buffer hold, the stalled clients' ways
    // are full; the readers go on all the same.
    ASSERT_TRUE(readAll([&] { return everyReader([](const Reader& r) { return r.bytes > 5000000; }); }));
    std::vector<long> before;
    for (const Reader& r : readers)
        before.push_back(r.frames);
    EXPECT_TRUE(readAll([&] {
        for (std::size_t i = 0; i < readers.size(); ++i)
            if (readers[i].frames < before[i] + 50)
                return false;
        return true;
    })) << "a reader sharing a sender with clients that read nothing was held up";
    for (const int fd : stalled) {
        char byte;
        EXPECT_EQ(::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT), 1) << "the stalled client is still connected";
        ::close(fd);
    }
    for (const Reader& r : readers)
        ::close(r.fd);
}

namespace {

long residentKb(pid_t pid)
{
    std::istringstream status(relaytest::readFile("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

} // namespace

TEST(ThornvaleStream, ClientsThatReadNothingShareTheSourcesPictures)
{
    // Each stream client used to keep its own copies of the pictures in its
    // queue: at 8 Mbit/s some 2 MB a client that reads nothing, so a few
    // hundred such clients took gigabytes.
    mrv::testpeers::PeerProcess camera;
    const int cameraPort = snowCamera(camera);
    ASSERT_GT(cameraPort, 0);
    Thornvale relay;
    const int port = relaytest::freePort();
    const char* asan = std::getenv("ASAN_OPTIONS");
    ASSERT_TRUE(relay.start(port, 0, "[limits]\nsend=600\n",
                            {"ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":quarantine_size_mb=1"}));
    const std::string request = streamRequest("rtsp://127.0.0.1:" + std::to_string(cameraPort) + "/cam");
    const int reader = relaytest::connectTo(port);
    ASSERT_GE(reader, 0);
    mrv::testpeers::sendAll(reader, request);
    std::string seen;
    std::size_t from = 0;
    // Adds `count` clients that read nothing, then reads on until their
    // ways and queues are full (more than a socket's buffers hold, then
    // more frames than a queue does).
    std::vector<int> stalled;
    const auto stall = [&](int count) {
        for (int i = 0; i < count; ++i) {
            stalled.push_back(connectSmall(port));
            ASSERT_GE(stalled.back(), 0);
            mrv::testpeers::sendAll(stalled.back(), request);
        }
        for (const int fd : stalled)
            ASSERT_TRUE(relaytest::waitReadableFor(fd, 60000)) << "a client that never reads gets its stream";
        const std::size_t start = seen.size();
        while (seen.size() - start < 5000000)
            ASSERT_GT(readFrames(reader, seen, from, 25), 0.0);
        ASSERT_GT(readFrames(reader, seen, from, 2 * mrv::relay::CConnection::kQueueSlots), 0.0);
    };
    ASSERT_NO_FATAL_FAILURE(stall(1));
    const long oneStalled = residentKb(relay.pid());
    constexpr int kMore = 40;
    ASSERT_NO_FATAL_FAILURE(stall(kMore));
    const long grown = residentKb(relay.pid()) - oneStalled;
    // Each such client grew the sanitizer build by some 3.7 MB when it kept
    // its own pictures, by about 0.6 MB (its own state and thread) when its
    // queue refers to the source's.
    EXPECT_LT(grown, kMore * 1536) << grown << " kB more for " << kMore << " more clients that read nothing";
    for (const int fd : stalled)
        ::close(fd);
    ::close(reader);
}

namespace {

// The MJPEG peer and a relay in front of it, with stream clients from
// several loopback addresses (127.0.0.2 on) that never read.
struct SharesOfMjpegClients {
    char log[32] = "/tmp/relay-shares-log-XXXXXX";
    mrv::testpeers::PeerProcess camera;
    Thornvale relay;
    int port = relaytest::freePort();
    std::string request;
    std::vector<int> clients;

    SharesOfMjpegClients() { ::close(::mkstemp(log)); }
    ~SharesOfMjpegClients()
    {
        for (const int fd : clients)
            ::close(fd);
        ::unlink(log);
    }
    bool start()
    {
        const int cameraPort = camera.start({"/usr/bin/python3",
                                             mrv::test::source("drivers/Quillon/tests/http_request_peer.py"), "--mjpeg",
                                             "--log", log});
        request = streamRequest("http://127.0.0.1:" + std::to_string(cameraPort) + "/video.mjpg");
        return cameraPort > 0 && relay.start(port, 0, "[limits]\nsend=600\n");
    }
    // `share` stream clients from each of `addresses` addresses; true once
    // every one of them has its stream.
    bool fill(int addresses, int share)
    {
        rlimit files{};
        ::getrlimit(RLIMIT_NOFILE, &files);
        files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, addresses * share + 256));
        ::setrlimit(RLIMIT_NOFILE, &files);
        for (int a = 0; a < addresses; ++a)
            for (int i = 0; i < share; ++i) {
                clients.push_back(mrv::testpeers::dialFrom(("127.0.0." + std::to_string(2 + a)).c_str(), port, 4096));
                if (clients.back() < 0)
                    return false;
                mrv::testpeers::sendAll(clients.back(), request);
            }
        return std::all_of(clients.begin(), clients.end(), [](int fd) { return relaytest::waitReadableFor(fd, 60000); });
    }
    // What a client of 127.0.0.`host` is sent for `text`, read until `done`
    // holds or the relay closes.
    std::string ask(int host, const std::string& text, const std::function<bool(const std::string&)>& done) const
    {
        const int fd = mrv::testpeers::dialFrom(("127.0.0." + std::to_string(host)).c_str(), port);
        if (fd < 0)
            return {};
        mrv::testpeers::sendAll(fd, text);
        std::string reply;
        relaytest::readUntil(fd, reply, done, 60000);
        ::close(fd);
        return reply;
    }
};

// Writable anonymous mappings of a relay thread's stack size in `pid`.
int threadStackMappings(pid_t pid)
{
    std::istringstream maps(relaytest::readFile("/proc/" + std::to_string(pid) + "/maps"));
    std::string line;
    int count = 0;
    while (std::getline(maps, line)) {
        unsigned long from = 0, to = 0;
        char perms[8] = {};
        char path[2] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %7s %*s %*s %*s %1s", &from, &to, perms, path) >= 3 && path[0] == 0
            && std::string_view(perms) == "rw-p" && to - from == mrv::relay::relayThreadStack())
            ++count;
    }
    return count;
}

} // namespace

TEST(ThornvaleStream, StreamClientsOfManyAddressesHoldingEverySlotLeaveRoomForANewcomer)
{
    // A newcomer of another address takes the place of a stream client of
    // an address holding its whole share; the client closed for it used to
    // keep its table slot until its stream had ended, and the newcomer was
    // refused for want of one.
    SharesOfMjpegClients shares;
    ASSERT_TRUE(shares.start());
    ASSERT_TRUE(shares.fill(16, 64)) << "every client of the shares streams"; // the default limits: 1024 slots
    const std::string status = shares.ask(100, "GET /getstatus.cgi HTTP/1.0\r\n\r\n", [](const std::string&) { return false; });
    EXPECT_EQ(status.rfind("HTTP/1.0 200 OK", 0), 0u) << "127.0.0.100 is served: " << status.substr(0, 200);
    const std::string stream = shares.ask(101, shares.request, [](const std::string& r) {
        return relaytest::countParts(r, "Content-Type: image/jpeg") >= 1;
    });
    EXPECT_GE(relaytest::countParts(stream, "Content-Type: image/jpeg"), 1u) << "127.0.0.101 gets its stream";
}

TEST(ThornvaleStream, AStreamLeavesNoThreadOfItsConnectionBehind)
{
    // A connection's thread reads the request and hands the stream to a
    // sender thread. It used to stay unjoined until the stream ended, its
    // stack mapped and its top pages resident: some 24 KiB a stream client.
    SharesOfMjpegClients shares;
    ASSERT_TRUE(shares.start());
    // Half of them are more stacks than the C library keeps of ended
    // threads for reuse (40 MiB: 160 of 256 KiB).
    ASSERT_TRUE(shares.fill(8, 64)) << "every client streams";
    EXPECT_LT(threadStackMappings(shares.relay.pid()), 8 * 64 / 2)
        << "thread stacks still mapped with " << shares.clients.size() << " streams";
}

TEST(ThornvaleStream, SlowReadersFromEverNewAddressesLeaveAClientThatKeepsUpItsStream)
{
    // Slow readers, one an address, hold every slot; a newcomer of a new
    // address used to take the place of the connection that came last, so
    // that a client that kept up, once it was the newest, was the next one
    // closed. Those that are behind now go first.
    mrv::testpeers::PeerProcess camera;
    const int cameraPort = snowCamera(camera);
    ASSERT_GT(cameraPort, 0);
    Thornvale relay;
    const int port = relaytest::freePort();
    ASSERT_TRUE(relay.start(port, 0, "[limits]\nclients=16\nsend=600\n"));
    const std::string request = streamRequest("rtsp://127.0.0.1:" + std::to_string(cameraPort) + "/cam");
    std::vector<int> slow;
    const auto slowReaders = [&](int network, int count) {
        for (int i = 1; i <= count; ++i) {
            const std::string from = "127." + std::to_string(network) + ".0." + std::to_string(i);
            slow.push_back(mrv::testpeers::dialFrom(from.c_str(), port, 4096));
            ASSERT_GE(slow.back(), 0);
            mrv::testpeers::sendAll(slow.back(), request);
            // Its stream, or its refusal, before the next comes.
            ASSERT_TRUE(relaytest::waitReadableFor(slow.back(), 60000)) << from;
        }
    };
    ASSERT_NO_FATAL_FAILURE(slowReaders(1, 16));
    const int keeper = mrv::testpeers::dialFrom("127.0.0.200", port);
    ASSERT_GE(keeper, 0);
    mrv::testpeers::sendAll(keeper, request);
    std::string seen;
    std::size_t from = 0;
    // Some six seconds of the camera's pictures: the slow readers have long
    // had their sockets full.
    ASSERT_GT(readFrames(keeper, seen, from, 150), 0.0) << "the client that keeps up streams";
    ASSERT_NO_FATAL_FAILURE(slowReaders(2, 8));
    EXPECT_GT(readFrames(keeper, seen, from, 25), 0.0) << "the client that keeps up keeps its stream";
    for (const int fd : slow)
        ::close(fd);
    ::close(keeper);
}

TEST(ThornvaleStream, ConnectionsWhoseHeadsAreNotWholeHoldNoThread)
{
    // Each connection had a thread of its own from its accept on, which
    // waited for its head: a thousand connections coming at once were a
    // thousand threads and their stacks. The heads are now read on the
    // listener's thread, and a connection has a thread once its head is whole.
    Thornvale relay;
    const int port = relaytest::freePort();
    ASSERT_TRUE(relay.start(port));
    const long before = threadCount(relay.pid());
    constexpr int kPartial = 200;
    std::vector<int> partial;
    for (int i = 0; i < kPartial; ++i) {
        partial.push_back(mrv::testpeers::dialFrom(("127.0.0." + std::to_string(2 + i % 4)).c_str(), port));
        ASSERT_GE(partial.back(), 0);
        mrv::testpeers::sendAll(partial.back(), "GET /getstatus.cgi HTTP/1.0\r\n");
    }
    // The listener takes connections in the order they came: once another
    // client is served, every one of them was taken.
    const int other = mrv::testpeers::dialFrom("127.0.0.100", port);
    ASSERT_GE(other, 0);
    mrv::testpeers::sendAll(other, "GET /getstatus.cgi HTTP/1.0\r\n\r\n");
    std::string reply;
    relaytest::readUntil(other, reply, [](const std::string&) { return false; });
    ::close(other);
    EXPECT_EQ(reply.rfind("HTTP/1.0 200 OK", 0), 0u) << "127.0.0.100 is served: " << reply.substr(0, 200);
    EXPECT_LT(threadCount(relay.pid()), before + kPartial / 4) << "threads with " << kPartial << " heads to come";
    // A head's rest, when it comes, is routed as a whole head is.
    mrv::testpeers::sendAll(partial.front(), "\r\n");
    reply.clear();
    relaytest::readUntil(partial.front(), reply, [](const std::string&) { return false; });
    EXPECT_EQ(reply.rfind("HTTP/1.0 200 OK", 0), 0u) << "the head sent in two is served: " << reply.substr(0, 200);
    for (const int fd : partial)
        ::close(fd);
}

namespace {

// A camera that takes the relay's connection and never answers: its
// clients are stream clients that are sent nothing.
int quietCamera(int& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof sa;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 16) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &length) != 0)
        return -1;
    port = ntohs(sa.sin_port);
    return fd;
}

} // namespace

TEST(ThornvaleStream, AClientComingWhileAFloodWaitsForItsSourceKeepsItsPlace)
{
    // Until a source delivers, slow readers cannot be told from a client
    // that came after them. The newest stream client used to go for each
    // newcomer of a new address, so that a client coming during a flood of
    // slow readers from ever new addresses lost its place to the flood's
    // next connection; those that have taken nothing yet go oldest first now.
    int floodPort = 0, ownPort = 0;
    const int flooded = quietCamera(floodPort), own = quietCamera(ownPort);
    ASSERT_GE(flooded, 0);
    ASSERT_GE(own, 0);
    Thornvale relay;
    const int port = relaytest::freePort();
    ASSERT_TRUE(relay.start(port, 0, "[limits]\nclients=16\n"));
    const std::string floodRequest = streamRequest("http://127.0.0.1:" + std::to_string(floodPort) + "/video.mjpg");
    std::vector<int> flood;
    for (int i = 1; i <= 15; ++i) {
        flood.push_back(mrv::testpeers::dialFrom(("127.1.0." + std::to_string(i)).c_str(), port, 4096));
        ASSERT_GE(flood.back(), 0);
        mrv::testpeers::sendAll(flood.back(), floodRequest);
    }
    const auto floodWaits = [&] {
        const std::string status = relaytest::request(port, "GET /getstatus.cgi HTTP/1.0\r\n\r\n");
        return status.find("Clients: 15\r\n") != std::string::npos;
    };
    ASSERT_TRUE(relaytest::waitFor(floodWaits, 60000)) << "the flood's 15 clients wait for their camera";
    // The client that comes last asks another camera: its camera's
    // connection tells that the relay took it as a stream client.
    const int keeper = mrv::testpeers::dialFrom("127.0.0.200", port);
    ASSERT_GE(keeper, 0);
    mrv::testpeers::sendAll(keeper, streamRequest("http://127.0.0.1:" + std::to_string(ownPort) + "/video.mjpg"));
    ASSERT_TRUE(relaytest::waitReadableFor(own, 60000)) << "the relay asks the client's camera";
    // The table is full: a newcomer of a new address takes a place.
    const int newcomer = mrv::testpeers::dialFrom("127.2.0.1", port);
    ASSERT_GE(newcomer, 0);
    mrv::testpeers::sendAll(newcomer, "GET /getstatus.cgi HTTP/1.0\r\n\r\n");
    std::string status;
    relaytest::readUntil(newcomer, status, [](const std::string&) { return false; }, 60000);
    ::close(newcomer);
    EXPECT_EQ(status.rfind("HTTP/1.0 200 OK", 0), 0u) << "the newcomer is served: " << status.substr(0, 200);
    std::vector<pollfd> streams;
    for (const int fd : flood)
        streams.push_back({fd, POLLIN, 0});
    streams.push_back({keeper, POLLIN, 0});
    ASSERT_GT(::poll(streams.data(), streams.size(), 60000), 0) << "a stream client was closed for the newcomer";
    EXPECT_EQ(streams.back().revents, 0) << "the client that came last keeps its place";
    // The flood's own threads took their requests in an order of their own.
    EXPECT_TRUE(std::any_of(streams.begin(), streams.end() - 1, [](const pollfd& p) { return p.revents != 0; }))
        << "one of the flood's clients went";
    for (const int fd : flood)
        ::close(fd);
    ::close(keeper);
    ::close(flooded);
    ::close(own);
}
