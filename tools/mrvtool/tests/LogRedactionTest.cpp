// The diagnostic logs of the camera query and the stream clients, read as a
// person would read them: no password is in them, also not wrapped in base64
// (relay requests, tunnelled RTSP requests and their Authorization headers).
#include "../../../media/testpeers/TestPeers.h"
#include "mrv/platform/Redact.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <mrv/test/TestPaths.h>

namespace fs = std::filesystem;

namespace {

bool base64Char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/';
}

// True when `secret` is in `text` or in anything its base64 runs decode to,
// base64 inside base64 included.
bool reveals(const std::string& text, const std::string& secret, int depth = 3)
{
    if (text.find(secret) != std::string::npos)
        return true;
    if (depth == 0)
        return false;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t end = i;
        while (end < text.size() && base64Char(text[end]))
            ++end;
        for (std::size_t skip = 0; skip < 4 && i + skip + 8 <= end; ++skip)
            if (reveals(mrv::platform::decodeBase64Groups(std::string_view(text).substr(i + skip, end - i - skip)),
                        secret, depth - 1))
                return true;
        i = end + 1;
    }
    return false;
}

std::string shell(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        out.append(buf.data(), n);
    pclose(p);
    return out;
}

} // namespace

TEST(LogRedaction, RelayTraceHidesTheWrappedLogin)
{
    // The relay refuses the connection: the trace of the request is written
    // before it is sent.
    const int closed = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(closed, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::getsockname(closed, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(closed);
    const std::string trace = shell("printf 'Xq7secret\\n' | MORVANE_DIAGLOG=stderr "
                                    + std::string(mrv::test::program("mrvtool"))
                                    + " camquery --brand axis --ip 10.0.0.5 --user admin --password -"
                                      " --timeout 3000 --relay 127.0.0.1:"
                                    + std::to_string(ntohs(addr.sin_port)) + " /axis-cgi/jpg/image.cgi 2>&1");
    EXPECT_NE(trace.find("/camquery.cgi?***"), std::string::npos) << trace;
    EXPECT_FALSE(reveals(trace, "Xq7secret")) << trace;
}

TEST(LogRedaction, TunnelledRtspDumpsHideTheLogin)
{
    mrv::testpeers::PeerProcess peer;
    const int port = mrv::testpeers::startRtspPeer(peer, "basic");
    ASSERT_GT(port, 0);
    const fs::path log = fs::temp_directory_path() / ("mrvtool-diaglog-" + std::to_string(::getpid()) + ".log");
    fs::remove(log);
    shell("printf 'pass\\n' | MORVANE_DIAGLOG=" + log.string() + " MORVANE_DIAGLOG_MEM=1 "
          + std::string(mrv::test::program("mrvtool"))
          + " stream --client 6 --transport 4 --user user --password - --frames 5 --seconds 30 rhttp://127.0.0.1:"
          + std::to_string(port) + "/h264 >/dev/null 2>&1");
    std::ifstream in(log, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    fs::remove(log);
    ASSERT_NE(text.find("POST /h264"), std::string::npos) << "the tunnel's requests are dumped";
    // The peer's login is user / pass: Basic "user:pass", and a URL login.
    EXPECT_FALSE(reveals(text, "user:pass")) << text.substr(0, 4000);
}
