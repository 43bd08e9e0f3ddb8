// The zoom window of the playback window: the region of the shown picture
// around the pointer, refreshed with every shown frame and as the pointer
// moves over the picture.
#include "playback/frmVideoPlayer.h"

#include "playback/PlaybackGeometry.h"

#include "MorvaneCamControl/CMorvaneCamCtrl.h"
#include "liveviewer/frmZoom.h"

#include <QCursor>

namespace mrv::player {

void frmVideoPlayer::UpdateZoomWindow()
{
    mrv::client::frmZoom* zoom = ZoomWindow.data();
    if (zoom == nullptr || imageWidth_ <= 0 || imageHeight_ <= 0)
        return;
    if (const auto centre = PlaybackGeometry::zoomCentre(mapFromGlobal(QCursor::pos()), pictureRect_,
                                                         QSize(imageWidth_, imageHeight_),
                                                         QSize(zoom->ZoomAreaWidth(), zoom->ZoomAreaHeight())))
        zoom->RefreshFrom(*CImg, *centre);
}

} // namespace mrv::player
