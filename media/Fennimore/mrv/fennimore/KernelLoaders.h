#pragma once
// The kernel groups of the analytics library and their loaders. Only the
// motion-detection and barrier groups are loaded by the filters; the other
// loaders exist for the groups' entry points but are never loaded.
#include "mrv/fennimore/MRVDLLBase.h"

#include <cstdint>

namespace mrv::fennimore {

struct MRV_POINT {
    std::int32_t x;
    std::int32_t y;
};

// Motion detection: foreground images of a frame sequence.
class IMOTTDET : public MRVDLLBase {
public:
    int ResolveEntryPoints(int version) override;

    void* (*MRV_MOTTDET_Init)(int width, int height, int stride, int colour, int aw, int ah, float reserved, int c,
                              int d, int a, int b, int last) = nullptr;
    int (*MRV_MOTTDET_AddImage)(void* handle, const std::uint8_t* frame, int pitch) = nullptr;
    void (*MRV_MOTTDET_Finalize)(void* handle) = nullptr;
    int (*MRV_MOTTDET_GetImageRGB)(void* handle, std::uint8_t* image, int pitch) = nullptr;
    int (*MRV_MOTTDET_GetMRVOFImage)(void* handle, std::uint8_t* image, int pitch) = nullptr;
    int (*MRV_MOTTDET_GetMRV32fImage)(void* handle, float* image, int pitch) = nullptr;
};
using MottionDet_DLL = IMOTTDET;

class IRECTTRACK : public MRVDLLBase {
public:
    int ResolveEntryPoints(int version) override;
    void* MRV_RECTTRACK_PredictFromRects = nullptr;
    void* MRV_RECTTRACK_IdentifyRects = nullptr;
    void* MRV_RECTTRACK_ResetHistory = nullptr;
    void* MRV_RECTTRACK_Initialize = nullptr;
    void* MRV_RECTTRACK_Finalize = nullptr;
};
using RectTrack_DLL = IRECTTRACK;

class IGRADDET : public MRVDLLBase {
public:
    int ResolveEntryPoints(int version) override;
    void* MRV_GRADDET_Init = nullptr;
    void* MRV_GRADDET_Calculate = nullptr;
    void* MRV_GRADDET_GetSobelRGB = nullptr;
    void* MRV_GRADDET_GetPhaseRGB = nullptr;
    void* MRV_GRADDET_GetMask = nullptr;
    void* MRV_GRADDET_Finalize = nullptr;
};
using GradientDet_DLL = IGRADDET;

class ISEGDET : public MRVDLLBase {
public:
    int ResolveEntryPoints(int version) override;
    void* MRV_SEGDET_Initialize = nullptr;
    void* MRV_SEGDET_Calculate = nullptr;
    void* MRV_SEGDET_Finalize = nullptr;
};
using SegmentDet_DLL = ISEGDET;

// Virtual barrier: region conditions on an object's movement.
class IVBARRIER : public MRVDLLBase {
public:
    int ResolveEntryPoints(int version) override;

    void* (*MRV_VBARRIER_Init)(int width, int height) = nullptr;
    void (*MRV_VBARRIER_AddRegion)(void* handle, const MRV_POINT* points, int count, int id) = nullptr;
    void (*MRV_VBARRIER_AddCondition)(void* handle, int c1, int c2, int c0) = nullptr;
    std::int16_t (*MRV_VBARRIER_CheckConditions)(void* handle, const MRV_POINT* previous, const MRV_POINT* last) = nullptr;
    void (*MRV_VBARRIER_Finalize)(void* handle) = nullptr;
};
using VirtualBarrier_DLL = IVBARRIER;

} // namespace mrv::fennimore
