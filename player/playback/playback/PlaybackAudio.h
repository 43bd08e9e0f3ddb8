#pragma once
// What a playback window needs of its audio player: the player drives the
// window's clock while sound plays at normal speed (NextFrame every 40 ms of
// sound played) and asks the window to stop at the end of the sound. The
// audio library registers a factory; without one, or when it gives none (no
// sound track, no output device), the window plays on its timer.
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>

namespace mrv::brennix {
class CRecording;
}

namespace mrv::player {

class PlaybackAudio : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PlaybackAudio() override = default;
    virtual void StopPlay() = 0;
    // Moves to a UTC FILETIME; -1 when the recording has no sound there.
    virtual std::int32_t SetPosition(std::int64_t utcFileTime) = 0;
    virtual void Play() = 0;
    // The time of the sound last played (UTC FILETIME).
    virtual std::int64_t PlayTime() const = 0;
    // 0 (silent) to 100 (full level).
    virtual void setVolume(int volume) { Q_UNUSED(volume); }
    virtual int Volume() const { return 100; }

signals:
    void NextFrame();
    void StopPlayback();
};

// Makes the audio player of a window bound to `rec`; null when no sound can
// play. `owner` becomes the player's parent.
using PlaybackAudioFactory =
    std::function<std::unique_ptr<PlaybackAudio>(mrv::brennix::CRecording& rec, QObject* owner)>;
void setPlaybackAudioFactory(PlaybackAudioFactory factory);
const PlaybackAudioFactory& playbackAudioFactory();

} // namespace mrv::player
