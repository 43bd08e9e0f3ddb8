#pragma once
// The relay service as the tests run it: a thornvale process in a private
// installation folder, and plain socket clients that read its replies.
#include "LoopbackPort.h"
#include "TestPeers.h"

#include "mrv/net/Base64.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <mrv/test/TestPaths.h>

namespace relaytest {

inline int freePort()
{
    return mrv::brennix::test::freeLoopbackPort();
}

inline int connectTo(int port, const char* host = "127.0.0.1")
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, host, &sa.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads into `text` until `done(text)` holds, the peer closes or `waitMs`
// passes; true when `done` held.
inline bool readUntil(int fd, std::string& text, const std::function<bool(const std::string&)>& done, int waitMs = 30000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    char buffer[65536];
    while (!done(text)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return done(text);
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

// A whole reply to one request (the relay closes after it).
inline std::string request(int port, const std::string& text, int waitMs = 30000)
{
    const int fd = connectTo(port);
    if (fd < 0)
        return {};
    mrv::testpeers::sendAll(fd, text);
    std::string reply;
    readUntil(fd, reply, [](const std::string&) { return false; }, waitMs);
    ::close(fd);
    return reply;
}

inline bool waitFor(const std::function<bool()>& condition, int waitMs = 30000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

inline bool waitReadableFor(int fd, int waitMs = 30000)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, waitMs) == 1;
}

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A "/dispatcher.cgi" request of the stream clients' form, with any make,
// proxy and audio digit.
inline std::string streamRequest(const std::string& url, int make = 0, const std::string& proxy = "", char audio = '0',
                                 const std::string& user = "", const std::string& password = "")
{
    std::string payload = url + "\n" + user + "\n" + password + "\n" + std::to_string(make) + "\n" + proxy;
    payload += '\0';
    payload += audio;
    return "GET /dispatcher.cgi?" + mrv::net::MRV_Base64Encode(payload) + " HTTP/1.0\r\n\r\n";
}

// A thornvale process with its own installation folder and settings file.
class Thornvale {
public:
    Thornvale()
    {
        char pattern[] = "/tmp/thornvale-test-XXXXXX";
        home_ = ::mkdtemp(pattern);
    }
    ~Thornvale()
    {
        stop();
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
    }
    Thornvale(const Thornvale&) = delete;
    Thornvale& operator=(const Thornvale&) = delete;

    const std::filesystem::path& home() const { return home_; }
    void writeSettings(const std::string& text) { std::ofstream(home_ / "thornvale.ini") << text; }

    // Runs thornvale with `args`; returns the pid.
    pid_t spawn(const std::vector<std::string>& args, int outFd = -1, const std::vector<std::string>& extraEnv = {})
    {
        // `extraEnv` entries take the place of the test's own of that name.
        std::vector<std::string> env = {"MORVANE_HOME=" + home_.string()};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        const auto named = [&env](const std::string& entry) {
            const std::string name = entry.substr(0, entry.find('=') + 1);
            return std::any_of(env.begin(), env.end(), [&name](const std::string& e) { return e.rfind(name, 0) == 0; });
        };
        for (char** e = environ; *e; ++e)
            if (!named(*e))
                env.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> argv = {mrv::test::program("thornvale")};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> argp;
        for (auto& a : argv)
            argp.push_back(a.data());
        argp.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        if (outFd >= 0)
            posix_spawn_file_actions_adddup2(&fa, outFd, 1);
        pid_t pid = -1;
        posix_spawn(&pid, mrv::test::program("thornvale"), &fa, nullptr, argp.data(), envp.data());
        posix_spawn_file_actions_destroy(&fa);
        return pid;
    }

    // Starts the service on `port` (and `port2`) and waits until it accepts.
    bool start(int port, int port2 = 0, const std::string& more = "", const std::vector<std::string>& extraEnv = {})
    {
        port_ = port;
        // The test peers listen on loopback, which a relay reaches only when
        // its settings name it.
        const std::string targets =
            more.find("targets=") == std::string::npos ? "[security]\ntargets=127.0.0.0/8\n" : "";
        writeSettings("[general]\nport=" + std::to_string(port) + "\nport2=" + std::to_string(port2) + "\n" + targets
                      + more);
        pid_ = spawn({"-debug"}, -1, extraEnv);
        return waitFor([port] {
            const int fd = connectTo(port);
            if (fd < 0)
                return false;
            ::close(fd);
            return true;
        });
    }

    // Output and exit code of a run that ends by itself.
    std::pair<std::string, int> runToEnd(const std::vector<std::string>& args, const std::vector<std::string>& env = {})
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return {"", -1};
        const pid_t pid = spawn(args, fds[1], env);
        ::close(fds[1]);
        std::string out;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
            out.append(buffer, static_cast<std::size_t>(n));
        ::close(fds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
    }

    pid_t pid() const { return pid_; }
    int port() const { return port_; }

    // Ends the service with SIGTERM; its exit status (or -1).
    int stop()
    {
        if (pid_ <= 0)
            return -1;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

    std::string status() const { return request(port_, "GET /getstatus.cgi HTTP/1.0\r\n\r\n"); }

private:
    std::filesystem::path home_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// A socat process whose `listen` address is `host`:`port` and whose other
// side is `peer`; ready once the port accepts.
class Socat {
public:
    Socat(const std::string& host, int port, const std::string& listen, const std::string& peer)
        : host_(host), port_(port)
    {
        std::vector<std::string> argv = {"/usr/bin/socat", listen, peer};
        std::vector<char*> argp;
        for (auto& a : argv)
            argp.push_back(a.data());
        argp.push_back(nullptr);
        if (posix_spawn(&pid_, argp[0], nullptr, nullptr, argp.data(), environ) != 0)
            pid_ = -1;
    }
    ~Socat()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Socat(const Socat&) = delete;
    Socat& operator=(const Socat&) = delete;

    int port() const { return port_; }
    bool ready() const
    {
        return pid_ > 0 && waitFor([this] {
            const int fd = connectTo(port_, host_.c_str());
            if (fd < 0)
                return false;
            ::close(fd);
            return true;
        });
    }

private:
    std::string host_;
    int port_;
    pid_t pid_ = -1;
};

// A forwarder from `host`:(a free port) to 127.0.0.1:`to`: a peer reached
// through another loopback address.
inline std::unique_ptr<Socat> forwarder(const std::string& host, int to)
{
    const int port = freePort();
    return std::make_unique<Socat>(host, port,
                                   "TCP-LISTEN:" + std::to_string(port) + ",bind=" + host + ",reuseaddr,fork",
                                   "TCP:127.0.0.1:" + std::to_string(to));
}

// The multipart parts of a relay reply after its header: (part header, data).
inline std::vector<std::pair<std::string, std::string>> splitParts(const std::string& reply)
{
    std::vector<std::pair<std::string, std::string>> parts;
    const std::string boundary = "--myboundary\r\n";
    std::size_t pos = reply.find(boundary);
    while (pos != std::string::npos) {
        const std::size_t start = pos + boundary.size();
        const std::size_t next = reply.find(boundary, start);
        if (next == std::string::npos)
            break;
        const std::string part = reply.substr(start, next - start);
        const std::size_t headEnd = part.find("\r\n\r\n");
        if (headEnd != std::string::npos)
            parts.emplace_back(part.substr(0, headEnd + 4), part.substr(headEnd + 4));
        pos = next;
    }
    return parts;
}

inline std::size_t countParts(const std::string& reply, const std::string& kind)
{
    std::size_t n = 0;
    for (const auto& part : splitParts(reply))
        if (part.first.rfind(kind, 0) == 0)
            ++n;
    return n;
}

} // namespace relaytest
