#pragma once
// The camera control (CMorvaneCamCtrl) as the frame source of a recording
// control. The control is a widget, but it is never shown: it runs headless
// (the offscreen platform serves services) and, not being visible, decodes
// nothing unless an analysis filter needs pictures. Filter 11 keeps it from
// even creating a decoder, so frames pass through as received.
//
// The host needs a QApplication (not a QCoreApplication) on the thread that
// owns the recording control; events arrive on that thread.
#include "FrameSource.h"

#include <cstdint>
#include <memory>

namespace mrv::camctrl {
class CMorvaneCamCtrl;
}

namespace mrv::recording {

class CameraFrameSource : public FrameSource {
public:
    CameraFrameSource();
    ~CameraFrameSource() override;
    CameraFrameSource(const CameraFrameSource&) = delete;
    CameraFrameSource& operator=(const CameraFrameSource&) = delete;

    void SetUp(const StreamSettings& settings) override;
    void Play() override;
    void Stop() override;
    QByteArray GetCurrentImageWithTimestamp(std::uint32_t* stampMs) override;
    QByteArray GetCurrentImage() override;
    QByteArray GetCurrentAudio() override;
    std::int16_t GetAudioFormat() override;
    void AddFilter(std::int32_t id) override;
    void SetFilterProps(std::int32_t id, const QByteArray& props) override;
    void RemoveFilter(std::int32_t id) override;

    // Decoding is off (filter 11 in force).
    bool passthrough() const { return noDecoding_; }
    camctrl::CMorvaneCamCtrl& control() { return *ctl_; }

private:
    std::unique_ptr<camctrl::CMorvaneCamCtrl> ctl_;
    bool noDecoding_ = false;
    bool playing_ = false;
};

// The camera control of one camera task, to be set up by the recording
// control that takes it (StreamSettings). Null when the process has no
// widget application to host it. `camera` is the camera code the task is
// for; the source does not depend on it.
std::unique_ptr<FrameSource> makeCameraFrameSource(std::int32_t camera = -1);

} // namespace mrv::recording
