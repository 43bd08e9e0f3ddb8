#include "CMainListener.h"

#include "CConnection.h"
#include "CConnectionManager.h"
#include "RelayCommon.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <thread>
#include <unordered_map>
#include <vector>

namespace mrv::relay {
namespace {

int openListener(std::uint16_t port, std::uint16_t& bound, std::string* error)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        if (error)
            *error = "cannot listen on port " + std::to_string(port) + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    bound = ntohs(address.sin_port);
    return fd;
}

} // namespace

CMainListener::CMainListener()
{
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
        wake_[0] = wake_[1] = -1;
}

CMainListener::~CMainListener()
{
    Stop();
    for (int& fd : wake_)
        if (fd >= 0)
            ::close(fd);
}

bool CMainListener::Open(std::uint16_t port, std::uint16_t port2, std::string* error)
{
    listen_ = openListener(port, boundPort_, error);
    if (listen_ < 0)
        return false;
    if (port2 != 0) {
        listen2_ = openListener(port2, boundPort2_, error);
        if (listen2_ < 0)
            return false;
    }
    return true;
}

int CMainListener::Run()
{
    stop_ = false;
    // The request heads of new connections are read here, without a thread
    // each: a connection has its own thread only once its head is whole,
    // so that a thousand connections coming at once, or sending their heads
    // slowly, cost a thread (and its stack) only for as long as each takes
    // to route its request. One whose head is not whole in time is closed.
    struct Pending {
        int fd;
        short slot;
    };
    using Clock = std::chrono::steady_clock;
    constexpr std::uint64_t kFirstPending = 3; // 0 the wake-up, 1 and 2 the ports
    const int poller = ::epoll_create1(EPOLL_CLOEXEC);
    if (poller < 0) {
        debugLine("no epoll: %s", std::strerror(errno));
        return 1;
    }
    const auto watch = [poller](int fd, std::uint64_t key) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = key;
        return ::epoll_ctl(poller, EPOLL_CTL_ADD, fd, &event) == 0;
    };
    watch(wake_[0], 0);
    watch(listen_, 1);
    if (listen2_ >= 0)
        watch(listen2_, 2);
    std::unordered_map<std::uint64_t, Pending> pending;
    std::deque<std::pair<Clock::time_point, std::uint64_t>> deadlines; // in the order they fall
    std::uint64_t nextKey = kFirstPending;
    auto* manager = CConnectionManager::Instance();
    const auto drop = [&](short slot) {
        if (manager)
            manager->Post(CConnectionManager::kMsgClientDisconnected, slot);
    };
    // The connection's head is whole (1), to come (0) or it is to go (-1).
    const auto route = [&](CConnection* connection, short slot, int taken) {
        if (taken < 0 || (taken > 0 && connection->Start() != 0))
            drop(slot);
    };
    // Room to read heads in, off the stack: a busy thread's stack frames
    // cost the sanitizer's tree megabytes of resident pages.
    std::vector<char> scratch(CConnection::kHeadBuffer);
    int backOffMs = 0;
    const auto acceptFrom = [&](int from) {
        const int fd = ::accept4(from, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors or a passing failure: wait a little and go on.
            backOffMs = std::min(backOffMs == 0 ? 50 : backOffMs * 2, 1000);
            debugLine("accept failed (%s), waiting %d ms", std::strerror(errno), backOffMs);
            std::this_thread::sleep_for(std::chrono::milliseconds(backOffMs));
            return;
        }
        backOffMs = 0;
        in_addr peer{};
        const ListenerSettings settings = listenerSettings();
        if (!peerAddress(fd, peer) || !settings.clients.contains(peer)) {
            burstLine(kBurstNotAllowed, "Address not allowed: connection refused");
            ::close(fd);
            return;
        }
        // One address holds at most its share of the slots, so that a flood
        // of slow or silent connections cannot lock the others out.
        const short slot = manager ? manager->NewClientConnection(peer, settings.limits) : -1;
        CConnection* connection = slot == -1 ? nullptr : manager->ClientConnection(slot);
        if (!connection) {
            burstLine(kBurstNoSlot, "No free client slot: connection refused");
            ::close(fd);
            return;
        }
        connection->SetSocket(fd);
        // Most clients send their request with their connection.
        const int taken = connection->TakeHead(scratch.data(), scratch.size());
        if (taken != 0 || !watch(fd, nextKey)) {
            route(connection, slot, taken == 0 ? -1 : taken);
            return;
        }
        pending.emplace(nextKey, Pending{fd, slot});
        deadlines.emplace_back(Clock::now() + std::chrono::milliseconds(CConnection::kHeadTimeoutMs), nextKey);
        ++nextKey;
    };
    constexpr int kEvents = 256;
    epoll_event events[kEvents];
    while (!stop_) {
        int waitMs = 5000;
        if (!deadlines.empty()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadlines.front().first - Clock::now());
            waitMs = static_cast<int>(std::clamp<long long>(left.count(), 0, waitMs));
        }
        const int n = ::epoll_wait(poller, events, kEvents, waitMs);
        if (stop_)
            break;
        for (int i = 0; i < n; ++i) {
            const std::uint64_t key = events[i].data.u64;
            if (key == 0) {
                char bytes[64];
                while (::read(wake_[0], bytes, sizeof bytes) > 0) {
                }
                continue;
            }
            if (key < kFirstPending) {
                acceptFrom(key == 1 ? listen_ : listen2_);
                continue;
            }
            const auto it = pending.find(key);
            if (it == pending.end())
                continue;
            const Pending p = it->second;
            CConnection* connection = manager->ClientConnection(p.slot);
            const int taken = connection ? connection->TakeHead(scratch.data(), scratch.size()) : -1;
            if (taken == 0)
                continue;
            ::epoll_ctl(poller, EPOLL_CTL_DEL, p.fd, nullptr);
            pending.erase(it);
            route(connection, p.slot, taken);
        }
        reportBursts();
        const auto now = Clock::now();
        while (!deadlines.empty() && deadlines.front().first <= now) {
            if (const auto it = pending.find(deadlines.front().second); it != pending.end()) {
                ::epoll_ctl(poller, EPOLL_CTL_DEL, it->second.fd, nullptr);
                drop(it->second.slot);
                pending.erase(it);
            }
            deadlines.pop_front();
        }
    }
    for (const auto& [key, p] : pending) {
        ::epoll_ctl(poller, EPOLL_CTL_DEL, p.fd, nullptr);
        drop(p.slot);
    }
    ::close(poller);
    reportBursts(true);
    return 0;
}

bool CMainListener::Stop()
{
    stop_ = true;
    if (wake_[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_[1], &byte, 1);
    }
    CGenericWorker::Stop();
    closeSocket(listen_);
    closeSocket(listen2_);
    return true;
}

} // namespace mrv::relay
