#pragma once
// The protection check of a recording: every stored frame of a protected
// recording ends with a 4-byte checksum (most significant byte first) of a
// CRC whose polynomial is the key derived from the protection password; the
// CRC over frame and checksum is then 0. The check reads each frame as
// stored, never decoded, and stops at the first one that does not match.
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

namespace mrv::brennix {
class CRecording;
}

namespace mrv::player::mdl_wm {

struct WmResult {
    bool matched = false; // every frame matched its checksum
    int framesMatched = 0; // frames that matched before the first that did not
    bool noTable = false;  // no CRC table was free
};

// The key of a protection password: its first eight characters count.
std::int32_t KeyOf(const QString& password);

// Checks every frame of `recording` against `key`; `progress` (0..100) is
// told after each frame that matched; a `goOn` that says false ends the
// check there, unmatched.
WmResult CheckWatermark(mrv::brennix::CRecording& recording, std::int32_t key,
                        const std::function<void(int)>& progress = {}, const std::function<bool()>& goOn = {});

// The check as the windows start it: the password prompt over `owner`
// (Escape or Cancel gives up: nothing is checked), the progress window, and
// the outcome in a message box titled as the owner. Returns the result, or
// nothing when the user gave up or the owner was closed meanwhile.
std::optional<WmResult> CheckWithPrompt(QWidget* owner, mrv::brennix::CRecording& recording);

// The outcome's message: whether it is a warning, and its text.
QString ResultText(const WmResult& result, bool* warning = nullptr);

} // namespace mrv::player::mdl_wm
