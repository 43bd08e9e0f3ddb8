#pragma once
// A steady flood of silent connections from several loopback addresses, each
// reopened once the listener has closed one (dialFrom of TestPeers.h).
// Header-only, tests only.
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

// A steady flood: silent connections opened one address after another,
// each reopened once the listener has closed one, as an attacker keeps the
// pressure on. The caller paces it (step) between turns of its event loop,
// so that a listener on the test's own thread keeps accepting.
class SteadyFlood {
public:
    SteadyFlood(int addresses, int port, int first = 2, std::size_t maxOpen = 512)
        : addresses_(addresses), port_(port), first_(first), maxOpen_(maxOpen)
    {
        raiseFileLimit(maxOpen);
    }
    // Each connection from a network (a /24) never used before.
    struct EverNewNetworks {};
    SteadyFlood(EverNewNetworks, int port, std::size_t maxOpen = 512)
        : addresses_(0), port_(port), first_(0), maxOpen_(maxOpen)
    {
        raiseFileLimit(maxOpen);
    }
    ~SteadyFlood()
    {
        for (const int fd : fds_)
            ::close(fd);
    }
    SteadyFlood(const SteadyFlood&) = delete;
    SteadyFlood& operator=(const SteadyFlood&) = delete;

private:
    static void raiseFileLimit(std::size_t maxOpen)
    {
        rlimit files{};
        ::getrlimit(RLIMIT_NOFILE, &files);
        const rlim_t wanted = maxOpen + 256;
        if (files.rlim_cur < wanted && wanted <= files.rlim_max) {
            files.rlim_cur = wanted;
            ::setrlimit(RLIMIT_NOFILE, &files);
        }
    }

public:
    // Drops the connections the listener closed, then opens `n` more.
    void step(int n)
    {
        for (auto it = fds_.begin(); it != fds_.end();) {
            if (closedWithin(*it, 0)) {
                ::close(*it);
                it = fds_.erase(it);
            } else {
                ++it;
            }
        }
        for (int i = 0; i < n; ++i) {
            const std::string from =
                addresses_ == 0 ? "127." + std::to_string(1 + opened_ / 256 % 250) + "." + std::to_string(opened_ % 256) + ".1"
                                : "127.0.0." + std::to_string(first_ + static_cast<int>(opened_ % addresses_));
            ++opened_;
            if (const int fd = dialFrom(from.c_str(), port_); fd >= 0)
                fds_.push_back(fd);
            while (fds_.size() > maxOpen_) {
                ::close(fds_.front());
                fds_.pop_front();
            }
        }
    }
    std::size_t opened() const { return opened_; }

private:
    int addresses_;
    int port_;
    int first_;
    std::size_t maxOpen_;
    std::size_t opened_ = 0;
    std::deque<int> fds_;
};

} // namespace mrv::testpeers
