/*
 * Turns a notice into its 7-byte message and back, field by field at fixed offsets, so that
 * neither struct padding nor the host's byte order reaches the message.
 */
#include "MonitorNotice.h"

#include <QtEndian>

namespace mrv::monitor {

QByteArray MonitorNotice::encode() const
{
    QByteArray bytes(kSize, '\0');
    // Position 258 becomes the bytes 2, 1, 0, 0.
    qToLittleEndian<qint32>(position, bytes.data());
    bytes[4] = static_cast<char>(severity);
    bytes[5] = static_cast<char>(failed);
    bytes[6] = static_cast<char>(monitor);
    return bytes;
}

std::optional<MonitorNotice> MonitorNotice::decode(const QByteArray& bytes)
{
    if (bytes.size() != kSize)
        return std::nullopt;
    MonitorNotice n;
    n.position = qFromLittleEndian<qint32>(bytes.constData());
    n.severity = static_cast<quint8>(bytes[4]);
    n.failed = static_cast<quint8>(bytes[5]);
    n.monitor = static_cast<quint8>(bytes[6]);
    return n;
}

} // namespace mrv::monitor
