#pragma once
// Motion detection: measures how much the picture changes inside up to 20
// rectangular areas and reports, after every analysed frame, the largest
// mean difference of any cell between a running-average background and the
// frame, as a metadata record (kind 7, payload one float32 level 0..255).
// The picture is not changed and no threshold is applied. Only runs while
// enabled.
#include "mrv/fennimore/IVideoFilter.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace mrv::fennimore {

// Rectangle in thousandths of the frame width and height.
struct MRV_RECT {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};

#pragma pack(push, 1)
struct MotionPropsHeader {
    std::uint8_t areas;       // 0 = the whole frame
    std::uint8_t sensitivity; // kept, not used here
    std::uint8_t show;        // kept, not used here
    std::uint8_t rate;        // analyses per second (0 = 2)
};
struct MotionRecord {
    std::int32_t kind;
    std::int32_t payloadLength;
    float level;
};
#pragma pack(pop)

class MRV_FIMotDetection : public BaseVideoFilter {
public:
    static constexpr int kMaxAreas = 20;
    static constexpr int kMaxAnalysisWidth = 160;

    MRV_FIMotDetection();
    int Initialize(const FrameHeader* header) override;
    int Transform() override;
    // Size 0 clears the areas (whole frame). Otherwise a MotionPropsHeader and
    // up to 20 areas of 4 x int32; areas beyond the block are not read. A
    // block shorter than its header is refused with 1.
    int SetFilterProps(const void* props, int size) override;

    // Capture time (100-nanosecond units) of the frame about to be
    // transformed; from then on elapsed time comes from the stamps, and every
    // frame is analysed, until the next Initialize.
    void SetTimeStamp(std::uint64_t stamp);
    // Areas in thousandths; they apply at the next Initialize.
    void SetAreas(const MRV_RECT* areas, int count);

    // Millisecond tick source (monotonic by default; tests set one).
    void setTickSource(std::function<std::uint32_t()> ticks) { _ticks = std::move(ticks); }
    int analysisWidth() const { return _aw; }
    int analysisHeight() const { return _ah; }
    int intervalMs() const { return _interval; }
    float lastLevel() const { return _record.level; }
    // Analysis rectangles (x0, y0, x1, y1 in analysis pixels).
    const std::vector<MRV_RECT>& analysisAreas() const { return _pixelAreas; }

private:
    void buildAreas();
    void toGrey();

    std::uint64_t _stamp = 0;
    std::uint64_t _prevStamp = 0;
    bool _haveStamp = false;
    MRV_RECT _areas[kMaxAreas] = {};
    int _areaCount = 0;
    std::uint32_t _lastTick = 0;
    int _interval = 500;
    std::vector<MRV_RECT> _pixelAreas;
    std::vector<float> _background;
    std::vector<std::uint8_t> _grey;     // grey copy of a picture no wider than the analysis (not YV12)
    std::vector<std::uint8_t> _analysis; // analysis-size image when resized
    std::vector<std::uint8_t> _mask;
    const std::uint8_t* _analysisPtr = nullptr;
    int _analysisPitch = 0;
    int _aw = 0;
    int _ah = 0;
    std::uint8_t _rate = 2;
    std::uint8_t _show = 0;
    std::uint8_t _sensitivity = 0;
    bool _initialised = false;
    bool _resized = false;
    bool _firstDone = false;
    MotionRecord _record{FILTER_ID_MOTION, 4, 0.0f};
    std::function<std::uint32_t()> _ticks;
};

} // namespace mrv::fennimore
