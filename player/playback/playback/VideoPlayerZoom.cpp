// The zoom window of the playback window: the region of the shown picture
// around the pointer, refreshed with every shown frame and as the pointer
// moves over the picture.
#include "playback/frmVideoPlayer.h"

#include "MorvaneCamControl/CMorvaneCamCtrl.h"
#include "liveviewer/frmZoom.h"

#include <QCursor>

#include <algorithm>
#include <cmath>

namespace mrv::player {

void frmVideoPlayer::UpdateZoomWindow()
{
    mrv::client::frmZoom* zoom = ZoomWindow.data();
    if (zoom == nullptr || imageWidth_ <= 0 || imageHeight_ <= 0)
        return;
    const QPoint at = mapFromGlobal(QCursor::pos());
    const QRect& r = pictureRect_;
    if (!r.contains(at))
        return;
    // The picture pixel under the pointer (the rectangle counts both edges).
    const double px = static_cast<double>(at.x() - r.left()) * imageWidth_ / (r.right() - r.left() + 1);
    const double py = static_cast<double>(at.y() - r.top()) * imageHeight_ / (r.bottom() - r.top() + 1);
    const int w = zoom->ZoomAreaWidth(), h = zoom->ZoomAreaHeight();
    // Near an edge the region stops at the edge instead of leaving the picture.
    const int x = std::min(std::max(static_cast<int>(std::nearbyint(px)), w / 2), imageWidth_ - w / 2);
    const int y = std::min(std::max(static_cast<int>(std::nearbyint(py)), h / 2), imageHeight_ - h / 2);
    zoom->RefreshFrom(*CImg, QPoint(x, y));
}

} // namespace mrv::player
