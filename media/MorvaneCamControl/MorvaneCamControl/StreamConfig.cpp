#include "MorvaneCamControl/StreamConfig.h"

#include <algorithm>
#include <cstddef>

namespace mrv::camctrl {

namespace {

constexpr int kMpeg4 = 29;
constexpr int kH264 = 31;

} // namespace

bool StreamConfig::next(int codec, int frameType, const std::uint8_t* data, int length, Bytes& out)
{
    if (codec == kMpeg4) {
        if (frameType == 0) {
            static const std::uint8_t gop[] = {0, 0, 1, 0xB3};
            const auto* end = data + length;
            const auto* p = std::search(data, end, gop, gop + 4);
            const std::size_t n = p != end ? static_cast<std::size_t>(p - data)
                                           : static_cast<std::size_t>(std::max(0, length - 4));
            mpeg4Header_.assign(data, data + n);
        }
        if (mpeg4Header_.empty())
            return false;
        out = {mpeg4Header_.data(), static_cast<int>(mpeg4Header_.size())};
        return true;
    }
    if (codec == kH264) {
        if (h264Params_.empty()) {
            if (frameType != 0)
                return false;
            static const std::uint8_t sc[] = {0, 0, 0, 1};
            const auto* end = data + length;
            const auto* first = std::search(data, end, sc, sc + 4);
            if (first == end || first + 4 >= end || (first[4] & 0x1F) != 7)
                return false;
            const auto* p = first + 4;
            for (;;) {
                p = std::search(p, end, sc, sc + 4);
                if (p == end || p + 4 >= end || (p[4] & 0x1F) != 8)
                    break;
                p += 4;
            }
            h264Params_.assign(first, p);
        }
        const bool carriesParams = length >= 5 && data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 1 &&
                                   (data[4] & 0x1F) == 7;
        bool picture = false;
        for (int i = 0; i + 4 < length && !picture; ++i)
            if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
                const int nal = data[i + 3] & 0x1F;
                picture = nal >= 1 && nal <= 5;
            }
        if (!picture)
            return false; // parameter sets alone: wait for the picture
        config_.clear();
        if (!carriesParams)
            config_ = h264Params_;
        config_.insert(config_.end(), data, data + length);
        out = {config_.data(), static_cast<int>(config_.size())};
        return true;
    }
    out = {data, length};
    return true;
}

void StreamConfig::taken(int codec)
{
    if (codec == kMpeg4)
        mpeg4Header_.clear();
}

void StreamConfig::clear()
{
    mpeg4Header_.clear();
    h264Params_.clear();
    config_.clear();
}

} // namespace mrv::camctrl
