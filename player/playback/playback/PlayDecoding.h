#pragma once
// What a playback window keeps while its frames are decoded on its decoder
// thread (while it plays, and for every move while it is stopped or
// paused): the decoder, the pictures of a group played backwards, and where
// the decoder's chain stands, as the window sent it.
#include "playback/PlaybackDecoder.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

namespace mrv::player {

struct PlayDecoding {
    using Picture = std::shared_ptr<const PlaybackDecoder::Picture>;
    // The pictures kept for backward play, by frame; at most kCacheBytes.
    static constexpr std::size_t kCacheBytes = std::size_t{384} << 20;

    // Set up at binding: the decoder's format code and what sets it up.
    int format = 0;
    QByteArray config;

    std::unique_ptr<PlaybackDecoder> worker;
    // The decoder thread cannot serve this recording (set-up failed, the
    // pictures changed size): the window decodes itself.
    bool unusable = false;
    std::map<std::int32_t, Picture> cache;
    std::size_t cacheBytes = 0;
    // What one picture takes.
    std::size_t pictureBytes = 1;
    // Wanted frames of jobs sent and not answered, with the job's tag.
    std::map<std::int32_t, std::uint64_t> inflight;
    // The frame the window is at whose picture has not come (0: none).
    std::int32_t pending = 0;
    // The frame whose picture the window shows (0: none from the thread).
    std::int32_t presented = 0;
    // The chain as sent: its last frame (-1: none, the next job restarts),
    // the last frame asked of it going forward, the tag of its first job.
    std::int32_t chainEnd = -1;
    std::int32_t chainShown = 0;
    std::uint64_t chainTag = 0;
    // Tags of jobs sent; answers to tags up to `dropped` come too late.
    std::uint64_t tag = 0;
    std::uint64_t dropped = 0;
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
