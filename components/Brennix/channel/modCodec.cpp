#include "channel/modCodec.h"

#include "wyq11.h"

#include <cstdlib>

namespace mrv::brennix::modCodec {
namespace {

class KeyStream {
public:
    explicit KeyStream(std::int64_t seed) : state_(static_cast<std::int32_t>(std::llabs(seed) % kModulus)) {}

    // 256 * (state / M) rounded half to even; 256 wraps to 0 in the byte sum.
    std::uint8_t next()
    {
        state_ = static_cast<std::int32_t>((static_cast<std::int64_t>(kMultiplier) * state_ + kAddend) % kModulus);
        constexpr std::int32_t step = kModulus / 256; // state units per key unit
        std::int32_t k = state_ / step;
        const std::int32_t rest = state_ % step;
        if (rest * 2 > step || (rest * 2 == step && (k & 1)))
            ++k;
        return static_cast<std::uint8_t>(k & 0xFF);
    }

    std::int32_t state() const { return state_; }

private:
    std::int32_t state_;
};

} // namespace

std::int32_t Crc32(const QByteArray& data)
{
    if (data.isEmpty())
        return 0;
    const std::int32_t table = InitCRCTable(0x04C11DB7);
    const std::int32_t crc = GetCRC(data.constData(), static_cast<std::int32_t>(data.size()), table);
    CloseCRCTable(table);
    return crc;
}

QByteArray Encode(const QByteArray& data)
{
    const std::int64_t seed = std::llabs(static_cast<std::int64_t>(Crc32(data))) % kModulus;
    KeyStream keys(seed);
    QByteArray out(data.size() + 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i)
        out[i] = static_cast<char>(static_cast<std::uint8_t>(data[i]) + keys.next());
    out[data.size()] = static_cast<char>(seed & 0xFF);
    out[data.size() + 1] = static_cast<char>((seed >> 8) & 0xFF);
    return out;
}

QByteArray Decode(const QByteArray& data, bool* ok)
{
    if (ok)
        *ok = data.size() >= 2;
    if (data.size() < 2)
        return {};
    const qsizetype n = data.size() - 2;
    const auto seed = static_cast<std::int16_t>(static_cast<std::uint8_t>(data[n]) |
                                                (static_cast<std::uint8_t>(data[n + 1]) << 8));
    KeyStream keys(seed);
    QByteArray out(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        out[i] = static_cast<char>(static_cast<std::uint8_t>(data[i]) - keys.next());
    return out;
}

} // namespace mrv::brennix::modCodec
