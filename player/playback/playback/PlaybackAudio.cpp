/*
 * Holds one process-wide audio player factory in a function-local static, made on first use and
 * empty until set.
 */
#include "playback/PlaybackAudio.h"

namespace mrv::player {
namespace {
PlaybackAudioFactory& factory()
{
    static PlaybackAudioFactory f;
    return f;
}
} // namespace

void setPlaybackAudioFactory(PlaybackAudioFactory f)
{
    factory() = std::move(f);
}

const PlaybackAudioFactory& playbackAudioFactory()
{
    return factory();
}

} // namespace mrv::player
