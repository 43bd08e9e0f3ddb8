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
        if (!peerAddress(fd, peer) || !allowedClients().contains(peer)) {
            debugLine("Client refused: address not allowed");
            ::close(fd);
            continue;
        }
        auto* manager = CConnectionManager::Instance();
        // One address holds at most its share of the slots, so that a flood
        // of slow or silent connections cannot lock the others out.
        const short slot = manager ? manager->NewClientConnection(peer, clientLimits()) : -1;
        CConnection* connection = slot == -1 ? nullptr : manager->ClientConnection(slot);
        if (!connection) {
            debugLine("No free client slot: connection refused");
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
