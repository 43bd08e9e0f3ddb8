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

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

namespace mrv::camctrl {
class CMorvaneCamCtrl;
}

namespace mrv::recording {

class FrameHub;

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
    std::chrono::steady_clock::time_point GetCurrentArrival() override;
    QByteArray GetCurrentAudio() override;
    std::int16_t GetAudioFormat() override;
    void AddFilter(std::int32_t id) override;
    void SetFilterProps(std::int32_t id, const QByteArray& props) override;
    void RemoveFilter(std::int32_t id) override;

    // Decoding is off (filter 11 in force).
    bool passthrough() const { return noDecoding_; }
    camctrl::CMorvaneCamCtrl& control() { return *ctl_; }

    // Frames queued for the owner's thread and not yet handed to NewImage.
    std::size_t queuedFrames();

private:
    friend class FrameHub;
    struct Frame {
        QByteArray bytes;
        std::uint32_t stampMs = 0;
        std::chrono::steady_clock::time_point arrival;
    };
    // Pipeline thread: queues a frame kept as received.
    void take(const std::uint8_t* data, int length, long stampMs);
    // Owner's thread: hands the queued frames to NewImage in order.
    void drain();
    // Frames queued before now are not handed out.
    void dropQueued();

    std::unique_ptr<camctrl::CMorvaneCamCtrl> ctl_;
    std::shared_ptr<FrameHub> hub_;
    bool noDecoding_ = false;
    bool playing_ = false;
    std::mutex queueLock_;
    std::condition_variable queueSpace_;
    std::deque<Frame> queue_;
    bool scheduled_ = false;        // in the hub's list or being drained
    bool draining_ = false;
    unsigned generation_ = 0;       // counts dropQueued
    // The frame NewImage reports, while frames come through the queue.
    QByteArray current_;
    std::uint32_t currentStamp_ = 0;
    std::chrono::steady_clock::time_point currentArrival_;
    bool queuedMode_ = false;
};

// The camera control of one camera task, to be set up by the recording
// control that takes it (StreamSettings). Null when the process has no
// widget application to host it. `camera` is the camera code the task is
// for; the source does not depend on it.
std::unique_ptr<FrameSource> makeCameraFrameSource(std::int32_t camera = -1);

} // namespace mrv::recording
