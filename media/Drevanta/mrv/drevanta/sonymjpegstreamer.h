#pragma once
// HTTP stream client that also reads codec hints from the camera path
// ("/h264", "videocodec=", "forcecodec=").
#include "mrv/drevanta/AxisMJPGStreamer.h"

namespace mrv::drevanta {

class sonymjpegstreamer : public AxisMJPGStreamer {
public:
    sonymjpegstreamer() = default;
    void SetVideoCodec(std::int32_t codec) { props_.vcodec = codec; }

    // Applies the codec hints to `path` (shortened in place); returns the
    // video codec id found, or 0 when there was no hint.
    static std::int32_t ApplyCodecHints(std::string& path);

protected:
    std::int32_t OnConnect() override;
    std::int32_t AudioNameHook(const char* name) override;
};

} // namespace mrv::drevanta
