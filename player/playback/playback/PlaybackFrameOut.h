#pragma once
// The frame a playback window shows, out of the window: saved as a file the
// user names (the "save" key) and printed on one page with its caption and a
// description (the "print" key), each written in the user log. Saving asks
// for the right to export frames of the recording.
#include <QString>

#include <cstdint>

namespace mrv::player {

class frmVideoPlayer;

class PlaybackFrameOut {
public:
    explicit PlaybackFrameOut(frmVideoPlayer& window) : w_(window) {}

    void save();
    void print();

    // A path typed without an extension takes that of the type chosen in
    // the save dialog's `filter` ("Title|*.ext|Title|*.ext", `chosen` the
    // type's index, the first for an index it lacks).
    static QString withChosenType(const QString& path, const QString& filter, int chosen);

private:
    bool mayExport();
    std::int64_t frameTimeUTC(std::int32_t n) const;

    frmVideoPlayer& w_;
};

} // namespace mrv::player
