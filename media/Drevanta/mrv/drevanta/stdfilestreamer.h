#pragma once
// Plays a local file, or a numbered series of files, as if it were a camera
// stream: the bytes go to the video sink unchanged, in blocks. URL query:
// FPS, LOOP, INC_EXT (a format with one integer conversion), INC_START and
// VFORMAT (MPEG4, MJPEG, H264, MXPEG).
#include "mrv/drevanta/Drevanta.h"

#include <thread>

namespace mrv::drevanta {

class stdfilestreamer : public MRV_Drevanta {
public:
    stdfilestreamer();
    ~stdfilestreamer() override;

    std::int32_t IsVideoEnabled() override { return 1; }
    const std::string& fileName() const { return fileName_; }
    // True when `format` holds exactly one integer conversion and nothing
    // else that printf would read.
    static bool ValidSeriesFormat(const std::string& format);

protected:
    std::int32_t OnConnect() override;
    void OnDisconnect() override;
    std::int32_t OnStart() override;

private:
    void read();

    std::string fileName_;
    std::string incExt_;
    std::int32_t loop_ = 0;
    std::int32_t incStart_ = 0;
    Event stop_{true}, start_;
    std::thread thread_;
};

} // namespace mrv::drevanta
