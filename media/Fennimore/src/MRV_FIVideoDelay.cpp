#include "mrv/fennimore/MRV_FIVideoDelay.h"

#include <chrono>
#include <cstring>

namespace mrv::fennimore {
namespace {

std::int64_t monotonic100ns()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
}

} // namespace

int MRV_FIVideoDelay::SetFilterProps(const void* props, int size)
{
    if (props == nullptr || size < 4)
        return 1;
    std::int32_t ms = 0;
    std::memcpy(&ms, props, sizeof ms);
    if (ms < 0)
        return 1;
    _delay = static_cast<std::int64_t>(ms) * 10000;
    return 0;
}

int MRV_FIVideoDelay::Initialize(const FrameHeader* header)
{
    if (header == nullptr || !IsSupportedColour(static_cast<int>(header->biCompression)))
        return 1;
    BaseVideoFilter::Initialize(header);
    _store.clear();
    _storeBytes = 0;
    return 0;
}

std::size_t MRV_FIVideoDelay::frameBytes() const
{
    const std::size_t plane = static_cast<std::size_t>(height()) * static_cast<std::size_t>(_pitch);
    return colour() == IVD_COLOR_YV12 ? plane * 3 / 2 : plane;
}

int MRV_FIVideoDelay::Transform()
{
    if (_dest == nullptr || _pitch <= 0)
        return 0;
    const std::int64_t now = _clock ? _clock() : monotonic100ns();
    const std::size_t bytes = frameBytes();
    _store.push_back({now, std::vector<std::uint8_t>(_dest, _dest + bytes)});
    _storeBytes += bytes;
    while (_store.size() > 1 && _storeBytes > _maxStore) {
        _storeBytes -= _store.front().bytes.size();
        _store.pop_front();
    }
    auto due = [&](const Stored& s) { return s.time + _delay < now; };
    if (!due(_store.front())) {
        std::memcpy(_dest, _store.front().bytes.data(), _store.front().bytes.size());
        return 0;
    }
    // The newest due frame: every record before it is dropped; it stays and
    // is shown again while nothing newer is due.
    std::size_t i = 0;
    while (i + 1 < _store.size() && due(_store[i + 1]))
        ++i;
    for (std::size_t k = 0; k < i; ++k) {
        _storeBytes -= _store.front().bytes.size();
        _store.pop_front();
    }
    std::memcpy(_dest, _store.front().bytes.data(), _store.front().bytes.size());
    return 0;
}

} // namespace mrv::fennimore
