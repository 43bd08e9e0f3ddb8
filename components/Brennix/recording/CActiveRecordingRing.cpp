// Pre-alarm ring of the recording writer: frames kept in memory until the recording starts.
#include "recording/CActiveRecording.h"

#include "recording/ActiveRecordingFiles.h"
#include "recording/FrameClassifier.h"

#include <algorithm>
#include <string>

namespace mrv::brennix {

using namespace activerec;

void CActiveRecording::setBuffering(bool value)
{
    buffering_ = value;
    routingChange_ = true;
}

// A Frames value of zero or more selects the frame-counted ring and wins over Seconds. A negative
// one with positive Seconds selects seconds mode, in which the ring stays empty and the add
// methods store nothing.
void CActiveRecording::InitializeBuffer(std::int32_t Frames, std::int32_t Seconds)
{
    try {
        ring_.clear();
        readIdx_ = writeIdx_ = 0;
        if (Frames >= 0) {
            // Frames = 100 gives 101 slots and a cap of 404; Frames = 0 gives 26 slots, and the
            // cap is then the floor of 250.
            makeRing(Frames);
            // A key-frame group longer than the ring may grow it up to here.
            ringCap_ = std::max(static_cast<int>(ring_.size()) * 4, 250);
        } else if (Seconds > 0) {
            secondsMode_ = true;
            preAlarmSeconds_ = Seconds;
        }
    } catch (...) {
    }
}

// One slot is kept vacant for the next frame, so the ring has one slot more than the frames it can
// hold, and equal indices mean empty, not full.
void CActiveRecording::makeRing(std::int32_t frames)
{
    ring_.clear();
    ring_.resize(static_cast<std::size_t>(frames > 0 ? frames + 1 : 26));
    readIdx_ = writeIdx_ = 0;
    secondsMode_ = false;
}

int CActiveRecording::bufferedFrames() const
{
    if (ring_.empty())
        return 0;
    const int n = static_cast<int>(ring_.size());
    // Adding n keeps the difference from going negative once the write index has wrapped: with 26
    // slots, read 20 and write 3 it is (3 - 20 + 26) % 26 = 9.
    return (writeIdx_ - readIdx_ + n) % n;
}

std::int32_t CActiveRecording::AddVideoToBuffer(const QByteArray& Bytes)
{
    try {
        return AddVideoToBufferInt(Bytes, 0);
    } catch (...) {
        return -1;
    }
}

std::int32_t CActiveRecording::AddVideoToBufferWithTimeStamp(const QByteArray& Bytes, std::int64_t FrameDate)
{
    try {
        return AddVideoToBufferInt(Bytes, FrameDate);
    } catch (...) {
        return -1;
    }
}

std::int32_t CActiveRecording::AddVideoToBufferInt(const QByteArray& Bytes, std::int64_t FrameDate)
{
    try {
        if (secondsMode_ || ring_.empty())
            return 0;
        Slot& slot = ring_[static_cast<std::size_t>(writeIdx_)];
        // Audio that came in since the previous frame is already in this slot and goes with this
        // frame, so it is not cleared here.
        slot.video = Bytes;
        slot.time = FrameDate != 0 ? FrameDate : now();
        slot.type = classifyFrame(bytesOf(Bytes), header_.videoFormat);
        lastFrameType_ = slot.type;
        int n = static_cast<int>(ring_.size());
        writeIdx_ = (writeIdx_ + 1) % n;
        // Equal indices after the advance mean the ring is full. A JPEG picture stands alone, so
        // dropping the oldest is enough; other formats need a key frame at the read index.
        if (writeIdx_ == readIdx_) {
            if (header_.videoFormat == VF_JPEG) {
                readIdx_ = (readIdx_ + 1) % n;
            } else {
                auto isKey = [&](int i) {
                    const auto t = ring_[static_cast<std::size_t>(i)].type;
                    return t == FT_CONFIG_KEY || t == FT_KEY;
                };
                int r = readIdx_;
                do {
                    r = (r + 1) % n;
                } while (r != writeIdx_ && !isKey(r));
                if (r != writeIdx_) {
                    readIdx_ = r; // the oldest group goes, the next one starts the ring
                } else if (isKey(writeIdx_) && n < ringCap_) {
                    // The group that begins with the oldest frame fills the
                    // whole ring: make room rather than lose the group.
                    ring_.insert(ring_.begin() + writeIdx_, Slot{});
                    // The empty slot pushed the oldest frame one place up, so the read index
                    // follows it.
                    readIdx_ = writeIdx_ + 1;
                } else if (isKey(writeIdx_)) {
                    readIdx_ = writeIdx_; // at the cap the group cannot be kept
                } else {
                    debug("No more IFRAMES in buffer");
                    // Without a key frame nothing kept here is of use, so the ring is emptied, the
                    // frame just added included, and enlarged: 26 slots lead to makeRing(52), that
                    // is 53. From 101 slots on it grows by one at a time, and the - 1 holds it at
                    // the cap.
                    const int frames = n - 1 < 100 ? 2 * n : n;
                    makeRing(std::max(1, std::min(frames, ringCap_ - 1)));
                    debug("Buffer resized to " + std::to_string(ring_.size()));
                    return 0;
                }
            }
        }
        // The slot now vacant may still hold an old frame and its sound. AddAudioToBuffer appends,
        // so leftovers would be mixed into the next frame's audio.
        ring_[static_cast<std::size_t>(writeIdx_)].video.clear();
        ring_[static_cast<std::size_t>(writeIdx_)].audio.clear();
        return 0;
    } catch (...) {
        return 0;
    }
}

std::int32_t CActiveRecording::AddAudioToBuffer(const QByteArray& Bytes)
{
    if (secondsMode_ || ring_.empty())
        return 0;
    ring_[static_cast<std::size_t>(writeIdx_)].audio.append(Bytes);
    return 0;
}

void CActiveRecording::FlushBuffer()
{
    if (ring_.empty())
        return;
    debug("Total Allocated Mem " + fileName_);
    debug("Images in buffer " + std::to_string(ring_.size()));
    std::int64_t total = 0;
    for (std::size_t i = 0; i < ring_.size(); ++i) {
        debug("Buffer " + std::to_string(i) + " " + std::to_string(ring_[i].video.size()));
        total += ring_[i].video.size();
    }
    debug("Total " + std::to_string(total));
    debug("End");
    const int n = static_cast<int>(ring_.size());
    try {
        // The sync record takes the oldest frame's time. On a nonzero result the indices are
        // untouched, so the frames stay buffered.
        if (AddSyncRecord(ring_[static_cast<std::size_t>(readIdx_)].time) != 0)
            return;
        while (readIdx_ != writeIdx_) {
            const Slot& s = ring_[static_cast<std::size_t>(readIdx_)];
            AddVideo(s.video, s.time);
            if (hasAudio_ && !s.audio.isEmpty())
                AddAudio(s.audio);
            readIdx_ = (readIdx_ + 1) % n;
        }
    } catch (...) {
        // Nothing can follow a failed write in this recording: the frames
        // still kept go with it, never into the next one.
        readIdx_ = writeIdx_;
        throw;
    }
}

} // namespace mrv::brennix
