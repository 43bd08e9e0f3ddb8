#include "CMainListener.h"

#include "CConnection.h"
#include "CConnectionManager.h"
#include "RelayCommon.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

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

// Connections refused for one reason, logged as one line a second at most
// (the count since the last line goes with the next): a flood must not
// cost a log line a connection.
class RefusalLog {
public:
    explicit RefusalLog(const char* reason) : reason_(reason) {}
    void note()
    {
        ++count_;
        const auto now = std::chrono::steady_clock::now();
        if (logged_ && now - last_ < std::chrono::seconds(1))
            return;
        debugLine("%s: %d connection(s) refused", reason_, count_);
        count_ = 0;
        last_ = now;
        logged_ = true;
    }

private:
    const char* reason_;
    int count_ = 0;
    bool logged_ = false;
    std::chrono::steady_clock::time_point last_{};
};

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
    int backOffMs = 0;
    RefusalLog notAllowed("Address not allowed"), refusals("No free client slot");
    while (!stop_) {
        pollfd fds[3] = {{wake_[0], POLLIN, 0}, {listen_, POLLIN, 0}, {listen2_, POLLIN, 0}};
        const int rc = ::poll(fds, listen2_ >= 0 ? 3 : 2, 5000);
        if (rc <= 0 || stop_)
            continue;
        const int from = (fds[1].revents & POLLIN) ? listen_ : (listen2_ >= 0 && (fds[2].revents & POLLIN)) ? listen2_ : -1;
        if (from < 0)
            continue;
        const int fd = ::accept4(from, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors or a passing failure: wait a little and go on.
            backOffMs = std::min(backOffMs == 0 ? 50 : backOffMs * 2, 1000);
            debugLine("accept failed (%s), waiting %d ms", std::strerror(errno), backOffMs);
            std::this_thread::sleep_for(std::chrono::milliseconds(backOffMs));
            continue;
        }
        backOffMs = 0;
        in_addr peer{};
        const ListenerSettings settings = listenerSettings();
        if (!peerAddress(fd, peer) || !settings.clients.contains(peer)) {
            notAllowed.note();
            ::close(fd);
            continue;
        }
        auto* manager = CConnectionManager::Instance();
        // One address holds at most its share of the slots, so that a flood
        // of slow or silent connections cannot lock the others out.
        const short slot = manager ? manager->NewClientConnection(peer, settings.limits) : -1;
        CConnection* connection = slot == -1 ? nullptr : manager->ClientConnection(slot);
        if (!connection) {
            refusals.note();
            ::close(fd);
            continue;
        }
        connection->SetSocket(fd);
        if (connection->Start() != 0)
            manager->Post(CConnectionManager::kMsgClientDisconnected, slot);
    }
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
