#pragma once
// What the virtual barrier and abandoned-object filters share: a 320 x 240
// foreground image from the analytics kernels, blob extraction, a 50-slot
// object tracker, exclusion polygons and optional drawing into the picture.
#include "mrv/fennimore/IVideoFilter.h"
#include "mrv/fennimore/KernelLoaders.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mrv::fennimore {

struct MRV_RECTL {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return left >= right || top >= bottom; }
};

class ObjectAnalyticsFilter : public BaseVideoFilter {
public:
    static constexpr int kAnalysisWidth = 320;
    static constexpr int kAnalysisHeight = 240;
    static constexpr int kSlots = 50;
    static constexpr int kMaxBlobs = 50;

    int Initialize(const FrameHeader* header) override;
    int Transform() override;

    // Rectangle area counted inclusively: (right - left + 1) x (bottom - top + 1).
    static long RectArea(const MRV_RECTL& r);

    // Where the kernel library is loaded from (absolute path); by default
    // the installation's library folder.
    void setKernelLibrary(const std::string& path);
    int showMode() const { return _show; }
    // Object slots (for tests and drawing).
    const MRV_RECTL& slotRect(int i) const { return _slots[static_cast<std::size_t>(i)].rect; }
    int slotCentres(int i) const { return _slots[static_cast<std::size_t>(i)].count; }
    int detectedCount() const { return static_cast<int>(_detected.size()); }

protected:
    struct Polygon {
        std::vector<MRV_POINT> points; // thousandths
    };
    struct Slot {
        MRV_RECTL rect;
        std::vector<MRV_POINT> centres;
        int count = 0;
        bool reported = false;
        bool matched = false;
    };

    explicit ObjectAnalyticsFilter(int centreCapacity, bool predict);

    // Parses the shared part of the props; returns the offset after it, or
    // -1 when the block is too short for what it claims.
    int parseCommon(const std::uint8_t* block, int size);
    virtual int _intilibs();
    virtual void _initConditions() {}
    virtual void _checkconditions() = 0;
    virtual void drawOverlays() = 0;
    virtual int motionLastArgument() const = 0;
    void _reset();
    void _initMotDet();
    void _initActiveMask();
    void _GetCurrentRects();
    void _trackrects();
    void sendRecord(std::int32_t kind, std::int16_t value);

    // Drawing into the 24-bit drawing image (frame coordinates).
    void drawLine(int x0, int y0, int x1, int y1, std::uint32_t colour);
    void drawRect(const MRV_RECTL& analysisRect, std::uint32_t colour);
    void fillPolygon(const std::vector<MRV_POINT>& framePoints, std::uint32_t colour);
    void outlinePolygon(const std::vector<MRV_POINT>& framePoints, std::uint32_t colour);
    std::vector<MRV_POINT> toFrame(const Polygon& p) const;
    static std::uint32_t slotColour(int slot);
    void _DrawRects(bool onlyTracked);
    void _DrawExclRegions();

    // Props.
    std::int32_t _a = 8, _b = 20;
    std::int16_t _c = 8, _d = 200;
    std::int32_t _show = 0;
    std::vector<Polygon> _exclusions;

    IMOTTDET _motion;
    void* _motionHandle = nullptr;
    bool _initialised = false;
    float _sx = 1, _sy = 1;
    std::vector<std::uint8_t> _foreground; // 320 x 240
    std::vector<std::uint8_t> _exclMask;   // frame size, 255 inside an exclusion polygon
    std::vector<std::uint8_t> _drawing;    // frame size, 24-bit, bytes B, G, R
    std::vector<MRV_RECTL> _detected;
    std::vector<Slot> _slots;
    int _capacity;
    bool _predict;
    int _lastFilled = -1;
};

} // namespace mrv::fennimore
