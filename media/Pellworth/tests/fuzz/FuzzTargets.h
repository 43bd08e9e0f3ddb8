#pragma once
// Fuzz entry points of the stream parsers, shared by the libFuzzer programs
// and the seed replay in the test suite.
#include <cstddef>
#include <cstdint>

namespace mrv::pellworth::fuzz {

// RTP of one codec in both call forms (see rtpCodec in FuzzTargets.cpp).
int FuzzRtpH263(const std::uint8_t* data, std::size_t size);
int FuzzRtpMpeg4(const std::uint8_t* data, std::size_t size);
int FuzzRtpH264(const std::uint8_t* data, std::size_t size);
int FuzzRtpH265(const std::uint8_t* data, std::size_t size);
int FuzzRtpJpeg(const std::uint8_t* data, std::size_t size);
int FuzzRtpMpeg2(const std::uint8_t* data, std::size_t size);
// HTTP: byte 0 picks the stream kind and codec, byte 1 the content type;
// then chunks, each a 16-bit length and its bytes.
int FuzzHttp(const std::uint8_t* data, std::size_t size);
// Relay samples (byte 0 the format) and parameter sets.
int FuzzRelayAndSps(const std::uint8_t* data, std::size_t size);

} // namespace mrv::pellworth::fuzz
