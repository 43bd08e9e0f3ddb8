#pragma once
// The tunnel client service: its command line (exactly "-debug",
// "-install", "-uninstall" or nothing) and its body, which runs the tunnel
// controller until the service is stopped (SIGTERM or SIGINT).
#include "mrv/platform/ServiceHost.h"

namespace mrv::pnpclient {

class CPnPClientSvcApp {
public:
    static constexpr const char* kServiceName = "mrvpnpclientsvc";
    static constexpr const char* kDisplayName = "Morvane Plug&Play Client Service";

    // The whole program: the switch's action, then the end of the process.
    int Main(int argc, char** argv);
    // The service body.
    void Run();

    static mrv::platform::ServiceDescription Description();
};

} // namespace mrv::pnpclient
