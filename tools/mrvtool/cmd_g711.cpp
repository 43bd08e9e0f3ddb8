// mrvtool g711 alaw|ulaw encode|decode: stdin to stdout through the audio
// encoder library; the linear side is 16-bit little-endian PCM. mu-law
// encoding goes through the talk-back encoder in its 160-byte frames, the
// last partial frame through the codec directly.
#include "Command.h"

#include "mrv/sonnickode/G711.h"
#include "mrv/sonnickode/MRV_Sonnick.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace mrv::tool {
namespace {

namespace snk = mrv::sonnickode;

// Joins byte pairs, low byte first: 34 F2 becomes 0xF234, which is -3532 as a signed sample. The
// casts to std::uint8_t matter, since a low byte of 0x80 or more would otherwise be widened as a
// negative number and overwrite the high byte. An odd last byte would be left out, but runG711
// refuses such input first.
std::vector<std::int16_t> toSamples(const std::string& bytes)
{
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                               (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
    return samples;
}

// Empty input is a success with nothing to write; fwrite is not called with the pointer of an
// empty vector.
bool writeAll(const void* data, std::size_t size)
{
    return size == 0 || std::fwrite(data, 1, size, stdout) == size;
}

int runG711(Args& args)
{
    if (args.size() != 2 || (args[0] != "alaw" && args[0] != "ulaw") ||
        (args[1] != "encode" && args[1] != "decode"))
        return usage("g711");
    const bool alaw = args[0] == "alaw";
    const bool encode = args[1] == "encode";

    std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    if (std::cin.bad())
        return fail("cannot read standard input");

    std::vector<std::uint8_t> out;
    if (encode) {
        if (input.size() % 2 != 0)
            return fail("the PCM input ends in half a sample (" + std::to_string(input.size()) +
                        " bytes); give 16-bit little-endian samples");
        const auto samples = toSamples(input);
        // Each 16-bit sample becomes one code byte.
        out.resize(samples.size());
        if (alaw) {
            snk::EncodeALaw(samples.data(), samples.size(), out.data());
        } else {
            // The deleter releases the encoder on the early returns below as well.
            std::unique_ptr<snk::MRV_Sonnick, void (*)(snk::MRV_Sonnick*)> enc(snk::CreateSonnick(snk::ENC_G711U),
                                                                            snk::DeleteSonnick);
            if (!enc || enc->Init(16, 1, 8000) != 0)
                return fail("the audio encoder could not be set up");
            // Rounds down to full frames. 1000 bytes give 960 for the encoder, which fill out[0]
            // to out[479]; the other 40 bytes are 20 samples and fill out[480] to out[499].
            const std::size_t whole = (input.size() / 160) * 160;
            std::size_t done = 0;
            // Encode in bounded pieces so that lengths stay within int.
            while (done < whole) {
                // The limit is itself a multiple of 160, so each piece, the last included, ends on
                // a frame boundary.
                const std::size_t piece = std::min<std::size_t>(whole - done, 160 * 4096);
                int produced = 0;
                // Two input bytes make one code, so the place in the output is half the place in
                // the input.
                if (enc->Encode(input.data() + done, static_cast<int>(piece), out.data() + done / 2, &produced) != 0)
                    return fail("the audio encoder failed");
                done += piece;
            }
            // Takes the samples after the last full frame; the count is 0 when the input ends
            // exactly on one.
            snk::EncodeMuLaw(samples.data() + whole / 2, samples.size() - whole / 2, out.data() + whole / 2);
        }
        if (!writeAll(out.data(), out.size()))
            return fail("cannot write standard output");
    } else {
        // Each code byte gives one sample, so the output is twice as long as the input, and every
        // input length is valid.
        std::vector<std::int16_t> samples(input.size());
        const auto* codes = reinterpret_cast<const std::uint8_t*>(input.data());
        if (alaw)
            snk::DecodeALaw(codes, input.size(), samples.data());
        else
            snk::DecodeMuLaw(codes, input.size(), samples.data());
        out.resize(samples.size() * 2);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // Going through an unsigned value makes the shift give the plain high byte: -3532 is
            // 0xF234 and is written as 34 F2. Splitting it by hand keeps the order the same on any
            // machine.
            const auto v = static_cast<std::uint16_t>(samples[i]);
            out[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
            out[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
        }
        if (!writeAll(out.data(), out.size()))
            return fail("cannot write standard output");
    }
    // Output still in the buffer can fail here, so the exit code waits for the flush.
    return std::fflush(stdout) == 0 ? 0 : fail("cannot write standard output");
}

Registrar reg({"g711", "g711 alaw|ulaw encode|decode  (stdin to stdout; 16-bit LE PCM on the linear side)",
               "G.711 A-law or mu-law through the audio encoder library", runG711});

} // namespace
} // namespace mrv::tool
