/*
 * Holds the header, progress and frame-lookup arithmetic for AVI exports. FrameAt may move the
 * caller's clock forward, so the caller must go on with the changed time.
 */
#include "avi/ExportCommon.h"

#include "avi/mAVIDecs.h"

#include "recording/CRecording.h"

#include <cmath>

namespace mrv::avi {

QByteArray BitmapInfoHeader(std::int32_t width, std::int32_t height, std::uint32_t compression, const QByteArray& extra)
{
    QByteArray r;
    putU32(r, static_cast<std::uint32_t>(40 + extra.size()));
    putU32(r, static_cast<std::uint32_t>(width));
    putU32(r, static_cast<std::uint32_t>(height));
    putU16(r, 1);
    putU16(r, 24);
    putU32(r, compression);
    // Multiplied in 64 bits, then cut to the 32-bit field; 352 x 288 gives 304128.
    putU32(r, static_cast<std::uint32_t>(static_cast<std::int64_t>(width) * height * 3));
    r.append(QByteArray(16, '\0'));
    return r + extra;
}

int ProgressOf(std::int64_t t, std::int64_t first, std::int64_t last)
{
    if (last == first)
        return 0;
    return static_cast<int>(std::nearbyint(100.0 * static_cast<double>(t - first) / static_cast<double>(last - first)));
}

std::int32_t FrameAt(mrv::brennix::CRecording& reader, std::int64_t& t, bool update, std::int32_t shown)
{
    const std::int32_t u = reader.GetFrameIndexByDateUTC(t, update);
    if (u != 0 || shown <= 0)
        return u;
    // Both stay 0 if the reader fills in nothing, which then counts as no next frame.
    std::int32_t size = 0;
    std::int64_t next = 0;
    reader.GetImageDataUTC(shown + 1, size, next);
    if (size <= 0 || next <= t)
        return 0;
    constexpr std::int64_t kGap = 5000 * 10000; // 5 s in FILETIME ticks
    // Without `update` the shown frame is held through a gap of any length.
    if (update && next - t > kGap) {
        t = next;
        return shown + 1;
    }
    return shown;
}

} // namespace mrv::avi
