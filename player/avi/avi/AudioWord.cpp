#include "avi/AudioWord.h"

#include "avi/CSampleDecoder.h"

#include "recording/FrameClassifier.h"

#include <cmath>

namespace mrv::avi::AudioWord {

namespace {

// Bytes and codes of one packing group of the ADPCM codecs.
struct Group {
    int bytes = 0;
    int codes = 0;
    int bits = 0;
};

Group groupOf(std::int32_t word)
{
    switch (word & 0xFF) {
    case 1: return {1, 2, 4};
    case 2: return {3, 8, 3};
    case 3: return {5, 8, 5};
    case 4: return {1, 4, 2};
    default: return {};
    }
}

// Halves to the even neighbour.
qsizetype roundEven(double v)
{
    return static_cast<qsizetype>(std::nearbyint(v));
}

} // namespace

std::int32_t GetAudioChannels(std::int32_t word)
{
    return mrv::brennix::audioChannels(word & 0xFFFF);
}

std::int32_t GetAudioSampleRate(std::int32_t word)
{
    return mrv::brennix::audioSampleRate(word & 0xFFFF);
}

double GetAudioBytesPerSample(std::int32_t word)
{
    return mrv::brennix::audioBytesPerChannelSample(word & 0xFFFF);
}

double GetAudioFrameBytes(std::int32_t word)
{
    return mrv::brennix::audioBytesPerSample(word & 0xFFFF);
}

std::vector<std::int16_t> ConvertAudioToPcm16(mrv::player::CSampleDecoder& decoder, std::int32_t word,
                                              const QByteArray& bytes)
{
    const double frameBytes = GetAudioFrameBytes(word);
    if (frameBytes <= 0 || bytes.isEmpty())
        return {};
    const std::int32_t channels = GetAudioChannels(word);
    const Group g = groupOf(word);
    QByteArray in = bytes;
    qsizetype wanted;
    if ((word & 0xFF) == 5) {
        // Whole sample frames only.
        wanted = static_cast<qsizetype>(bytes.size() / static_cast<qsizetype>(frameBytes)) * channels;
    } else {
        wanted = roundEven(static_cast<double>(bytes.size()) / frameBytes * channels);
        if (g.bytes > 1 && in.size() % g.bytes != 0)
            in.append(QByteArray(g.bytes - in.size() % g.bytes, '\0'));
    }
    std::vector<std::int16_t> out = decoder.DecodeSamples(in);
    out.resize(static_cast<std::size_t>(wanted), 0);
    return out;
}

AviSound AviSoundOf(std::int32_t word)
{
    AviSound s;
    const int codec = word & 0xFF;
    switch (codec) {
    case 0:
    case mrv::brennix::kAudioWordALaw:
        s.formatTag = codec == 0 ? 7 : 6;
        s.blockAlign = 1;
        s.bitsPerSample = 8;
        break;
    case 1:
    case 2:
    case 3:
    case 4: {
        const Group g = groupOf(word);
        s.formatTag = 0x45;
        s.bitsPerSample = static_cast<std::uint16_t>(g.bits);
        s.blockAlign = static_cast<std::uint16_t>(g.bytes);
        break;
    }
    case 5: {
        const int width = ((word >> 9) & 3) + 1;
        s.formatTag = 1;
        s.channels = static_cast<std::uint16_t>(GetAudioChannels(word));
        s.samplesPerSecond = static_cast<std::uint32_t>(GetAudioSampleRate(word));
        s.bitsPerSample = static_cast<std::uint16_t>(8 * width);
        s.blockAlign = static_cast<std::uint16_t>(width * s.channels);
        s.bytesPerSecond = s.samplesPerSecond * s.blockAlign;
        s.supported = true;
        return s;
    }
    default:
        return s;
    }
    s.bytesPerSecond = 1000u * s.bitsPerSample;
    s.supported = true;
    return s;
}

QByteArray ToHighFirst(std::int32_t word, const QByteArray& block)
{
    const Group g = groupOf(word);
    if (g.bytes == 0 || (word & 0x100) != 0)
        return block;
    QByteArray out = block;
    const auto* in = reinterpret_cast<const unsigned char*>(block.constData());
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    const std::uint64_t mask = (1u << g.bits) - 1;
    for (qsizetype at = 0; at < block.size(); at += g.bytes) {
        const int n = static_cast<int>(std::min<qsizetype>(g.bytes, block.size() - at));
        // Low first: the group read with its first byte least significant,
        // codes from the lowest bits upwards.
        std::uint64_t low = 0;
        for (int i = 0; i < n; ++i)
            low |= static_cast<std::uint64_t>(in[at + i]) << (8 * i);
        // High first: the same codes from the highest bits downwards, the
        // group written with its first byte most significant.
        std::uint64_t high = 0;
        const int total = g.bytes * 8;
        for (int c = 0; c < g.codes; ++c) {
            const std::uint64_t code = (low >> (c * g.bits)) & mask;
            high |= code << (total - (c + 1) * g.bits);
        }
        for (int i = 0; i < n; ++i)
            o[at + i] = static_cast<unsigned char>((high >> (8 * (g.bytes - 1 - i))) & 0xFF);
    }
    return out;
}

} // namespace mrv::avi::AudioWord
