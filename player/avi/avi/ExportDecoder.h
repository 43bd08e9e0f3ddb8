#pragma once
// Sets up the exports' decoder for a recording's video format and decodes
// its sample frame (JPEG: the start frame; MPEG-4 and H.264: frame 1 after
// the stream's set-up data; H.263: frame 1, deinterlaced above 352 x 288).
#include <cstdint>

class CMorvaneVideoDec;

namespace mrv::brennix {
class CRecording;
}
namespace mrv::client {
class CMRVM4Dib;
}

namespace mrv::avi {

// True when the sample frame decoded into `picture`. `colour`: the
// decoder's output colour (its BGR gives bytes R, G, B; its RGB bytes
// B, G, R, the order of the pictures windows draw).
bool SetUpExportDecoder(CMorvaneVideoDec& decoder, mrv::brennix::CRecording& reader, std::int32_t startFrame,
                        short flags, mrv::client::CMRVM4Dib& picture, short colour = 1);

} // namespace mrv::avi
