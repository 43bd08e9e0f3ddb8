#pragma once
// A device record's driver and state stream, set up alike by every window
// and tool that talks to a stored I/O device.
#include <QString>

#include <cstdint>
#include <memory>

namespace mrv::brennix {
class C_DBIODevice;
}
namespace mrv::netzemb {
class MRVNetZEMBControl;
}
namespace mrv::quillon {
class C_IODevice;
}

namespace mrv::client {

// The relay a program in remote mode reaches its devices through (the
// operator client is never in remote mode: the defaults).
struct DeviceRelay {
    bool mode = false;
    QString ip;
    std::int32_t port = 900;
    QString password;
    bool useProxy = false;
    std::int32_t portProxy = 901;
    // The relay requests and the state stream go through (remote mode only).
    QString dispatcher() const { return mode ? ip : QString(); }
};

// The driver of the record's make ("MOXA" or "MORVANE", compared without
// case; any other make gives a driver without a brand, whose addresses are
// empty), set up with its model, the relay, its address, port and login.
std::unique_ptr<mrv::quillon::C_IODevice> MakeDeviceDriver(const mrv::brennix::C_DBIODevice& record,
                                                           const DeviceRelay& relay = {});

// Points the state control at the driver's state stream: the login goes
// in the control's user and password, never inside the address; it
// reconnects by itself and gives up a silent stream after 20 s.
void SetUpStateControl(mrv::netzemb::MRVNetZEMBControl& control, mrv::quillon::C_IODevice& driver,
                       const QString& dispatcher = QString());

} // namespace mrv::client
