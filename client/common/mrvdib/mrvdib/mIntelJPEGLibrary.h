#pragma once
// A JPEG picture in memory decoded straight into a cDIBSection (bottom-up,
// blue-green-red, rows padded to 4 bytes), as the map windows show their
// pictures. Grey pictures come out as grey 24-bit pixels.
#include <cstdint>
#include <functional>

namespace mrv::client {
class cDIBSection;
}

namespace mrv::client::mIntelJPEGLibrary {

// True when the whole picture was decoded into the section. The section is
// made at the picture's size first; after a decoding error it stays made
// with its pixels undefined.
// A decoder that cannot start shows a warning box with its status and
// decodes nothing.
bool DecodeJPEGBuffer(cDIBSection& dib, const std::uint8_t* jpeg, std::int32_t count);

// How the decoder's start is checked (0: it starts, else the failure's
// status); empty restores the JPEG library's own check. For tests that need
// a decoder that cannot start.
void setDecoderStart(std::function<std::int32_t()> start);

} // namespace mrv::client::mIntelJPEGLibrary
