#pragma once
// The playback windows of the other modes (the navigator, the smart search)
// live in libraries above this one: the program registers how each kind is
// made, and the recordings list, the start and the play-mode keys make them
// through here. A kind nobody registered gets the plain window that shows
// the recording's first picture and its fields.
#include "playback/frmPlayerWindow.h"

#include <functional>

namespace mrv::player {

using PlaybackWindowMaker = std::function<PlaybackWindow*()>;
// nullptr: the plain window again.
void setPlaybackWindowMaker(frmPlayerWindow::Kind kind, PlaybackWindowMaker maker);
// A new window of `kind` (Mosaic or SmartSearch) that deletes itself when it
// closes.
PlaybackWindow* NewPlaybackWindow(frmPlayerWindow::Kind kind);

} // namespace mrv::player
