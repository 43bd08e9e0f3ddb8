/*
 * Resolves the machine's own host name and returns its first IPv4 address as text, blocking the
 * caller until the lookup ends.
 */
#include "Gbl_NET.h"

#include <QHostAddress>
#include <QHostInfo>

namespace mrv::supervision::Gbl_NET {

bool StartWinsock() { return true; }

void EndWinsock() {}

QString GetLocalIP()
{
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName().trimmed());
    for (const QHostAddress& a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a.toString();
    return {};
}

} // namespace mrv::supervision::Gbl_NET
