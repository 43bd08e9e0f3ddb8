#pragma once
// Services: each service is an executable that runs in the foreground with
// -DEBUG (native services: -debug), installs or removes a systemd unit with
// -INSTALL / -UNINSTALL (-install / -uninstall), and stops cleanly on SIGTERM.
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mrv::platform {

struct ServiceDescription {
    std::string name;               // unit and pid-file name, e.g. "corrimar"
    std::string displayName;        // human-readable
    std::string executable;         // absolute path; empty: the running executable
    std::vector<std::string> args;  // arguments of the service run (default: {"-DEBUG"})
    bool runWithoutArguments = false; // the unit starts the service with no argument at all
    std::vector<std::string> dependsOn; // other services started first
    bool restartOnFailure = true;   // restart actions
    // When the unit restarts the service: after a failure only, or after
    // every end that was not asked for (the native services' "restart
    // always" failure actions).
    enum class RestartWhen { OnFailure, Always };
    RestartWhen restartWhen = RestartWhen::OnFailure;
    std::chrono::milliseconds restartDelay{10000};
    std::chrono::seconds restartResetPeriod{60};
    int restartCount = 3;
    // The unit runs the service as the suite's user (kServiceUser), with no
    // capability but these (e.g. "CAP_NET_BIND_SERVICE" for a port below
    // 1024), in these further groups (e.g. "dialout" for serial ports).
    std::vector<std::string> capabilities;
    std::vector<std::string> supplementaryGroups;
    // Only a service that must start a set-user-id program (the dialer's)
    // may gain privileges through one.
    bool allowNewPrivileges = false;
};

// What a service's main() hands over: the switches it understands and the
// run function, which returns when stopRequested() becomes true.
class ServiceHost {
public:
    enum class Action { Run, Install, Uninstall, Unknown };
    // Parses argv: -DEBUG/-debug runs, -INSTALL/-install installs,
    // -UNINSTALL/-uninstall uninstalls; no switch runs too.
    static Action parse(int argc, char** argv);
    // The hidden-window services' command line of items: the arguments, joined
    // by blanks, are items separated by '$' whose fields are separated by '#';
    // the first field of each item (blanks trimmed, in upper case) is compared
    // with -DEBUG, -INSTALL and -UNINSTALL, and the last item that matches
    // selects the action (-DEBUG and no match at all run); anything else is
    // ignored, never Unknown.
    static Action parseItems(int argc, char** argv);

    // The native services' command line: the whole text after the program
    // name must be exactly one word (letter case counts, no other item);
    // no word at all runs the service as the unit starts it.
    enum class NativeAction { Service, Debug, Install, Uninstall, Unknown };
    static NativeAction parseExact(int argc, char** argv);
    // What a native service prints for a word other than its three.
    static const char* nativeUsageText();
    // The native services' unit: started with no argument, restarted at once
    // after every end, three restarts within 10000 s; the program path is the
    // running executable.
    static ServiceDescription nativeDescription(std::string name, std::string displayName);
    // Carries out -install / -uninstall / an unknown word of a native service
    // and prints its result line (or the usage text) to `out`; a failure
    // also names what failed and why (the file, the system's reason) on
    // `err`, as the other services say it. Returns the program's exit code:
    // 0, or 1 when the install or uninstall failed (an installer's script
    // must see the failure, not only the printed line); nothing for Service
    // and Debug, which the caller runs itself.
    static std::optional<int> handleNativeSwitch(NativeAction action, const ServiceDescription& desc,
                                                 std::FILE* out = stdout, std::FILE* err = stderr);
    // Installs SIGTERM/SIGINT handlers that set the stop flag and call
    // `onStop` (from a safe context, not inside the signal handler: on a
    // thread of its own, so Qt services post to their event loop from it).
    // A stop that came before (see writePidFile) calls `onStop` at once.
    static void installStopHandlers(std::function<void()> onStop = {});
    // From now on a SIGTERM or SIGINT counts only when sent by one of `uids`
    // (at most four; a signal of the kernel, such as the terminal's, counts
    // as root's); any other sender's is ignored.
    static void restrictStopSenders(const std::vector<unsigned>& uids);
    static bool stopRequested();
    static void requestStop();
    // Writes <run>/<name>.pid for the pid-file backend; removed on exit.
    // Whoever reads the pid may stop the service at once, so the stop
    // handlers are installed first when the service has not done so yet: a
    // SIGTERM then counts as a stop request, never kills the process.
    static bool writePidFile(std::string_view name, std::string* error = nullptr);
    static void removePidFile(std::string_view name);
    // Writes or removes the systemd unit (/etc/systemd/system/<name>.service,
    // or $MORVANE_UNIT_DIR) and reloads systemd when it runs. Without systemd
    // the unit is written only into $MORVANE_UNIT_DIR, and the start
    // description of the pid-file backend is written too. Every install by
    // root (and every install into systemd) also makes the suite's user when
    // it is missing and gives it the installation's data folders as they are
    // then (the folder itself, log/ with the logs the installing program
    // opened, tmp/, run/, registry/ and the database files); programs and
    // the start descriptions stay root's.
    static bool install(const ServiceDescription& desc, std::string* error = nullptr);
    static bool uninstall(std::string_view name, std::string* error = nullptr);
    // The unit text install() writes (tests).
    static std::string unitText(const ServiceDescription& desc);
};

} // namespace mrv::platform
