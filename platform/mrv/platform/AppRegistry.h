#pragma once
// The suite's desktop programs with a main window register themselves in
// run/apps/<pid> of the installation folder (a folder of the suite's user
// and group, 0770), the file holding the program's UVISAPPID (1 operator
// client, 2 recording player, 4 alarm console, ...) and the start time and
// executable of the process, so that only that process is ever signalled:
// the stand-in for finding the suite's top-level windows by their window
// property. Such a program closes its main window on SIGTERM
// (ServiceHost::installStopHandlers with a callback that closes the
// windows), the stand-in for WM_CLOSE, so a program that replaces the
// database can close them all and wait until each one has gone.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace mrv::platform {

class AppRegistry {
public:
    struct Entry {
        int pid = 0;
        int appId = 0;
    };
    static std::filesystem::path folder(); // run/apps

    // Registers the running process with its program id; the entry is
    // removed at a normal exit (and ignored once the process is gone).
    static bool registerSelf(int appId, std::string* error = nullptr);
    static void unregisterSelf();

    // The registered programs that still run (stale entries are removed).
    static std::vector<Entry> list();

    // Asks the program to close (SIGTERM) and waits until it has ended;
    // false when it is still there after `timeout`. A pid whose process is
    // not the one that registered (a pid reused, a forged entry) gets no
    // signal: the registered program has ended.
    static bool close(int pid, std::chrono::milliseconds timeout);
};

} // namespace mrv::platform
