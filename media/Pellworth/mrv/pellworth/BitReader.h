#pragma once
// Exp-Golomb bit reader over an RBSP (emulation prevention bytes removed).
#include <cstdint>
#include <vector>

namespace mrv::pellworth {

// The RBSP of a NAL unit payload: 00 00 03 becomes 00 00.
inline std::vector<std::uint8_t> Unescape(const std::uint8_t* p, int n, int limit = 256)
{
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(n < limit ? n : limit));
    int zeros = 0;
    for (int i = 0; i < n && static_cast<int>(out.size()) < limit; ++i) {
        if (zeros >= 2 && p[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = p[i] == 0 ? zeros + 1 : 0;
        out.push_back(p[i]);
    }
    return out;
}

class BitReader {
public:
    BitReader(const std::uint8_t* data, int length) : data_(data), bits_(static_cast<std::int64_t>(length) * 8) {}
    explicit BitReader(const std::vector<std::uint8_t>& v) : BitReader(v.data(), static_cast<int>(v.size())) {}

    // n bits (n <= 31), or -1 past the end.
    int U(int n)
    {
        if (n < 0 || n > 31 || pos_ + n > bits_) {
            pos_ = bits_ + 1;
            return -1;
        }
        int v = 0;
        for (int i = 0; i < n; ++i, ++pos_)
            v = (v << 1) | ((data_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1);
        return v;
    }
    // Unsigned Exp-Golomb, or -1 past the end or when too long.
    int UE()
    {
        int zeros = 0;
        for (;;) {
            const int b = U(1);
            if (b < 0)
                return -1;
            if (b == 1)
                break;
            if (++zeros > 30)
                return -1;
        }
        const int rest = U(zeros);
        if (rest < 0)
            return -1;
        return static_cast<int>((1u << zeros) - 1 + static_cast<unsigned>(rest));
    }
    // Signed Exp-Golomb; `ok` turns false past the end.
    int SE(bool& ok)
    {
        const int k = UE();
        if (k < 0) {
            ok = false;
            return 0;
        }
        return (k & 1) ? (k + 1) / 2 : -(k / 2);
    }
    bool Failed() const { return pos_ > bits_; }

private:
    const std::uint8_t* data_;
    std::int64_t bits_;
    std::int64_t pos_ = 0;
};

} // namespace mrv::pellworth
