/*
 * Turns each call into one numbered command on the inherited channel. The number Initialize
 * returns is what the other two calls send to name their filter instance. Exceptions end here, and
 * the last two calls report no failure.
 */
#include "channel/CRemoteImageProc.h"

#include "util/LittleEndian.h"

namespace mrv::brennix {

std::int32_t CRemoteImageProc::Initialize(std::int16_t FilterId, const QVariant& Props)
{
    if (!Remote() || Props.typeId() != QMetaType::QByteArray)
        return -1;
    try {
        const QByteArray payload = le::bytes<qint16>(FilterId) + Props.toByteArray();
        // A reply under 4 bytes holds no whole instance number, so it counts as a failed request.
        if (SendCommandBytes(34, payload) != 0 || replyData_.size() < 4)
            return -1;
        return le::get<qint32>(replyData_, 0);
    } catch (...) {
        return -1;
    }
}

void CRemoteImageProc::SetTimeStamp(std::int32_t Instance, std::int32_t HighDateTime, std::int32_t LowDateTime)
{
    if (!Remote())
        return;
    try {
        SendCommandBytes(36, le::bytes<qint32>(Instance) + le::bytes<qint32>(HighDateTime) +
                                 le::bytes<qint32>(LowDateTime));
    } catch (...) {
    }
}

void CRemoteImageProc::Finalize(std::int32_t Instance)
{
    if (!Remote())
        return;
    try {
        SendCommandBytes(35, le::bytes<qint32>(Instance));
    } catch (...) {
    }
}

} // namespace mrv::brennix
