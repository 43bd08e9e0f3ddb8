#include "CProxyConnection.h"

#include "CConnectionManager.h"
#include "RelayCommon.h"

#include "mrv/net/Base64.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace mrv::relay {
namespace {

// The value of a head's "Content-Length:" header; 0 without one.
long long contentLength(std::string_view head)
{
    constexpr std::string_view kName = "\nContent-Length:";
    for (std::size_t i = 0; i + kName.size() <= head.size(); ++i)
        if (::strncasecmp(head.data() + i, kName.data(), kName.size()) == 0)
            return std::max(0LL, std::atoll(std::string(head.substr(i + kName.size(), 24)).c_str()));
    return 0;
}

} // namespace

CProxyConnection::~CProxyConnection()
{
    Stop();
}

void CProxyConnection::RequestStop()
{
    stop_ = true;
    std::lock_guard<std::mutex> g(fdLock_);
    if (client_ >= 0)
        ::shutdown(client_, SHUT_RDWR);
    if (target_ >= 0)
        ::shutdown(target_, SHUT_RDWR);
}

bool CProxyConnection::Stop()
{
    RequestStop();
    CGenericWorker::Stop();
    std::lock_guard<std::mutex> g(fdLock_);
    closeSocket(client_);
    closeSocket(target_);
    return true;
}

void CProxyConnection::SetSocket(int fd)
{
    std::lock_guard<std::mutex> g(fdLock_);
    closeSocket(client_);
    client_ = fd;
    setSocketTimeouts(client_, 10000, 10000);
}

std::optional<CProxyConnection::Rewritten> CProxyConnection::Rewrite(std::string_view received)
{
    const auto marker = received.find("/proxy.cgi?");
    if (marker == std::string_view::npos)
        return std::nullopt;
    std::string_view encoded = received.substr(marker + 11);
    const auto end = encoded.find_first_of("&? ");
    if (end == std::string_view::npos)
        return std::nullopt;
    const auto decoded = net::MRV_Base64Decode(encoded.substr(0, end));
    if (!decoded || decoded->size() > 8192)
        return std::nullopt;
    const auto scheme = decoded->find("http://");
    if (scheme == std::string::npos)
        return std::nullopt;
    const std::string_view afterScheme = std::string_view(*decoded).substr(scheme + 7);
    const auto hostEnd = afterScheme.find_first_of("/:");
    if (hostEnd == std::string_view::npos)
        return std::nullopt;
    Rewritten out;
    out.host.assign(afterScheme.substr(0, hostEnd));
    if (out.host.empty() || out.host.size() > 15)
        return std::nullopt;
    std::string_view path;
    if (afterScheme[hostEnd] == ':') {
        out.port = std::atoi(std::string(afterScheme.substr(hostEnd + 1, 6)).c_str());
        const auto slash = afterScheme.find('/', hostEnd);
        if (slash == std::string_view::npos)
            return std::nullopt;
        path = afterScheme.substr(slash);
    } else {
        path = afterScheme.substr(hostEnd);
    }
    if (path.size() > 1023 || out.port <= 0 || out.port > 65535)
        return std::nullopt;

    const auto methodEnd = received.find(' ');
    const auto headEnd = received.find("\r\n\r\n");
    if (methodEnd == std::string_view::npos || headEnd == std::string_view::npos)
        return std::nullopt;
    // From the blank before the protocol version.
    const auto lineEnd = received.find_first_of("\r\n");
    const auto versionBlank = received.substr(0, lineEnd).rfind(' ');
    if (versionBlank == std::string_view::npos || versionBlank <= methodEnd)
        return std::nullopt;
    std::string& r = out.request;
    r.assign(received.substr(0, methodEnd + 1));
    r += path;
    std::size_t hostLine = std::string_view::npos;
    for (std::size_t i = versionBlank; i + 6 <= headEnd; ++i)
        if (::strncasecmp(received.data() + i, "Host: ", 6) == 0 && received[i - 1] == '\n') {
            hostLine = i;
            break;
        }
    if (hostLine != std::string_view::npos) {
        r += received.substr(versionBlank, hostLine + 6 - versionBlank);
        r += out.host + ":" + std::to_string(out.port);
        const auto valueEnd = received.find_first_of("\r\n", hostLine);
        r += received.substr(valueEnd, headEnd + 4 - valueEnd);
    } else {
        r += received.substr(versionBlank, headEnd + 4 - versionBlank);
    }
    if (r.size() > 8192)
        return std::nullopt;
    // A body received with the head follows it whatever its length.
    const std::string_view body = received.substr(headEnd + 4);
    r += body;
    const long long length = contentLength(received.substr(0, headEnd + 2));
    out.bodyLeft = length > static_cast<long long>(body.size()) ? static_cast<std::size_t>(length) - body.size() : 0;
    return out;
}

bool CProxyConnection::Connect(const Rewritten& target)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (::getaddrinfo(target.host.c_str(), nullptr, &hints, &result) != 0 || !result)
        return false;
    sockaddr_in address = *reinterpret_cast<sockaddr_in*>(result->ai_addr);
    ::freeaddrinfo(result);
    address.sin_port = htons(static_cast<std::uint16_t>(target.port));
    // Never to the relay's own ports, and only to the allowed targets.
    if (!allowedTargets().containsTarget(address.sin_addr) || isRelayPort(target.port)) {
        debugLine("Proxy target refused");
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    setSocketTimeouts(fd, 10000, 10000);
    {
        std::lock_guard<std::mutex> g(fdLock_);
        target_ = fd;
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return false;
    return sendAll(fd, target.request);
}

int CProxyConnection::Run()
{
    std::string received(data_.data(), data_.size());
    std::vector<char> buffer(8192);
    const auto finish = [this] {
        if (auto* manager = CConnectionManager::Instance())
            manager->Post(CConnectionManager::kMsgProxyFinished, slot_);
        return 0;
    };
    if (received.empty()) {
        const ssize_t n = ::recv(client_, buffer.data(), buffer.size(), 0);
        if (n <= 0)
            return finish();
        received.assign(buffer.data(), static_cast<std::size_t>(n));
    }
    const auto first = Rewrite(received);
    if (!first || !Connect(*first))
        return finish();
    // Bytes of a body go on unchanged, whatever they start with; only what
    // comes after it can be a further request to rewrite.
    std::size_t bodyLeft = first->bodyLeft;
    const auto forward = [&](std::string_view data) {
        while (!data.empty()) {
            if (bodyLeft > 0) {
                const std::size_t take = std::min(bodyLeft, data.size());
                if (!sendAll(target_, data.data(), take))
                    return false;
                bodyLeft -= take;
                data.remove_prefix(take);
                continue;
            }
            if (!data.starts_with("GET") && !data.starts_with("POST"))
                return sendAll(target_, data);
            const auto next = Rewrite(data);
            if (!next || next->host != first->host || next->port != first->port || !sendAll(target_, next->request))
                return false;
            bodyLeft = next->bodyLeft;
            return true;
        }
        return true;
    };
    // An exchange in which neither side says anything for the idle limit
    // ends, a silent target included.
    const int idleMs = clientLimits().idleMs;
    while (!stop_) {
        pollfd fds[2] = {{client_, POLLIN, 0}, {target_, POLLIN, 0}};
        if (::poll(fds, 2, idleMs) <= 0) {
            debugLine("Proxy exchange ended: nothing either way for %d ms", idleMs);
            break;
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(client_, buffer.data(), buffer.size(), 0);
            if (n <= 0 || !forward(std::string_view(buffer.data(), static_cast<std::size_t>(n))))
                break;
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(target_, buffer.data(), 8191, 0);
            if (n <= 0 || !sendAll(client_, buffer.data(), static_cast<std::size_t>(n)))
                break;
        }
    }
    finish();
    return 0;
}

} // namespace mrv::relay
