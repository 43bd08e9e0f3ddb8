#pragma once
// The reverse tunnel's messages: a 20-byte header of little-endian 32-bit
// fields (magic, connection id, type, payload length, mask seed) and up to
// 8192 payload bytes. The payload mask is an XOR key stream of a linear
// congruential generator: it hides the bytes from a casual look and nothing
// more (anyone who reads the seed in the header can undo it).
#include <cstddef>
#include <cstdint>
#include <string>

namespace mrv::pnpclient {

inline constexpr std::uint32_t kRelayMagic = 0x00FF00FF;
inline constexpr std::size_t kHeaderSize = 20;
inline constexpr std::int32_t kMaxPayload = 8192;
inline constexpr int kSlotCount = 128;

enum MessageType : std::int32_t {
    kConnectRequest = 1,
    kConnectAccepted = 2,
    kClose = 4,
    kClientData = 8,
    kCameraData = 16,
    kRegister = 32,
    kRegisterAnswer = 64,
    kKeepAlive = 128,
};

struct RelayMessageHeader {
    std::uint32_t magic = kRelayMagic;
    std::int32_t connectionId = 0;
    std::int32_t type = 0;
    std::int32_t payloadLength = 0;
    std::uint32_t maskSeed = 0;
};

void writeHeader(const RelayMessageHeader& header, std::uint8_t* out);
RelayMessageHeader readHeader(const std::uint8_t* in);
// A header a tunnel may take: the magic and a length of 0 to 8192.
bool headerValid(const RelayMessageHeader& header);

// Masks or unmasks (the same operation) `length` bytes with seed `seed`:
// word i of the payload (little-endian, the last one possibly partial) is
// XORed with the generator's state after i + 1 steps of
// s = s * 1664525 + 1013904223 (mod 2^32).
void maskPayload(std::uint8_t* data, std::size_t length, std::uint32_t seed);

// Connection ids: a fixed base plus eight times the slot index; every other
// value, 0 included, names no slot (-1).
std::int32_t connectionIdOf(int slot);
int slotOfConnectionId(std::int32_t id);

// The relay lookup service's answer to "/query.php?mac=...": good when it
// holds "200 OK" and a blank line and its body (the text after the first
// blank line) holds no "ERROR"; the body without trailing line breaks.
bool LookupAnswerBody(const std::string& reply, std::string& body);
// "host:port" with an optional "|flag": the relay service's address and its
// masking flag (0 when not given). False unless host and port are read.
bool ParseServiceAddress(const std::string& text, std::string& host, int& port, int& maskFlag);

} // namespace mrv::pnpclient
