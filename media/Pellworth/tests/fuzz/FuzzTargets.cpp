#include "FuzzTargets.h"

#include "mrv/fuzz/FuzzEntry.h"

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

// One codec's RTP parser. Byte 0: bit 0 picks the call form (0: as the RTSP
// client hands packets over, with the codec's parameter record or the
// payload inside the packet as first argument; 1: no first argument, the
// parser finds the payload itself), bit 1 whether the first piece is the
// parameter record (H.264, H.265, MPEG-4), bit 2 the dynamic payload type
// where the codec has a static one too. Then packets, each a 16-bit
// big-endian length and that many bytes, each in a buffer of its own size.
int rtpCodec(int codec, const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const bool headerless = data[0] & 1;
    const bool takesRecord = codec == 29 || codec == 31 || codec == 45;
    bool recordFirst = takesRecord && (data[0] & 2);
    int pt = 96;
    if (!(data[0] & 4))
        pt = codec == 28 ? 26 : codec == 43 ? 32 : codec == 30 ? 34 : 96;
    MRV_Pellworth* p = CreatePellworthForStream(22, codec, 0, 0, 90000, pt, false);
    if (!p)
        return 0;
    p->SetOnNewSampleCallBack(ignore, nullptr);
    p->Initialize();
    std::vector<std::uint8_t> record;
    pieces(data + 1, size - 1, [&](const std::uint8_t* b, std::size_t n) {
        if (recordFirst) {
            // The client's record: a 32-bit total length (the byte count
            // after it for MPEG-4), then the parameter sets.
            recordFirst = false;
            record.assign(4, 0);
            record.insert(record.end(), b, b + n);
            const std::uint32_t v = codec == 29 ? static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(record.size());
            __builtin_memcpy(record.data(), &v, 4);
            return;
        }
        std::vector<std::uint8_t> packet(b, b + n);
        const int h = clientHeaderLength(packet.data(), packet.size());
        const int payload = n < 12 ? 0 : static_cast<int>(n) - h;
        void* first = nullptr;
        if (!headerless) {
            if (takesRecord)
                first = record.size() > 4 ? record.data() : nullptr;
            else
                first = packet.data() + h;
        }
        p->ReceiveSample(first, packet.data(), payload);
    });
    DeletePellworth(p);
    return 0;
}

} // namespace

int FuzzRtpH263(const std::uint8_t* data, std::size_t size) { return rtpCodec(30, data, size); }
int FuzzRtpMpeg4(const std::uint8_t* data, std::size_t size) { return rtpCodec(29, data, size); }
int FuzzRtpH264(const std::uint8_t* data, std::size_t size) { return rtpCodec(31, data, size); }
int FuzzRtpH265(const std::uint8_t* data, std::size_t size) { return rtpCodec(45, data, size); }
int FuzzRtpJpeg(const std::uint8_t* data, std::size_t size) { return rtpCodec(28, data, size); }
int FuzzRtpMpeg2(const std::uint8_t* data, std::size_t size) { return rtpCodec(43, data, size); }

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

using namespace mrv::pellworth::fuzz;
MRV_FUZZ_REGISTER(RtpH263, FuzzRtpH263);
MRV_FUZZ_REGISTER(RtpMpeg4, FuzzRtpMpeg4);
MRV_FUZZ_REGISTER(RtpH264, FuzzRtpH264);
MRV_FUZZ_REGISTER(RtpH265, FuzzRtpH265);
MRV_FUZZ_REGISTER(RtpJpeg, FuzzRtpJpeg);
MRV_FUZZ_REGISTER(RtpMpeg2, FuzzRtpMpeg2);
MRV_FUZZ_REGISTER(Http, FuzzHttp);
MRV_FUZZ_REGISTER(RelayAndSps, FuzzRelayAndSps);
