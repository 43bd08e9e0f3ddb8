#pragma once
// CRemoteImageProc: an image-processing filter run on a remote publishing
// service for the recordings it serves. Initialize creates a filter
// instance there (command 34: the 16-bit filter number, then the filter's
// property bytes) and returns its instance number (0: the server could not
// make it; -1: the request failed); SetTimeStamp passes it the time stamp of
// each frame shown (command 36) and Finalize releases it (command 35). The
// class works only remotely: with Remote false its members do nothing.
// Replies come back as the server sent them, not scrambled.
#include "channel/RemoteChannel.h"

#include <QVariant>

#include <cstdint>

namespace mrv::brennix {

class CRemoteImageProc : public RemoteChannel {
public:
    // Props must hold a byte array.
    std::int32_t Initialize(std::int16_t FilterId, const QVariant& Props);
    void SetTimeStamp(std::int32_t Instance, std::int32_t HighDateTime, std::int32_t LowDateTime);
    void Finalize(std::int32_t Instance);

protected:
    bool acceptsReplyCode(std::int32_t code) const override { return code >= 34 && code <= 36; }
};

} // namespace mrv::brennix
