#pragma once
// Fisheye dewarp: four perspective views, one per quadrant, looking in four
// directions 90 degrees apart (view 0 top-left, 1 top-right, 2 bottom-right,
// 3 bottom-left), and a small copy of the fisheye circle in the middle with
// the outlines of the views. The geometry is computed into coordinate maps
// when props arrive or the format changes; each frame is then remapped.
#include "mrv/fennimore/IVideoFilter.h"

#include <vector>

namespace mrv::fennimore {

#pragma pack(push, 1)
struct HemisphericProps {
    std::int32_t mode; // 0 off, 1 views as seen, 2 views turned by 180 degrees
    float pan;         // of view 0, degrees
    float tilt;        // of the views, degrees
    float hfov;        // horizontal field of view, degrees (0 = from the vertical one)
    float vfov;        // vertical field of view, degrees (0 = from the horizontal one)
    float k;           // circle scale: the circle's diameter is H / k pixels
};
#pragma pack(pop)
static_assert(sizeof(HemisphericProps) == 24);

class MRV_FIHemispheric : public BaseVideoFilter {
public:
    MRV_FIHemispheric();
    int Initialize(const FrameHeader* header) override;
    int Transform() override;
    // Exactly 24 bytes, else ignored (0). Refused with 1: a mode other than
    // 0..2, a circle scale that is not a positive finite number, fields of
    // view that are negative, not finite or not below 180 degrees.
    int SetFilterProps(const void* props, int size) override;

    // Figures of the last build.
    int gridColumns() const { return _S; }
    int gridRows() const { return _G; }
    int insetWidth() const { return _iw; }
    int insetHeight() const { return _ih; }
    float builtHfov() const { return _builtH; }
    float builtVfov() const { return _builtV; }

private:
    bool build();

    HemisphericProps _props{0, 0, 0, 0, 0, 1.0f};
    bool _rebuild = false;
    bool _built = false;
    int _W = 0, _H = 0;
    int _S = 0, _G = 0, _iw = 0, _ih = 0;
    float _builtH = 0, _builtV = 0;
    // Per view: full-size maps (W/2 x H/2) and chroma maps.
    std::vector<float> _mapX[4], _mapY[4], _cmapX[4], _cmapY[4];
    int _cmapW = 0, _cmapH = 0;
    // Working planes: luma/packed and chroma of the source and the output.
    std::vector<std::uint8_t> _src, _out, _inset, _insetMask;
};

} // namespace mrv::fennimore
