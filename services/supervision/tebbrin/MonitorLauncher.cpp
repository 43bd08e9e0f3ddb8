#include "MonitorLauncher.h"

#include "MonitorStates.h"
#include "ServiceLog.h"

#include "mrvlang/mdl_ml.h"

#include "mrv/platform/InstallationFolder.h"

#include <QFile>

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace mrv::tebbrin {

namespace {

constexpr int kTextAlreadyRunning = 601;
// Below normal for the recording file monitor, which walks whole drives.
constexpr int kRecordFilesNice = 10;
constexpr int kRecordFilesMonitor = 4;

// The display name is the monitor's text, as the consoles name it.
struct MonitorRow {
    const char* program;
    const char* launch;
    std::int32_t display;
};
constexpr MonitorRow kRows[] = {
    {"alcombe", "LaunchDisk", 577},      {"yarrowdel", "LaunchCamDate", 575}, {"ossland", "LaunchOssland", 574},
    {"prewitt", "LaunchCamVideo", 576},  {"harnwick", "LaunchHarnwick", 552}, {"bellasis", "LaunchBellasis", 558},
    {nullptr, nullptr, 700},
};

// Starts the monitor program: no descriptor of the service (its sockets,
// mailslot and files stay its own), the stop signals at their defaults and
// none blocked; and the monitor ends with the service, however the service
// ends, so that a service killed outright leaves no monitor behind. The
// monitor's pid, or -1 with *error the errno of the failed start.
pid_t spawnMonitor(const char* path, char* const argv[], int* error)
{
    // Everything the child needs is made before fork(): after it only
    // async-signal-safe calls are allowed.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        *error = errno;
        return -1;
    }
    sigset_t none;
    sigemptyset(&none);
    struct sigaction defaults{};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    const pid_t service = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != service)
            ::_exit(127); // the service ended before the request took hold
        for (int s : {SIGTERM, SIGINT, SIGPIPE, SIGCHLD, SIGHUP})
            ::sigaction(s, &defaults, nullptr);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        ::execve(path, argv, environ);
        const int failed = errno;
        [[maybe_unused]] auto n = ::write(report[1], &failed, sizeof failed);
        ::_exit(127);
    }
    ::close(report[1]);
    if (pid < 0) {
        *error = errno;
        ::close(report[0]);
        return -1;
    }
    // The report pipe closes at the exec; an errno comes only from a start
    // that failed, whose child is reaped here.
    int failed = 0;
    ssize_t n;
    while ((n = ::read(report[0], &failed, sizeof failed)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (n != static_cast<ssize_t>(sizeof failed))
        return pid;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    *error = failed;
    return -1;
}

// True once the child has ended (and is reaped) or is not ours any more.
bool ended(pid_t pid)
{
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
}

} // namespace

MonitorLauncher::MonitorLauncher() = default;

MonitorLauncher::~MonitorLauncher() { QuitAll(); }

QString MonitorLauncher::DisplayName(int monitor)
{
    if (monitor < 0 || monitor > 6)
        return {};
    return mrv::lang::mdl_ml::GetTextOrEnglish(kRows[monitor].display);
}

QString MonitorLauncher::ProgramName(int monitor)
{
    if (monitor < 0 || monitor >= kLaunchableMonitors)
        return {};
    return QString::fromLatin1(kRows[monitor].program);
}

QString MonitorLauncher::LaunchName(int monitor)
{
    if (monitor < 0 || monitor >= kLaunchableMonitors)
        return {};
    return QString::fromLatin1(kRows[monitor].launch);
}

bool MonitorLauncher::Held(int monitor) const
{
    return monitor >= 0 && monitor < kLaunchableMonitors && pids_[static_cast<std::size_t>(monitor)] != 0;
}

pid_t MonitorLauncher::Pid(int monitor) const
{
    return Held(monitor) ? pids_[static_cast<std::size_t>(monitor)] : 0;
}

qint16 MonitorLauncher::LaunchByText(const QString& number)
{
    static const QString numbers[] = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                      QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")};
    for (int m = 0; m < kLaunchableMonitors; ++m)
        if (number == numbers[m])
            return Launch(m);
    return -1;
}

qint16 MonitorLauncher::Launch(int monitor)
{
    if (monitor < 0 || monitor >= kLaunchableMonitors)
        return -1;
    ReapForgotten();
    pid_t& held = pids_[static_cast<std::size_t>(monitor)];
    const QString name = LaunchName(monitor);
    if (held != 0) {
        if (!ended(held)) {
            mdl_Log::Info(name + QStringLiteral(": ") + mrv::lang::mdl_ml::GetText(kTextAlreadyRunning));
            return 0;
        }
        held = 0;
    }

    const QString folder = folder_.isEmpty()
                               ? QString::fromStdString(mrv::platform::InstallationFolder::executableDir().string())
                               : folder_;
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + ProgramName(monitor));
    char* argv[] = {const_cast<char*>(path.constData()), nullptr};

    int startError = 0;
    const pid_t pid = spawnMonitor(path.constData(), argv, &startError);
    if (pid < 0) {
        held = 0;
        // The service-state monitor's failed start has always been silent.
        if (monitor != kServiceStateMonitor)
            mdl_Log::Error(name + QStringLiteral(" : An error occurred while launching this process (") +
                           QString::fromLocal8Bit(std::strerror(startError)) + QLatin1Char(')'));
        return -1;
    }
    held = pid;
    if (monitor == kRecordFilesMonitor)
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(pid), kRecordFilesNice); // a failure is ignored
    if (monitor == kServiceStateMonitor && serviceStateStarted_)
        serviceStateStarted_();
    mdl_Log::Info(name);
    return 0;
}

void MonitorLauncher::Forget(int monitor)
{
    if (!Held(monitor))
        return;
    pid_t& held = pids_[static_cast<std::size_t>(monitor)];
    if (!ended(held))
        forgotten_.push_back(held);
    held = 0;
}

void MonitorLauncher::ReapForgotten()
{
    std::erase_if(forgotten_, [](pid_t pid) { return ended(pid); });
}

void MonitorLauncher::quit(pid_t pid)
{
    if (ended(pid))
        return;
    ::kill(pid, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + quitWait_;
    while (std::chrono::steady_clock::now() < until) {
        if (ended(pid))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Past its time: no monitor outlives the service.
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

void MonitorLauncher::QuitAll()
{
    for (int m : {2, 1, 3, 0, 4, 5}) {
        pid_t& held = pids_[static_cast<std::size_t>(m)];
        if (held != 0)
            quit(held);
        held = 0;
    }
    for (pid_t pid : forgotten_)
        quit(pid);
    forgotten_.clear();
}

} // namespace mrv::tebbrin
