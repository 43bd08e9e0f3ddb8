/*
 * Installs, starts, stops and queries the suite's services through systemd or, where the machine
 * was not booted with it, through pid files and start descriptions in the run folder. install()
 * turns a ServiceDescription into a unit file, a start description or both, and ServiceControl
 * acts on what was written. The service process does its own part through ServiceHost: it parses
 * its switches, installs the stop handlers and writes its pid file. Under the pid-file backend
 * that file is the meeting point, since a start succeeds only once the new process has written it
 * and a stop finds its target there. The stop path shares process-wide atomics and a pipe between
 * the signal handler, a watcher thread and requestStop().
 */
#include "mrv/platform/Service.h"

#include "ObjectName.h"
#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/LogText.h"
#include "mrv/platform/ProcessIdentity.h"
#include "mrv/platform/TestSeam.h"
#include "mrv/platform/TrustedFile.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono;

namespace mrv::platform {

namespace {

// Lets callers pass a null `error` when they want only the result; the text is then dropped.
void setError(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
}

// Service names become file names and systemctl arguments: keep them plain.
bool validName(std::string_view name, std::string* error)
{
    // The emptiness test comes first because name[0] is read after it. A leading '-' would reach
    // systemctl as an option, and a leading '.' would allow "." and ".."; '/' is not in the set
    // below, so an accepted name stays within its folder. The cap of 200 leaves room for suffixes
    // such as ".service" within the usual 255-byte file name limit.
    bool ok = !name.empty() && name.size() <= 200 && name[0] != '-' && name[0] != '.';
    for (char c : name)
        ok = ok && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '.' || c == '@');
    if (!ok)
        setError(error, "invalid service name \"" + std::string(name) +
                            "\": use letters, digits, '_', '-', '.' and '@' only");
    return ok;
}

fs::path pidFilePath(std::string_view name) { return InstallationFolder::runDir() / (std::string(name) + ".pid"); }
fs::path descriptionPath(std::string_view name)
{
    // Kept in a folder of its own below run/, so that prepareServiceUser can leave the whole
    // folder out when it gives run/ away.
    return InstallationFolder::runDir() / "services" / (std::string(name) + ".ini");
}
fs::path unitDir()
{
    if (const char* dir = std::getenv("MORVANE_UNIT_DIR"); dir && *dir)
        return dir;
    return "/etc/systemd/system";
}
bool unitDirOverridden()
{
    // An empty value counts as unset, as in unitDir(); the two must agree. With an override in
    // force, install() and uninstall() write and remove the unit file there but do not call
    // systemctl.
    const char* dir = std::getenv("MORVANE_UNIT_DIR");
    return dir && *dir;
}

// Writes a temporary file beside the target and renames it over it, so a reader finds either the
// old content or the whole new one. The fsync() before the rename keeps a crash from leaving the
// final name on data that never reached the disk. `mode` is still narrowed by the process's umask.
bool writeFileAtomically(const fs::path& file, const std::string& content, mode_t mode, std::string* error)
{
    std::error_code ec;
    // The error code is not looked at here: a folder that could not be made shows itself when
    // open() fails below.
    fs::create_directories(file.parent_path(), ec);
    // The temporary file must lie in the target's folder, since rename() does not work across file
    // systems. The pid in its name keeps two processes writing the same file from sharing it.
    const fs::path tmp = file.string() + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        setError(error, "cannot write " + file.string() + ": " + detail::errnoText(errno));
        return false;
    }
    const bool written = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()) &&
                         ::fsync(fd) == 0;
    // Taken before close(), which may change errno. A failed write or fsync is reported from this
    // copy, a failed rename from errno itself.
    const int err = errno;
    ::close(fd);
    if (!written || ::rename(tmp.c_str(), file.c_str()) != 0) {
        setError(error, "cannot write " + file.string() + ": " + detail::errnoText(written ? errno : err));
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

// A pid file is believed only as readPidRecord and isRecordedProcess allow:
// whoever else can write into run/ could otherwise have this process signal
// any process they name.
std::optional<PidRecord> readPidFile(std::string_view name) { return readPidRecord(pidFilePath(name)); }

bool alive(const PidRecord& r) { return isRecordedProcess(r); }

// Runs a program (no shell) and returns its exit code; its output goes to
// *output. -1 when it cannot be run.
int run(const std::vector<std::string>& argv, std::string* output = nullptr)
{
    // Standard output and standard error of the program share this pipe, so *output holds both in
    // the order they were written. Both ends are close-on-exec; only the copies made by dup2 reach
    // the program.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    std::vector<char*> args;
    // posix_spawnp wants char* but does not change the strings. The pointers lead into `argv`,
    // which outlives the call.
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    // Reads to the end of the output before waiting for the exit: a program that filled the pipe
    // would block in write() while this process blocked in waitpid(). The end is seen only because
    // this process has closed its own write end above.
    while (rc == 0 && ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)))
        if (n > 0)
            text.append(buf, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    if (rc != 0)
        return -1;
    int status = 0;
    // Reaps the child so that it does not stay a zombie; a signal that interrupts the wait just
    // repeats it.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (output)
        *output = text;
    // A program ended by a signal has no exit code and gives -1, the same value as one that could
    // not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The suite's system user (ensureSuiteUser), and the installation's data
// folders given to it: the folder itself, log/, tmp/, run/, registry/ and the
// database files. Programs and libraries stay root's, so the services cannot
// change what they run; so do the pid-file backend's start descriptions
// (run/services), which name what root's service control starts.
bool prepareServiceUser(std::string* error)
{
    if (!ensureSuiteUser(error))
        return false;
    const passwd* user = ::getpwnam(kServiceUser);
    if (user == nullptr) {
        setError(error, std::string("the user ") + kServiceUser + " is missing");
        return false;
    }
    InstallationFolder::ensureLayout(nullptr);
    const fs::path root = InstallationFolder::root();
    // lchown changes a symbolic link itself and not what it points to, so a link in these folders
    // does not hand over a file elsewhere.
    bool ok = ::lchown(root.c_str(), user->pw_uid, user->pw_gid) == 0;
    // "x" is only a filler name: its parent is the folder that holds the start descriptions.
    const fs::path descriptions = descriptionPath("x").parent_path();
    std::error_code ec;
    for (const fs::path& dir : {InstallationFolder::logDir(), InstallationFolder::tmpDir(), InstallationFolder::runDir(),
                                InstallationFolder::registryDir()}) {
        // The call stands before `&& ok` so that it is made even after an earlier failure; the
        // other way round, the first failure would skip the remaining files.
        ok = ::lchown(dir.c_str(), user->pw_uid, user->pw_gid) == 0 && ok;
        for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            // Both steps are needed: disable_recursion_pending() keeps the iterator out of the
            // folder, and `continue` skips the change of owner for the folder itself. Whoever
            // owned the folder could replace the descriptions in it.
            if (it->path() == descriptions) {
                it.disable_recursion_pending();
                continue;
            }
            ok = ::lchown(it->path().c_str(), user->pw_uid, user->pw_gid) == 0 && ok;
        }
    }
    // Looks only at the files directly in the installation folder. Programs and libraries found
    // there do not match the extension and keep their owner.
    for (const auto& entry : fs::directory_iterator(root, ec))
        if (entry.is_regular_file(ec) && entry.path().extension() == ".ddd")
            ok = ::lchown(entry.path().c_str(), user->pw_uid, user->pw_gid) == 0 && ok;
    if (!ok)
        setError(error, "cannot give the installation's data folders to " + std::string(kServiceUser) + ": "
                            + std::strerror(errno));
    return ok;
}

bool systemctl(const std::vector<std::string>& args, std::string* error, std::string* output = nullptr)
{
    std::vector<std::string> argv = {"systemctl"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    const int rc = run(argv, &out);
    // Filled before the exit code is judged, so a caller gets the output of a failed command too;
    // query() looks for "Access denied" in it.
    if (output)
        *output = out;
    if (rc != 0) {
        std::string cmd;
        for (const auto& a : argv)
            cmd += (cmd.empty() ? "" : " ") + a;
        // Drops the trailing line breaks, so the message can stand within a single line.
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        setError(error, cmd + " failed" + (out.empty() ? std::string() : ": " + out));
        return false;
    }
    return true;
}

// systemd's quoting for ExecStart and Environment: specifiers (%) and
// variables ($) are taken literally.
std::string systemdQuote(std::string_view text)
{
    // A quote or backslash gets a backslash before it, while '%' and '$' are doubled. For an
    // ExecStart argument, `50% "off"` becomes `"50%% \"off\""`.
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '%')
            out += '%';
        if (c == '$')
            out += '$';
        out += c;
    }
    return out + "\"";
}

std::string systemdWord(std::string_view text)
{
    // A word needing no quotes is written as it is: PORT=900 stays bare, while `a b` becomes `"a
    // b"`. An empty word has to be quoted, or the argument would vanish from the command line. The
    // test c > ' ' sends control characters to the quoting as well.
    bool plain = !text.empty();
    for (char c : text)
        plain = plain && c > ' ' && c != '"' && c != '\'' && c != '\\' && c != '%' && c != '$' && c != ';';
    return plain ? std::string(text) : systemdQuote(text);
}

std::string singleLine(std::string text)
{
    // A line break in a display name would end the Description line, and the rest would be read as
    // a directive of its own.
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

// What none of the services needs, shut away: another user's home, the
// machine's devices and clock, the kernel's log, new namespaces, memory both
// written and run, system calls outside a service's, address families
// beyond local, IP and netlink (adapters, neighbours). A service with a
// serial port (in the group dialout) keeps the devices (and the clock's,
// which the clock protection would close); the dialer, which starts the
// system's PPP daemon to set up a link, keeps its system calls and address
// families too.
std::string unitConfinement(const ServiceDescription& desc, const fs::path& installation)
{
    const bool serial = std::find(desc.supplementaryGroups.begin(), desc.supplementaryGroups.end(), "dialout") !=
                        desc.supplementaryGroups.end();
    // The permission to gain new privileges is what marks the dialer here; any description that
    // sets it gets the looser rules.
    const bool dialer = desc.allowNewPrivileges;
    std::string t;
    const std::string root = installation.lexically_normal().string();
    // ProtectHome=yes hides /home, /root and /run/user from the service, so an installation below
    // one of them could not even reach its own program. The prefixes end in '/' so that a folder
    // such as /homestead is not taken for /home.
    const bool underHome = root == "/root" || root.starts_with("/root/") || root == "/home" ||
                           root.starts_with("/home/") || root.starts_with("/run/user/");
    if (!underHome)
        t += "ProtectHome=yes\n";
    if (!serial && !dialer)
        t += "PrivateDevices=yes\nProtectClock=yes\n";
    t += "ProtectKernelLogs=yes\nProtectHostname=yes\nProtectProc=invisible\nRestrictNamespaces=yes\n"
         "MemoryDenyWriteExecute=yes\nSystemCallArchitectures=native\n";
    if (!dialer)
        t += "SystemCallFilter=@system-service\nSystemCallErrorNumber=EPERM\n"
             "RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6 AF_NETLINK\n";
    return t;
}

std::string runningExecutable()
{
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).string();
}

// systemd and the detached start both need an absolute path.
std::string executableOf(const ServiceDescription& desc)
{
    // A relative path is resolved against the current folder of the process that installs, not
    // that of the later service. Without an executable the service is the program now running.
    return desc.executable.empty() ? runningExecutable() : fs::absolute(desc.executable).lexically_normal().string();
}

std::vector<std::string> argumentsOf(const ServiceDescription& desc)
{
    // runWithoutArguments wins over `args`. An empty `args` without it gives "-DEBUG", which
    // parse() reads as Run.
    if (desc.runWithoutArguments)
        return {};
    return desc.args.empty() ? std::vector<std::string>{"-DEBUG"} : desc.args;
}

// How the pid-file backend starts a service, written at install time.
struct StartDescription {
    std::string executable;
    std::vector<std::string> args;
    std::vector<std::string> dependsOn;
    bool autoStart = true;
};

// One key=value pair to a line, with "arg" and "depends" repeated in order, as in
// executable=/opt/x/svc, arg=PORT=900, autostart=1. Nothing is escaped, which is why install()
// refuses arguments that hold line breaks. readDescription() reads the format back, so the two
// change together.
std::string descriptionText(const StartDescription& s)
{
    std::string text = "executable=" + s.executable + "\n";
    for (const auto& a : s.args)
        text += "arg=" + a + "\n";
    for (const auto& dep : s.dependsOn)
        text += "depends=" + dep + "\n";
    text += std::string("autostart=") + (s.autoStart ? "1" : "0") + "\n";
    return text;
}

// A description names the program a service runs: one that someone other
// than root or the suite's user could have written is refused (*refusal
// says why, and the refusal goes to standard error).
std::optional<StartDescription> readDescription(std::string_view name, std::string* refusal = nullptr)
{
    const fs::path file = descriptionPath(name);
    std::ifstream in(file);
    // A file that cannot be opened leaves *refusal untouched; startFromPidFiles tells "not
    // installed" from "refused" by that.
    if (!in)
        return std::nullopt;
    if (std::string why; !isTrustedFile(file, &why)) {
        const std::string text = "service " + std::string(name) + ": refused its description " + file.string() +
                                 ": " + why;
        std::fprintf(stderr, "%s\n", logText(text).c_str());
        if (refusal)
            *refusal = text;
        return std::nullopt;
    }
    StartDescription s;
    std::string line;
    while (std::getline(in, line)) {
        // Only the first '=' divides the line, so arg=PORT=900 gives the key "arg" and the value
        // "PORT=900". Lines without '=' and unknown keys are passed over.
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "executable")
            s.executable = value;
        else if (key == "arg")
            s.args.push_back(value);
        else if (key == "depends")
            s.dependsOn.push_back(value);
        else if (key == "autostart")
            s.autoStart = value == "1";
    }
    // Without a program there is nothing to start, so such a description counts as none at all.
    if (s.executable.empty())
        return std::nullopt;
    return s;
}

// --- stop signal ------------------------------------------------------------

std::atomic<bool> g_stop{false};
// The write end of the pipe that wakes the watcher thread; -1 until installStopHandlers() has made
// it. It also tells a second call that the handlers are already in place.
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
    // Runs inside the signal handler, so it reads atomics and takes no lock.
    const int n = g_stopSenders.load();
    if (n == 0 || info == nullptr)
        return true;
    // Signals of the kernel (the terminal's interrupt) carry no sender.
    const unsigned uid = info->si_code > 0 ? 0u : static_cast<unsigned>(info->si_uid);
    // A signal from the kernel was given uid 0 above, so it counts only if 0 is in the list: with
    // 1000 alone listed, Ctrl-C in the terminal has no effect.
    for (int i = 0; i < n; ++i)
        if (g_stopSender[i].load() == uid)
            return true;
    return false;
}

// Called by the signal handler and by requestStop(), so it may use only async-signal-safe calls:
// atomics and write(). The flag is set before the byte is sent, so the callback that the byte
// wakes already finds stopRequested() true.
void onStopSignal(int)
{
    // The handler may interrupt code that is about to read errno after a failed call; write() must
    // not change it under that code.
    const int savedErrno = errno;
    g_stop.store(true);
    const int fd = g_wakeFd.load();
    if (fd >= 0) {
        // The pipe's write end does not block. If the pipe is full the byte is lost, which does no
        // harm, since the bytes already in it still wake the watcher.
        [[maybe_unused]] auto n = ::write(fd, "s", 1);
    }
    errno = savedErrno;
}

// --- pid files removed at exit ----------------------------------------------

std::mutex g_pidMutex;
std::set<std::string>* g_pidFiles = nullptr;

void removeOwnPidFiles()
{
    // Runs through atexit(), so not after _exit() or a deadly signal; a file left that way is
    // taken as stale by writePidFile() and stop().
    std::lock_guard lock(g_pidMutex);
    if (!g_pidFiles)
        return;
    for (const auto& name : *g_pidFiles) {
        // The file is read again rather than believed from the list: a child forked from this
        // process inherits the list but has another pid, and by now another process may have
        // written its own file under the name.
        auto r = readPidFile(name);
        if (r && r->pid == ::getpid())
            ::unlink(pidFilePath(name).c_str());
    }
    g_pidFiles->clear();
}

} // namespace

// The suite's system user, made when missing: no home of its own, no login
// shell, a group of its name.
bool ensureSuiteUser(std::string* error)
{
    if (::getpwnam(kServiceUser) != nullptr)
        return true;
    std::string out;
    const fs::path home = InstallationFolder::root();
    const int rc = run({"useradd", "--system", "--user-group", "--no-create-home", "--home-dir", home.string(), "--shell",
                        "/usr/sbin/nologin", kServiceUser},
                       &out);
    // Another process may have made it meanwhile.
    if (::getpwnam(kServiceUser) != nullptr)
        return true;
    setError(error, std::string("cannot make the user ") + kServiceUser + ": " + (rc == 0 ? std::string() : out));
    return false;
}

// ---------------------------------------------------------------------------

ServiceHost::Action ServiceHost::parse(int argc, char** argv)
{
    // The first argument that begins with '-' decides, and only in full upper or lower case:
    // "PORT=900 -install" gives Install, "-Install" gives Unknown. Without any switch the service
    // runs.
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
    // Joins the arguments with spaces and divides the line at each '$'; within a field, '#' starts
    // a remark. "PORT=900 $ -install # now" gives the fields "PORT=900" and "-INSTALL", hence
    // Install. Unlike parse(), case does not matter, the last switch wins and unknown fields are
    // passed over.
    std::string line;
    for (int i = 1; i < argc; ++i)
        line += (i > 1 ? " " : "") + std::string(argv[i]);
    Action action = Action::Run;
    std::size_t start = 0;
    while (start <= line.size()) {
        // When no '$' is left, find() gives npos and the minimum makes the field end with the
        // line; `start` then becomes size + 1 and the loop stops. A '#' beyond the next '$'
        // belongs to a later field, so the next line cuts at whichever comes first.
        const std::size_t end = std::min(line.find('$', start), line.size());
        std::string field = line.substr(start, std::min(line.find('#', start), end) - start);
        const auto first = field.find_first_not_of(' ');
        field = first == std::string::npos ? std::string() : field.substr(first, field.find_last_not_of(' ') - first + 1);
        // The cast to unsigned char is needed because toupper() is undefined for negative values,
        // which bytes above 127 have where char is signed.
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
    // Stricter than the other two parsers: no argument means run as a service, exactly one
    // lower-case switch is accepted, and a second argument makes the whole line Unknown.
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
    // In unitText() these values become Restart=always, RestartSec=0ms,
    // StartLimitIntervalSec=10000 and StartLimitBurst=4: the first start and three restarts within
    // 10000 seconds.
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

std::optional<int> ServiceHost::handleNativeSwitch(NativeAction action, const ServiceDescription& desc, std::FILE* out)
{
    // A returned number is the exit code for the program, and nullopt tells it to go on and run.
    // An unknown switch prints the usage and still gives 0, because `done` stays true.
    bool done = true;
    switch (action) {
    case NativeAction::Service:
    case NativeAction::Debug:
        return std::nullopt;
    case NativeAction::Install:
        done = install(desc);
        std::fputs(done ? "\n\nService Installed Sucessfully\n" : "\n\nError Installing Service\n", out);
        break;
    case NativeAction::Uninstall:
        done = uninstall(desc.name);
        std::fputs(done ? "\n\nService Uninstalled Sucessfully\n" : "\n\nError Uninstalling Service\n", out);
        break;
    case NativeAction::Unknown:
        std::fputs(nativeUsageText(), out);
        break;
    }
    std::fflush(out);
    return done ? 0 : 1;
}

void ServiceHost::installStopHandlers(std::function<void()> onStop)
{
    // May be called again: a later call only replaces the callback, since the pipe, the thread and
    // the handlers exist after the first. The lock keeps the watcher from copying the callback
    // while it is being replaced.
    std::lock_guard lock(g_stopMutex);
    if (!g_onStop)
        g_onStop = new std::function<void()>;
    *g_onStop = std::move(onStop);
    if (g_wakeFd.load() >= 0)
        return;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return;
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    // Stored before the handlers are set below, so that the first signal already has a pipe to
    // write to.
    g_wakeFd.store(fds[1]);
    // The callback runs here, on a thread of its own, never in the handler.
    std::thread([readFd = fds[0]] {
        char c;
        for (;;) {
            // Each byte leads to one call of the callback, so it must bear being called more than
            // once, for instance when SIGTERM arrives twice.
            const ssize_t n = ::read(readFd, &c, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            std::function<void()> callback;
            {
                // The callback is copied under the lock and called without it; otherwise a
                // callback that calls installStopHandlers() would wait for itself.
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
    // SA_SIGINFO delivers the sender's uid that stopSenderAllowed() needs. SA_RESTART lets
    // interrupted calls such as read() go on instead of failing with EINTR in code that does not
    // expect it.
    sa.sa_flags = SA_RESTART | SA_SIGINFO;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

void ServiceHost::restrictStopSenders(const std::vector<unsigned>& uids)
{
    // At most kMaxStopSenders entries are kept and later ones are dropped. An empty list lifts the
    // restriction.
    const int n = static_cast<int>(std::min<std::size_t>(uids.size(), kMaxStopSenders));
    // The count goes to 0 first and gets its value last, so a handler that starts in between does
    // not compare against a half-written list; it finds none set.
    g_stopSenders.store(0);
    for (int i = 0; i < n; ++i)
        g_stopSender[i].store(uids[static_cast<std::size_t>(i)]);
    g_stopSenders.store(n);
}

// Nothing sets the flag back: once a stop was asked for, this stays true for the life of the
// process.
bool ServiceHost::stopRequested() { return g_stop.load(); }

// Takes the same path as a signal but without the check of the sender. Before
// installStopHandlers() has run it sets only the flag, and no callback is called.
void ServiceHost::requestStop() { onStopSignal(0); }

bool ServiceHost::writePidFile(std::string_view name, std::string* error)
{
    if (!validName(name, error))
        return false;
    // Only another live process stands in the way. A file left by a dead one is overwritten, and a
    // second call from the same process simply writes its own again.
    if (auto other = readPidFile(name); other && other->pid != ::getpid() && alive(*other)) {
        setError(error, "service " + std::string(name) + " already runs as process " + std::to_string(other->pid));
        return false;
    }
    // The file holds the pid and the start time on one line, as in "4711 83520". A start time that
    // cannot be read is written as 0.
    const auto start = processStartTime(::getpid());
    const std::string text =
        std::to_string(::getpid()) + " " + std::to_string(start.value_or(0)) + "\n";
    // This write is what startFromPidFiles() waits for, so a service should get here only when it
    // is ready to count as running, and within the 20 seconds allowed there.
    if (!writeFileAtomically(pidFilePath(name), text, 0644, error))
        return false;
    std::lock_guard lock(g_pidMutex);
    // The set is made with the first pid file, and the exit handler is registered with it, so it
    // is registered only once however many names follow.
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
    // Removes the file only if it names this process; one written meanwhile by another instance
    // stays.
    auto r = readPidFile(name);
    if (r && r->pid == ::getpid())
        ::unlink(pidFilePath(name).c_str());
    std::lock_guard lock(g_pidMutex);
    if (g_pidFiles)
        g_pidFiles->erase(std::string(name));
}

std::string ServiceHost::unitText(const ServiceDescription& desc)
{
    const std::string exe = executableOf(desc);
    const std::vector<std::string> args = argumentsOf(desc);
    // Each entry carries a leading space: "db" gives " db.service". After= appends the text as it
    // is, while Requires= cuts off the first character.
    std::string deps;
    for (const auto& dep : desc.dependsOn)
        deps += " " + dep + ".service";

    std::string t = "[Unit]\n";
    t += "Description=" + singleLine(desc.displayName.empty() ? desc.name : desc.displayName) + "\n";
    if (!deps.empty())
        t += "Requires=" + deps.substr(1) + "\n";
    // Requires= alone does not set an order; without the names in After= as well, systemd could
    // start the service together with what it depends on.
    t += "After=network.target" + deps + "\n";
    if (desc.restartOnFailure) {
        // The first start and `restartCount` restarts within the reset period.
        t += "StartLimitIntervalSec=" + std::to_string(desc.restartResetPeriod.count()) + "\n";
        t += "StartLimitBurst=" + std::to_string(desc.restartCount + 1) + "\n";
    }
    t += "\n[Service]\nType=simple\n";
    // Hands the service the installation folder that the installing process uses.
    t += "Environment=" + systemdQuote("MORVANE_HOME=" + InstallationFolder::root().string()) + "\n";
    t += "ExecStart=" + systemdWord(exe);
    for (const auto& a : args)
        t += " " + systemdWord(a);
    // SIGTERM is the signal that installStopHandlers() catches. A service still running 30 seconds
    // after it is killed by systemd.
    t += "\nKillSignal=SIGTERM\nTimeoutStopSec=30\n";
    // Unprivileged, with what a network daemon does not need shut away.
    t += std::string("User=") + kServiceUser + "\nGroup=" + kServiceUser + "\n";
    if (!desc.supplementaryGroups.empty()) {
        t += "SupplementaryGroups=";
        for (std::size_t i = 0; i < desc.supplementaryGroups.size(); ++i)
            t += (i ? " " : "") + systemdWord(desc.supplementaryGroups[i]);
        t += "\n";
    }
    std::string caps;
    for (const auto& c : desc.capabilities)
        caps += (caps.empty() ? "" : " ") + systemdWord(c);
    // Written even when the list is empty: an empty value takes every capability away, while
    // leaving the line out would keep systemd's full default set.
    t += "CapabilityBoundingSet=" + caps + "\n";
    // The service runs as an ordinary user, and a process without root keeps capabilities across
    // exec only if they are ambient.
    if (!caps.empty())
        t += "AmbientCapabilities=" + caps + "\n";
    t += desc.allowNewPrivileges ? "NoNewPrivileges=no\n" : "NoNewPrivileges=yes\n";
    t += "PrivateTmp=yes\nProtectSystem=full\nProtectKernelTunables=yes\nProtectKernelModules=yes\n"
         "ProtectControlGroups=yes\nRestrictSUIDSGID=" + std::string(desc.allowNewPrivileges ? "no" : "yes") + "\n"
         "RestrictRealtime=yes\nLockPersonality=yes\nUMask=0007\n";
    t += unitConfinement(desc, InstallationFolder::root());
    if (desc.restartOnFailure) {
        t += desc.restartWhen == ServiceDescription::RestartWhen::Always ? "Restart=always\n" : "Restart=on-failure\n";
        t += "RestartSec=" + std::to_string(desc.restartDelay.count()) + "ms\n";
    } else {
        t += "Restart=no\n";
    }
    // `systemctl enable` follows this section; without WantedBy= there would be nothing for it to
    // link the unit to.
    t += "\n[Install]\nWantedBy=multi-user.target\n";
    return t;
}

bool ServiceHost::install(const ServiceDescription& desc, std::string* error)
{
    if (!validName(desc.name, error))
        return false;
    for (const auto& dep : desc.dependsOn)
        if (!validName(dep, error))
            return false;
    // Built before anything is written, so that arguments the description cannot hold are refused
    // with no file left behind, whichever backend is in use.
    StartDescription start{executableOf(desc), argumentsOf(desc), desc.dependsOn, true};
    for (const auto& a : start.args)
        if (a.find_first_of("\r\n") != std::string::npos) {
            setError(error, "service " + desc.name + ": arguments must not hold line breaks");
            return false;
        }

    const ServiceControl::Backend backend = ServiceControl::backend();
    // True only where systemctl is to be called. Systemd with its own unit folder writes the unit,
    // reloads and enables; systemd with an overridden folder writes just the unit; the pid-file
    // backend writes a start description, and the unit too if the folder is overridden.
    const bool systemd = backend == ServiceControl::Backend::Systemd && !unitDirOverridden();
    if ((backend == ServiceControl::Backend::Systemd || unitDirOverridden()) &&
        !writeFileAtomically(unitDir() / (desc.name + ".service"), unitText(desc), 0644, error))
        return false;
    // Whichever way the unit is started, it runs as the suite's user, which
    // must own what the installing program made as root before this point
    // (the day's log a service opens first, the database made by the
    // administrator). Only root can give them; an ordinary user's pid-file
    // installation runs its services as that user.
    if ((systemd || ::geteuid() == 0) && !prepareServiceUser(error))
        return false;
    // The reload comes first so that systemd knows the new unit text when it is enabled. Enabling
    // does not start the service now; that takes start() or the next boot.
    if (systemd)
        return systemctl({"daemon-reload"}, error) && systemctl({"enable", desc.name + ".service"}, error);
    // The start description names what root's control starts: written after
    // the data folders were given, it stays root's.
    if (backend == ServiceControl::Backend::PidFiles)
        return writeFileAtomically(descriptionPath(desc.name), descriptionText(start), 0644, error);
    return true;
}

bool ServiceHost::uninstall(std::string_view name, std::string* error)
{
    if (!validName(name, error))
        return false;
    const std::string unit = std::string(name) + ".service";
    const fs::path unitFile = unitDir() / unit;
    const bool systemd = ServiceControl::backend() == ServiceControl::Backend::Systemd && !unitDirOverridden();
    bool found = false;
    std::error_code ec;
    // A running service is not stopped here; only what starts it is removed.
    if (fs::exists(unitFile, ec)) {
        found = true;
        // Must come before the file is removed, because systemctl reads the unit's [Install]
        // section to find the links to take away. Its result is ignored so that a failure does not
        // keep the unit file in place.
        if (systemd)
            systemctl({"disable", unit}, nullptr);
        // remove() gives false without an error when the file has already gone, and that counts as
        // removed.
        if (!fs::remove(unitFile, ec) && ec) {
            setError(error, "cannot remove " + unitFile.string() + ": " + ec.message());
            return false;
        }
        if (systemd)
            systemctl({"daemon-reload"}, nullptr);
    }
    // Tried under either backend, so a description written while the pid-file backend was in use
    // goes too.
    if (fs::remove(descriptionPath(name), ec))
        found = true;
    if (!found)
        setError(error, "service " + std::string(name) + " is not installed");
    return found;
}

// ---------------------------------------------------------------------------

ServiceControl::Backend ServiceControl::backend()
{
    // Any value other than the two names falls through to the real test below.
    if (const auto forced = testSeam("MORVANE_SERVICE_BACKEND")) {
        if (*forced == "pidfiles")
            return Backend::PidFiles;
        if (*forced == "systemd")
            return Backend::Systemd;
    }
    // The test systemd itself uses for "booted with systemd".
    struct stat st{};
    // lstat() does not follow links, so a symbolic link at this path does not count as a
    // directory.
    if (::lstat("/run/systemd/system", &st) == 0 && S_ISDIR(st.st_mode))
        return Backend::Systemd;
    return Backend::PidFiles;
}

std::optional<int> ServiceControl::pid(std::string_view name)
{
    if (!validName(name, nullptr))
        return std::nullopt;
    if (backend() == Backend::Systemd) {
        std::string out;
        if (!systemctl({"show", "--property=MainPID", std::string(name) + ".service"}, nullptr, &out))
            return std::nullopt;
        // The output has the form "MainPID=1234", and the number is read from behind the '='.
        // systemd reports 0 when no main process runs, which becomes nullopt.
        const int value = std::atoi(out.c_str() + (out.find('=') == std::string::npos ? 0 : out.find('=') + 1));
        return value > 0 ? std::optional<int>(value) : std::nullopt;
    }
    auto r = readPidFile(name);
    if (!r || !alive(*r))
        return std::nullopt;
    return r->pid;
}

ServiceControl::State ServiceControl::query(std::string_view name) { return query(name, nullptr); }

ServiceControl::State ServiceControl::query(std::string_view name, bool* accessDenied)
{
    // Cleared at once, so that the early returns do not leave the caller with an old value.
    if (accessDenied)
        *accessDenied = false;
    if (!validName(name, nullptr))
        return State::Unknown;
    if (backend() == Backend::Systemd) {
        std::string out;
        if (!systemctl({"show", "--property=LoadState,ActiveState", std::string(name) + ".service"}, nullptr, &out)) {
            if (accessDenied)
                *accessDenied = out.find("Access denied") != std::string::npos;
            return State::Unknown;
        }
        // Has to be tested before ActiveState: systemd reports a unit it does not know as inactive
        // as well, which would otherwise read as Stopped.
        if (out.find("LoadState=not-found") != std::string::npos)
            return State::NotInstalled;
        // The line break added to each value makes it match only as a whole. A service that is
        // still stopping counts as Running, since its process may yet be there.
        for (const char* active : {"ActiveState=active", "ActiveState=activating", "ActiveState=reloading",
                                   "ActiveState=deactivating"})
            if (out.find(std::string(active) + "\n") != std::string::npos)
                return State::Running;
        if (out.find("ActiveState=inactive") != std::string::npos || out.find("ActiveState=failed") != std::string::npos)
            return State::Stopped;
        return State::Unknown;
    }
    // A file that exists but may not be read says nothing of the state.
    for (const fs::path& file : {pidFilePath(name), descriptionPath(name)}) {
        // Only EACCES ends the query here. A missing file gives ENOENT and goes on, since it is
        // the normal case for a service that is stopped or not installed.
        if (::access(file.c_str(), R_OK) != 0 && errno == EACCES) {
            if (accessDenied)
                *accessDenied = true;
            return State::Unknown;
        }
    }
    if (pid(name))
        return State::Running;
    // Without a live process the description alone decides: it shows that the service is
    // installed.
    return readDescription(name) ? State::Stopped : State::NotInstalled;
}

namespace {

bool startFromPidFiles(std::string_view name, int depth, std::string* error)
{
    // A service already running is a success, and its description is not even read. This also ends
    // the recursion early for dependencies that are up.
    if (ServiceControl::pid(name))
        return true;
    std::string refusal;
    const auto desc = readDescription(name, &refusal);
    if (!desc) {
        setError(error, refusal.empty() ? "service " + std::string(name) + " is not installed" : refusal);
        return false;
    }
    // Loops are found by depth: with a and b depending on each other, the calls alternate until
    // depth 9 and fail there. A straight chain may thus hold nine services, depths 0 to 8.
    if (depth > 8) {
        setError(error, "service " + std::string(name) + ": dependencies form a loop");
        return false;
    }
    // Dependencies start one after another, each awaited until it runs. If one fails, those
    // started before it keep running.
    for (const auto& dep : desc->dependsOn)
        if (!startFromPidFiles(dep, depth + 1, error))
            return false;

    // Everything the children need is prepared before fork(): after it only
    // async-signal-safe calls are allowed.
    std::vector<std::string> argStrings = {desc->executable};
    argStrings.insert(argStrings.end(), desc->args.begin(), desc->args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of argStrings, which must not be changed from here to
    // execve().
    for (auto& a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string home = "MORVANE_HOME=" + InstallationFolder::root().string();
    std::vector<char*> envp;
    // An inherited MORVANE_HOME is left out so that the environment holds the name only once, with
    // this process's installation folder.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "MORVANE_HOME=", 13) != 0)
            envp.push_back(*e);
    envp.push_back(const_cast<char*>(home.c_str()));
    envp.push_back(nullptr);

    const fs::path logFile = InstallationFolder::runDir() / (std::string(name) + ".out");
    // These descriptors are close-on-exec, but dup2() gives copies without that flag, so the
    // service keeps just 0, 1 and 2 of them.
    const int nullFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int outFd = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // Carries the pid of the service from the middle process back to this one, which would not
    // learn it otherwise, as it is not the parent.
    int pidPipe[2];
    if (nullFd < 0 || outFd < 0 || ::pipe2(pidPipe, O_CLOEXEC) != 0) {
        setError(error, "cannot start service " + std::string(name) + ": " + detail::errnoText(errno));
        for (int fd : {nullFd, outFd})
            if (fd >= 0)
                ::close(fd);
        return false;
    }

    const pid_t middle = ::fork();
    if (middle == 0) {
        // Detach: a new session, then a grandchild that init adopts.
        ::setsid();
        // The second fork also means that the service does not lead the new session, so it cannot
        // gain a controlling terminal by opening one.
        const pid_t service = ::fork();
        if (service == 0) {
            // A blocked or ignored signal stays so across execve(). Without this reset a service
            // started from a process that blocks SIGTERM might never see its stop.
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::signal(SIGTERM, SIG_DFL);
            ::signal(SIGINT, SIG_DFL);
            ::dup2(nullFd, 0);
            ::dup2(outFd, 1);
            ::dup2(outFd, 2);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        // A failed fork sends -1, which the parent treats as no service.
        [[maybe_unused]] auto n = ::write(pidPipe[1], &service, sizeof service);
        ::_exit(service > 0 ? 0 : 1);
    }
    ::close(pidPipe[1]);
    ::close(nullFd);
    ::close(outFd);
    pid_t service = -1;
    if (middle > 0) {
        // The middle process ends at once and is reaped here; the service itself is left to init.
        while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
        }
        // This process has closed its own write end, so the read ends even if the middle process
        // died before writing. Anything but a whole pid counts as failure.
        if (::read(pidPipe[0], &service, sizeof service) != sizeof service)
            service = -1;
    }
    ::close(pidPipe[0]);
    if (service <= 0) {
        setError(error, "cannot start service " + std::string(name) + ": fork failed");
        return false;
    }

    // Running means: the service wrote its pid file.
    const auto deadline = steady_clock::now() + seconds(20);
    while (steady_clock::now() < deadline) {
        // The pid has to be that of the process just started, so an old file does not pass for
        // success. A service that forks again and writes the child's pid would not match either.
        if (auto r = readPidFile(name); r && r->pid == service && alive(*r))
            return true;
        // Ends the wait as soon as the process has gone, for instance when execve() failed and it
        // left with 127, instead of using up the whole 20 seconds.
        if (!processStartTime(service)) {
            setError(error, "service " + std::string(name) + " ended while starting (see " + logFile.string() + ")");
            return false;
        }
        std::this_thread::sleep_for(milliseconds(10));
    }
    // The process is not killed on a timeout; it may still come up later, and query() will then
    // report it as running.
    setError(error, "service " + std::string(name) + " did not report running within 20 s (see " +
                        logFile.string() + ")");
    return false;
}

} // namespace

bool ServiceControl::start(std::string_view name, std::string* error)
{
    if (!validName(name, error))
        return false;
    if (backend() == Backend::Systemd)
        return systemctl({"start", std::string(name) + ".service"}, error);
    return startFromPidFiles(name, 0, error);
}

bool ServiceControl::stop(std::string_view name, milliseconds timeout, std::string* error)
{
    if (!validName(name, error))
        return false;
    // `timeout` has no part here: systemd waits by the unit's own TimeoutStopSec.
    if (backend() == Backend::Systemd)
        return systemctl({"stop", std::string(name) + ".service"}, error);
    const auto r = readPidFile(name);
    // A service that does not run counts as stopped, so a second stop succeeds as well.
    if (!r || !alive(*r)) {
        if (r)
            ::unlink(pidFilePath(name).c_str()); // left by a service that died
        return true;
    }
    if (::kill(r->pid, SIGTERM) != 0) {
        setError(error, "cannot stop service " + std::string(name) + ": " + detail::errnoText(errno));
        return false;
    }
    const auto deadline = steady_clock::now() + timeout;
    // Only SIGTERM is sent and nothing stronger follows: after a timeout the service still has its
    // stop request, and the caller may wait or try again.
    while (alive(*r)) {
        if (steady_clock::now() >= deadline) {
            setError(error, "service " + std::string(name) + " did not stop within " +
                                std::to_string(timeout.count()) + " ms");
            return false;
        }
        std::this_thread::sleep_for(milliseconds(10));
    }
    // Read again because the service normally removes its file itself, and a new instance may have
    // written one meanwhile; only a file that still names the stopped process is removed.
    if (auto now = readPidFile(name); now && now->pid == r->pid)
        ::unlink(pidFilePath(name).c_str());
    return true;
}

bool ServiceControl::restart(std::string_view name, std::string* error)
{
    // A service that did not run is simply started, since stop() succeeds for it. If the stop
    // fails, no start is tried. The 15 seconds bind only the pid-file backend.
    return stop(name, milliseconds(15000), error) && start(name, error);
}

bool ServiceControl::setAutoStart(std::string_view name, bool automatic, std::string* error)
{
    if (!validName(name, error))
        return false;
    if (backend() == Backend::Systemd)
        return systemctl({automatic ? "enable" : "disable", std::string(name) + ".service"}, error);
    auto desc = readDescription(name);
    if (!desc) {
        setError(error, "service " + std::string(name) + " is not installed");
        return false;
    }
    // The whole description is read and written back, so the program, the arguments and the
    // dependencies stay as they were. A running service is not affected.
    desc->autoStart = automatic;
    return writeFileAtomically(descriptionPath(name), descriptionText(*desc), 0644, error);
}

} // namespace mrv::platform
