#pragma once
// What the recordings list, the start and the play-mode keys call on a
// playback window of any mode.
#include <cstdint>
#include <memory>

class QWidget;

namespace mrv::brennix {
class CRecording;
}

namespace mrv::player {

class PlaybackWindow {
public:
    virtual ~PlaybackWindow() = default;
    virtual QWidget* playbackWidget() = 0;
    // False when the window could not bind the recording (it has then
    // closed itself, with its message when there was one).
    virtual bool LoadRecording(std::int32_t recId) = 0;
    virtual void setRecID(std::int32_t id) = 0;
    // Binds a recording another window had open; this window owns it now.
    virtual void setRecDSC(std::unique_ptr<mrv::brennix::CRecording> rec) = 0;
    virtual void GoToDate(std::int64_t localFileTime) = 0;
    virtual void GoToDateUTC(std::int64_t utcFileTime) = 0;
};

} // namespace mrv::player
