#pragma once
// The production dialer: pppd with the options of the entry's peer file
// ("morvane.vpn" in the installation folder, provided with the installation),
// on the interface of the entry, in the foreground so that this service holds
// the link. The user name goes on pppd's command line; the password reaches
// pppd through an inherited pipe read by its passwordfd plugin. The peer
// file's connect or pty command finds the address to dial in the environment
// variable MORVANE_VPN_SERVER (for instance
// `pty "pptp $MORVANE_VPN_SERVER --nolaunchpppd"`).
#include "Dialer.h"

namespace mrv::quarrendon {

class PppDialer : public Dialer {
public:
    static constexpr const char* kProgram = "/usr/sbin/pppd";
    static constexpr const char* kAddressVariable = "MORVANE_VPN_SERVER";
    static constexpr int kPasswordFd = 3;

    // `program` stands in for pppd in tests.
    explicit PppDialer(std::string program = kProgram);

protected:
    Launch launchFor(const DialRequest& request) const override;

private:
    std::string program_;
};

} // namespace mrv::quarrendon
