#include "StreamSenders.h"

#include "CConnection.h"
#include "RelayCommon.h"

#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace mrv::relay {

// One sender thread and the streams it sends. Its lock is held while it
// works on its streams (never while it waits), so that Detach, which takes
// it, returns only once the thread is done with the connection.
class StreamSenders::Sender {
public:
    Sender()
    {
        epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
        wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = 0; // stream ids start at 1
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event);
        thread_ = std::thread([this] { Run(); });
    }

    std::size_t Load() const { return load_.load(); }

    bool Attach(CConnection& c, std::uint64_t id, int index)
    {
        std::lock_guard<std::mutex> g(m_);
        if (c.Stopping())
            return false;
        epoll_event event{};
        event.data.u64 = id;
        if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, c.streamFd_, &event) != 0) {
            debugLine("stream not attached: %s", std::strerror(errno));
            return false;
        }
        streams_.emplace(id, Stream{&c});
        ++load_;
        c.senderId_ = id;
        c.sender_ = index;
        c.wakeQueued_ = true;
        Queue(id); // its first turn takes what the source gave it so far
        return true;
    }

    void Queue(std::uint64_t id)
    {
        bool wasSleeping;
        {
            std::lock_guard<std::mutex> g(readyLock_);
            ready_.push_back(id);
            wasSleeping = sleeping_;
            sleeping_ = false;
        }
        if (wasSleeping) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
        }
    }

    void Detach(CConnection& c)
    {
        std::lock_guard<std::mutex> g(m_);
        const auto it = streams_.find(c.senderId_.load());
        if (it != streams_.end() && it->second.connection == &c)
            Forget(it);
        c.sender_ = -1;
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Stream {
        CConnection* connection;
        CConnection::SendState state = CConnection::SendState::kIdle;
        bool watchingRoom = false; // EPOLLOUT asked for
    };
    using Streams = std::unordered_map<std::uint64_t, Stream>;

    void Forget(Streams::iterator it)
    {
        CConnection& c = *it->second.connection;
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, c.streamFd_, nullptr);
        c.sender_ = -1;
        streams_.erase(it);
        --load_;
    }

    // Closes the stream; the manager, told last, may delete the connection
    // once this thread lets go of its lock.
    void End(Streams::iterator it)
    {
        CConnection& c = *it->second.connection;
        Forget(it);
        c.FinishStream();
    }

    void Turn(Streams::iterator it, Clock::time_point now)
    {
        Stream& s = it->second;
        s.state = s.connection->Pump(now);
        if (s.state == CConnection::SendState::kEnded) {
            End(it);
            return;
        }
        const bool wantRoom = s.state == CConnection::SendState::kBlocked;
        if (wantRoom != s.watchingRoom) {
            epoll_event event{};
            event.events = wantRoom ? static_cast<std::uint32_t>(EPOLLOUT) : 0u;
            event.data.u64 = it->first;
            ::epoll_ctl(epoll_, EPOLL_CTL_MOD, s.connection->streamFd_, &event);
            s.watchingRoom = wantRoom;
        }
    }

    // Streams idle too long, or whose client took nothing for too long.
    void EndOverdue(Clock::time_point now)
    {
        for (auto it = streams_.begin(); it != streams_.end();) {
            const auto next = std::next(it);
            if (it->second.connection->Overdue(it->second.state, now))
                End(it);
            it = next;
        }
    }

    void Run()
    {
        // Above the normal priority, as a client's sending always ran, so
        // that a busy machine makes the streams wait less for a core; within
        // the normal scheduling class, and only where the service may (a
        // failure leaves the normal priority).
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), -5);
        constexpr int kMaxEvents = 256;
        constexpr auto kScanEvery = std::chrono::milliseconds(250);
        epoll_event events[kMaxEvents];
        std::vector<std::uint64_t> ready;
        auto lastScan = Clock::now();
        for (;;) {
            bool sleep;
            {
                std::lock_guard<std::mutex> g(readyLock_);
                sleep = ready_.empty();
                sleeping_ = sleep;
            }
            const int n = ::epoll_wait(epoll_, events, kMaxEvents,
                                       sleep ? static_cast<int>(kScanEvery.count()) : 0);
            {
                std::lock_guard<std::mutex> g(readyLock_);
                sleeping_ = false;
                ready.swap(ready_);
            }
            std::lock_guard<std::mutex> g(m_);
            const auto now = Clock::now();
            for (int i = 0; i < n; ++i) {
                const std::uint64_t id = events[i].data.u64;
                if (id == 0) {
                    std::uint64_t count;
                    [[maybe_unused]] const ssize_t r = ::read(wake_, &count, sizeof count);
                    continue;
                }
                const auto it = streams_.find(id);
                if (it == streams_.end())
                    continue;
                if (events[i].events & (EPOLLERR | EPOLLHUP))
                    End(it); // the client is gone; nothing more can reach it
                else
                    Turn(it, now);
            }
            for (const std::uint64_t id : ready) {
                const auto it = streams_.find(id);
                if (it == streams_.end())
                    continue;
                it->second.connection->wakeQueued_ = false;
                Turn(it, now);
            }
            ready.clear();
            if (now - lastScan >= kScanEvery) {
                EndOverdue(now);
                lastScan = now;
            }
        }
    }

    int epoll_ = -1;
    int wake_ = -1;
    std::mutex m_;
    Streams streams_;
    std::atomic<std::size_t> load_{0};
    std::mutex readyLock_;
    std::vector<std::uint64_t> ready_;
    bool sleeping_ = false;
    std::thread thread_;
};

StreamSenders& StreamSenders::Instance()
{
    // Never destroyed: connections of any owner leave it up to the process's
    // very end.
    static StreamSenders* senders = new StreamSenders;
    return *senders;
}

StreamSenders::StreamSenders()
{
    // A sender thread keeps hundreds of clients at a camera's rate; a few
    // of them spread the sending over cores and keep the added delay small.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned count = std::clamp(cores / 4, 1u, 4u);
    for (unsigned i = 0; i < count; ++i)
        senders_.push_back(std::make_unique<Sender>());
}

StreamSenders::~StreamSenders() = default;

bool StreamSenders::Attach(CConnection& connection)
{
    int index = 0;
    for (std::size_t i = 1; i < senders_.size(); ++i)
        if (senders_[i]->Load() < senders_[static_cast<std::size_t>(index)]->Load())
            index = static_cast<int>(i);
    return senders_[static_cast<std::size_t>(index)]->Attach(connection, ++nextId_, index);
}

void StreamSenders::Wake(CConnection& connection)
{
    const int index = connection.sender_.load();
    if (index < 0 || connection.wakeQueued_.exchange(true))
        return;
    Instance().senders_[static_cast<std::size_t>(index)]->Queue(connection.senderId_.load());
}

void StreamSenders::Detach(CConnection& connection)
{
    const int index = connection.sender_.load();
    if (index < 0)
        return;
    Instance().senders_[static_cast<std::size_t>(index)]->Detach(connection);
}

} // namespace mrv::relay
