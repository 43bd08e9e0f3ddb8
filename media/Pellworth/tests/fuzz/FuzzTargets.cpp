#include "FuzzTargets.h"

#include "mrv/pellworth/MRV_Pellworth.h"
#include "mrv/pellworth/RTPH264Pellworth.h"

#include <vector>

namespace mrv::pellworth::fuzz {

namespace {

void ignore(void*, void*, int, int) {}

// Splits the rest of the input into length-prefixed pieces.
template <typename F>
void pieces(const std::uint8_t* data, std::size_t size, F&& each)
{
    std::size_t at = 0;
    while (at + 2 <= size) {
        std::size_t n = (std::size_t(data[at]) << 8) | data[at + 1];
        at += 2;
        if (n > size - at)
            n = size - at;
        each(data + at, n);
        at += n;
    }
}

// The header length the RTSP client computes (clamped to the packet).
int clientHeaderLength(const std::uint8_t* p, std::size_t n)
{
    if (n < 12)
        return static_cast<int>(n);
    std::size_t h = 12 + 4 * (p[0] & 0x0F);
    if ((p[0] & 0x10) && n >= h + 4)
        h += 4 + 4 * ((p[h + 2] << 8) | p[h + 3]);
    return static_cast<int>(h > n ? n : h);
}

} // namespace

int FuzzRtp(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static constexpr int kCodecs[] = {28, 29, 30, 31, 43};
    const int codec = kCodecs[data[0] % 5];
    const int pt = codec == 28 ? 26 : codec == 43 ? 32 : (data[0] & 0x80) && codec == 30 ? 34 : 96;
    MRV_Pellworth* p = CreatePellworthForStream(22, codec, 0, 0, 90000, pt, false);
    if (!p)
        return 0;
    p->SetOnNewSampleCallBack(ignore, nullptr);
    p->Initialize();
    // A parameter-set or configuration record for the codecs that take one.
    std::vector<std::uint8_t> record;
    bool firstPiece = true;
    pieces(data + 1, size - 1, [&](const std::uint8_t* b, std::size_t n) {
        if (firstPiece && (codec == 31 || codec == 29)) {
            firstPiece = false;
            record.assign(4, 0);
            record.insert(record.end(), b, b + n);
            const std::uint32_t v = codec == 31 ? static_cast<std::uint32_t>(record.size()) : static_cast<std::uint32_t>(n);
            __builtin_memcpy(record.data(), &v, 4);
            return;
        }
        firstPiece = false;
        std::vector<std::uint8_t> packet(b, b + n);
        const int h = clientHeaderLength(packet.data(), packet.size());
        const int payload = static_cast<int>(n) - h;
        void* header = nullptr;
        if (codec == 30)
            header = packet.data() + h;
        else if (!record.empty())
            header = record.data();
        p->ReceiveSample(header, packet.data(), payload);
    });
    DeletePellworth(p);
    return 0;
}

int FuzzHttp(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    static constexpr int kStreams[][2] = {{21, 28}, {21, 29}, {21, 30}, {21, 31}, {21, 43},
                                          {25, 0},  {26, 0},  {27, 0},  {40, 0}};
    const auto& s = kStreams[data[0] % 9];
    static const char* const kTypes[] = {nullptr, "image/jpeg", "multipart/x-mixed-replace",
                                         "multipart/x-mixed-replace; boundary=xyz",
                                         "multipart/x-mixed-replace; boundary=\"--q\"",
                                         "multipart/x-mixed-replace;boundary=\""};
    const char* type = kTypes[data[1] % 6];
    MRV_Pellworth* p = CreatePellworthForStream(s[0], s[1], 0, data[1] & 0x80 ? 25 : 0, 90000, 96, false);
    if (!p)
        return 0;
    p->SetOnNewSampleCallBack(ignore, nullptr);
    p->Initialize();
    pieces(data + 2, size - 2, [&](const std::uint8_t* b, std::size_t n) {
        std::vector<std::uint8_t> chunk(b, b + n);
        p->ReceiveSample(const_cast<char*>(type), chunk.data(), static_cast<int>(n));
    });
    DeletePellworth(p);
    return 0;
}

int FuzzRelayAndSps(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static constexpr int kCodecs[] = {28, 29, 30, 31, 43};
    MRV_Pellworth* p = CreatePellworthForStream(21, kCodecs[data[0] % 5], 1, 0, 1000, 0, false);
    if (p) {
        p->SetOnNewSampleCallBack(ignore, nullptr);
        p->Initialize();
        pieces(data + 1, size - 1, [&](const std::uint8_t* b, std::size_t n) {
            std::vector<std::uint8_t> sample(b, b + n);
            p->ReceiveSample(nullptr, sample.data(), static_cast<int>(n));
        });
        DeletePellworth(p);
    }
    std::vector<std::uint8_t> sps(data + 1, data + size);
    H264SpsInfo info;
    ParseH264Sps(sps.data(), static_cast<int>(sps.size()), info);
    return 0;
}

} // namespace mrv::pellworth::fuzz
