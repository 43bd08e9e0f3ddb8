// `mrvtool motion` against an MJPEG camera on loopback: a still picture
// stays near 0, a moving one does not.
#include "../../testpeers/TestPeers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <mrv/test/TestPaths.h>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened yields an empty string, so callers see missing output as no text.
std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// 320 x 240 JPEG frames made by ffmpeg from a lavfi source.
std::vector<std::string> frames(const fs::path& dir, const std::string& source)
{
    const fs::path file = dir / "frames.mjpeg";
    const std::string cmd = "ffmpeg -v error -y -f lavfi -i '" + source +
                            "' -frames:v 30 -q:v 4 -f image2pipe -vcodec mjpeg " + file.string();
    // EXPECT, since ASSERT cannot be used in a function that returns a value. If ffmpeg fails and
    // leaves no pictures, the caller's check for an empty list ends the test.
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    const std::string all = slurp(file);
    std::vector<std::string> out;
    for (std::size_t at = 0;;) {
        // JPEGs lie back to back, each from FF D8 to FF D9. Compressed scan data follows an FF
        // byte with 00, so it cannot imitate the end marker.
        const auto soi = all.find("\xFF\xD8", at);
        // A missing start is passed on as a missing end, so one test below ends the loop for both.
        const auto eoi = soi == std::string::npos ? soi : all.find("\xFF\xD9", soi + 2);
        if (eoi == std::string::npos)
            break;
        out.push_back(all.substr(soi, eoi + 2 - soi));
        at = eoi + 2;
    }
    return out;
}

} // namespace

TEST(MrvtoolMotion, LevelsOfAStillAndAMovingPicture)
{
    // The process id keeps test runs going on at the same time out of each other's files.
    const fs::path dir = fs::temp_directory_path() / ("mrvtool-motion-" + std::to_string(getpid()));
    fs::create_directories(dir);
    struct Case {
        const char* what;
        const char* source;
        // Bounds for the highest level the tool reports. The box moves 150 pixels a second, 15 per
        // picture, and wraps at 260 = 320 - 60, so it stays inside the frame.
        int minMax, maxMax;
    } cases[] = {
        {"still", "color=c=gray:size=320x240:rate=10", 0, 2},
        {"moving box",
         "color=c=black:s=320x240:r=10[bg];color=c=white:s=60x60:r=10[fg];[bg][fg]overlay=x=mod(t*150\\,260):y=80[out0]",
         60, 255},
    };
    for (const auto& c : cases) {
        const auto jpegs = frames(dir, c.source);
        ASSERT_FALSE(jpegs.empty()) << c.what;
        // The handler uses jpegs by reference, so the list is declared first and outlives the
        // server.
        mrv::testpeers::TcpServer camera([&](int fd) {
            if (mrv::testpeers::readRequestHeader(fd).empty())
                return;
            if (!mrv::testpeers::sendAll(fd, "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=frame\r\n\r\n"))
                return;
            // 60 pictures 100 ms apart last about 6 s, longer than the 4 s measured, so the stream
            // does not run dry. The 30 made by ffmpeg are used twice.
            for (std::size_t i = 0; i < 60; ++i) {
                const std::string& f = jpegs[i % jpegs.size()];
                if (!mrv::testpeers::sendAll(fd, "--frame\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                                                     std::to_string(f.size()) + "\r\n\r\n" + f + "\r\n"))
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        // With the diagnostic log on, as a person chasing a fault would run it.
        const fs::path diag = dir / "diag.log";
        // Both cases share the directory; without this, lines left by the first could count
        // against the second.
        fs::remove(diag);
        const std::string cmd = "MORVANE_DIAGLOG=" + diag.string() + " " + std::string(mrv::test::program("mrvtool")) +
                                " motion --seconds 4 http://127.0.0.1:" +
                                std::to_string(camera.port()) + "/video.mjpg >" + (dir / "out").string() + " 2>" +
                                (dir / "err").string();
        const int status = std::system(cmd.c_str());
        camera.stop();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what << ": " << slurp(dir / "err");
        const std::string out = slurp(dir / "out");
        EXPECT_NE(out.find("level="), std::string::npos) << out;
        // Takes the last "max=" in the output; stoi then stops at the first character that is not
        // a digit.
        const auto at = out.rfind("max=");
        ASSERT_NE(at, std::string::npos) << out;
        const int max = std::stoi(out.substr(at + 4));
        EXPECT_GE(max, c.minMax) << c.what << "\n" << out;
        EXPECT_LE(max, c.maxMax) << c.what << "\n" << out;
        // The log tells events, not every picture (4 s at 10 pictures a second).
        const std::string log = slurp(diag);
        // About 40 pictures arrive in 4 s, so one line for each would go well past 20.
        EXPECT_LT(std::count(log.begin(), log.end(), '\n'), 20) << c.what << "\n" << log;
    }
    fs::remove_all(dir);
}

TEST(MrvtoolMotion, UnreachableCameraIsAClearError)
{
    // Opening and closing a server yields a port on which nothing listens any more. The number is
    // read before the stop.
    mrv::testpeers::TcpServer closed([](int) {});
    const int port = closed.port();
    closed.stop();
    const fs::path err = fs::temp_directory_path() / ("mrvtool-motion-err-" + std::to_string(getpid()));
    const std::string cmd = std::string(mrv::test::program("mrvtool")) + " motion --seconds 1 --timeout 1000 http://127.0.0.1:" +
                            std::to_string(port) + "/video.mjpg >/dev/null 2>" + err.string();
    const int status = std::system(cmd.c_str());
    // Requires a normal exit with status 1, so a crash or a kill by signal does not pass as an
    // error report.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_NE(slurp(err).find("cannot connect"), std::string::npos) << slurp(err);
    fs::remove(err);
}
