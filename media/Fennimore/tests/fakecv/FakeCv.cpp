// A stand-in kernel library for the analytics tests: its foreground is the
// picture's own luma (255 stays foreground, anything else is background),
// and its barrier reports the last centre's x when an object crosses the
// middle column from left to right. Built in variants that offer other
// version ranges or lack an entry point.
#include <cstdint>
#include <cstring>
#include <vector>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

#ifndef FAKE_LO
#define FAKE_LO 1
#endif
#ifndef FAKE_HI
#define FAKE_HI 1
#endif

namespace {
struct Det {
    int w, h, colour, aw, ah;
    std::vector<std::uint8_t> fg;
};
struct Pt {
    std::int32_t x, y;
};
} // namespace

extern "C" __attribute__((visibility("default"))) int fake_check_calls;
int fake_check_calls = 0;
extern "C" __attribute__((visibility("default"))) int fake_last_init_args[6];
int fake_last_init_args[6] = {};

FAKE_EXPORT int MRV_DLLAPI_GetVersion(int* lo, int* hi)
{
    *lo = FAKE_LO;
    *hi = FAKE_HI;
    return 0;
}

FAKE_EXPORT void* MRV_MOTTDET_Init(int w, int h, int, int colour, int aw, int ah, float, int c, int d, int a, int b, int last)
{
    const int args[6] = {a, b, c, d, last, colour};
    std::memcpy(fake_last_init_args, args, sizeof args);
    return new Det{w, h, colour, aw, ah, std::vector<std::uint8_t>(static_cast<std::size_t>(aw) * ah, 0)};
}

FAKE_EXPORT int MRV_MOTTDET_AddImage(void* handle, const std::uint8_t* frame, int pitch)
{
    auto* d = static_cast<Det*>(handle);
    const int step = d->colour == 4 ? 2 : d->colour == 5 ? 1 : 3;
    for (int y = 0; y < d->ah; ++y)
        for (int x = 0; x < d->aw; ++x) {
            const int sx = x * d->w / d->aw, sy = y * d->h / d->ah;
            d->fg[static_cast<std::size_t>(y) * d->aw + x] = frame[sy * pitch + sx * step] == 255 ? 255 : 0;
        }
    return 0;
}

FAKE_EXPORT int MRV_MOTTDET_GetMRVOFImage(void* handle, std::uint8_t* image, int pitch)
{
    auto* d = static_cast<Det*>(handle);
    for (int y = 0; y < d->ah; ++y)
        std::memcpy(image + y * pitch, &d->fg[static_cast<std::size_t>(y) * d->aw], static_cast<std::size_t>(d->aw));
    return 0;
}

FAKE_EXPORT int MRV_MOTTDET_GetImageRGB(void*, std::uint8_t*, int) { return 0; }
FAKE_EXPORT int MRV_MOTTDET_GetMRV32fImage(void*, float*, int) { return 0; }
FAKE_EXPORT void MRV_MOTTDET_Finalize(void* handle) { delete static_cast<Det*>(handle); }

FAKE_EXPORT void* MRV_VBARRIER_Init(int, int) { return new int(0); }
FAKE_EXPORT void MRV_VBARRIER_AddRegion(void*, const Pt*, int, int) {}
FAKE_EXPORT void MRV_VBARRIER_AddCondition(void*, int, int, int) {}
#ifndef FAKE_NO_CHECK
FAKE_EXPORT std::int16_t MRV_VBARRIER_CheckConditions(void*, const Pt* prev, const Pt* last)
{
    ++fake_check_calls;
    return prev->x < 160 && last->x >= 160 ? static_cast<std::int16_t>(last->x) : static_cast<std::int16_t>(-1);
}
#endif
FAKE_EXPORT void MRV_VBARRIER_Finalize(void* handle) { delete static_cast<int*>(handle); }
