#pragma once
// The audio word of a recording as the AVI exports read it: its channels,
// rate and sample width, its samples as 16-bit PCM, and the AVI sound header
// that carries its bytes as stored. The low byte is the codec (0 mu-law,
// 1-4 G.726 at 32/24/40/16 kbit/s, 5 linear PCM, 6 A-law); bit 8 puts a
// G.726 group's first code in the high bits; PCM keeps its width, channels
// and rate in bits 9-15.
#include <QByteArray>

#include <cstdint>
#include <vector>

namespace mrv::player {
class CSampleDecoder;
}

namespace mrv::avi {

namespace AudioWord {

std::int32_t GetAudioChannels(std::int32_t word);
std::int32_t GetAudioSampleRate(std::int32_t word);
// Bytes per sample of one channel (fractions for the ADPCM codes); 0 for a
// codec without a layout.
double GetAudioBytesPerSample(std::int32_t word);
// Bytes per sample of all channels.
double GetAudioFrameBytes(std::int32_t word);

// The samples of `bytes` (a block read from the recording), channels
// interleaved: as many as the bytes hold whole or in part, a last partial
// group of codes read with the missing bytes as 0. `decoder` has the word
// set and keeps its state from block to block.
std::vector<std::int16_t> ConvertAudioToPcm16(mrv::player::CSampleDecoder& decoder, std::int32_t word,
                                              const QByteArray& bytes);

// How the recording's sound stands in an AVI file of its bytes as stored.
struct AviSound {
    bool supported = false;
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 1;
    std::uint32_t samplesPerSecond = 8000;
    std::uint32_t bytesPerSecond = 0; // also the stream header's rate
    std::uint16_t blockAlign = 1;
    std::uint16_t bitsPerSample = 8;
};
AviSound AviSoundOf(std::int32_t word);

// A block of stored G.726 codes in the order AVI readers take (first code
// in the high bits): a word whose bit 8 is clear is repacked code by code,
// any other block comes back as it is.
QByteArray ToHighFirst(std::int32_t word, const QByteArray& block);

} // namespace AudioWord

} // namespace mrv::avi
