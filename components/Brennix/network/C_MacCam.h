#pragma once
// The hardware (MAC) address of an IPv4 address, from the ARP table of this
// machine or (Remote) of the publishing service's machine. Nothing is sent
// to the address itself by GetMACAddrByIP: only addresses the machine has
// talked to recently are known.
#include "channel/RemoteChannel.h"

#include <QByteArray>
#include <QString>

namespace mrv::brennix {

class C_MacCam : public RemoteChannel {
public:
    // The 8-byte hardware-address field of the table entry (the MAC address
    // in bytes 0..5, zero bytes behind it); empty when the address is not
    // in the table, the table cannot be read or the server has no answer.
    QByteArray GetMACAddrByIP(QString& address);
    // Asks the network for the address (this machine only) and returns the
    // MAC as "00:1B:2C:03:04:FF"; empty on every failure.
    QString GetMACAddrByIP2(const QString& address);

    // Reads this machine's ARP table (the format of /proc/net/arp) for the
    // address; empty when there is no complete entry. Exposed for tests.
    static QByteArray lookupArpTable(const QString& tableFile, const QString& address);

protected:
    bool acceptsReplyCode(std::int32_t code) const override
    {
        return (code >= 2 && code <= 9) || (code >= 14 && code <= 18) || code == 21;
    }
};

} // namespace mrv::brennix
