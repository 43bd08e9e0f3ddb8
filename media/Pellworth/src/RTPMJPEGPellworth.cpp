#include "mrv/pellworth/RTPMJPEGPellworth.h"

#include <cstring>

namespace mrv::pellworth {

namespace {
constexpr int kGrowStep = 2048;

// Base tables in zig-zag order, scaled by the quality factor.
constexpr std::uint8_t kLumaQuant[64] = {
    16, 11, 12, 14, 12, 10, 16, 14, 13, 14, 18, 17, 16, 19, 24, 40,
    26, 24, 22, 22, 24, 49, 35, 37, 29, 40, 58, 51, 61, 60, 57, 51,
    56, 55, 64, 72, 92, 78, 64, 68, 87, 69, 55, 56, 80, 109, 81, 87,
    95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};
constexpr std::uint8_t kChromaQuant[64] = {
    17, 18, 18, 24, 21, 24, 47, 26, 26, 47, 99, 66, 56, 66, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// The standard Huffman tables of baseline JPEG.
constexpr std::uint8_t kLumDcCodelens[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
constexpr std::uint8_t kLumDcSymbols[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr std::uint8_t kLumAcCodelens[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
constexpr std::uint8_t kLumAcSymbols[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07,
    0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0,
    0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28,
    0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49,
    0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,
    0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89,
    0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7,
    0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5,
    0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8,
    0xf9, 0xfa};
constexpr std::uint8_t kChmDcCodelens[16] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
constexpr std::uint8_t kChmDcSymbols[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr std::uint8_t kChmAcCodelens[16] = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
constexpr std::uint8_t kChmAcSymbols[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71,
    0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0,
    0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26,
    0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48,
    0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68,
    0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87,
    0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5,
    0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
    0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8,
    0xf9, 0xfa};

void huffman(std::vector<std::uint8_t>& out, const std::uint8_t* codelens, const std::uint8_t* symbols, int count,
             int tableNo, int tableClass)
{
    out.insert(out.end(), {0xFF, 0xC4, 0, static_cast<std::uint8_t>(3 + 16 + count),
                           static_cast<std::uint8_t>((tableClass << 4) | tableNo)});
    out.insert(out.end(), codelens, codelens + 16);
    out.insert(out.end(), symbols, symbols + count);
}
} // namespace

std::vector<std::uint8_t> RTPMJPEGPellworth::MakeTables(int q)
{
    int factor = q < 1 ? 1 : q > 99 ? 99 : q;
    const int scale = q < 50 ? 5000 / factor : 200 - factor * 2;
    std::vector<std::uint8_t> t(128);
    for (int i = 0; i < 64; ++i) {
        int l = (kLumaQuant[i] * scale + 50) / 100;
        int c = (kChromaQuant[i] * scale + 50) / 100;
        t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(l < 1 ? 1 : l > 255 ? 255 : l);
        t[static_cast<std::size_t>(64 + i)] = static_cast<std::uint8_t>(c < 1 ? 1 : c > 255 ? 255 : c);
    }
    return t;
}

void RTPMJPEGPellworth::MakeHeader(std::vector<std::uint8_t>& out, int type, int width, int height,
                                   const std::uint8_t* luma, const std::uint8_t* chroma, int precision,
                                   int restartInterval)
{
    out.insert(out.end(), {0xFF, 0xD8});
    // One DQT segment with both tables (8- or 16-bit entries).
    const int entry = precision ? 2 : 1;
    const int dqtLength = 2 + 2 * (1 + 64 * entry);
    out.insert(out.end(), {0xFF, 0xDB, static_cast<std::uint8_t>(dqtLength >> 8), static_cast<std::uint8_t>(dqtLength)});
    out.push_back(static_cast<std::uint8_t>((precision ? 0x10 : 0) | 0));
    out.insert(out.end(), luma, luma + 64 * entry);
    out.push_back(static_cast<std::uint8_t>((precision ? 0x10 : 0) | 1));
    out.insert(out.end(), chroma, chroma + 64 * entry);
    if (restartInterval != 0)
        out.insert(out.end(), {0xFF, 0xDD, 0x00, 0x04, static_cast<std::uint8_t>(restartInterval >> 8),
                               static_cast<std::uint8_t>(restartInterval)});
    const std::uint8_t sampling = (type & 0x3F) == 0 ? 0x21 : 0x22;
    out.insert(out.end(), {0xFF, 0xC0, 0x00, 17, 8, static_cast<std::uint8_t>(height >> 8),
                           static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(width >> 8),
                           static_cast<std::uint8_t>(width), 3, 1, sampling, 0, 2, 0x11, 1, 3, 0x11, 1});
    huffman(out, kLumDcCodelens, kLumDcSymbols, 12, 0, 0);
    huffman(out, kLumAcCodelens, kLumAcSymbols, 162, 0, 1);
    huffman(out, kChmDcCodelens, kChmDcSymbols, 12, 1, 0);
    huffman(out, kChmAcCodelens, kChmAcSymbols, 162, 1, 1);
    out.insert(out.end(), {0xFF, 0xDA, 0x00, 12, 3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0});
}

RTPMJPEGPellworth::RTPMJPEGPellworth() = default;

RTPMJPEGPellworth::~RTPMJPEGPellworth()
{
    mt_destroy();
    if (slot_)
        buffer_.ReleaseFrame(slot_);
}

int RTPMJPEGPellworth::Initialize()
{
    started_ = false;
    RestartWith(slot_);
    return 0;
}

int RTPMJPEGPellworth::ReceiveSample(void*, void* data, int length)
{
    if (!data || length <= 0)
        return 0;
    const auto* packet = static_cast<const std::uint8_t*>(data);
    const std::uint64_t ts = ts_.Next(packet);
    if (rtp::PayloadType(packet) != 26)
        return 0;
    if (!slot_ && !(slot_ = TakeSlot()))
        return 0; // no free slot: the packet is dropped
    const std::uint16_t seq = rtp::SequenceNumber(packet);
    if (!seq_.Continues(seq)) {
        log::ilog_info("RTP Sequence Number mismatch. Discarding packets\n");
        started_ = false;
        slot_->Reset();
    }
    seq_.Store(seq);
    const int headerLength = rtp::HeaderLength(packet, length);
    if (headerLength < 0)
        return 0;
    const std::uint8_t* p = packet + headerLength;
    const int n = rtp::WithoutPadding(packet, p, length);
    if (n < 8)
        return 0;
    const int offset = (p[1] << 16) | (p[2] << 8) | p[3];
    if (!started_ && offset != 0) {
        slot_->Reset();
        return 0;
    }
    started_ = true;
    const int type = p[4];
    const int q = p[5];
    const int width = p[6] * 8;
    const int height = p[7] * 8;
    int hlen = 8;
    int restart = 0;
    if (type >= 64 && type <= 127) {
        if (n < 12)
            return 0;
        restart = (p[8] << 8) | p[9];
        hlen = 12;
    }
    if (offset == 0) {
        int precision = 0;
        if (q >= 128) {
            if (n < hlen + 4)
                return 0;
            precision = p[hlen + 1];
            const int qlen = (p[hlen + 2] << 8) | p[hlen + 3];
            if (qlen > 1024 || hlen + 4 + qlen > n) {
                slot_->Reset();
                started_ = false;
                return 0;
            }
            // Accepted: two 8-bit tables (128 bytes), one 8-bit table shared
            // by both components (64), two 16-bit tables (256). A frame
            // without tables reuses the last ones; before any, frames wait.
            if (qlen > 0) {
                const bool fits = (qlen == 64 && precision == 0) || (qlen == 128 && precision == 0)
                    || (qlen == 256 && precision == 3);
                if (!fits) {
                    slot_->Reset();
                    started_ = false;
                    return 0;
                }
                tables_.assign(p + hlen + 4, p + hlen + 4 + qlen);
            }
            hlen += 4 + qlen;
            if (tables_.empty()) {
                slot_->Reset();
                started_ = false;
                return 0;
            }
        } else {
            tables_ = MakeTables(q);
        }
        const bool wide = tables_.size() == 256;
        const std::uint8_t* chroma = tables_.data() + (tables_.size() == 64 ? 0 : wide ? 128 : 64);
        header_.clear();
        MakeHeader(header_, type, width, height, tables_.data(), chroma, wide ? 1 : 0, restart);
        slot_->Reset();
        if (!slot_->Reserve(static_cast<std::int64_t>(header_.size()) + 1024, kGrowStep))
            return 0;
        slot_->Append(header_.data(), static_cast<int>(header_.size()), kGrowStep);
    }
    if (hlen > n)
        return 0;
    slot_->Append(p + hlen, n - hlen, kGrowStep);
    if (!rtp::Marker(packet))
        return 0;
    static constexpr std::uint8_t kEoi[2] = {0xFF, 0xD9};
    slot_->Append(kEoi, 2, kGrowStep);
    slot_->type = 0;
    slot_->timestamp = ts;
    if (buffer_.PushFrame(slot_) < 0)
        return 0;
    slot_ = TakeSlot();
    return 1;
}

} // namespace mrv::pellworth
