/*
 * Lets several threads use one socket: close() shuts it down at once, but its number is released
 * only when no Use is left.
 */
#include "mrv/net/SocketHandle.h"

#include <sys/socket.h>
#include <unistd.h>

namespace mrv::net {

void SocketHandle::reset(int fd)
{
    close();
    std::lock_guard<std::mutex> guard(lock_);
    fd_ = fd;
}

bool SocketHandle::valid() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return fd_ >= 0;
}

bool SocketHandle::close()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (fd_ < 0)
        return false;
    ::shutdown(fd_, SHUT_RDWR);
    // Closing while a Use exists would let the system give the same number to another socket under
    // a running call.
    if (users_ == 0)
        ::close(fd_);
    else
        retired_.push_back(fd_);
    fd_ = -1;
    return true;
}

SocketHandle::Use::Use(SocketHandle& h) : h_(h)
{
    std::lock_guard<std::mutex> guard(h_.lock_);
    fd_ = h_.fd_;
    if (fd_ >= 0)
        ++h_.users_;
}

SocketHandle::Use::~Use()
{
    if (fd_ < 0)
        return;
    std::lock_guard<std::mutex> guard(h_.lock_);
    // The last user closes the descriptors retired meanwhile.
    if (--h_.users_ == 0) {
        for (int fd : h_.retired_)
            ::close(fd);
        h_.retired_.clear();
    }
}

} // namespace mrv::net
