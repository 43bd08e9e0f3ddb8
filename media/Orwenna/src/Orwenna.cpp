#include "mrv/orwenna/Orwenna.h"

#include "mrv/orwenna/OrwennaSoftware.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <new>

namespace mrv::orwenna {

namespace {

constexpr int kGdiPlusFormats[] = {1, 0, 2, 7};
constexpr int kDirectDrawFormats[] = {5, 4, 7};
constexpr int kGdiFormats[] = {1, 0, 7};
constexpr int kDirect2DFormats[] = {5, 4, 7};
constexpr int kDirect3DFormats[] = {5, 4, 7};
constexpr int kNullFormats[] = {5, 4, 1, 0, 2, 7};

// The kinds, named after the display technologies they stand in for: the
// colour codes each takes (bit n: code n) and its scaling. The bitmap kinds
// stretch with nearest pixels (GDI) or smooth filtering (GDI+); Direct2D
// interpolates linearly; Direct3D stretches without filtering; DirectDraw
// uses the fast bilinear stretch; the null kind holds a buffer and shows
// nothing.
struct Kind {
    int type;
    const int* formats;
    unsigned accepted;
    int scaling;
    bool show;
};
constexpr Kind kKinds[] = {
    {0, kGdiPlusFormats, 0x4Fu, SWS_BICUBIC, true},
    {1, kDirectDrawFormats, 0x35u, SWS_FAST_BILINEAR, true},
    {3, kGdiFormats, 0x03u, SWS_POINT, true},
    {4, kDirect2DFormats, 0x30u, SWS_BILINEAR, true},
    {5, kDirect3DFormats, 0x30u, SWS_POINT, true},
    {6, kNullFormats, 0x3Fu, SWS_POINT, false},
};

} // namespace

MRV_Orwenna* CreateRender(int type, OrwennaWindow* window)
{
    for (const Kind& kind : kKinds) {
        if (kind.type != type)
            continue;
        MRV_Orwenna* r = new (std::nothrow) OrwennaSoftware(kind.formats, kind.accepted, kind.scaling, kind.show);
        if (r)
            r->SetOutputWindow(window);
        return r;
    }
    return nullptr;
}

void DeleteRender(MRV_Orwenna* renderer)
{
    delete renderer;
}

} // namespace mrv::orwenna
