#pragma once
// A socket descriptor that one thread may shut down while another waits on
// it: the descriptor is closed only when no reader uses it any more, so a
// reader never touches a number the system has handed out again.
#include <mutex>
#include <vector>

namespace mrv::net {

class SocketHandle {
public:
    SocketHandle() = default;
    ~SocketHandle() { close(); }
    SocketHandle(const SocketHandle&) = delete;
    SocketHandle& operator=(const SocketHandle&) = delete;

    void reset(int fd); // closes any previous descriptor
    bool valid() const;
    // Shuts the socket down in both directions and closes it (deferred while
    // a reader holds it). Returns false when there was no socket.
    bool close();

    // A reader's hold on the descriptor: -1 when there is none.
    class Use {
    public:
        explicit Use(SocketHandle& h);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        int fd() const { return fd_; }

    private:
        SocketHandle& h_;
        int fd_;
    };

private:
    mutable std::mutex lock_;
    int fd_ = -1;
    int users_ = 0;
    std::vector<int> retired_; // shut down, closed when the last user leaves
};

} // namespace mrv::net
