#pragma once
// Shared pieces of the RTP payload parsers: header length, the frame
// timestamp with its wrap counter, and sequence numbers whose byte order is
// learnt from the first two packets.
//
// Timestamps and Sequence stay here together, beside the free readers of the
// header: each is a small value that every RTP parser keeps per stream to
// read one field of the same fixed header (Sequence reads through
// SequenceNumber), and the file is named for that one job, not for a class.
#include "mrv/log/mrvlog.h"

#include <cstdint>

namespace mrv::pellworth::rtp {

// Length of the fixed header and the CSRC list.
inline int FixedHeaderLength(const std::uint8_t* p) { return 12 + 4 * (p[0] & 0x0F); }

// Length of the fixed header, CSRC list and extension of an RTP packet whose
// payload (after all of them, as the stream client counts it) is `payload`
// bytes long; -1 when the packet cannot hold the extension header it
// announces. Reads only bytes that exist under that count.
inline int HeaderLength(const std::uint8_t* p, int payload)
{
    int h = FixedHeaderLength(p);
    if (p[0] & 0x10) {
        if (payload < 4)
            return -1;
        h += 4 + 4 * ((p[h + 2] << 8) | p[h + 3]);
    }
    return h;
}

// The same for a whole packet of `length` bytes as received: 0 for a packet
// under 12 bytes; an extension the packet cannot hold the header of is not
// counted, and the result is never more than the packet.
inline int PacketHeaderLength(const std::uint8_t* p, int length)
{
    if (length < 12)
        return 0;
    const int fixed = FixedHeaderLength(p);
    const int h = HeaderLength(p, length - fixed);
    const int header = h < 0 ? fixed : h;
    return header > length ? length : header;
}

// Payload length without the padding the packet announces (0 when the
// padding count is impossible).
inline int WithoutPadding(const std::uint8_t* packet, const std::uint8_t* payload, int length)
{
    if (!(packet[0] & 0x20) || length <= 0)
        return length;
    const int pad = payload[length - 1];
    return pad <= length ? length - pad : 0;
}

// Milliseconds of `ticks` of a clock of `clockRate` ticks per second, in 64
// bits without overflow; 0 for a clock rate of 0 or less.
inline std::uint64_t TicksToMs(std::uint64_t ticks, std::int32_t clockRate)
{
    if (clockRate <= 0)
        return 0;
    const auto rate = static_cast<std::uint64_t>(clockRate);
    return ticks / rate * 1000 + ticks % rate * 1000 / rate;
}

inline bool Marker(const std::uint8_t* packet) { return (packet[1] & 0x80) != 0; }
inline int PayloadType(const std::uint8_t* packet) { return packet[1] & 0x7F; }

// RTP timestamps extended to 64 bits: a jump from above 2,000,000,000 to
// below 270000 counts as a wrap.
struct Timestamps {
    std::uint32_t last = 0;
    std::uint32_t wraps = 0;

    std::uint64_t Next(const std::uint8_t* packet)
    {
        const std::uint32_t ts = (std::uint32_t(packet[4]) << 24) | (std::uint32_t(packet[5]) << 16)
            | (std::uint32_t(packet[6]) << 8) | packet[7];
        if (ts < 270000 && last > 2000000000u) {
            log::ilog_info("RTP timestamp looped!\n");
            ++wraps;
        }
        last = ts;
        return (std::uint64_t(wraps) << 32) + ts;
    }
};

// The sequence number as sent (big-endian).
inline std::uint16_t SequenceNumber(const std::uint8_t* packet)
{
    return static_cast<std::uint16_t>((packet[2] << 8) | packet[3]);
}

// Sequence numbers: Read learns from the first two packets whether the camera
// sends them in little-endian order instead (parsers that take them as sent
// read SequenceNumber); Continues and Store check them against the last.
struct Sequence {
    std::uint16_t last = 0;
    bool known = false;
    int mode = 0; // 0 undecided, 1 big-endian, 2 little-endian

    std::uint16_t Read(const std::uint8_t* packet)
    {
        const std::uint16_t be = SequenceNumber(packet);
        if (mode == 2)
            return static_cast<std::uint16_t>((packet[3] << 8) | packet[2]);
        if (mode == 0 && known) {
            if (static_cast<std::uint16_t>(be - last) < 256) {
                mode = 1;
            } else {
                mode = 2;
                last = static_cast<std::uint16_t>((last >> 8) | (last << 8));
                return static_cast<std::uint16_t>((packet[3] << 8) | packet[2]);
            }
        }
        return be;
    }
    // True when `seq` follows the last number or repeats it.
    bool Continues(std::uint16_t seq) const
    {
        return !known || seq == static_cast<std::uint16_t>(last + 1) || seq == last;
    }
    void Store(std::uint16_t seq)
    {
        last = seq;
        known = true;
    }
    void Reset()
    {
        last = 0;
        known = false;
        mode = 0;
    }
};

} // namespace mrv::pellworth::rtp
