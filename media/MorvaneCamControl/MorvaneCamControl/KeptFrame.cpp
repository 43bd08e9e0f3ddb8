// The last compressed frame the camera control keeps for its host.
#include "MorvaneCamControl/KeptFrame.h"

#include <cstring>

namespace mrv::camctrl {

void KeptFrame::store(const std::uint8_t* data, int length, long timestamp)
{
    // A shorter frame leaves old bytes behind it, so length_, not the vector's size, tells where
    // the frame ends.
    if (bytes_.size() < static_cast<std::size_t>(length))
        bytes_.resize(static_cast<std::size_t>(length));
    std::memcpy(bytes_.data(), data, static_cast<std::size_t>(length));
    length_ = length;
    timestamp_ = timestamp;
    have_ = true;
}

void KeptFrame::replace(const QByteArray& bytes)
{
    bytes_.assign(bytes.begin(), bytes.end());
    length_ = static_cast<int>(bytes_.size());
    timestamp_ = 0;
    have_ = true;
}

void KeptFrame::append(const QByteArray& bytes)
{
    // Cuts off what a longer earlier frame left: with 9000 bytes in the buffer and length_ 40, the
    // new bytes must start at 40, not 9000.
    bytes_.resize(static_cast<std::size_t>(length_));
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    length_ = static_cast<int>(bytes_.size());
    timestamp_ = 0;
    have_ = true;
}

bool KeptFrame::copyOut(QVariant* buffer, long* size, long* timestamp) const
{
    if (!have_)
        return false;
    // A deep copy, so the host's bytes survive the next store.
    if (buffer)
        *buffer = QByteArray(reinterpret_cast<const char*>(bytes_.data()), length_);
    if (size)
        *size = length_;
    if (timestamp)
        *timestamp = timestamp_;
    return true;
}

} // namespace mrv::camctrl
