#pragma once
// Shared by the tunnel client's tests: a private installation folder, the
// outside relay and lookup stand-ins (pnp_relay.py) driven line by line, and
// a camera on loopback that records the first request of each connection.
#include "TestPeers.h"

#include "mrv/net/Base64.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <mrv/test/TestPaths.h>

namespace mrv::pnpclient::test {

using namespace std::chrono_literals;

// MORVANE_HOME pointing at a fresh folder for the test's life.
class PnpHome {
public:
    PnpHome()
    {
        char pattern[] = "/tmp/mrv-pnp-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        ::setenv("MORVANE_HOME", dir_.c_str(), 1);
    }
    ~PnpHome()
    {
        ::unsetenv("MORVANE_HOME");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::filesystem::path& dir() const { return dir_; }
    std::string read(const std::filesystem::path& relative) const
    {
        std::ostringstream s;
        s << std::ifstream(dir_ / relative).rdbuf();
        return s.str();
    }
    // Waits (30 s at most) until the file holds `text`.
    bool waitForText(const std::filesystem::path& relative, const std::string& text) const
    {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (read(relative).find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

private:
    std::filesystem::path dir_;
};

// pnp_relay.py: commands on its standard input, events read from its output.
class RelayFixture {
public:
    explicit RelayFixture(std::vector<std::string> extra = {})
    {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> argv = {"/usr/bin/python3", "-u", mrv::test::source("services/relay/pnpclient/tests/pnp_relay.py")};
        argv.insert(argv.end(), extra.begin(), extra.end());
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        if (::posix_spawn(&pid_, args[0], &fa, nullptr, args.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        reader_ = std::thread([this, fd = out[0]] {
            std::string pending;
            char buf[4096];
            ssize_t n;
            while ((n = ::read(fd, buf, sizeof buf)) > 0) {
                pending.append(buf, static_cast<std::size_t>(n));
                std::size_t eol;
                while ((eol = pending.find('\n')) != std::string::npos) {
                    std::lock_guard lock(mutex_);
                    lines_.push_back(pending.substr(0, eol));
                    pending.erase(0, eol + 1);
                    changed_.notify_all();
                }
            }
            ::close(fd);
        });
        if (auto relay = waitLine("RELAY="))
            relayPort = std::atoi(relay->c_str() + 6);
        if (auto lookup = waitLine("PORT="))
            lookupPort = std::atoi(lookup->c_str() + 5);
    }
    ~RelayFixture()
    {
        if (input_ >= 0)
            ::close(input_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (reader_.joinable())
            reader_.join();
    }

    void send(const std::string& command)
    {
        const std::string line = command + "\n";
        ASSERT_EQ(::write(input_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }
    void sendData(int id, const std::string& bytes)
    {
        send("data " + std::to_string(id) + " " + mrv::net::MRV_Base64Encode(bytes));
    }

    // The next line (after the last one found) that holds `text`; waits 30 s.
    std::optional<std::string> waitLine(const std::string& text)
    {
        std::unique_lock lock(mutex_);
        std::optional<std::string> found;
        changed_.wait_for(lock, 30s, [&] {
            for (; next_ < lines_.size(); ++next_)
                if (lines_[next_].find(text) != std::string::npos) {
                    found = lines_[next_++];
                    return true;
                }
            return false;
        });
        return found;
    }

    // A value of an event line ("id=...", "data=..." decoded for "data").
    static std::string field(const std::string& line, const std::string& name)
    {
        const auto at = line.find(" " + name + "=");
        if (at == std::string::npos)
            return {};
        const auto start = at + name.size() + 2;
        const std::string value = line.substr(start, line.find(' ', start) - start);
        return name == "data" ? mrv::net::MRV_Base64Decode(value).value_or("") : value;
    }

    int relayPort = 0;
    int lookupPort = 0;

private:
    pid_t pid_ = -1;
    int input_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
};

// A camera on loopback: records each connection's request head and answers
// with `reply`, then closes (or, with `holdOpen`, keeps the connection until
// the peer ends).
class CameraPeer {
public:
    explicit CameraPeer(std::string reply = "HTTP/1.0 200 OK\r\n\r\nhello camera", bool holdOpen = false)
        : reply_(std::move(reply))
        , server_([this, holdOpen](int fd) {
            const std::string head = mrv::testpeers::readRequestHeader(fd);
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(head);
                changed_.notify_all();
            }
            mrv::testpeers::sendAll(fd, reply_);
            char c;
            while (holdOpen && ::recv(fd, &c, 1, 0) > 0) {
            }
        })
    {
    }
    int port() const { return server_.port(); }
    // The n-th request head (0-based); waits 30 s.
    std::optional<std::string> request(std::size_t n)
    {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, 30s, [&] { return requests_.size() > n; }))
            return std::nullopt;
        return requests_[n];
    }

private:
    std::string reply_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> requests_;
    mrv::testpeers::TcpServer server_;
};

} // namespace mrv::pnpclient::test
