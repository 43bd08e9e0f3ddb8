#pragma once
// Fuzz entry points of the stream parsers, shared by the libFuzzer programs
// and the seed replay in the test suite.
#include <cstddef>
#include <cstdint>

namespace mrv::pellworth::fuzz {

// RTP: byte 0 picks the codec; then packets, each a 16-bit big-endian
// length and that many bytes, handed over as the RTSP client does.
int FuzzRtp(const std::uint8_t* data, std::size_t size);
// HTTP: byte 0 picks the stream kind and codec, byte 1 the content type;
// then chunks, each a 16-bit length and its bytes.
int FuzzHttp(const std::uint8_t* data, std::size_t size);
// Relay samples (byte 0 the format) and parameter sets.
int FuzzRelayAndSps(const std::uint8_t* data, std::size_t size);

} // namespace mrv::pellworth::fuzz
