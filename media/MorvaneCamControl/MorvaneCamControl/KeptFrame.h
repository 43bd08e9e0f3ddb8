#pragma once
// The last compressed frame the camera control keeps for its host (the
// image read-out in format 0): its bytes as received or pushed, their length
// and time stamp, and the lock that orders storing and copying them.
//
// The lock is the caller's to take: store, replace, append and copyOut are
// called with mutex() held. It guards more than the frame:
// - the two failure handlers of the control (connection failed, connection
//   broken) hold it while they arm the reconnection, the broken one also
//   while it stops the pipeline: a store under way ends first, and none
//   begins until the handler is done. That handler waits for the sample
//   lock (in Stop) with this lock held, while the frame path stores with
//   the sample lock held; so the frame path never waits for this lock
//   outright: it tries it in short steps and gives up once stop is set.
// - a pushed frame's call sets the frame type and the no-display flag it
//   hands the frame path, and ends a pending configuration, under it.
// The frame path stores a streamed frame holding the sample lock as well,
// so a reader that holds only the sample lock may read has() and
// timestamp(); a pushed frame is stored and read on the host's thread,
// which also decodes from data() with the lock released.
#include <QByteArray>
#include <QVariant>

#include <cstdint>
#include <mutex>
#include <vector>

namespace mrv::camctrl {

class KeptFrame {
public:
    std::timed_mutex& mutex() { return lock_; }

    // A streamed frame. The buffer only grows, so that frames of about one
    // size are kept with no allocation.
    void store(const std::uint8_t* data, int length, long timestamp);
    // A pushed frame (time stamp 0) in place of what is kept.
    void replace(const QByteArray& bytes);
    // A pushed frame after a configuration that gave no picture: it follows
    // the kept bytes, and the two are decoded together.
    void append(const QByteArray& bytes);

    bool has() const { return have_; }
    const std::uint8_t* data() const { return bytes_.data(); }
    int length() const { return length_; }
    long timestamp() const { return timestamp_; }
    // The kept bytes, their count and time stamp into whichever of the three
    // is given; false (nothing written) before the first frame.
    bool copyOut(QVariant* buffer, long* size, long* timestamp) const;

private:
    std::timed_mutex lock_;
    std::vector<std::uint8_t> bytes_;
    int length_ = 0;
    long timestamp_ = 0;
    bool have_ = false;
};

} // namespace mrv::camctrl
