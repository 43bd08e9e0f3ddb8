#pragma once
// The relay service program: its switches, the service body (listener and
// connection manager until a stop) and the crash dump.
#include <string>

namespace mrv::relay {

class CThornvaleApp {
public:
    static constexpr const char* kServiceName = "thornvale";
    static constexpr const char* kDisplayName = "Morvane Dispatch Service";

    // The whole program: crash dump handler, switches, then the action.
    int Main(int argc, char** argv);
    // The service body; returns the exit code.
    int Run();
    // Writes "Unhandled exception!" and a backtrace to thornvale.dmp in the
    // installation folder when the process crashes, then lets it end.
    static void InstallCrashHandler();
};

} // namespace mrv::relay
