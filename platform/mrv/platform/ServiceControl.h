#pragma once
// Starting, stopping and asking after the suite's services from any program
// (the consoles, the supervision services, the tools).
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace mrv::platform {

// Starts, stops, restarts and queries services: through systemctl where
// systemd runs, otherwise through pid files in the run folder.
class ServiceControl {
public:
    enum class State { NotInstalled, Stopped, Running, Unknown };
    enum class Backend { Systemd, PidFiles };
    // Systemd when it runs (/run/systemd/system exists); the environment
    // variable MORVANE_SERVICE_BACKEND ("systemd" or "pidfiles") overrides.
    static Backend backend();
    static State query(std::string_view name);
    // The same, telling in *accessDenied whether the state could not be
    // read because this user may not read it: the pid-file backend's files
    // of a service running under another user are closed to it, or the
    // service manager refused the request. The state is then Unknown.
    static State query(std::string_view name, bool* accessDenied);
    // Pid-file backend: starts `executable args` detached (dependencies
    // first, output to <run>/<name>.out) and waits for its pid file; systemd:
    // systemctl start. Starting a running service succeeds.
    static bool start(std::string_view name, std::string* error = nullptr);
    // SIGTERM (systemctl stop), then waits up to `timeout` for the end.
    static bool stop(std::string_view name, std::chrono::milliseconds timeout = std::chrono::milliseconds(15000),
                     std::string* error = nullptr);
    static bool restart(std::string_view name, std::string* error = nullptr);
    static bool setAutoStart(std::string_view name, bool automatic, std::string* error = nullptr);
    // The pid-file backend's registry of how to start a service (written by
    // install when systemd is absent) is <run>/services/<name>.ini.
    // Process id of the running service (a pid file naming a process that is
    // gone, or a reused pid, does not count).
    static std::optional<int> pid(std::string_view name);
};

} // namespace mrv::platform
