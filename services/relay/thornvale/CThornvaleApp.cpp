#include "CThornvaleApp.h"

#include "CConnectionManager.h"
#include "CMainListener.h"
#include "RelayCommon.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/ServiceHost.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string_view>

namespace mrv::relay {
namespace {

char g_dumpPath[1024];
// The dump is written under a name nobody can guess, new, and then takes
// its place: the installation folder is the group's too, and a link or a
// file put there beforehand is never written through.
char g_dumpTemp[1100];

void crashHandler(int signal)
{
    static constexpr char kLine[] = "Unhandled exception!\n";
    const int fd = ::open(g_dumpTemp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640);
    if (fd >= 0) {
        [[maybe_unused]] ssize_t n = ::write(fd, kLine, sizeof kLine - 1);
        void* frames[64];
        const int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
        if (::rename(g_dumpTemp, g_dumpPath) != 0)
            ::unlink(g_dumpTemp);
    }
    [[maybe_unused]] ssize_t n = ::write(2, kLine, sizeof kLine - 1);
    // The handler was reset on entry: the signal ends the process as usual.
    ::raise(signal);
}

// Every client connection holds a socket and every source several: the
// client table's 1024 slots need more descriptors than the usual soft limit
// of 1024 allows.
void raiseDescriptorLimit()
{
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur >= 8192)
        return;
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 8192);
    ::setrlimit(RLIMIT_NOFILE, &files);
}

} // namespace

void CThornvaleApp::InstallCrashHandler()
{
    const std::string path = platform::InstallationFolder::path("thornvale.dmp").string();
    std::snprintf(g_dumpPath, sizeof g_dumpPath, "%s", path.c_str());
    std::random_device random;
    std::snprintf(g_dumpTemp, sizeof g_dumpTemp, "%s.%08x%08x", path.c_str(), random(), random());
    // backtrace() loads its unwinder on first use: not inside the handler.
    void* warm[1];
    ::backtrace(warm, 1);
    struct sigaction action {};
    action.sa_handler = crashHandler;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGSEGV, SIGBUS, SIGABRT})
        ::sigaction(signal, &action, nullptr);
}

int CThornvaleApp::Main(int argc, char** argv)
{
    InstallCrashHandler();
    const auto action = platform::ServiceHost::parseExact(argc, argv);
    if (const auto code = platform::ServiceHost::handleNativeSwitch(
            action, platform::ServiceHost::nativeDescription(kServiceName, kDisplayName)))
        return *code;
    return Run();
}

int CThornvaleApp::Run()
{
    platform::ServiceHost::installStopHandlers();
    raiseDescriptorLimit();
    const auto port = static_cast<std::uint16_t>(settingInt("general", "port", 8080));
    const auto port2 = static_cast<std::uint16_t>(settingInt("general", "port2", 0));
    if (const auto errors = allowListErrors(); !errors.empty()) {
        for (const auto& line : errors) {
            std::fprintf(stderr, "thornvale: %s\n", line.c_str());
            debugLine("Relay not started: %s", line.c_str());
        }
        return 1;
    }
    CConnectionManager manager;
    CMainListener listener;
    std::string error;
    if (!listener.Open(port, port2, &error)) {
        std::fprintf(stderr, "thornvale: %s\n", error.c_str());
        return 1;
    }
    setRelayPorts(listener.Port(), listener.Port2());
    listener.Start();
    manager.Start();
    platform::ServiceHost::writePidFile(kServiceName);
    debugLine("Relay listening on %d %d", listener.Port(), listener.Port2());
    while (!platform::ServiceHost::stopRequested())
        ::usleep(100000);
    listener.Stop();
    manager.Stop();
    platform::ServiceHost::removePidFile(kServiceName);
    return 0;
}

} // namespace mrv::relay
