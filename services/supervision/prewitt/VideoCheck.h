#pragma once
// The video signal probe's pass (monitor 3): each encoder input of an
// analog camera is asked once for its video state. Encoders are AXIS video
// servers (model naming "SERVER", HTTP interface 2 or later) and BOSCH
// encoders (model naming "VIDEOJET" or "VIPX"); the make is compared
// exactly. A camera without video ("No Video."), without an answer ("No
// data received."), answering with an HTTP status other than success ("HTTP
// status 404") or with an answer that tells nothing is reported and counts
// as a failure.
//
// An AXIS answer gives the state after its first "=" (to the line's end):
// "NO" or "ERROR" in it means no video, and an answer without "=" holds no
// state at all, which fails rather than passing for video. A BOSCH encoder
// answers over its binary protocol with the video-loss flag: 1 is no video.
#include "CameraProbe.h"

#include <QString>

#include <memory>

namespace mrv::falloway {
class CCamQuery;
}

namespace mrv::prewitt {

// Whether a camera row is an encoder input this probe asks (make exact,
// model in any case).
bool IsEncoder(const QString& make, const QString& model);

// The judgement of an answer: an empty text when the input has video, else
// the failure text.
QString JudgeAxis(const QString& answer);
QString JudgeBosch(const QByteArray& answer);

class VideoCheck {
public:
    VideoCheck(mrv::monitor::MonitorFrame& frame, QString dispatcher);
    ~VideoCheck();

    // CheckAnalogCamVideo: the whole pass.
    void Run();
    QString Summary() const { return results_.summary(frame_.log().failureCount()); }

private:
    // One camera's check; true when it failed (reported).
    bool check(const mrv::monitor::ProbeCamera& camera);
    void failed(const QString& text, const mrv::monitor::ProbeCamera& camera);

    mrv::monitor::MonitorFrame& frame_;
    QString dispatcher_;
    std::unique_ptr<mrv::falloway::CCamQuery> query_;
    mrv::monitor::ProbeResults results_;
};

} // namespace mrv::prewitt
