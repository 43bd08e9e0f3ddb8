/*
 * Exercises a service from its command line to its end: the switches it parses, the unit text and
 * pid file it writes, and the control calls that start, query and stop it. Tests that touch files
 * work in a temporary home, which the platform code finds through environment variables, and then
 * inspect what lies in its units and run folders. The control tests mostly install a helper
 * program there and drive it through pid files, while one puts a fake systemctl first in PATH.
 * Work that needs another user id, a signal or a process to kill is done in child processes, which
 * report through exit codes because their assertions would not reach this process.
 */
#include "mrv/platform/ServiceControl.h"
#include "mrv/platform/ServiceHost.h"
#include "mrv/platform/SuiteUser.h"

#include "ChildProcess.h"
#include "SuiteIds.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/ProcessIdentity.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <mrv/test/TestPaths.h>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;
using mrv::platform::ServiceControl;
using mrv::platform::ServiceDescription;
using mrv::platform::ServiceHost;
using mrv::platform::test::ChildProcess;
using mrv::platform::test::TempHome;
using State = ServiceControl::State;
namespace fs = std::filesystem;

namespace {

// A private installation with the pid-file backend and a unit folder of its own.
struct ServiceHome : TempHome {
    // The base class is built first, so dir() already names the home when the unit folder is
    // derived from it.
    ServiceHome()
    {
        ::setenv("MORVANE_SERVICE_BACKEND", "pidfiles", 1);
        ::setenv("MORVANE_UNIT_DIR", (dir() / "units").c_str(), 1);
    }
    // Environment variables belong to the whole process. Clearing them here keeps them from the
    // next test, also where a test has switched the backend to systemd in between.
    ~ServiceHome()
    {
        ::unsetenv("MORVANE_SERVICE_BACKEND");
        ::unsetenv("MORVANE_UNIT_DIR");
    }
};

// Runs the helper service executable with `args`; its exit code.
int runHelper(std::vector<std::string> args)
{
    // The program's path serves twice, as the file to execute and as argv[0]. execv does not
    // search PATH, so it has to be a usable path.
    args.insert(args.begin(), mrv::test::program("platform_service_helper"));
    ChildProcess child([&](ChildProcess&) {
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        // execv finds the end of the arguments by this null pointer. The other pointers lead into
        // the strings of args, which must not change before the call.
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        // Reached only when execv failed, as a successful call does not return. 127 keeps that
        // apart from the 0 and 1 the tests expect of the helper.
        return 127;
    });
    return child.wait(30s);
}

// Calls parse(argc, argv) with "svc" and `args` as the command line.
template <class Parse>
auto withArgv(std::vector<std::string> args, Parse parse)
{
    // The program name takes the first place, so {"PORT=901", "-INSTALL"} arrives with argc 3. No
    // null pointer closes this array, so the parser has to go by argc.
    std::vector<char*> argv = {const_cast<char*>("svc")};
    for (auto& a : args)
        argv.push_back(a.data());
    // The pointers lead into args, which lives until this function returns; a result may be handed
    // out but must not keep any of them.
    return parse(static_cast<int>(argv.size()), argv.data());
}

std::string readFile(const fs::path& file)
{
    std::ostringstream s;
    // A missing file yields an empty string, since inserting from an unopened buffer merely sets
    // the fail bit of s. Callers that search the text then fail on the search instead of on an
    // exception.
    s << std::ifstream(file).rdbuf();
    return s.str();
}

} // namespace

// A switch counts in all capitals or all small letters, so -Install is unknown. Other words may
// stand before it, as PORT=901 does, and no arguments at all mean a plain run.
TEST(ServiceHost, ParsesTheServiceSwitches)
{
    using A = ServiceHost::Action;
    struct Case {
        std::vector<std::string> args;
        A action;
    } cases[] = {
        {{}, A::Run},
        {{"-DEBUG"}, A::Run},
        {{"-debug"}, A::Run},
        {{"-INSTALL"}, A::Install},
        {{"-install"}, A::Install},
        {{"-UNINSTALL"}, A::Uninstall},
        {{"-uninstall"}, A::Uninstall},
        {{"PORT=901", "-INSTALL"}, A::Install},
        {{"-Install"}, A::Unknown},
        {{"-x"}, A::Unknown},
    };
    for (auto& c : cases)
        EXPECT_EQ(withArgv(c.args, ServiceHost::parse), c.action) << (c.args.empty() ? "" : c.args.back());
}

// Here the whole command line has to be one known word or nothing. A capital letter, a trailing
// blank, a second argument or an empty one makes it Unknown, whereas an empty command line means
// Service.
TEST(ServiceHost, NativeServicesTakeExactlyTheirThreeWords)
{
    using A = ServiceHost::NativeAction;
    struct Case {
        std::vector<std::string> args;
        A action;
    } cases[] = {
        {{}, A::Service},          {{"-debug"}, A::Debug},         {{"-install"}, A::Install},
        {{"-uninstall"}, A::Uninstall}, {{"-DEBUG"}, A::Unknown},  {{"-Install"}, A::Unknown},
        {{"-debug "}, A::Unknown}, {{"-debug", "x"}, A::Unknown}, {{""}, A::Unknown},
        {{"debug"}, A::Unknown},
    };
    for (auto& c : cases)
        EXPECT_EQ(withArgv(c.args, ServiceHost::parseExact), c.action) << (c.args.empty() ? "(none)" : c.args.front());
}

// The arguments are joined and cut into items at $, and an item into fields at #.
// "-DEBUG$PORT#900$" with "-install" gives the items -DEBUG, PORT#900 and " -install", and the
// last switch among them wins. Items that are no switch, such as junk or -x, leave an earlier
// switch in force.
TEST(ServiceHost, ItemCommandLinesTakeTheLastSwitchItem)
{
    using A = ServiceHost::Action;
    struct Case {
        std::vector<std::string> args;
        A action;
    } cases[] = {
        {{}, A::Run},
        {{"-install"}, A::Install},
        {{"-Uninstall#x"}, A::Uninstall},
        {{"-INSTALL$-DEBUG"}, A::Run},
        {{"-DEBUG$PORT#900$", "-install"}, A::Install}, // arguments join with a blank
        {{"-UNINSTALL$junk$-x"}, A::Uninstall},
        {{"x-INSTALL"}, A::Run},
        {{"$$#-INSTALL"}, A::Run}, // only the first field of an item counts
    };
    for (auto& c : cases)
        EXPECT_EQ(withArgv(c.args, ServiceHost::parseItems), c.action) << (c.args.empty() ? "(none)" : c.args.front());
}

TEST(ServiceHost, NativeSwitchesInstallWithAlwaysRestartAndPrintTheirLines)
{
    ServiceHome home;
    const ServiceDescription desc = ServiceHost::nativeDescription("mrvnativetest", "Native test");
    // An empty optional means that the switch was not dealt with and the program should go on; a
    // value is the exit code to end with.
    std::optional<int> code;
    std::string errors;
    // Runs one switch with both output streams caught in memory. It returns the standard output
    // text and leaves the exit code in code and the error text in errors, so those two always
    // describe the latest run.
    const auto run = [&](ServiceHost::NativeAction action, bool* handled) {
        char* text = nullptr;
        char* errText = nullptr;
        std::size_t size = 0, errSize = 0;
        std::FILE* out = ::open_memstream(&text, &size);
        std::FILE* err = ::open_memstream(&errText, &errSize);
        code = ServiceHost::handleNativeSwitch(action, desc, out, err);
        *handled = code.has_value();
        // open_memstream brings the pointer and the size up to date on a flush or close, so both
        // streams are closed before the text is read. The buffers outlive the streams and have to
        // be freed once copied.
        std::fclose(out);
        std::fclose(err);
        std::string result(text, size);
        errors.assign(errText, errSize);
        std::free(text);
        std::free(errText);
        return result;
    };
    bool handled = false;
    EXPECT_EQ(run(ServiceHost::NativeAction::Unknown, &handled),
              "\n\nUnknown Switch Usage\n\nFor Install use -install\n\nFor Uninstall use -uninstall\n");
    EXPECT_TRUE(handled);
    EXPECT_FALSE(fs::exists(home.dir() / "units" / "mrvnativetest.service"));
    // Debug prints nothing and gives no exit code, which lets the caller carry on and run the
    // service.
    EXPECT_EQ(run(ServiceHost::NativeAction::Debug, &handled), "");
    EXPECT_FALSE(handled);

    EXPECT_EQ(run(ServiceHost::NativeAction::Install, &handled), "\n\nService Installed Successfully\n");
    const std::string unit = readFile(home.dir() / "units" / "mrvnativetest.service");
    std::error_code ec;
    // The description names no executable, so ExecStart has to be the running program, here the
    // test itself. The line is expected to end right after the path, which means without
    // arguments.
    const std::string self = fs::read_symlink("/proc/self/exe", ec).string();
    const std::vector<std::string> expected = {"Restart=always", "RestartSec=0ms", "StartLimitIntervalSec=10000",
                                               "StartLimitBurst=4", "ExecStart=" + self};
    // The newlines on both sides force a match of a whole line, so a longer value or a longer key
    // cannot pass for the expected one.
    for (const std::string& line : expected)
        EXPECT_NE(unit.find("\n" + line + "\n"), std::string::npos) << line << " in\n" << unit;
    EXPECT_EQ(code, 0);
    EXPECT_EQ(run(ServiceHost::NativeAction::Uninstall, &handled), "\n\nService Uninstalled Successfully\n");
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(fs::exists(home.dir() / "units" / "mrvnativetest.service"));

    EXPECT_EQ(errors, "");

    // A unit folder that cannot be written: the failure is printed and is
    // the exit code too, and standard error names the folder and the reason.
    fs::remove_all(home.dir() / "units");
    { std::ofstream blocker(home.dir() / "units"); }
    // A plain file in the place of the folder defeats the write even for root, whom permission
    // bits would not stop.
    EXPECT_EQ(run(ServiceHost::NativeAction::Install, &handled), "\n\nError Installing Service\n");
    EXPECT_EQ(code, 1);
    const std::string named = "mrvnativetest: cannot install the service: cannot write " +
                              (home.dir() / "units" / "mrvnativetest.service").string() + ": ";
    // rfind from position 0 can match only at the start, so this asks whether errors begins with
    // the expected text.
    EXPECT_EQ(errors.rfind(named, 0), 0u) << errors;
    // The extra 1 stands for the closing newline: only a longer text has at least one character of
    // reason between the colon and the line's end.
    EXPECT_GT(errors.size(), named.size() + 1) << "the reason: " << errors;
    // The failed install left no service behind, so removing it has to fail as well, with its own
    // message.
    EXPECT_EQ(run(ServiceHost::NativeAction::Uninstall, &handled), "\n\nError Uninstalling Service\n");
    EXPECT_EQ(code, 1);
    EXPECT_EQ(errors, "mrvnativetest: cannot remove the service: service mrvnativetest is not installed\n");
}

// Each description departs from the defaults in its own way, and the table lists the lines that
// must then appear and the parts that must not. The hardening lines common to all of them are
// checked apart from the table.
TEST(ServiceHost, UnitTextCarriesRestartActionsDependenciesAndArguments)
{
    TempHome home;
    // Sets neither arguments nor restart values, so its expected lines show the defaults: -DEBUG
    // as the argument, a delay of 10000 ms, and a limit of 4 starts within 60 seconds.
    ServiceDescription recording;
    recording.name = "corrimar";
    recording.displayName = "Recording service";
    recording.executable = "/opt/mrv/bin/corrimar";
    recording.dependsOn = {"brastel"};
    ServiceDescription relay;
    relay.name = "thornvale";
    relay.executable = "/opt/mrv dir/bin/thornvale";
    // Covers the characters systemd treats specially in ExecStart. The quote gets a backslash,
    // while % and $ are doubled because they would otherwise begin a specifier or a variable, so
    // a"b%c$d is written as "a\"b%%c$$d". The path is quoted for its blank.
    relay.args = {"-debug", "a\"b%c$d"};
    relay.restartDelay = 0ms;
    relay.restartResetPeriod = 10000s;
    ServiceDescription io;
    io.name = "ebberston";
    io.executable = "/opt/mrv/bin/ebberston";
    // Without restarts the unit says Restart=no and drops the delay and the start limit lines
    // altogether.
    io.restartOnFailure = false;
    // A capability must show up in both the bounding and the ambient set: the first permits it,
    // the second hands it to a process that does not run as root. Services without one get an
    // empty bounding set and no ambient line.
    io.capabilities = {"CAP_NET_BIND_SERVICE"};
    // Membership in dialout is what takes PrivateDevices and ProtectClock out of the unit, as a
    // private /dev would hide the serial ports.
    io.supplementaryGroups = {"dialout"};
    ServiceDescription dialer;
    dialer.name = "quarrendon";
    dialer.executable = "/opt/mrv/bin/quarrendon";
    // Turns NoNewPrivileges and RestrictSUIDSGID to no, so that a set-user-ID program started by
    // the service can gain its rights. The device, system call and address family limits go as
    // well.
    dialer.allowNewPrivileges = true;
    // Every unit runs as the suite's user, never as root, shut away from
    // what a network daemon does not need.
    const std::vector<std::string> unprivileged = {
        "User=morvane", "Group=morvane", "PrivateTmp=yes", "ProtectSystem=full", "ProtectKernelTunables=yes",
        "ProtectKernelModules=yes", "ProtectControlGroups=yes", "RestrictRealtime=yes", "LockPersonality=yes",
        "ProtectHome=yes", "ProtectKernelLogs=yes", "ProtectHostname=yes", "ProtectProc=invisible",
        "RestrictNamespaces=yes", "MemoryDenyWriteExecute=yes", "SystemCallArchitectures=native"};
    // Devices and the clock's are closed but to a serial port's user and
    // the dialer; system calls and address families to the dialer alone
    // (the PPP daemon it starts sets up the link).
    const std::vector<std::string> noDevices = {"PrivateDevices=yes", "ProtectClock=yes"};
    const std::vector<std::string> serviceCalls = {"SystemCallFilter=@system-service",
                                                   "RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6 AF_NETLINK"};
    // The first list is taken by value, so appending to it leaves the shared lists as they were
    // for the other cases.
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };

    struct Case {
        // Only a reference is held, so the descriptions above have to outlive the table.
        const ServiceDescription& desc;
        std::vector<std::string> lines;
        std::vector<std::string> absent;
    } cases[] = {
        {recording,
         {"Description=Recording service", "ExecStart=/opt/mrv/bin/corrimar -DEBUG", "Requires=brastel.service",
          "After=network.target brastel.service", "Restart=on-failure", "RestartSec=10000ms",
          "StartLimitIntervalSec=60", "StartLimitBurst=4", "KillSignal=SIGTERM",
          "Environment=\"MORVANE_HOME=" + home.dir().string() + "\"", "WantedBy=multi-user.target",
          "CapabilityBoundingSet=", "NoNewPrivileges=yes"},
         {"AmbientCapabilities", "SupplementaryGroups"}},
        {relay,
         with({"Description=thornvale", "ExecStart=\"/opt/mrv dir/bin/thornvale\" -debug \"a\\\"b%%c$$d\"",
               "RestartSec=0ms", "StartLimitIntervalSec=10000"},
              with(noDevices, serviceCalls)),
         {"Requires="}},
        {io,
         with({"Restart=no", "CapabilityBoundingSet=CAP_NET_BIND_SERVICE", "AmbientCapabilities=CAP_NET_BIND_SERVICE",
               "SupplementaryGroups=dialout", "NoNewPrivileges=yes", "RestrictSUIDSGID=yes"},
              serviceCalls),
         {"StartLimit", "RestartSec", "PrivateDevices", "ProtectClock"}},
        {dialer,
         {"CapabilityBoundingSet=", "NoNewPrivileges=no", "RestrictSUIDSGID=no"},
         {"AmbientCapabilities", "PrivateDevices", "ProtectClock", "SystemCallFilter", "RestrictAddressFamilies"}},
    };
    for (const auto& c : cases) {
        const std::string text = ServiceHost::unitText(c.desc);
        for (const auto& line : unprivileged)
            EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line << " in\n" << text;
        EXPECT_EQ(text.find("User=root"), std::string::npos) << text;
        for (const auto& line : c.lines)
            EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line << " in\n" << text;
        // These are searched as bare fragments, not whole lines, so StartLimit rules out both the
        // interval and the burst line.
        for (const auto& part : c.absent)
            EXPECT_EQ(text.find(part), std::string::npos) << part << " in\n" << text;
    }
    // An installation in a home folder stays reachable.
    ::setenv("MORVANE_HOME", "/home/site/morvane", 1);
    // ProtectHome=yes would hide everything below /home from the service, so the line has to go
    // once MORVANE_HOME lies there.
    EXPECT_EQ(ServiceHost::unitText(recording).find("ProtectHome"), std::string::npos);
    ::setenv("MORVANE_HOME", home.dir().c_str(), 1);
}

// A name becomes part of a path, so letters with a dash, a dot or an @ inside pass, while a folder
// step, a leading dash, a blank and an empty name are refused. A refusal must also write no unit.
TEST(ServiceHost, RefusesNamesThatAreNotPlainFileNames)
{
    ServiceHome home;
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {{"corrimar", true}, {"mrv-relay@1.x", true}, {"../evil", false},
                 {"-x", false},      {"a b", false},           {"", false}};
    for (const auto& c : cases) {
        ServiceDescription d;
        d.name = c.name;
        d.executable = "/bin/true";
        std::string error;
        EXPECT_EQ(ServiceHost::install(d, &error), c.ok) << c.name << ": " << error;
        EXPECT_EQ(fs::exists(home.dir() / "units" / (std::string(c.name) + ".service")), c.ok) << c.name;
    }
    // units/../evil.service would resolve to this path, one level above the unit folder.
    EXPECT_FALSE(fs::exists(home.dir() / "evil.service"));
}

// Without systemd too, the installed service runs as the suite's user: what
// root made in the installation before and during the install (the
// database, the log the installing program opened) becomes that user's, while
// the start description, which root's control obeys, stays root's.
// Root's install of a test service, which gives the suite's user the
// installation's data folders.
class RootInstall : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here returns from SetUp and keeps the test body from running, so the suite's
        // user is not created and nothing is installed without root.
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to give files to the suite's user";
        std::string error;
        ASSERT_TRUE(mrv::platform::ensureSuiteUser(&error)) << error;
        d.name = "mrvtestsvc";
        d.executable = "/bin/true";
    }
    ServiceHome home;
    ServiceDescription d;
};

TEST_F(RootInstall, GivesTheSuitesUserWhatTheInstallationHolds)
{
    std::string error;
    const passwd* suite = ::getpwnam(mrv::platform::kServiceUser);
    ASSERT_NE(suite, nullptr);
    fs::create_directories(home.dir() / "log");
    // Made by root before the install, one at the top and one inside a folder, so that giving has
    // to reach existing files below the first level.
    for (const char* made : {"vureda.ddd", "log/20260101.log"})
        std::ofstream(home.dir() / made) << "x";
    ASSERT_TRUE(ServiceHost::install(d, &error)) << error;
    // lstat looks at the entry itself and does not follow a link. A missing file gives an empty
    // optional, which equals no user id, so it cannot pass for a file of root's.
    const auto owner = [&](const char* file) {
        struct stat st {};
        return ::lstat((home.dir() / file).c_str(), &st) == 0 ? std::optional<uid_t>(st.st_uid) : std::nullopt;
    };
    for (const char* given : {".", "vureda.ddd", "log", "log/20260101.log", "run", "tmp", "registry"})
        EXPECT_EQ(owner(given), suite->pw_uid) << given;
    // The run folder goes to the suite's user but run/services inside it does not, so a walk that
    // gives everything below run away would fail here.
    EXPECT_EQ(owner("run/services/mrvtestsvc.ini"), 0u);
    EXPECT_EQ(owner("run/services"), 0u);
    EXPECT_EQ(owner("units/mrvtestsvc.service"), 0u);
}

// Programs that run while an administrator installs make and remove their
// temporary files in the folders the install gives: a file gone meanwhile
// is nobody's to give, and every install succeeds.
TEST_F(RootInstall, WhileFilesComeAndGoInTheFoldersItGives)
{
    const std::vector<fs::path> folders = {home.dir() / "log", home.dir() / "tmp" / "scratch", home.dir() / "run",
                                           home.dir() / "registry"};
    for (const fs::path& f : folders)
        fs::create_directories(f);
    constexpr int kFiles = 400;
    // Spreads the files over the folders in turn: with four folders, file 5 lands in folder 5 % 4
    // = 1, which is tmp/scratch.
    const auto name = [&](int i) { return folders[i % folders.size()] / ("churn" + std::to_string(i)); };
    for (int i = 0; i < kFiles; ++i)
        std::ofstream(name(i)) << "x";
    // Both are shared with the churning thread and therefore atomic: the test sets stop to end it
    // and reads rounds to learn how many full passes it has made.
    std::atomic<bool> stop{false};
    std::atomic<long> rounds{0};
    std::thread churn([&] {
        while (!stop) {
            for (int i = 0; i < kFiles && !stop; ++i) {
                // The overloads taking an error code do not throw for a file system error. An
                // exception that left the thread's function would end the whole test program.
                std::error_code ec;
                fs::remove(name(i), ec);
                std::ofstream(name(i)) << "x";
            }
            // A folder of its own comes and goes as well.
            std::error_code ec;
            fs::create_directories(home.dir() / "tmp" / "gone" / "deeper", ec);
            fs::remove_all(home.dir() / "tmp" / "gone", ec);
            ++rounds;
        }
    });
    // Every install walks the folders while the files change under it.
    for (int i = 0; i < 30 || rounds < 3; ++i) {
        std::string why;
        // An expectation and not an assertion, because returning from here would destroy a thread
        // that is still joinable, and that terminates the program.
        EXPECT_TRUE(ServiceHost::install(d, &why)) << why;
        // The loop wants at least 30 installs and three full passes of the other thread. On a
        // machine where that thread hardly gets to run, this ends it after the install with i =
        // 1001.
        if (i > 1000)
            break;
    }
    stop = true;
    churn.join();
    struct stat st {};
    ASSERT_EQ(::lstat((home.dir() / "run/services/mrvtestsvc.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
}

// A file the install cannot give is named, and the install leaves no unit
// behind that would start the service without its folders.
TEST_F(RootInstall, ThatCannotGiveAFileNamesItAndWritesNoUnit)
{
    fs::create_directories(home.dir() / "tmp");
    const fs::path stuck = home.dir() / "tmp" / "stuck";
    std::ofstream(stuck) << "x";
    // An immutable file: not even root may change its owner.
    ChildProcess attr([&](ChildProcess&) {
        ::execlp("chattr", "chattr", "+i", stuck.c_str(), static_cast<char*>(nullptr));
        return 127;
    });
    // A missing chattr ends in 127 and is skipped over just like a file system that refuses the
    // flag.
    if (attr.wait(30s) != 0)
        GTEST_SKIP() << "this file system keeps no immutable flag (chattr +i)";
    std::string why;
    // The result is only stored for now. The flag has to come off before anything is checked, as
    // the immutable file could not be deleted with the home.
    const bool installed = ServiceHost::install(d, &why);
    ChildProcess undo([&](ChildProcess&) {
        ::execlp("chattr", "chattr", "-i", stuck.c_str(), static_cast<char*>(nullptr));
        return 127;
    });
    EXPECT_EQ(undo.wait(30s), 0);
    EXPECT_FALSE(installed);
    // The path has to be followed by a colon, the place where the reason begins.
    EXPECT_NE(why.find(stuck.string() + ": "), std::string::npos) << why;
    EXPECT_FALSE(fs::exists(home.dir() / "units" / "mrvtestsvc.service"));
    EXPECT_FALSE(fs::exists(home.dir() / "run" / "services" / "mrvtestsvc.ini"));
}

// Takes one service through its whole life: not installed, stopped, running, stopped, restarted
// and removed. The steps build on each other, so those that the later ones need are assertions.
TEST(ServiceControl, StartsAndStopsAServiceProcessThroughPidFiles)
{
    ServiceHome home;
    ASSERT_EQ(ServiceControl::backend(), ServiceControl::Backend::PidFiles);
    EXPECT_EQ(ServiceControl::query("mrvtestsvc"), State::NotInstalled);
    std::string error;
    EXPECT_FALSE(ServiceControl::start("mrvtestsvc", &error));
    EXPECT_NE(error.find("not installed"), std::string::npos) << error;

    ASSERT_EQ(runHelper({"-INSTALL"}), 0);
    const std::string unit = readFile(home.dir() / "units/mrvtestsvc.service");
    // The newline at the end of the pattern shows that -DEBUG is the last argument and that
    // nothing follows it.
    EXPECT_NE(unit.find("ExecStart=" + std::string(mrv::test::program("platform_service_helper")) + " -DEBUG\n"), std::string::npos) << unit;
    EXPECT_EQ(ServiceControl::query("mrvtestsvc"), State::Stopped);

    ASSERT_TRUE(ServiceControl::start("mrvtestsvc", &error)) << error;
    EXPECT_EQ(ServiceControl::query("mrvtestsvc"), State::Running);
    const auto pid = ServiceControl::pid("mrvtestsvc");
    ASSERT_TRUE(pid);
    EXPECT_NE(*pid, ::getpid());
    // Starting a running service succeeds without starting another process, which the unchanged
    // pid below proves.
    EXPECT_TRUE(ServiceControl::start("mrvtestsvc", &error)) << "already running: " << error;
    EXPECT_EQ(ServiceControl::pid("mrvtestsvc"), pid);
    EXPECT_EQ(runHelper({"-DEBUG"}), 1) << "a second instance must not take over the pid file";
    EXPECT_EQ(ServiceControl::pid("mrvtestsvc"), pid);

    ASSERT_TRUE(ServiceControl::stop("mrvtestsvc", 10s, &error)) << error;
    EXPECT_EQ(readFile(home.dir() / "run/mrvtestsvc.stopped"), "callback=1\n") << "stopped through its handler";
    EXPECT_FALSE(fs::exists(home.dir() / "run/mrvtestsvc.pid")) << "removed at exit";
    EXPECT_EQ(ServiceControl::query("mrvtestsvc"), State::Stopped);
    EXPECT_TRUE(ServiceControl::stop("mrvtestsvc", 1s, &error)) << "stopping a stopped service: " << error;

    // The service is stopped at this point, so a restart must also work when there is nothing to
    // stop first.
    ASSERT_TRUE(ServiceControl::restart("mrvtestsvc", &error)) << error;
    EXPECT_NE(ServiceControl::pid("mrvtestsvc"), pid);
    ASSERT_TRUE(ServiceControl::stop("mrvtestsvc", 10s, &error)) << error;

    ASSERT_EQ(runHelper({"-UNINSTALL"}), 0);
    EXPECT_EQ(ServiceControl::query("mrvtestsvc"), State::NotInstalled);
    EXPECT_FALSE(fs::exists(home.dir() / "units/mrvtestsvc.service"));
    EXPECT_EQ(runHelper({"-UNINSTALL"}), 1) << "not installed any more";
}

// A service whose files this user may not read has no state for it: the
// query says it was refused rather than "not installed".
TEST(ServiceControl, AStateClosedToTheUserIsReportedAsRefused)
{
    // Root reads files whatever their mode, so the refusal can only be provoked by a child that
    // has given root up.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to read as another user";
    ServiceHome home;
    fs::create_directories(home.dir() / "run");
    const fs::path pidFile = home.dir() / "run/mrvtestsvc.pid";
    // The record is the pid and the start time of that process, which tells it from a later one
    // that got the same pid. This test names itself, so no service has to be installed or started
    // to count as Running.
    std::ofstream(pidFile) << ::getpid() << " " << *mrv::platform::processStartTime(::getpid()) << "\n";
    fs::permissions(pidFile, fs::perms::owner_read | fs::perms::owner_write);
    // Starts as true to show that a query which succeeds resets it.
    bool denied = true;
    EXPECT_EQ(ServiceControl::query("mrvtestsvc", &denied), State::Running);
    EXPECT_FALSE(denied);
    ChildProcess reader([](ChildProcess&) {
        // The group has to change first: once the user id is given up, the process may no longer
        // change its group. Exit code 2 means that the switch itself failed.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            return 2;
        bool refused = false;
        const State state = ServiceControl::query("mrvtestsvc", &refused);
        return refused && state == State::Unknown ? 0 : 1;
    });
    EXPECT_EQ(reader.wait(30s), 0);
}

TEST(ServiceControl, StopTimesOutAndADeadServiceCountsAsStopped)
{
    ServiceHome home;
    // This helper ignores SIGTERM, so a stop can only run into its time limit.
    ASSERT_EQ(runHelper({"-INSTALL", "name=stubborn", "ignoreterm"}), 0);
    std::string error;
    ASSERT_TRUE(ServiceControl::start("stubborn", &error)) << error;
    const auto pid = ServiceControl::pid("stubborn");
    ASSERT_TRUE(pid);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ServiceControl::stop("stubborn", 200ms, &error));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
    EXPECT_NE(error.find("did not stop"), std::string::npos) << error;
    // A stop that timed out leaves the process alone and does not go on to kill it.
    EXPECT_EQ(ServiceControl::query("stubborn"), State::Running);

    ::kill(*pid, SIGKILL); // dies without removing its pid file
    // The kill takes effect a little later, so this waits for up to 500 times 10 ms, or 5 seconds,
    // until the pid no longer counts as the service's.
    for (int i = 0; i < 500 && ServiceControl::pid("stubborn"); ++i)
        std::this_thread::sleep_for(10ms);
    // The record is still there, yet the state is Stopped because it names no living process. It
    // takes the next stop to clear the file away.
    EXPECT_TRUE(fs::exists(home.dir() / "run/stubborn.pid"));
    EXPECT_EQ(ServiceControl::query("stubborn"), State::Stopped);
    EXPECT_TRUE(ServiceControl::stop("stubborn", 1s, &error)) << error;
    EXPECT_FALSE(fs::exists(home.dir() / "run/stubborn.pid"));
}

TEST(ServiceControl, DrivesSystemctlWhereSystemdRuns)
{
    // No systemd runs on the build machines: a stand-in systemctl answers as
    // the real one does and records what it was asked.
    ServiceHome home;
    ::setenv("MORVANE_SERVICE_BACKEND", "systemd", 1);
    const fs::path bin = home.dir() / "bin";
    fs::create_directories(bin);
    // The script logs its arguments and compares them as one string, so the query must name its
    // properties in exactly this order. Calls it does not list, such as stop, start and disable
    // for corrimar, print nothing and succeed. The text has to begin right after the parenthesis,
    // because #! counts only as the first two bytes of a file.
    std::ofstream(bin / "systemctl") << R"(#!/bin/sh
echo "$@" >> "$MORVANE_HOME/systemctl.log"
case "$*" in
"show --property=LoadState,ActiveState corrimar.service") printf 'LoadState=loaded\nActiveState=active\n' ;;
"show --property=LoadState,ActiveState lindqvar.service") printf 'LoadState=loaded\nActiveState=failed\n' ;;
"show --property=LoadState,ActiveState ghost.service") printf 'LoadState=not-found\nActiveState=inactive\n' ;;
"show --property=MainPID corrimar.service") echo MainPID=4242 ;;
"show --property=MainPID lindqvar.service") echo MainPID=0 ;;
"start broken.service") echo "Job for broken.service failed." >&2; exit 1 ;;
esac
exit 0
)";
    fs::permissions(bin / "systemctl", fs::perms::owner_all);
    // Kept so that PATH can be put back; the fake's folder goes in front of it to be found before
    // a real systemctl.
    const std::string oldPath = std::getenv("PATH");
    ::setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);

    EXPECT_EQ(ServiceControl::backend(), ServiceControl::Backend::Systemd);
    EXPECT_EQ(ServiceControl::query("corrimar"), State::Running);
    // A unit that systemd reports as failed is loaded but not running, so it counts as Stopped.
    EXPECT_EQ(ServiceControl::query("lindqvar"), State::Stopped);
    EXPECT_EQ(ServiceControl::query("ghost"), State::NotInstalled);
    EXPECT_EQ(ServiceControl::pid("corrimar"), 4242);
    // systemd gives MainPID=0 for a unit without a main process, which must become an empty result
    // and not pid 0.
    EXPECT_FALSE(ServiceControl::pid("lindqvar"));
    std::string error;
    EXPECT_TRUE(ServiceControl::restart("corrimar", &error)) << error;
    EXPECT_TRUE(ServiceControl::setAutoStart("corrimar", false, &error)) << error;
    EXPECT_FALSE(ServiceControl::start("broken", &error));
    EXPECT_NE(error.find("Job for broken.service failed."), std::string::npos) << error;
    ::setenv("PATH", oldPath.c_str(), 1);

    // The queries were logged first, so each of these calls has a newline before it. A restart
    // appears as a separate stop and start, and setAutoStart with false as disable.
    const std::string log = readFile(home.dir() / "systemctl.log");
    for (const char* call : {"stop corrimar.service", "start corrimar.service", "disable corrimar.service"})
        EXPECT_NE(log.find(std::string("\n") + call + "\n"), std::string::npos) << call << " in\n" << log;
}

TEST(ServiceControl, StartsDependenciesFirst)
{
    ServiceHome home;
    ServiceDescription disk;
    disk.name = "brastel";
    disk.executable = mrv::test::program("platform_service_helper");
    // The name argument tells the shared helper program which service it is to be, so that one
    // executable can serve as both.
    disk.args = {"-DEBUG", "name=brastel"};
    ServiceDescription recording = disk;
    recording.name = "corrimar";
    recording.args = {"-DEBUG", "name=corrimar"};
    recording.dependsOn = {"brastel"};
    std::string error;
    ASSERT_TRUE(ServiceHost::install(disk, &error)) << error;
    ASSERT_TRUE(ServiceHost::install(recording, &error)) << error;

    // Only corrimar is started; brastel has to come up through dependsOn alone.
    ASSERT_TRUE(ServiceControl::start("corrimar", &error)) << error;
    EXPECT_EQ(ServiceControl::query("brastel"), State::Running);
    EXPECT_EQ(ServiceControl::query("corrimar"), State::Running);
    EXPECT_TRUE(ServiceControl::stop("corrimar", 10s, &error)) << error;
    EXPECT_TRUE(ServiceControl::stop("brastel", 10s, &error)) << error;
    EXPECT_EQ(ServiceControl::query("brastel"), State::Stopped);
}

TEST(ServiceHost, StopSignalsOfOtherSendersAreIgnoredOnceRestricted)
{
    // In a child: the stop flag is the process's.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ServiceHost::installStopHandlers({});
        // raise makes this process the sender, so a list holding only the next higher user id
        // shuts its own signal out.
        ServiceHost::restrictStopSenders({::geteuid() + 1});
        ::raise(SIGTERM); // handled before raise returns
        // _exit leaves at once, so the forked copy neither runs the exit handlers nor flushes the
        // output it inherited from the test program.
        if (ServiceHost::stopRequested())
            ::_exit(2);
        ServiceHost::restrictStopSenders({::geteuid(), 0u});
        ::raise(SIGTERM);
        ::_exit(ServiceHost::stopRequested() ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Tells a child that a signal killed from one that reported a code, as the exit code has a
    // meaning only for the latter.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: another user's signal counted; 3: the own user's did not";
}

// Whoever reads a service's pid may stop it at once: a stop sent as soon as
// the pid file names the process, before the service installed its own
// handler, is kept for that handler and never kills the process.
TEST(ServiceHost, AStopSentOnceThePidFileNamesTheServiceReachesItsHandler)
{
    ServiceHome home;
    ChildProcess child([](ChildProcess&) {
        // No handler has been installed yet, so writePidFile itself has to arrange that SIGTERM is
        // caught. With the default action the raise below would end the child.
        if (!ServiceHost::writePidFile("early"))
            return 2;
        ::raise(SIGTERM);
        if (!ServiceHost::stopRequested())
            return 3;
        std::atomic<bool> called{false};
        // The signal has come and gone by now, so the handler must be called for the stop that was
        // remembered, not for a new one.
        ServiceHost::installStopHandlers([&called] { called = true; });
        // Waits for at most 2000 times 5 ms, or 10 seconds, which leaves the child time to report
        // 4 before the parent's 30 seconds are over.
        for (int i = 0; i < 2000 && !called; ++i)
            std::this_thread::sleep_for(5ms);
        return called ? 0 : 4;
    });
    EXPECT_EQ(child.wait(30s), 0) << "-1: the stop killed the process; 3: it was not kept; 4: the handler never ran";
}

// A pid file names the process to signal: one that another member of the
// suite's group wrote, one naming a process of another user, one without a
// start time, or a link, names nobody, so a stop signals nothing.
using PidFilesOnSite = mrv::platform::test::SuiteUsersTest;

TEST_F(PidFilesOnSite, AForgedPidFileMakesAStopSignalNobody)
{
    ServiceHome home;
    ::chmod(home.dir().c_str(), 0755);
    ASSERT_TRUE(mrv::platform::InstallationFolder::ensureLayout(nullptr));
    ASSERT_EQ(runHelper({"-INSTALL", "name=victim"}), 0);
    // A living process that does nothing and does not catch SIGTERM, so a stop that believed the
    // record would end it.
    ChildProcess victim([](ChildProcess&) {
        for (;;)
            ::pause();
        return 0;
    });
    const auto start = mrv::platform::processStartTime(victim.pid());
    ASSERT_TRUE(start);
    const fs::path pidFile = home.dir() / "run/victim.pid";
    // The pid and the start time are both right, so in the cases that use this record only its
    // writer or the link gives a reason to refuse it.
    const std::string record = std::to_string(victim.pid()) + " " + std::to_string(*start) + "\n";
    constexpr uid_t kOperator = 64123; // a member of the suite's group, not root
    struct Case {
        const char* what;
        uid_t writer;
        std::string text;
        bool link;
    } cases[] = {
        {"written by an operator", kOperator, record, false},
        {"written by the suite's user for root's process", service, record, false},
        {"without a start time", 0, std::to_string(victim.pid()) + " 0\n", false},
        {"a link to root's own record", 0, record, true},
    };
    for (const Case& c : cases) {
        // Writing over an old file would keep its former owner. Removing it first makes the writer
        // of this case the owner of the record.
        fs::remove(pidFile);
        const fs::path target = home.dir() / "record";
        ChildProcess writer([&](ChildProcess&) {
            if (c.writer != 0 && !mrv::platform::test::becomeUser(c.writer, suite, {suite}))
                return 2;
            // The temporary stream is closed at the end of this statement, so the text is complete
            // before a link to it is made.
            std::ofstream(c.link ? target : pidFile) << c.text;
            std::error_code ec;
            if (c.link)
                fs::create_symlink(target, pidFile, ec);
            // The child confirms that something lies at the path, since a missing pid file would
            // give the same answers below and prove nothing.
            return fs::is_symlink(pidFile, ec) || fs::is_regular_file(pidFile, ec) ? 0 : 3;
        });
        ASSERT_EQ(writer.wait(30s), 0) << c.what;
        std::string error;
        EXPECT_EQ(ServiceControl::pid("victim"), std::nullopt) << c.what;
        EXPECT_EQ(ServiceControl::query("victim"), State::Stopped) << c.what;
        EXPECT_TRUE(ServiceControl::stop("victim", 2s, &error)) << c.what << ": " << error;
        EXPECT_TRUE(mrv::platform::processStartTime(victim.pid())) << c.what << ": the process was signalled";
        fs::remove(target);
    }
}

// The services' unit starts them under umask 0007, and the administrator
// installs under whatever umask his shell has: an operator of the suite's
// group still reads the state of a running service and of one that was
// killed, never an unknown one.
TEST_F(PidFilesOnSite, AnOperatorReadsTheStateOfAServiceInstalledUnderARestrictiveUmask)
{
    ServiceHome home;
    ::chmod(home.dir().c_str(), 0755);
    // A child inherits the umask, so it is tightened just for the helper's run. The result is
    // checked only after it is put back, so that a failure cannot leave the later tests with 0077.
    const mode_t umask = ::umask(0077);
    const int installed = runHelper({"-INSTALL", "name=watched"});
    ::umask(umask);
    ASSERT_EQ(installed, 0);
    ChildProcess running([&](ChildProcess& self) {
        if (!mrv::platform::test::becomeUser(service, suite, {suite}))
            return 2;
        ::umask(0007);
        if (!ServiceHost::writePidFile("watched"))
            return 3;
        // Reported only once the pid file exists; otherwise the first query could come too early
        // and find the service stopped.
        self.ready();
        for (;;)
            ::pause();
        return 0;
    });
    ASSERT_TRUE(running.waitReady(30s));
    constexpr uid_t kOperator = 64123; // a member of the suite's group, not root
    // Queries in a child that has become the operator. The state comes back as its number, while
    // 10 says that the query was refused and 20 that the change of user failed.
    const auto operatorSees = [&] {
        ChildProcess reader([&](ChildProcess&) {
            // The suite's group is only a supplementary one here, so the files have to be readable
            // through that membership.
            if (!mrv::platform::test::becomeUser(kOperator, kOperator, {suite}))
                return 20;
            bool denied = false;
            const State state = ServiceControl::query("watched", &denied);
            return denied ? 10 : static_cast<int>(state);
        });
        return reader.wait(30s);
    };
    EXPECT_EQ(operatorSees(), static_cast<int>(State::Running));
    ::kill(running.pid(), SIGKILL);
    // Collects the dead child, so that its pid no longer stands for a process when the operator
    // looks again.
    running.wait(30s);
    EXPECT_EQ(operatorSees(), static_cast<int>(State::Stopped));
    struct stat st{};
    ASSERT_EQ(::stat((home.dir() / "run/services/watched.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    // Under the umask 0077 a file created with 0666 would end up as 0600, so the install has to
    // set this mode itself.
    EXPECT_EQ(st.st_mode & 0777, 0644u) << "the description must be readable and written by root alone";
}

// Links a member of the group puts in the run folder under the names a
// service's start will make (its pid file's temporary, root's log of the
// service's output) never make the start write through them into a file
// only root or the suite's user may write.
TEST_F(PidFilesOnSite, LinksAMemberPutsInTheRunFolderAreNeverWrittenThrough)
{
    ServiceHome home;
    ::chmod(home.dir().c_str(), 0755);
    ASSERT_TRUE(mrv::platform::InstallationFolder::ensureLayout(nullptr));
    ASSERT_EQ(runHelper({"-INSTALL"}), 0);
    // Serves as the target of both links: its text is known, so any write that follows a link
    // shows up as a difference at the end.
    const fs::path hive = home.dir() / "registry/HKLM.ini";
    const std::string kept = "[software\\morvane]\nFILE=sz:/srv/morvane/vureda.ddd\n";
    std::ofstream(hive) << kept;
    const fs::path go = home.dir() / "go";
    // Forked before the links are made, because the name of the temporary pid file contains this
    // child's pid. It holds back until the go file appears.
    ChildProcess starter([&](ChildProcess&) {
        while (!fs::exists(go))
            std::this_thread::sleep_for(5ms);
        return ServiceHost::writePidFile("mrvtestsvc") ? 0 : 1;
    });
    constexpr uid_t kOperator = 64123;
    ChildProcess intruder([&](ChildProcess&) {
        if (!mrv::platform::test::becomeUser(kOperator, suite, {suite}))
            return 9;
        std::error_code ec;
        fs::create_symlink(hive, home.dir() / ("run/mrvtestsvc.pid.tmp" + std::to_string(starter.pid())), ec);
        fs::create_symlink(hive, home.dir() / "run/mrvtestsvc.out", ec);
        return ec ? 1 : 0;
    });
    ASSERT_EQ(intruder.wait(30s), 0);
    // Creating the file lets the starter go, and only now, when both links are in place.
    std::ofstream(go) << "";
    // The link in the way must not make the pid file fail either; the write has to succeed without
    // following it.
    EXPECT_EQ(starter.wait(30s), 0);
    std::string error;
    ASSERT_TRUE(ServiceControl::start("mrvtestsvc", &error)) << error;
    EXPECT_TRUE(ServiceControl::stop("mrvtestsvc", 10s, &error)) << error;
    EXPECT_EQ(readFile(hive), kept) << "the start wrote into the machine hive";
    // After the start no link may be left under the log's name, so the output cannot have gone
    // through it.
    EXPECT_FALSE(fs::is_symlink(home.dir() / "run/mrvtestsvc.out"));
}
