#pragma once
// A module service on a free loopback port in a private installation folder,
// and a raw HTTP client for it.
#include "EbberstonService.h"

#include "mrv/net/Base64.h"
#include "mrv/platform/NamedEvent.h"
#include "mrv/platform/SharedMemory.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace ebbtest {

inline int connectTo(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline void sendAll(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

// Reads until `done(text)` holds (30 s at most).
inline std::string readUntil(int fd, const std::function<bool(const std::string&)>& done)
{
    std::string out;
    char buf[4096];
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done(out) && std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0)
            continue;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

// Reads until the peer closes (30 s at most).
inline std::string readAll(int fd)
{
    return readUntil(fd, [](const std::string&) { return false; });
}

// The temporary file an upload of `name` writes beside it in `home`, made
// new under a name nobody can guess (".<name>.<random>"); empty when none.
inline std::filesystem::path uploadTemporary(const std::filesystem::path& home, const std::string& name)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(home, ec))
        if (entry.path().filename().string().rfind("." + name + ".", 0) == 0)
            return entry.path();
    return {};
}

inline bool waitFor(const std::function<bool()>& cond, std::chrono::seconds limit = std::chrono::seconds(30))
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

inline std::string basic(const std::string& user, const std::string& password)
{
    return "Authorization: Basic " + mrv::net::MRV_Base64Encode(user + ":" + password) + "\r\n";
}

// A listening socket on a free loopback port; the port into `port`.
inline int listenLoopback(std::uint16_t& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 8);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

// A TCP listener on a free loopback port that collects what each connection
// sends until it closes.
class Collector {
public:
    Collector() { fd_ = listenLoopback(port_); }
    ~Collector() { ::close(fd_); }
    std::uint16_t port() const { return port_; }
    // The bytes of the next connection (empty after 30 s without one).
    std::string next()
    {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 30000) <= 0)
            return {};
        const int c = ::accept(fd_, nullptr, nullptr);
        std::string got = readAll(c);
        ::close(c);
        return got;
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

class Module : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/mrv-ebberston-XXXXXX";
        home_ = ::mkdtemp(pattern);
        ::setenv("MORVANE_HOME", home_.c_str(), 1);
        settings_.port = 0;
        settings_.bind = "127.0.0.1";
        restart();
    }
    // A service started anew with settings_.
    void restart()
    {
        service_.reset();
        service_ = std::make_unique<mrv::ebberston::EbberstonService>(home_, settings_);
        ASSERT_TRUE(service_->Start());
        ASSERT_TRUE(service_->context().ipc.isOpen());
    }
    void TearDown() override
    {
        service_.reset();
        using mrv::vzemb::SharedBlock;
        for (const char* n : {SharedBlock::kInputEventName, SharedBlock::kOutputEventName})
            mrv::platform::NamedEvent::unlink(n);
        mrv::platform::SharedMemory::unlink(SharedBlock::kBlockName);
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
        ::unsetenv("MORVANE_HOME");
    }

    // One request with the module's login; the whole answer.
    std::string get(const std::string& target, const std::string& extra = {})
    {
        const int fd = connectTo(service_->httpPort());
        sendAll(fd, "GET " + target + " HTTP/1.0\r\n" + basic("root", "yoft") + extra + "\r\n");
        std::string answer = readAll(fd);
        ::close(fd);
        return answer;
    }
    std::string post(const std::string& target, const std::string& body, bool closeEarly = false)
    {
        const int fd = connectTo(service_->httpPort());
        sendAll(fd, "POST " + target + " HTTP/1.0\r\n" + basic("root", "yoft")
                        + "Content-Length: " + std::to_string(body.size() + (closeEarly ? 100 : 0)) + "\r\n\r\n" + body);
        if (closeEarly)
            ::shutdown(fd, SHUT_WR);
        std::string answer = readAll(fd);
        ::close(fd);
        return answer;
    }
    void writeFile(const std::string& name, const std::string& text)
    {
        std::ofstream(home_ / name, std::ios::binary) << text;
    }
    std::string readFile(const std::string& name)
    {
        std::ifstream in(home_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path home_;
    mrv::vzemb::ModuleSettings settings_;
    std::unique_ptr<mrv::ebberston::EbberstonService> service_;
};

} // namespace ebbtest
