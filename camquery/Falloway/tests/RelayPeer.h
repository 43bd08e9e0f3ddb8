#pragma once
// A small stream relay on loopback for the relay handler's tests: answers
// "/camquery.cgi" requests by running them through its own query object, as
// the relay service does, and records what it received.
#include "Falloway/CCamQuery.h"

#include <mrv/net/RelayRequest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mrv::falloway::test {

class RelayPeer {
public:
    RelayPeer()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(m_listen, 16);
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_acceptor = std::thread([this] { acceptLoop(); });
    }
    ~RelayPeer()
    {
        m_stopping = true;
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        m_acceptor.join();
        {
            std::lock_guard lock(m_lock);
            for (int fd : m_clients)
                ::shutdown(fd, SHUT_RDWR);
        }
        for (auto& t : m_workers)
            t.join();
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }
    std::vector<mrv::net::CamQueryRequest> received()
    {
        std::lock_guard lock(m_lock);
        return m_received;
    }
    int connections() const { return m_connections; }

private:
    void acceptLoop()
    {
        while (!m_stopping) {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                return;
            ++m_connections;
            std::lock_guard lock(m_lock);
            m_clients.push_back(fd);
            m_workers.emplace_back([this, fd] { serve(fd); });
        }
    }

    static int32_t methodOf(const std::string& verb)
    {
        if (verb == "PUT")
            return HTTP_PUT;
        if (verb == "POST")
            return HTTP_POST;
        if (verb == "DELETE")
            return HTTP_DELETE;
        return HTTP_GET;
    }

    void serve(int fd)
    {
        std::string buffer;
        char chunk[4096];
        while (true) {
            size_t end;
            while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
                const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                if (n <= 0) {
                    ::close(fd);
                    return;
                }
                buffer.append(chunk, static_cast<size_t>(n));
            }
            const std::string head = buffer.substr(0, end);
            buffer.erase(0, end + 4);
            const size_t sp1 = head.find(' ');
            const size_t sp2 = head.find(' ', sp1 + 1);
            const std::string verb = head.substr(0, sp1);
            const std::string target = head.substr(sp1 + 1, sp2 - sp1 - 1);
            size_t length = 0;
            const size_t cl = head.find("Content-Length: ");
            if (cl != std::string::npos)
                length = std::stoul(head.substr(cl + 16));
            while (buffer.size() < length) {
                const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                if (n <= 0) {
                    ::close(fd);
                    return;
                }
                buffer.append(chunk, static_cast<size_t>(n));
            }
            const std::string body = buffer.substr(0, length);
            buffer.erase(0, length);

            const auto request = mrv::net::ParseCamQueryTarget(target);
            int32_t code = -1, info = 0;
            QVariant result;
            bool keepAlive = false;
            if (request) {
                {
                    std::lock_guard lock(m_lock);
                    m_received.push_back(*request);
                }
                keepAlive = request->keepAlive;
                CCamQuery query;
                query.setBrand(request->brand);
                query.setHTTPProxy(QString::fromStdString(request->proxy));
                query.setKeepAliveMode(keepAlive);
                query.setNetworkTimeout(3000);
                query.OpenURLEx(QString::fromStdString(request->url), methodOf(verb),
                                body.empty() ? QVariant() : QVariant(QByteArray(body.data(), static_cast<qsizetype>(body.size()))),
                                RTPE_BYTEARRAY, &result);
                query.GetLastError(&code, &info);
            }
            std::string answer = "HTTP/1.0 200 OK\r\nCache-Control: no-cache\r\n";
            if (code == 0) {
                const QByteArray bytes = result.toByteArray();
                answer += std::string("Connection: ") + (keepAlive ? "keep-alive" : "close") + "\r\n";
                answer += "Content-Type: image/jpeg\r\nContent-Length: " + std::to_string(bytes.size()) + "\r\n\r\n";
                answer.append(bytes.constData(), static_cast<size_t>(bytes.size()));
            } else {
                keepAlive = false;
                answer += "Connection: close\r\nContent-Type: text/plain\r\n\r\n" + mrv::net::MakeCamQueryErrorBody(code, info);
            }
            ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
            if (!keepAlive) {
                ::shutdown(fd, SHUT_RDWR);
                ::close(fd);
                std::lock_guard lock(m_lock);
                std::erase(m_clients, fd);
                return;
            }
        }
    }

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_connections{0};
    std::thread m_acceptor;
    std::mutex m_lock;
    std::vector<int> m_clients;
    std::vector<std::thread> m_workers;
    std::vector<mrv::net::CamQueryRequest> m_received;
};

} // namespace mrv::falloway::test
