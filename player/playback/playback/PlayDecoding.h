#pragma once
// What a playback window keeps while its frames are decoded on its decoder
// thread (while it plays, and for every move while it is stopped or
// paused): the decoder, the plan of what is asked of it, and which of its
// pictures the window waits for and shows.
#include "playback/PlaybackDecodePlan.h"
#include "playback/PlaybackDecoder.h"

#include <QByteArray>

#include <cstdint>
#include <memory>

namespace mrv::player {

struct PlayDecoding {
    using Picture = std::shared_ptr<const PlaybackDecoder::Picture>;

    // Set up at binding: the decoder's format code and what sets it up.
    int format = 0;
    QByteArray config;

    std::unique_ptr<PlaybackDecoder> worker;
    // The decoder thread cannot serve this recording (set-up failed, the
    // pictures changed size): the window decodes itself.
    bool unusable = false;
    // The jobs sent, the frames asked for, the pictures kept.
    PlaybackDecodePlan plan;
    // The frame the window is at whose picture has not come (0: none).
    std::int32_t pending = 0;
    // The frame whose picture the window shows (0: none from the thread).
    std::int32_t presented = 0;
    // The play step is moving the window (its moves go to the thread).
    bool fromPlayStep = false;
    // A move while it plays went to this frame (0: none): its picture is
    // shown when it comes even after the play has moved on from it.
    std::int32_t movedTo = 0;
    // The play reached an end: it stops once that frame is shown.
    bool stopWhenShown = false;
    // The binding's first frame is decoded on the window's thread: the
    // window has its picture as soon as it is bound.
    bool decodeHere = false;
    // A move of the slider shows the slider's time, not the frame's, also
    // once the frame's picture has come (0: the frame's).
    std::int64_t labelTime = 0;
    // The picture shown last from the thread: a stopped window shows it
    // again (new filters, a refresh) without decoding its chain once more.
    Picture shown;
    // Moves while stopped: the thread goes a while after the last one's
    // picture came, unless another move came since.
    std::uint64_t idleTurn = 0;
};

} // namespace mrv::player
