// A minimal service for the service tests: installs itself, runs until
// SIGTERM, then leaves a note of how it stopped. Items: "name=<service>"
// names it, "ignoreterm" makes it keep running after a stop request.
#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/ServiceHost.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

using namespace mrv::platform;
using namespace std::chrono_literals;

int main(int argc, char** argv)
{
    std::string name = "mrvtestsvc";
    bool ignoreTerm = false;
    std::vector<std::string> items;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.substr(0, 5) == "name=")
            name = std::string(arg.substr(5));
        if (arg == "ignoreterm")
            ignoreTerm = true;
        if (arg[0] != '-')
            items.emplace_back(arg);
    }
    std::string error;
    switch (ServiceHost::parse(argc, argv)) {
    case ServiceHost::Action::Install: {
        ServiceDescription desc;
        desc.name = name;
        desc.displayName = "Morvane test service";
        desc.args = {"-DEBUG"};
        desc.args.insert(desc.args.end(), items.begin(), items.end());
        if (!ServiceHost::install(desc, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    case ServiceHost::Action::Uninstall:
        if (!ServiceHost::uninstall(name, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        return 0;
    case ServiceHost::Action::Unknown:
        std::fprintf(stderr, "usage: %s [-DEBUG|-INSTALL|-UNINSTALL] [name=N] [ignoreterm]\n", argv[0]);
        return 2;
    case ServiceHost::Action::Run:
        break;
    }

    std::atomic<bool> callbackRan{false};
    ServiceHost::installStopHandlers([&] { callbackRan = true; });
    if (!ServiceHost::writePidFile(name, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    while (!ServiceHost::stopRequested() || ignoreTerm)
        std::this_thread::sleep_for(5ms);
    for (int i = 0; i < 200 && !callbackRan; ++i)
        std::this_thread::sleep_for(5ms);
    std::ofstream(InstallationFolder::runDir() / (name + ".stopped")) << "callback=" << (callbackRan ? 1 : 0) << "\n";
    return 0; // the pid file goes at exit
}
