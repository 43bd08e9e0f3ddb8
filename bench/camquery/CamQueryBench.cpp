// Plain handler with keep-alive against a loopback web server, and the curl
// command fetching the same URL the same number of times in one run. Both
// report items per second (requests).
#include "Falloway/CCamQuery.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A minimal HTTP/1.1 server: one thread per connection, every request gets
// the same small answer, connections stay open.
class LoopbackServer {
public:
    LoopbackServer()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // The port stays 0, so the kernel picks a free one; getsockname below reads it back for
        // url().
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(m_listen, 64);
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        // Started last, once the socket listens and the port is known. The loop ends when accept
        // fails, which the destructor brings about by shutting the listening socket down.
        m_acceptor = std::thread([this] {
            while (true) {
                const int fd = ::accept(m_listen, nullptr, nullptr);
                if (fd < 0)
                    return;
                std::lock_guard lock(m_lock);
                m_fds.push_back(fd);
                m_workers.emplace_back([fd] { serve(fd); });
            }
        });
    }
    ~LoopbackServer()
    {
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        // With the acceptor joined, nothing adds to m_fds or m_workers any more, so both are
        // walked without the lock.
        m_acceptor.join();
        // A worker sits in recv as long as its client keeps the connection open; the shutdown
        // makes recv return 0, without which the joins below could wait forever.
        for (int fd : m_fds)
            ::shutdown(fd, SHUT_RDWR);
        for (auto& t : m_workers)
            t.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/axis-cgi/param.cgi?action=list"; }

private:
    static void serve(int fd)
    {
        // Content-Length must equal the body's 32 bytes, newline included: on a kept connection
        // the client finds the end of an answer by it.
        static const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 32\r\n\r\n"
                                          "root.Brand.ProdShortName=Camera\n";
        std::string buffer;
        char chunk[4096];
        while (true) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            buffer.append(chunk, static_cast<size_t>(n));
            size_t end;
            // A blank line ends a request, so bodies are not expected. A request split over two
            // reads waits in the buffer for its end, and two arriving in one read get two answers.
            while ((end = buffer.find("\r\n\r\n")) != std::string::npos) {
                buffer.erase(0, end + 4);
                ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
            }
        }
        ::close(fd);
    }

    int m_listen = -1;
    int m_port = 0;
    std::thread m_acceptor;
    std::mutex m_lock;
    std::vector<int> m_fds;
    std::vector<std::thread> m_workers;
};

constexpr int kRequests = 500;

LoopbackServer& server()
{
    // Built at the first call and shared by both benchmarks; its destructor runs at program exit.
    static LoopbackServer instance;
    return instance;
}

void BM_PlainHandlerKeepAlive(benchmark::State& state)
{
    using namespace mrv::falloway;
    CCamQuery query;
    query.setKeepAliveMode(true);
    const QString url = QString::fromStdString(server().url());
    QVariant result;
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            query.OpenURL(url, RTPE_BYTEARRAY, &result);
            benchmark::DoNotOptimize(result);
        }
    }
    int32_t code = 0, info = 0;
    query.GetLastError(&code, &info);
    if (code != 0)
        state.SkipWithError("request failed");
    // An iteration is a batch of kRequests, so 20 iterations count as 10000 items.
    state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(BM_PlainHandlerKeepAlive)->Unit(benchmark::kMillisecond)->UseRealTime();

// CPU time of the children waited for so far, in ms.
double childrenCpuMs()
{
    rusage r{};
    ::getrusage(RUSAGE_CHILDREN, &r);
    // Seconds and microseconds are summed apart: 1.25 s user and 0.5 s system give 1000 + 750 =
    // 1750 ms.
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000.0 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000.0;
}

void BM_CurlCommand(benchmark::State& state)
{
    // One curl run fetching the URL kRequests times over its kept connection.
    std::string command = "curl -s -o /dev/null --config -";
    std::string config;
    for (int i = 0; i < kRequests; ++i)
        config += "url = \"" + server().url() + "\"\noutput = \"/dev/null\"\n";
    // The children's total is cumulative for the process, so only the difference from here belongs
    // to this benchmark.
    const double cpu0 = childrenCpuMs();
    for (auto _ : state) {
        FILE* pipe = ::popen(command.c_str(), "w");
        if (!pipe) {
            state.SkipWithError("curl could not be started");
            return;
        }
        std::fwrite(config.data(), 1, config.size(), pipe);
        // pclose ends curl's input and waits for it, which also adds its CPU time to
        // childrenCpuMs(). A missing curl shows up here as the shell's non-zero status, not as a
        // null pipe.
        if (::pclose(pipe) != 0) {
            state.SkipWithError("curl failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
    // curl's own CPU (the CPU column is this process's, waiting for it).
    state.counters["curl_cpu_ms"] = (childrenCpuMs() - cpu0) / static_cast<double>(state.iterations());
}
// Real time sets the rate, since this process mostly waits while curl works.
BENCHMARK(BM_CurlCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
