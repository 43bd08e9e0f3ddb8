#include "recording/FrameClassifier.h"

#include <algorithm>
#include <cstring>

namespace mrv::brennix {

std::int32_t findPattern(std::span<const std::uint8_t> haystack, std::span<const std::uint8_t> pattern,
                         std::int32_t start)
{
    if (start < 0 || pattern.empty() || haystack.size() < pattern.size())
        return -1;
    const auto last = static_cast<std::int64_t>(haystack.size() - pattern.size());
    for (std::int64_t i = start; i <= last; ++i)
        if (std::memcmp(haystack.data() + i, pattern.data(), pattern.size()) == 0)
            return static_cast<std::int32_t>(i);
    return -1;
}

namespace {

// Offset of the NAL header behind the next start code (00 00 01, with or
// without a leading zero byte) at or after `from`, -1 when none.
std::int64_t nextNal(std::span<const std::uint8_t> f, std::size_t from)
{
    for (std::size_t i = from; i + 3 <= f.size(); ++i)
        if (f[i] == 0 && f[i + 1] == 0 && f[i + 2] == 1)
            return static_cast<std::int64_t>(i + 3);
    return -1;
}

// Walks the NAL units of an Annex-B access unit; `decide` maps a NAL header
// byte to a frame type or 0 to go on with the next unit.
template <typename Decide>
std::int32_t classifyAnnexB(std::span<const std::uint8_t> f, Decide decide)
{
    // The access unit must begin with its start code.
    std::size_t lead = 0;
    while (lead < f.size() && f[lead] == 0)
        ++lead;
    if (lead < 2 || lead >= f.size() || f[lead] != 1)
        return FT_UNKNOWN;
    std::int64_t h = static_cast<std::int64_t>(lead) + 1;
    while (h >= 0 && static_cast<std::size_t>(h) < f.size()) {
        const std::int32_t t = decide(f[static_cast<std::size_t>(h)]);
        if (t != 0)
            return t;
        h = nextNal(f, static_cast<std::size_t>(h) + 1);
    }
    return FT_UNKNOWN;
}

} // namespace

std::int32_t classifyFrame(std::span<const std::uint8_t> f, int videoFormat)
{
    const auto at = [&](std::size_t i) -> int { return i < f.size() ? f[i] : -1; };
    switch (videoFormat) {
    case 0:
        return FT_JPEG;
    case 1: {
        if (at(3) < 0)
            return FT_UNKNOWN;
        if (at(3) == 0xB0)
            return FT_CONFIG_KEY;
        static const std::uint8_t vop[] = {0, 0, 1, 0xB6};
        const std::int32_t p = findPattern(f, vop, 0);
        if (p < 0 || at(static_cast<std::size_t>(p) + 4) < 0)
            return FT_UNKNOWN;
        switch (at(static_cast<std::size_t>(p) + 4) >> 6) {
        case 0: return FT_KEY;
        case 1: return FT_PREDICTED;
        case 2: return FT_B;
        default: return FT_S;
        }
    }
    case 2: {
        const int b4 = at(4), b5 = at(5);
        if (b4 < 0)
            return FT_UNKNOWN;
        if ((b4 & 0x1C) == 0x1C) {
            if (b5 < 0)
                return FT_UNKNOWN;
            const int u = ((b4 & 3) * 2) | (b5 >> 7);
            int t;
            if (u == 1) {
                if (at(7) < 0)
                    return FT_UNKNOWN;
                t = (at(7) >> 2) & 7;
            } else {
                t = (b5 >> 4) & 7;
            }
            return t == 0 ? FT_KEY : FT_PREDICTED;
        }
        return (b4 & 2) != 0 ? FT_PREDICTED : FT_KEY;
    }
    case 3:
        return classifyAnnexB(f, [](std::uint8_t h) -> std::int32_t {
            const int type = h & 0x1F;
            if (type == 7)
                return FT_CONFIG_KEY;
            if (type == 5)
                return FT_KEY;
            if (type >= 1 && type <= 4)
                return FT_PREDICTED;
            return 0; // delimiter, SEI, PPS ...: look at the next unit
        });
    case 4: {
        static const std::uint8_t marker[] = {0x4D, 0x58, 0x4D, 0x00};
        const auto head = f.first(std::min<std::size_t>(f.size(), 200));
        return findPattern(head, marker, 0) > 0 ? FT_PREDICTED : FT_KEY;
    }
    case 5:
        return classifyAnnexB(f, [](std::uint8_t h) -> std::int32_t {
            const int type = (h >> 1) & 0x3F;
            if (type == 32)
                return FT_CONFIG_KEY; // video parameter set
            if (type >= 16 && type <= 23)
                return FT_KEY; // random access points (IDR, CRA, BLA)
            if (type <= 9)
                return FT_PREDICTED; // every other picture, leading ones included
            return 0;
        });
    default:
        return FT_NO_FORMAT;
    }
}

std::int16_t audioWordOfStreamFormat(std::int16_t streamFormat)
{
    switch (streamFormat) {
    case 3: return 4; // G.726 at 16 kbit/s
    case 4: return 3; // G.726 at 40 kbit/s
    case 5: return kAudioWordALaw;
    default: return streamFormat; // mu-law, G.726 at 32/24, PCM words, -1
    }
}

std::int32_t audioSampleRate(std::int32_t audioFormat)
{
    if ((audioFormat & 0xFF) != 5)
        return 8000;
    static const std::int32_t rates[8] = {8000, 16000, 32000, 11025, 22050, 44100, 8000, 8000};
    return rates[(audioFormat >> 13) & 7];
}

double audioBytesPerChannelSample(std::int32_t audioFormat)
{
    switch (audioFormat & 0xFF) {
    case 0: return 1.0;
    case 1: return 0.5;
    case 2: return 0.375;
    case 3: return 0.625;
    case 4: return 0.25;
    case 5: return ((audioFormat >> 9) & 3) + 1;
    case kAudioWordALaw: return 1.0;
    default: return 0.0;
    }
}

std::int32_t audioChannels(std::int32_t audioFormat)
{
    if ((audioFormat & 0xFF) != 5)
        return 1;
    return ((audioFormat >> 11) & 3) + 1;
}

} // namespace mrv::brennix
