#pragma once
// The address of a Unix domain socket by its path. sun_path holds 107
// characters; a longer path is reached through a descriptor of its folder,
// held as long as the address. Internal to the platform library.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>

namespace mrv::platform::detail {

class SocketAddress {
public:
    explicit SocketAddress(const std::filesystem::path& path)
    {
        std::string text = path.string();
        if (text.size() >= sizeof(addr_.sun_path)) {
            dirFd_ = ::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (dirFd_ < 0)
                return;
            text = "/proc/self/fd/" + std::to_string(dirFd_) + "/" + path.filename().string();
            if (text.size() >= sizeof(addr_.sun_path))
                return;
        }
        addr_.sun_family = AF_UNIX;
        std::memcpy(addr_.sun_path, text.c_str(), text.size() + 1);
        len_ = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + text.size() + 1);
    }
    ~SocketAddress()
    {
        if (dirFd_ >= 0)
            ::close(dirFd_);
    }
    SocketAddress(const SocketAddress&) = delete;
    SocketAddress& operator=(const SocketAddress&) = delete;
    bool valid() const { return len_ > 0; }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&addr_); }
    socklen_t size() const { return len_; }

private:
    sockaddr_un addr_{};
    socklen_t len_ = 0;
    int dirFd_ = -1;
};

} // namespace mrv::platform::detail
