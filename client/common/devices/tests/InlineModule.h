#pragma once
// A hardware I/O module on loopback, as small as the viewer's tests need:
// one module of 16 ports numbered from 0 (the "ioLogik E1210" of the device
// models), which answers only requests with its Basic login, pushes its
// state on /cgi-bin/io/states.cgi as a multipart stream whenever a test
// sets one, names its model and MAC address to the detection, and keeps
// every request line it got (without the login, which
// travels in the Authorization header only).
#include "EbberstonFixture.h"

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace devtest {

class InlineModule {
public:
    static constexpr const char* kBoundary = "--myboundary\r\nContent-Type: text/plain\r\n\r\n";

    InlineModule(std::string user, std::string password)
        : login_("Authorization: Basic " + mrv::net::MRV_Base64Encode(user + ":" + password))
    {
        fd_ = ebbtest::listenLoopback(port_);
        thread_ = std::thread([this] { serve(); });
    }
    ~InlineModule()
    {
        stop_ = true;
        thread_.join();
        std::lock_guard lock(m_);
        for (int c : streams_)
            ::close(c);
        ::close(fd_);
    }
    std::uint16_t port() const { return port_; }

    // Pushes a state record to every open state stream.
    void push(const std::string& inputs, const std::string& outputs)
    {
        // Each part is closed by the next boundary, so that the record is
        // whole as soon as it is sent.
        const std::string part = "INPUTS=" + inputs + "\r\nOUTPUTS=" + outputs + "\r\n" + kBoundary;
        std::lock_guard lock(m_);
        for (int c : streams_)
            ebbtest::sendAll(c, part);
    }
    // Ends every open state stream (a broken connection to the viewer).
    void dropStreams()
    {
        std::lock_guard lock(m_);
        for (int c : streams_)
            ::close(c);
        streams_.clear();
    }
    int openStreams() const
    {
        std::lock_guard lock(m_);
        return static_cast<int>(streams_.size());
    }
    // Request lines ("GET /cgi-bin/... HTTP/1.1") of authorised requests.
    std::vector<std::string> requests() const
    {
        std::lock_guard lock(m_);
        return requests_;
    }
    // Whole request heads, refused ones too.
    std::vector<std::string> heads() const
    {
        std::lock_guard lock(m_);
        return heads_;
    }
    bool got(const std::string& part) const
    {
        for (const std::string& r : requests())
            if (r.find(part) != std::string::npos)
                return true;
        return false;
    }

private:
    void serve()
    {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0)
                continue;
            const std::string head =
                ebbtest::readUntil(c, [](const std::string& s) { return s.find("\r\n\r\n") != std::string::npos; });
            const std::string line = head.substr(0, head.find("\r\n"));
            std::lock_guard lock(m_);
            heads_.push_back(head);
            if (head.find(login_ + "\r\n") == std::string::npos) {
                ebbtest::sendAll(c, "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"module\"\r\n"
                                    "Content-Length: 0\r\n\r\n");
                ::close(c);
                continue;
            }
            requests_.push_back(line);
            if (line.find("/cgi-bin/io/states.cgi") != std::string::npos) {
                ebbtest::sendAll(c, "HTTP/1.0 200 OK\r\nConnection: close\r\n"
                                    "Content-Type: multipart/x-mixed-replace;boundary=myboundary\r\n\r\n" +
                                    std::string(kBoundary));
                streams_.push_back(c);
                continue;
            }
            // Its make's identification answers, as the detection reads them.
            std::string body = "OK";
            if (line.find("/cgi-bin/model.cgi") != std::string::npos)
                body = "ioLogik E1210";
            else if (line.find("/cgi-bin/macaddress.cgi") != std::string::npos)
                body = "00:1A:2B:3C:4D:5E";
            ebbtest::sendAll(c, "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                                    std::to_string(body.size()) + "\r\n\r\n" + body);
            ::close(c);
        }
    }

    std::string login_;
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex m_;
    std::vector<int> streams_;
    std::vector<std::string> requests_, heads_;
};

} // namespace devtest
