#pragma once
// A network client that plays back a peer's bytes: each receive hands over
// the next piece (of the sizes the input chose), bytes given back come first,
// and sending always succeeds. Lets the fuzz entries drive the suite's HTTP
// and RTSP readers without a socket.
#include "mrv/net/MRV_NetClient.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace mrv::net::fuzz {

class ScriptClient : public MRV_NetClient {
public:
    // `data` is what the peer sends; `chunk` (1 .. 255) the most one receive
    // hands over, as a socket would split it.
    ScriptClient(const std::uint8_t* data, std::size_t size, int chunk)
        : data_(data, data + size), chunk_(chunk < 1 ? 1 : chunk) {}

    int Connect(const char*, std::int32_t, std::int32_t, const char*) override { return 0; }
    int send(const void*, std::int32_t length) override { return length; }
    int receive(void* buffer, std::int32_t size) override
    {
        if (size <= 0)
            return -1;
        if (!pushback_.empty()) {
            const auto n = std::min<std::size_t>(pushback_.size(), static_cast<std::size_t>(size));
            std::memcpy(buffer, pushback_.data(), n);
            pushback_.erase(pushback_.begin(), pushback_.begin() + static_cast<std::ptrdiff_t>(n));
            return static_cast<int>(n);
        }
        if (at_ >= data_.size())
            return 0;
        const auto n = std::min({data_.size() - at_, static_cast<std::size_t>(size), static_cast<std::size_t>(chunk_)});
        std::memcpy(buffer, data_.data() + at_, n);
        at_ += n;
        return static_cast<int>(n);
    }
    void setbuff(const void* data, std::int32_t count) override
    {
        const auto* p = static_cast<const std::uint8_t*>(data);
        pushback_.insert(pushback_.begin(), p, p + count);
    }
    void Disconnect() override { at_ = data_.size(); }
    int GetState() override { return at_ < data_.size() || !pushback_.empty() ? 1 : 0; }

private:
    std::vector<std::uint8_t> data_;
    std::vector<std::uint8_t> pushback_;
    std::size_t at_ = 0;
    int chunk_;
};

} // namespace mrv::net::fuzz
