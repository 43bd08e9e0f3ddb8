#pragma once
// The picture format exchanged by decoders, filters, renderers and the
// controls: a bitmap information header followed by one colour entry, 44
// bytes, little-endian and packed.
#include <cstdint>

namespace mrv::pesgrove {

#pragma pack(push, 1)
struct FrameHeader {
    std::uint32_t biSize = 40;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;
    std::uint16_t biPlanes = 1;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0; // colour code, below
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
    std::uint32_t colour = 0;
};
#pragma pack(pop)
static_assert(sizeof(FrameHeader) == 44);

// Colour codes of the pipeline. The 24- and 32-bit names follow the bitmap
// convention: "RGB" is a pixel word 0x00RRGGBB, so its bytes in memory are
// B, G, R (, X); "BGR" is the reverse byte order.
enum ColourCode : int {
    kColourRGB = 0,
    kColourBGR = 1,
    kColourRGB32 = 2,
    kColourBGR32 = 3,
    kColourYUY2 = 4,   // packed 4:2:2, Y0 U Y1 V
    kColourYV12 = 5,   // planar 4:2:0: Y, then V and U at half pitch and height
    kColourGray = 6,
    kColourUnsupported = 7, // also ends format lists
};

// Decoder format codes.
enum DecoderFormat : int {
    kFormatJPEG = 0,
    kFormatMPEG4 = 1,
    kFormatH263 = 2,
    kFormatH264 = 3,
    kFormatMxPEG = 4,
    kFormatUnknown = 5,
    kFormatMPEG2 = 6,
    kFormatH265 = 7,
};

// Bytes per line of a picture `width` pixels wide in `colour` (luma line for
// the planar format); 0 for an unsupported code.
int DefaultPitch(int colour, int width);
// Bytes of a whole picture with `pitch` bytes per line; 0 when unsupported.
std::uint32_t ImageSize(int colour, int pitch, int height);

} // namespace mrv::pesgrove
