// The service host: the command lines a service understands, its stop
// signals (handled on a thread of their own, from the senders allowed) and
// its pid file, removed at exit.
#include "mrv/platform/ServiceHost.h"

#include "ServiceFiles.h"
#include "mrv/platform/ProcessIdentity.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

namespace mrv::platform {

using namespace servicefiles;

namespace {

// --- stop signal ------------------------------------------------------------

std::atomic<bool> g_stop{false};
std::atomic<int> g_wakeFd{-1};
std::mutex g_stopMutex;
std::function<void()>* g_onStop = nullptr; // never freed: the watcher may outlive main()

// The senders whose stop signals count (all while none are set): plain
// atomics, read inside the handler.
constexpr int kMaxStopSenders = 4;
std::atomic<int> g_stopSenders{0};
std::atomic<unsigned> g_stopSender[kMaxStopSenders];

bool stopSenderAllowed(const siginfo_t* info)
{
    const int n = g_stopSenders.load();
    if (n == 0 || info == nullptr)
        return true;
    // Signals of the kernel (the terminal's interrupt) carry no sender.
    const unsigned uid = info->si_code > 0 ? 0u : static_cast<unsigned>(info->si_uid);
    for (int i = 0; i < n; ++i)
        if (g_stopSender[i].load() == uid)
            return true;
    return false;
}

void onStopSignal(int)
{
    const int savedErrno = errno;
    g_stop.store(true);
    const int fd = g_wakeFd.load();
    if (fd >= 0) {
        [[maybe_unused]] auto n = ::write(fd, "s", 1);
    }
    errno = savedErrno;
}

// --- pid files removed at exit ----------------------------------------------

std::mutex g_pidMutex;
std::set<std::string>* g_pidFiles = nullptr;

void removeOwnPidFiles()
{
    std::lock_guard lock(g_pidMutex);
    if (!g_pidFiles)
        return;
    for (const auto& name : *g_pidFiles) {
        auto r = readPidFile(name);
        if (r && r->pid == ::getpid())
            ::unlink(pidFilePath(name).c_str());
    }
    g_pidFiles->clear();
}

} // namespace

ServiceHost::Action ServiceHost::parse(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-DEBUG" || arg == "-debug")
            return Action::Run;
        if (arg == "-INSTALL" || arg == "-install")
            return Action::Install;
        if (arg == "-UNINSTALL" || arg == "-uninstall")
            return Action::Uninstall;
        if (!arg.empty() && arg[0] == '-')
            return Action::Unknown;
        // Other items ("PORT=900" ...) belong to the service itself.
    }
    return Action::Run;
}

ServiceHost::Action ServiceHost::parseItems(int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i)
        line += (i > 1 ? " " : "") + std::string(argv[i]);
    Action action = Action::Run;
    std::size_t start = 0;
    while (start <= line.size()) {
        const std::size_t end = std::min(line.find('$', start), line.size());
        std::string field = line.substr(start, std::min(line.find('#', start), end) - start);
        const auto first = field.find_first_not_of(' ');
        field = first == std::string::npos ? std::string() : field.substr(first, field.find_last_not_of(' ') - first + 1);
        for (char& c : field)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (field == "-DEBUG")
            action = Action::Run;
        else if (field == "-INSTALL")
            action = Action::Install;
        else if (field == "-UNINSTALL")
            action = Action::Uninstall;
        start = end + 1;
    }
    return action;
}

ServiceHost::NativeAction ServiceHost::parseExact(int argc, char** argv)
{
    if (argc <= 1)
        return NativeAction::Service;
    if (argc > 2)
        return NativeAction::Unknown;
    const std::string_view arg = argv[1];
    if (arg == "-debug")
        return NativeAction::Debug;
    if (arg == "-install")
        return NativeAction::Install;
    if (arg == "-uninstall")
        return NativeAction::Uninstall;
    return NativeAction::Unknown;
}

const char* ServiceHost::nativeUsageText()
{
    return "\n\nUnknown Switch Usage\n\nFor Install use -install\n\nFor Uninstall use -uninstall\n";
}

ServiceDescription ServiceHost::nativeDescription(std::string name, std::string displayName)
{
    ServiceDescription desc;
    desc.name = std::move(name);
    desc.displayName = std::move(displayName);
    desc.runWithoutArguments = true;
    desc.restartOnFailure = true;
    desc.restartWhen = ServiceDescription::RestartWhen::Always;
    desc.restartDelay = std::chrono::milliseconds(0);
    desc.restartResetPeriod = std::chrono::seconds(10000);
    desc.restartCount = 3;
    return desc;
}

std::optional<int> ServiceHost::handleNativeSwitch(NativeAction action, const ServiceDescription& desc, std::FILE* out,
                                                   std::FILE* err)
{
    bool done = true;
    std::string why;
    const char* failed = nullptr;
    switch (action) {
    case NativeAction::Service:
    case NativeAction::Debug:
        return std::nullopt;
    case NativeAction::Install:
        done = install(desc, &why);
        std::fputs(done ? "\n\nService Installed Successfully\n" : "\n\nError Installing Service\n", out);
        failed = "cannot install the service";
        break;
    case NativeAction::Uninstall:
        done = uninstall(desc.name, &why);
        std::fputs(done ? "\n\nService Uninstalled Successfully\n" : "\n\nError Uninstalling Service\n", out);
        failed = "cannot remove the service";
        break;
    case NativeAction::Unknown:
        std::fputs(nativeUsageText(), out);
        break;
    }
    std::fflush(out);
    if (!done) {
        std::fprintf(err, "%s: %s: %s\n", desc.name.c_str(), failed, why.c_str());
        std::fflush(err);
    }
    return done ? 0 : 1;
}

void ServiceHost::installStopHandlers(std::function<void()> onStop)
{
    std::lock_guard lock(g_stopMutex);
    if (!g_onStop)
        g_onStop = new std::function<void()>;
    *g_onStop = std::move(onStop);
    if (g_wakeFd.load() >= 0) {
        // A stop that came while an earlier callback (or none) was in place
        // reaches this one too.
        if (g_stop.load())
            onStopSignal(0);
        return;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return;
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    g_wakeFd.store(fds[1]);
    // The callback runs here, on a thread of its own, never in the handler.
    std::thread([readFd = fds[0]] {
        char c;
        for (;;) {
            const ssize_t n = ::read(readFd, &c, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            std::function<void()> callback;
            {
                std::lock_guard lock(g_stopMutex);
                callback = *g_onStop;
            }
            if (callback)
                callback();
        }
    }).detach();
    struct sigaction sa{};
    sa.sa_sigaction = [](int sig, siginfo_t* info, void*) {
        if (stopSenderAllowed(info))
            onStopSignal(sig);
    };
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART | SA_SIGINFO;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    if (g_stop.load())
        onStopSignal(0);
}

void ServiceHost::restrictStopSenders(const std::vector<unsigned>& uids)
{
    const int n = static_cast<int>(std::min<std::size_t>(uids.size(), kMaxStopSenders));
    g_stopSenders.store(0);
    for (int i = 0; i < n; ++i)
        g_stopSender[i].store(uids[static_cast<std::size_t>(i)]);
    g_stopSenders.store(n);
}

bool ServiceHost::stopRequested() { return g_stop.load(); }

void ServiceHost::requestStop() { onStopSignal(0); }

bool ServiceHost::writePidFile(std::string_view name, std::string* error)
{
    if (!validName(name, error))
        return false;
    if (g_wakeFd.load() < 0)
        installStopHandlers();
    if (auto other = readPidFile(name); other && other->pid != ::getpid() && alive(*other)) {
        setError(error, "service " + std::string(name) + " already runs as process " + std::to_string(other->pid));
        return false;
    }
    const auto start = processStartTime(::getpid());
    const std::string text =
        std::to_string(::getpid()) + " " + std::to_string(start.value_or(0)) + "\n";
    if (!writeFileAtomically(pidFilePath(name), text, 0644, error))
        return false;
    std::lock_guard lock(g_pidMutex);
    if (!g_pidFiles) {
        g_pidFiles = new std::set<std::string>;
        std::atexit(removeOwnPidFiles);
    }
    g_pidFiles->insert(std::string(name));
    return true;
}

void ServiceHost::removePidFile(std::string_view name)
{
    if (!validName(name, nullptr))
        return;
    auto r = readPidFile(name);
    if (r && r->pid == ::getpid())
        ::unlink(pidFilePath(name).c_str());
    std::lock_guard lock(g_pidMutex);
    if (g_pidFiles)
        g_pidFiles->erase(std::string(name));
}

} // namespace mrv::platform
