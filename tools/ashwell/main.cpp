// ashwell <service> /start|/stop
//
// Starts or stops one of the suite's own services, named by its design name
// or its unit. Any other name is refused: the tool may run with more rights
// than its caller, so it never touches a service outside the suite. In the
// words after the name "/" and "-" are dropped and case does not count. A
// service already running counts as started, one not running as stopped;
// a stop waits up to 7 s for the end. Failures are one line on stderr and
// exit code 1; a refused command line exits with 2.
#include "mrv/platform/Service.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

std::string word(const char* text)
{
    std::string out;
    for (const char* p = text; *p; ++p)
        if (*p != '/' && *p != '-')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: ashwell <service> /start|/stop\n");
        return 2;
    }
    const std::string name = argv[1];
    const auto unit = mrv::platform::suiteServiceUnit(name);
    if (!unit) {
        std::fprintf(stderr, "ashwell: %s is not a service of the suite\n", name.c_str());
        return 2;
    }
    bool start = false;
    bool stop = false;
    for (int i = 2; i < argc; ++i) {
        const std::string w = word(argv[i]);
        if (w == "start")
            start = true;
        else if (w == "stop")
            stop = true;
    }
    if (start == stop) {
        std::fprintf(stderr, "usage: ashwell <service> /start|/stop\n");
        return 2;
    }
    std::string error;
    if (start) {
        if (mrv::platform::ServiceControl::query(*unit) == mrv::platform::ServiceControl::State::Running ||
            mrv::platform::ServiceControl::start(*unit, &error))
            return 0;
        std::fprintf(stderr, "No se pudo iniciar el servicio %s (%s)\n", name.c_str(), error.c_str());
        return 1;
    }
    if (mrv::platform::ServiceControl::query(*unit) != mrv::platform::ServiceControl::State::Running ||
        mrv::platform::ServiceControl::stop(*unit, std::chrono::milliseconds(7000), &error))
        return 0;
    std::fprintf(stderr, "No se pudo detener el servicio %s (%s)\n", name.c_str(), error.c_str());
    return 1;
}
