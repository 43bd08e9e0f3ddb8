#pragma once
// The VPN service's own settings: values of the suite's registry key
// (registry/HKLM.ini), written at installation and read at the start. The
// dial credentials that used to be built in are settings with the same
// defaults.
#include <QString>

namespace mrv::quarrendon {

struct VpnSettings {
    static constexpr const char* kLookupServiceURL = "LookupServiceURL";     // scheme and host, no trailing "/"
    static constexpr const char* kPlatformVPNAddress = "PlatformVPNAddress"; // registration host inside the VPN
    static constexpr const char* kDialUserName = "DialUserName";
    static constexpr const char* kDialPassword = "DialPassword";
    static constexpr const char* kSystemID = "SystemID";                     // the installation's system identifier
    // A program that raises the link instead of pppd (CommandDialer); empty: pppd.
    static constexpr const char* kDialCommand = "VPNDialCommand";
    static constexpr const char* kDefaultDialUserName = "ZELK";
    static constexpr const char* kDefaultDialPassword = "GTuvSek_58";

    QString lookupServiceURL;
    QString platformVPNAddress;
    QString dialUserName = QString::fromLatin1(kDefaultDialUserName);
    QString dialPassword = QString::fromLatin1(kDefaultDialPassword);
    QString systemId;
    QString dialCommand;

    // The registry's values over the defaults above.
    static VpnSettings read();
};

} // namespace mrv::quarrendon
