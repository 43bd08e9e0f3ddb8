// Constants and small helpers shared by the parts of the camera control.
#pragma once

#include "mrv/fennimore/MRV_FIAbandonedObjs.h"
#include "mrv/fennimore/MRV_FIDigitalZoom.h"
#include "mrv/fennimore/MRV_FIEqualizer.h"
#include "mrv/fennimore/MRV_FIHemispheric.h"
#include "mrv/fennimore/MRV_FILevels.h"
#include "mrv/fennimore/MRV_FIMaskZone.h"
#include "mrv/fennimore/MRV_FIMirror.h"
#include "mrv/fennimore/MRV_FIMotDetection.h"
#include "mrv/fennimore/MRV_FITextOverlay.h"
#include "mrv/fennimore/MRV_FIVideoDelay.h"
#include "mrv/fennimore/MRV_FIVirtualBarrier.h"
#include "mrv/qtpost/CrossThread.h"
#include "mrv/url/Url.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QVariant>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>

namespace mrv::drevanta {}
namespace mrv::pellworth {}
namespace mrv::pesgrove {}
namespace mrv::orwenna {}

namespace mrv::camctrl::detail {

namespace drv = mrv::drevanta;
namespace pel = mrv::pellworth;
namespace pes = mrv::pesgrove;
namespace orw = mrv::orwenna;

// Posts from the pipeline threads to the control go through the suite's
// one cross-thread hand-over (the thread checker's suppressions name it).
using mrv::qtpost::invokeAcrossThreads;
using mrv::qtpost::postAcrossThreads;

// Extents of the saved form are in HIMETRIC (0.01 mm).
inline int toHimetric(int pixels, int dpi)
{
    return dpi > 0 ? static_cast<int>(std::lround(pixels * 2540.0 / dpi)) : pixels;
}

inline int toPixels(int himetric, int dpi)
{
    return dpi > 0 ? static_cast<int>(std::lround(himetric * dpi / 2540.0)) : himetric;
}

// The address as traced: without a user:password@ part.
inline std::string traceUrl(const QString& url)
{
    return mrv::url::withoutCredentials(url.toStdString());
}

// The filters the renderer set-up manages, in the order they are appended:
// wanted bit, filter id of the kept props (-1: built from members), factory.
namespace fi = mrv::fennimore;
struct FilterSlot {
    std::uint32_t bit;
    short id;
    fi::IVideoFilter* (*make)();
};
template <class T> fi::IVideoFilter* makeFilter() { return new T; }
inline constexpr FilterSlot kSlots[] = {
    {0x10, -1, makeFilter<fi::MRV_FIEqualizer>},      {0x08, -1, makeFilter<fi::MRV_FILevels>},
    {0x01, 7, makeFilter<fi::MRV_FIMotDetection>},    {0x100, 2, makeFilter<fi::MRV_FIVideoDelay>},
    {0x02, -1, makeFilter<fi::MRV_FIMirror>},         {0x20, 9, makeFilter<fi::MRV_FIVirtualBarrier>},
    {0x80, 10, makeFilter<fi::MRV_FIAbandonedObjs>},  {0x40, 1, makeFilter<fi::MRV_FITextOverlay>},
    {0x200, 3, makeFilter<fi::MRV_FIHemispheric>},    {0x400, 4, makeFilter<fi::MRV_FIDigitalZoom>},
    {0x800, 5, makeFilter<fi::MRV_FIMaskZone>},
};
inline constexpr int kEqualizerSlot = 0, kLevelsSlot = 1, kMirrorSlot = 4, kDeinterlaceSlot = 11;

inline int slotOfId(short id)
{
    for (int i = 0; i < static_cast<int>(std::size(kSlots)); ++i)
        if (kSlots[i].id == id)
            return i;
    return -1;
}

inline bool byteArrayOf(const QVariant& v, QByteArray& out)
{
    if (v.typeId() != QMetaType::QByteArray)
        return false;
    out = v.toByteArray();
    return true;
}

} // namespace mrv::camctrl::detail
