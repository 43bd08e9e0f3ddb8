#include "mrv/pellworth/DispatcherParser.h"
#include "mrv/pellworth/SonyH263Pellworth.h"

#include <cctype>
#include <cstring>

namespace mrv::pellworth {

namespace {
bool contains(const std::uint8_t* data, int length, const std::uint8_t* pattern, int n)
{
    for (int i = 0; i + n <= length; ++i) {
        if (std::memcmp(data + i, pattern, static_cast<std::size_t>(n)) == 0)
            return true;
    }
    return false;
}
} // namespace

DispatcherParser::~DispatcherParser()
{
    mt_destroy();
    if (slot_)
        buffer_.ReleaseFrame(slot_);
}

int DispatcherParser::Initialize()
{
    RestartWith(slot_);
    return 0;
}

int DispatcherParser::FrameType(int format, const std::uint8_t* b, int n)
{
    if (n < 10)
        return 2;
    switch (format) {
    case 0:
        return 0;
    case 3: {
        const int t = b[4] & 0x1F;
        return t == 5 ? 1 : t == 7 ? 0 : 2;
    }
    case 2:
        return SonyH263Pellworth::PictureType(b, n);
    case 1: {
        static constexpr std::uint8_t kVop[4] = {0, 0, 1, 0xB6};
        if (b[3] == 0xB0 || b[3] == 0x20)
            return contains(b, n, kVop, 4) ? 0 : 2;
        return (b[4] >> 6) + 1;
    }
    case 6: {
        static constexpr std::uint8_t kPicture[4] = {0, 0, 1, 0};
        if (b[3] == 0xB3)
            return contains(b, n, kPicture, 4) ? 0 : 2;
        const int p = (b[5] >> 3) & 7;
        return p <= 3 ? p + 1 : 2; // reserved coding types count as dependent
    }
    default:
        return 2;
    }
}

int DispatcherParser::ReceiveSample(void*, void* data, int length)
{
    if (!data || length <= 0)
        return 0;
    const auto* s = static_cast<const std::uint8_t*>(data);
    const std::uint8_t* frame = s;
    int n = length;
    std::int64_t ts = 0;
    for (int h = 0; h + 4 <= length; ++h) {
        if (std::memcmp(s + h, "\r\n\r\n", 4) != 0)
            continue;
        static constexpr char kKey[] = "x-mrv-timestamp";
        constexpr int kKeyLength = sizeof kKey - 1;
        for (int k = 0; k + kKeyLength <= h; ++k) {
            if (std::memcmp(s + k, kKey, kKeyLength) != 0)
                continue;
            int i = k + kKeyLength;
            while (i < h && (s[i] == ' ' || s[i] == ':'))
                ++i;
            bool negative = false;
            if (i < h && (s[i] == '-' || s[i] == '+'))
                negative = s[i++] == '-';
            std::int64_t v = 0;
            while (i < h && std::isdigit(s[i]) && v < (std::int64_t(1) << 31))
                v = v * 10 + (s[i++] - '0');
            ts = static_cast<std::int32_t>(negative ? -v : v);
            break;
        }
        frame = s + h + 4;
        n = length - h - 4;
        break;
    }
    if (!slot_ && !(slot_ = TakeSlot()))
        return 0; // no free slot: the sample is dropped
    slot_->length = 0;
    if (!slot_->Reserve(n, 2048))
        return 0;
    if (n > 0)
        std::memcpy(slot_->data, frame, static_cast<std::size_t>(n));
    slot_->length = n;
    slot_->timestamp = static_cast<std::uint64_t>(ts);
    slot_->type = FrameType(format_, frame, n);
    if (buffer_.PushFrame(slot_) < 0)
        return 0;
    slot_ = TakeSlot();
    return 1;
}

} // namespace mrv::pellworth
