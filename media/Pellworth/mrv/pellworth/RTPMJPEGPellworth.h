#pragma once
// JPEG over RTP (RFC 2435): each frame is rebuilt as a complete JPEG file
// from the main header, the restart and quantisation table headers and the
// scan data, with the standard Huffman tables.
//
// ReceiveSample(header unused, data = RTP packet, length = payload bytes
// after the 12-byte header).
#include "mrv/pellworth/MRV_Pellworth.h"
#include "mrv/pellworth/RtpCommon.h"

#include <vector>

namespace mrv::pellworth {

class RTPMJPEGPellworth : public MRV_Pellworth {
public:
    RTPMJPEGPellworth();
    ~RTPMJPEGPellworth() override;
    int ReceiveSample(void* header, void* data, int length) override;
    int Initialize() override;
    int GetSampleFormat() override { return 0; }

    // The 128 bytes of the two tables made from a quality factor below 128
    // (luminance, then chrominance, zig-zag order).
    static std::vector<std::uint8_t> MakeTables(int q);
    // Appends a JPEG header (SOI, DQT, DRI, SOF0, DHT, SOS) to `out`.
    static void MakeHeader(std::vector<std::uint8_t>& out, int type, int width, int height,
                           const std::uint8_t* luma, const std::uint8_t* chroma, int precision, int restartInterval);

protected:
    int ParseSample() override { return DeliverNext(); }

private:
    CBufferedFrame* slot_ = nullptr;
    rtp::Timestamps ts_;
    rtp::Sequence seq_;
    bool started_ = false;
    std::vector<std::uint8_t> tables_; // the quantisation tables of the stream
    std::vector<std::uint8_t> header_; // scratch for the JPEG header
};

} // namespace mrv::pellworth
