// ashwell <service> /start|/stop|/restart [/setautostart|/setdemandstart]
//
// Starts, stops or restarts one of the suite's own services, named by its
// design name or its unit, and then sets whether it starts with the system
// (/setautostart) or only when asked (/setdemandstart); a start type alone
// is a command too. Any other name is refused: the tool may run with more
// rights than its caller, so it never touches a service outside the suite.
// In the words after the name "/" and "-" are dropped and case does not
// count. A service already running counts as started, one not running as
// stopped; a stop waits up to 7 s for the end; a restart starts only after
// the stop succeeded. Failures are one line in English on stderr and exit
// code 1 (the programs that run it show their own text from the catalogue);
// a refused command line exits with 2.
#include "mrv/platform/ServiceControl.h"
#include "mrv/platform/SuiteServices.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

constexpr const char* kUsage = "usage: ashwell <service> /start|/stop|/restart [/setautostart|/setdemandstart]\n";

std::string word(const char* text)
{
    std::string out;
    for (const char* p = text; *p; ++p)
        if (*p != '/' && *p != '-')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return out;
}

using mrv::platform::ServiceControl;

bool running(const std::string& unit) { return ServiceControl::query(unit) == ServiceControl::State::Running; }

bool start(const std::string& name, const std::string& unit)
{
    std::string error;
    if (running(unit) || ServiceControl::start(unit, &error))
        return true;
    std::fprintf(stderr, "ashwell: the service %s could not be started (%s)\n", name.c_str(), error.c_str());
    return false;
}

bool stop(const std::string& name, const std::string& unit)
{
    std::string error;
    if (!running(unit) || ServiceControl::stop(unit, std::chrono::milliseconds(7000), &error))
        return true;
    std::fprintf(stderr, "ashwell: the service %s could not be stopped (%s)\n", name.c_str(), error.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string name = argv[1];
    const auto unit = mrv::platform::suiteServiceUnit(name);
    if (!unit) {
        std::fprintf(stderr, "ashwell: %s is not a service of the suite\n", name.c_str());
        return 2;
    }
    bool doStart = false;
    bool doStop = false;
    bool doRestart = false;
    bool autoStart = false;
    bool demandStart = false;
    for (int i = 2; i < argc; ++i) {
        const std::string w = word(argv[i]);
        if (w == "start")
            doStart = true;
        else if (w == "stop")
            doStop = true;
        else if (w == "restart")
            doRestart = true;
        else if (w == "setautostart")
            autoStart = true;
        else if (w == "setdemandstart")
            demandStart = true;
    }
    const int runVerbs = int(doStart) + int(doStop) + int(doRestart);
    if (runVerbs > 1 || (autoStart && demandStart) || (runVerbs == 0 && !autoStart && !demandStart)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    bool ok = true;
    if (doStart)
        ok = start(name, *unit);
    else if (doStop)
        ok = stop(name, *unit);
    else if (doRestart)
        ok = stop(name, *unit) && start(name, *unit);
    if (ok && (autoStart || demandStart)) {
        std::string error;
        if (!ServiceControl::setAutoStart(*unit, autoStart, &error)) {
            std::fprintf(stderr, "ashwell: the start type of the service %s could not be changed (%s)\n", name.c_str(),
                         error.c_str());
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
