#pragma once
// A flood of silent connections from several loopback addresses, as tests
// of a listener's admission make it: several 127.0.0.x, each holding many
// connections that send nothing (dialFrom of TestPeers.h). The steady form
// that reopens what the listener closes is SteadyFlood.h, included here.
#include "SteadyFlood.h"
#include "TestPeers.h"

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <string>
#include <vector>

namespace mrv::testpeers {

// `perAddress` silent connections from each of `addresses` loopback
// addresses, 127.0.0.`first` on.
class LoopbackFlood {
public:
    LoopbackFlood(int addresses, int perAddress, int port, int first = 1)
    {
        // Room in this process for the descriptors of the flood.
        rlimit files{};
        ::getrlimit(RLIMIT_NOFILE, &files);
        const rlim_t wanted = static_cast<rlim_t>(addresses) * perAddress + 256;
        if (files.rlim_cur < wanted && wanted <= files.rlim_max) {
            files.rlim_cur = wanted;
            ::setrlimit(RLIMIT_NOFILE, &files);
        }
        for (int a = first; a < first + addresses; ++a)
            for (int i = 0; i < perAddress; ++i)
                if (const int fd = dialFrom(("127.0.0." + std::to_string(a)).c_str(), port); fd >= 0)
                    fds_.push_back(fd);
    }
    ~LoopbackFlood()
    {
        for (const int fd : fds_)
            ::close(fd);
    }
    LoopbackFlood(const LoopbackFlood&) = delete;
    LoopbackFlood& operator=(const LoopbackFlood&) = delete;

    std::size_t size() const { return fds_.size(); }
    // Whether the listener closes every connection of the flood within
    // `totalMs` in all.
    bool allClosedWithin(int totalMs) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(totalMs);
        for (const int fd : fds_) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (!closedWithin(fd, static_cast<int>(std::max<long long>(0, left.count()))))
                return false;
        }
        return true;
    }

private:
    std::vector<int> fds_;
};

} // namespace mrv::testpeers
