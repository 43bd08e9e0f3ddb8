#pragma once
// An ACTi encoder's TCP video port on loopback: reads the 128-byte login
// block, answers 128 bytes (first byte 0: accepted), then sends raw H.264
// from ffmpeg and hangs up. Header-only, tests only.
#include "TestPeers.h"

#include <array>
#include <cstdio>
#include <mutex>
#include <string>

namespace mrv::testpeers {

// A few seconds of H.264 (Annex B) made by ffmpeg, once per process.
inline const std::string& rawH264()
{
    static const std::string bytes = [] {
        std::string out;
        FILE* p = ::popen("ffmpeg -loglevel error -f lavfi -i testsrc=size=160x120:rate=10 -t 2 -c:v libx264 "
                          "-g 10 -f h264 pipe:1",
                          "r");
        if (!p)
            return out;
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        ::pclose(p);
        return out;
    }();
    return bytes;
}

class ActiPeer {
public:
    explicit ActiPeer(bool accept = true)
        : accept_(accept)
        , server_([this](int fd) { serve(fd); })
    {
    }
    int port() const { return server_.port(); }
    // The login block of the last connection (empty before one arrived).
    std::string login()
    {
        std::lock_guard<std::mutex> g(lock_);
        return login_;
    }

private:
    void serve(int fd)
    {
        std::array<char, 128> block{};
        size_t got = 0;
        while (got < block.size()) {
            const ssize_t n = ::recv(fd, block.data() + got, block.size() - got, 0);
            if (n <= 0)
                return;
            got += static_cast<size_t>(n);
        }
        {
            std::lock_guard<std::mutex> g(lock_);
            login_.assign(block.data(), block.size());
        }
        std::string answer(128, '\0');
        answer[0] = accept_ ? 0 : 1;
        if (!sendAll(fd, answer) || !accept_)
            return;
        sendAll(fd, rawH264());
    }

    bool accept_;
    std::mutex lock_;
    std::string login_;
    TcpServer server_;
};

} // namespace mrv::testpeers
