#pragma once
// A stream source on loopback for the I/O state control and its hosts: a
// module's state push or a camera's event stream, sent by the test; and a
// wait that runs the owner's event loop, where the control's events arrive.
#include "EbberstonFixture.h"
#include "QtTestLoop.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zembtest {

// Runs the owner's event loop until `cond` holds; false after `limit`.
inline bool spin(const std::function<bool()>& cond, std::chrono::seconds limit = std::chrono::seconds(30))
{
    return mrv::testpeers::spinUntil(cond, static_cast<int>(std::chrono::milliseconds(limit).count()));
}

// Accepts connections on loopback and answers each with `status`; a 200
// answer keeps the connection for send(), the newest one only.
class StreamPeer {
public:
    explicit StreamPeer(std::string status = "200 OK") : status_(std::move(status))
    {
        fd_ = ebbtest::listenLoopback(port_);
        thread_ = std::thread([this] {
            while (!stop_) {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0)
                    continue;
                const int c = ::accept(fd_, nullptr, nullptr);
                const std::string head = ebbtest::readUntil(c, [](const std::string& s) {
                    return s.find("\r\n\r\n") != std::string::npos;
                });
                std::lock_guard lock(m_);
                heads_.push_back(head);
                const std::string target = head.substr(0, head.find("\r\n"));
                const auto plain = std::find_if(plain_.begin(), plain_.end(), [&](const auto& a) {
                    return target.find(a.first) != std::string::npos;
                });
                if (plain != plain_.end()) {
                    ebbtest::sendAll(c, "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(plain->second.size())
                                            + "\r\n\r\n" + plain->second);
                    ::close(c);
                    continue;
                }
                ebbtest::sendAll(c, "HTTP/1.1 " + status_ + "\r\nContent-Type: multipart/x-mixed-replace;boundary=b\r\n"
                                        + (status_.rfind("200", 0) == 0 ? "" : "Content-Length: 0\r\n") + "\r\n");
                if (status_.rfind("200", 0) == 0) {
                    if (current_ >= 0)
                        ::close(current_);
                    current_ = c;
                } else {
                    ::close(c);
                }
            }
        });
    }
    ~StreamPeer()
    {
        stop_ = true;
        thread_.join();
        drop();
        ::close(fd_);
    }
    std::uint16_t port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/stream"; }
    bool connected()
    {
        std::lock_guard lock(m_);
        return current_ >= 0;
    }
    void send(const std::string& bytes)
    {
        std::lock_guard lock(m_);
        if (current_ >= 0)
            ebbtest::sendAll(current_, bytes);
    }
    void drop()
    {
        std::lock_guard lock(m_);
        if (current_ >= 0)
            ::close(current_);
        current_ = -1;
    }
    std::vector<std::string> heads()
    {
        std::lock_guard lock(m_);
        return heads_;
    }
    std::size_t requests() { return heads().size(); }
    // Requests whose request line contains `part` get `body` as a whole
    // answer instead of the stream.
    void answerPlain(std::string part, std::string body)
    {
        std::lock_guard lock(m_);
        plain_.emplace_back(std::move(part), std::move(body));
    }

private:
    std::string status_;
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex m_;
    int current_ = -1;
    std::vector<std::string> heads_;
    std::vector<std::pair<std::string, std::string>> plain_;
    std::thread thread_;
};

} // namespace zembtest
