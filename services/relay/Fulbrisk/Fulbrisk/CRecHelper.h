#pragma once
// A recording of a web session: its limits, description values, motion
// samples and frames. Times are FILETIME values (100 ns ticks since 1601).
#include "Fulbrisk/CHelperBase.h"

namespace mrv::fulbrisk {

class CRecHelper : public CHelperBase {
public:
    static constexpr const char* kProgId = "Fulbrisk.CRecHelper";
    CRecHelper() : CHelperBase("CRecHelper") {}

    std::int32_t OpenRecording(std::int32_t recording);
    std::int32_t GetLimits(std::int64_t& start, std::int64_t& end, std::int32_t& frames);

    // Motion graph: whether the recording has motion samples, the level
    // threshold and the sample count of a track.
    std::int32_t get_MotionGraph();
    double get_MotionThreshold();
    std::int32_t get_MotionSamples(std::int32_t track);
    // One sample; `level` is nothing when the server gives no 4-byte float.
    std::int32_t GetMotionSample(std::int32_t track, std::int32_t sample, std::optional<float>& level,
                                 std::int64_t& time);

    std::string GetMask();
    std::int32_t GetDewarpFactor();
    std::string GetResConv();
    // Not 0 when frame 0 holds the decoder configuration.
    std::int32_t get_Config();

    // Frame `frame` (1 is the first picture, 0 the configuration frame);
    // `data` is nothing when the server gives no byte array.
    std::int32_t GetFrame(std::int32_t frame, std::optional<Bytes>& data, std::int64_t& time, std::int32_t& type);
    // The number of the frame shown at `time`.
    std::int32_t FindFrame(std::int64_t time);
};

} // namespace mrv::fulbrisk
