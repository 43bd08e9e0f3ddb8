#include "RelayProtocol.h"

#include <cstdio>
#include <vector>

namespace mrv::pnpclient {

namespace {

constexpr std::int32_t kIdBase = 0x00010000;

void put32(std::uint8_t* out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t get32(const std::uint8_t* in)
{
    return std::uint32_t(in[0]) | std::uint32_t(in[1]) << 8 | std::uint32_t(in[2]) << 16 | std::uint32_t(in[3]) << 24;
}

} // namespace

void writeHeader(const RelayMessageHeader& h, std::uint8_t* out)
{
    put32(out, h.magic);
    put32(out + 4, static_cast<std::uint32_t>(h.connectionId));
    put32(out + 8, static_cast<std::uint32_t>(h.type));
    put32(out + 12, static_cast<std::uint32_t>(h.payloadLength));
    put32(out + 16, h.maskSeed);
}

RelayMessageHeader readHeader(const std::uint8_t* in)
{
    RelayMessageHeader h;
    h.magic = get32(in);
    h.connectionId = static_cast<std::int32_t>(get32(in + 4));
    h.type = static_cast<std::int32_t>(get32(in + 8));
    h.payloadLength = static_cast<std::int32_t>(get32(in + 12));
    h.maskSeed = get32(in + 16);
    return h;
}

bool headerValid(const RelayMessageHeader& h)
{
    return h.magic == kRelayMagic && h.payloadLength >= 0 && h.payloadLength <= kMaxPayload;
}

void maskPayload(std::uint8_t* data, std::size_t length, std::uint32_t seed)
{
    std::uint32_t s = seed;
    for (std::size_t word = 0; word * 4 < length; ++word) {
        s = s * 1664525u + 1013904223u;
        for (std::size_t k = word * 4; k < length && k < word * 4 + 4; ++k)
            data[k] ^= static_cast<std::uint8_t>(s >> (8 * (k % 4)));
    }
}

std::int32_t connectionIdOf(int slot) { return kIdBase + 8 * slot; }

int slotOfConnectionId(std::int32_t id)
{
    if (id < kIdBase || (id - kIdBase) % 8 != 0)
        return -1;
    const std::int32_t slot = (id - kIdBase) / 8;
    return slot < kSlotCount ? slot : -1;
}

bool LookupAnswerBody(const std::string& reply, std::string& body)
{
    body.clear();
    const auto blank = reply.find("\r\n\r\n");
    if (reply.find("200 OK") == std::string::npos || blank == std::string::npos)
        return false;
    std::string text = reply.substr(blank + 4);
    if (text.find("ERROR") != std::string::npos)
        return false;
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    body = text;
    return !body.empty();
}

bool ParseServiceAddress(const std::string& text, std::string& host, int& port, int& maskFlag)
{
    std::vector<char> name(text.size() + 1, 0);
    int number = 0, flag = 0;
    const int read = std::sscanf(text.c_str(), "%[^:]:%d|%d", name.data(), &number, &flag);
    if (read < 2)
        return false;
    host = name.data();
    port = number;
    maskFlag = read == 3 ? flag : 0;
    return true;
}

} // namespace mrv::pnpclient
