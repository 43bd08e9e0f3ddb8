#include "CWSConnection.h"

#include "CConnectionManager.h"
#include "RelayCommon.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace mrv::relay {

CWSConnection::~CWSConnection()
{
    Stop();
}

void CWSConnection::RequestStop()
{
    stop_ = true;
    std::lock_guard<std::mutex> g(fdLock_);
    if (client_ >= 0)
        ::shutdown(client_, SHUT_RDWR);
    if (server_ >= 0)
        ::shutdown(server_, SHUT_RDWR);
}

bool CWSConnection::Stop()
{
    RequestStop();
    CGenericWorker::Stop();
    std::lock_guard<std::mutex> g(fdLock_);
    closeSocket(client_);
    closeSocket(server_);
    return true;
}

void CWSConnection::SetSocket(int fd)
{
    std::lock_guard<std::mutex> g(fdLock_);
    closeSocket(client_);
    client_ = fd;
    setSocketTimeouts(client_, 0, 10000);
}

int CWSConnection::Run()
{
    stop_ = false;
    const int port = static_cast<int>(settingInt("websock", "port", 8081));
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    {
        std::lock_guard<std::mutex> g(fdLock_);
        server_ = fd;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<char> buffer(8192);
    if (fd < 0 || (setSocketTimeouts(fd, 0, 10000), ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address)) != 0) {
        debugLine("Unable to connect to websocket server");
    } else if (data_.empty() || sendAll(server_, data_.data(), data_.size())) {
        while (!stop_) {
            pollfd fds[2] = {{client_, POLLIN, 0}, {server_, POLLIN, 0}};
            const int rc = ::poll(fds, 2, 5000);
            if (rc < 0)
                break;
            if (rc == 0)
                continue;
            if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::recv(server_, buffer.data(), buffer.size(), 0);
                if (n <= 0 || !sendAll(client_, buffer.data(), static_cast<std::size_t>(n)))
                    break;
            }
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::recv(client_, buffer.data(), buffer.size(), 0);
                if (n <= 0 || !sendAll(server_, buffer.data(), static_cast<std::size_t>(n)))
                    break;
            }
        }
    }
    debugLine("Websocket connection finished");
    {
        std::lock_guard<std::mutex> g(fdLock_);
        closeSocket(client_);
        closeSocket(server_);
    }
    if (auto* manager = CConnectionManager::Instance())
        manager->Post(CConnectionManager::kMsgWSFinished, slot_);
    return 0;
}

} // namespace mrv::relay
