#include "MonitorLauncher.h"

#include "MonitorStates.h"
#include "ServiceLog.h"

#include "mrvlang/mdl_ml.h"

#include "mrv/platform/InstallationFolder.h"

#include <QFile>

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace mrv::tebbrin {

namespace {

constexpr int kTextAlreadyRunning = 601;
// Below normal for the recording file monitor, which walks whole drives.
constexpr int kRecordFilesNice = 10;
constexpr int kRecordFilesMonitor = 4;

struct MonitorRow {
    const char* program;
    const char* launch;
    const char16_t* display;
};
constexpr MonitorRow kRows[] = {
    {"alcombe", "LaunchDisk", u"Disco: Espacio"},
    {"yarrowdel", "LaunchCamDate", u"Cámaras: Fecha y Hora"},
    {"ossland", "LaunchOssland", u"Cámaras: Conectividad IP"},
    {"prewitt", "LaunchCamVideo", u"Camaras: Señal de Video"},
    {"harnwick", "LaunchHarnwick", u"Grabaciones Perdidas"},
    {"bellasis", "LaunchBellasis", u"Bellasis"},
    {nullptr, nullptr, u"Servidores: Conectividad IP"},
};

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
    return QString::fromUtf16(kRows[monitor].display);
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

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The service's sockets, mailslot and files stay its own.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGTERM, SIGINT, SIGPIPE, SIGCHLD, SIGHUP})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, path.constData(), &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);

    if (rc != 0) {
        held = 0;
        // The service-state monitor's failed start has always been silent.
        if (monitor != kServiceStateMonitor)
            mdl_Log::Error(name + QStringLiteral(" : Se produjo un error al lanzar este proceso"));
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
