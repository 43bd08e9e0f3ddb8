#pragma once
// Re-encodes the span between two marks of a recording into an AVI file:
// every frame decoded and compressed again (MJPEG, MPEG-4, H.264 or FFV1),
// at the recording's own frame rate (measured over the span when it has
// sound, else its frame-rate word; 1 to 30 a second), with the sound as
// 16-bit PCM after the video. With sound the pictures follow the sound's
// clock. The file is written beside its name under one nobody can
// guess, made new, and takes its name when complete; a failure or cancel
// removes it and leaves a file of the name alone. Sound that ends before the end mark ends the sound phase
// and the video goes on by the frame clock; a span of one moment shows
// progress 0.
#include "avi/AviSpan.h"
#include "avi/CompressionOptions.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CMorvaneVideoDec;

namespace mrv::avi {

struct AviRecodeRequest : AviSpan {
    CompressionOptions options;
    // Progress 0-100 (values outside mean before the start mark); false
    // cancels. `phase` is "video" or "audio".
    std::function<bool(const char* phase, int value)> progress;
};

struct AviRecodeResult {
    bool failed = true;
    bool cancelled = false;
    QString error;
    int rate = 0;                  // frames a second
    std::int64_t positions = 0;    // video positions stepped through
    std::int64_t pictures = 0;     // pictures written
    std::int64_t audioSamples = 0; // PCM samples of all channels
    std::int64_t tIni = 0, tFin = 0;
};

class AviRecoder {
public:
    AviRecoder();
    ~AviRecoder();
    AviRecoder(const AviRecoder&) = delete;
    AviRecoder& operator=(const AviRecoder&) = delete;

    AviRecodeResult ExportAviRecoded(const AviRecodeRequest& request);

    // The export's frame rate of a recording: measured over frames
    // `from`..`to` (with sound), else from its frame-rate word.
    static int FrameRate(std::int32_t fpsWord, int measured);

private:
    std::unique_ptr<CMorvaneVideoDec> decoder_;
    std::int32_t lastDecoded_ = 0;
};

} // namespace mrv::avi
