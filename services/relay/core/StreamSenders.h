#pragma once
// The few threads that send every client's multipart stream. A client
// connection reads its request on a thread of its own; once it streams, its
// socket joins one of these threads, which waits (epoll) for the sources'
// wake-ups and for room in the sockets and sends without ever blocking, so
// the number of threads stays the same however many clients there are, and
// a client that stops reading only keeps its own bytes waiting.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace mrv::relay {

class CConnection;

class StreamSenders {
public:
    // The process's senders, started at the first stream.
    static StreamSenders& Instance();
    StreamSenders(const StreamSenders&) = delete;
    StreamSenders& operator=(const StreamSenders&) = delete;

    // The connection's stream goes on on a sender thread, which ends it
    // (closes its socket and tells the manager). False when the connection
    // is being stopped: the caller then ends it itself.
    bool Attach(CConnection& connection);
    // The connection has something to send (or is to stop).
    static void Wake(CConnection& connection);
    // The connection leaves its sender; once this returns no sender thread
    // touches it.
    static void Detach(CConnection& connection);

    std::size_t Threads() const { return senders_.size(); }

private:
    class Sender;
    StreamSenders();
    ~StreamSenders();

    std::vector<std::unique_ptr<Sender>> senders_;
    std::atomic<std::uint64_t> nextId_{0};
};

} // namespace mrv::relay
