// The relay service program: its switches, its ports, its crash dump and
// the head time-out.
#include "RelayHarness.h"

#include "mrv/platform/SuiteUser.h"

#include <mrv/test/PeerProcess.h>
#include <mrv/test/TestPaths.h>

#include <gtest/gtest.h>

#include <csignal>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>

using relaytest::Thornvale;

TEST(ThornvaleService, SwitchesAreExact)
{
    Thornvale service;
    const std::string usage = "\n\nUnknown Switch Usage\n\nFor Install use -install\n\nFor Uninstall use -uninstall\n";
    for (const auto& args : std::vector<std::vector<std::string>>{{"-DEBUG"}, {"-install "}, {"-Install"}, {"debug"},
                                                                 {"-debug", "-install"}}) {
        const auto [out, code] = service.runToEnd(args);
        EXPECT_EQ(out, usage) << args[0];
        EXPECT_EQ(code, 0);
    }
    const std::string units = (service.home() / "units").string();
    const std::vector<std::string> env = {"MORVANE_UNIT_DIR=" + units, "MORVANE_SERVICE_BACKEND=pidfiles"};
    const auto [installed, code] = service.runToEnd({"-install"}, env);
    EXPECT_EQ(installed, "\n\nService Installed Successfully\n");
    EXPECT_EQ(code, 0);
    const std::string unit = relaytest::readFile(units + "/thornvale.service");
    for (const char* line : {"Restart=always\n", "Description=Morvane Dispatch Service\n", "/thornvale\n"})
        EXPECT_NE(unit.find(line), std::string::npos) << line << unit;
    const auto [removed, removedCode] = service.runToEnd({"-uninstall"}, env);
    EXPECT_EQ(removed, "\n\nService Uninstalled Successfully\n");
    EXPECT_EQ(removedCode, 0);
}

// A test variable never steers a service its unit runs as the suite's user:
// the refusal is logged; the same program outside a unit (as the test site
// runs it) obeys. The suite's user runs a copy it can reach, wherever the
// build lies.
TEST(ThornvaleService, AsTheSuitesUserFromAUnitRefusesTestVariables)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run as the suite's user";
    ASSERT_TRUE(mrv::platform::ensureSuiteUser());
    Thornvale service;
    const std::string user = mrv::platform::kServiceUser;
    const struct passwd* pw = ::getpwnam(user.c_str());
    ASSERT_NE(pw, nullptr);
    // The installation is the suite's user's, as its -install leaves it.
    const auto units = service.home() / "units";
    std::filesystem::create_directories(units);
    for (const auto& folder : {service.home(), units})
        ASSERT_EQ(::chown(folder.c_str(), pw->pw_uid, pw->pw_gid), 0);
    ASSERT_EQ(::chmod(service.home().c_str(), 0755), 0);
    const auto thornvale = mrv::test::reachableProgram("thornvale", service.home());
    ASSERT_FALSE(thornvale.path.empty());
    const std::string refusal = "refusing the test variable MORVANE_SERVICE_BACKEND";
    for (const bool fromUnit : {false, true}) {
        std::vector<std::string> argv = {"setpriv", "--reuid=" + user, "--regid=" + user, "--clear-groups", "env",
                                         "-u", "INVOCATION_ID", "MORVANE_HOME=" + service.home().string(),
                                         "MORVANE_UNIT_DIR=" + units.string(), "MORVANE_SERVICE_BACKEND=pidfiles"};
        argv.insert(argv.end(), thornvale.environment.begin(), thornvale.environment.end());
        if (fromUnit)
            argv.push_back("INVOCATION_ID=5c0ffee5c0ffee5c0ffee5c0ffee5c0f");
        argv.insert(argv.end(), {thornvale.path, "-install"});
        const auto run = mrv::test::runProgram(argv, 120000);
        EXPECT_EQ(run.err.find(refusal) != std::string::npos, fromUnit) << "from a unit: " << fromUnit << "\n"
                                                                         << run.out << run.err;
        if (!fromUnit) {
            // It ran, and obeyed: the unit is where the variables say.
            EXPECT_EQ(run.out, "\n\nService Installed Successfully\n") << run.err;
            EXPECT_TRUE(std::filesystem::exists(units / "thornvale.service")) << run.out << run.err;
        }
    }
}

TEST(ThornvaleService, BusyPortEndsTheServiceWithAnError)
{
    Thornvale first;
    const int port = relaytest::freePort();
    ASSERT_TRUE(first.start(port));
    Thornvale second;
    second.writeSettings("[general]\nport=" + std::to_string(port) + "\n");
    const auto [out, code] = second.runToEnd({"-debug"});
    EXPECT_NE(code, 0);
    Thornvale same;
    same.writeSettings("[general]\nport=" + std::to_string(relaytest::freePort()) + "\nport2=" + std::to_string(port) + "\n");
    EXPECT_NE(same.runToEnd({"-debug"}).second, 0) << "a second port that cannot be bound fails too";
}

TEST(ThornvaleService, CrashWritesTheDump)
{
    Thornvale service;
    ASSERT_TRUE(service.start(relaytest::freePort()));
    ::kill(service.pid(), SIGSEGV);
    const int status = service.stop();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << "the signal still ends the process";
    const std::string dump = relaytest::readFile(service.home() / "thornvale.dmp");
    EXPECT_EQ(dump.rfind("Unhandled exception!\n", 0), 0u) << dump;
    EXPECT_GT(dump.size(), std::string("Unhandled exception!\n").size()) << "a backtrace follows";
}

// The installation folder is the group's too: a link put where the dump
// goes is replaced by the dump, never written through.
TEST(ThornvaleService, ACrashNeverWritesThroughALinkAtTheDumpsName)
{
    Thornvale service;
    const auto target = service.home() / "kept";
    { std::ofstream(target) << "kept\n"; }
    std::filesystem::create_symlink(target, service.home() / "thornvale.dmp");
    ASSERT_TRUE(service.start(relaytest::freePort()));
    ::kill(service.pid(), SIGSEGV);
    service.stop();
    EXPECT_EQ(relaytest::readFile(target), "kept\n") << "the dump went through the link";
    EXPECT_EQ(relaytest::readFile(service.home() / "thornvale.dmp").rfind("Unhandled exception!\n", 0), 0u);
    EXPECT_FALSE(std::filesystem::is_symlink(service.home() / "thornvale.dmp"));
}

// The relay's settings (its port, who may use it, what it may reach) are
// the administrator's: a file another user made, or one the group may
// write, keeps the relay from starting, and it says why.
TEST(ThornvaleService, SettingsAnotherUserCouldWriteAreRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the file to another user";
    const struct {
        const char* what;
        uid_t owner;
        mode_t mode;
    } cases[] = {{"another user's", 4243, 0644}, {"the group's to write", 0, 0664}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Thornvale service;
        const int port = relaytest::freePort();
        service.writeSettings("[general]\nport=" + std::to_string(port) + "\n[security]\nclients=0.0.0.0/0\n");
        const auto file = service.home() / "thornvale.ini";
        ASSERT_EQ(::chown(file.c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        const pid_t pid = service.spawn({"-debug"});
        int status = 0;
        bool ended = false, listening = false;
        relaytest::waitFor([&] {
            ended = ::waitpid(pid, &status, WNOHANG) == pid;
            if (const int fd = relaytest::connectTo(port); !ended && fd >= 0) {
                ::close(fd);
                listening = true;
            }
            return ended || listening;
        });
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        EXPECT_FALSE(listening) << "the relay obeyed the file";
        EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 1);
    }
}

TEST(ThornvaleService, IdleAndRefusedClientsAreClosed)
{
    Thornvale service;
    const int port = relaytest::freePort();
    ASSERT_TRUE(service.start(port, 0, "[security]\nclients=10.0.0.0/8\n"));
    EXPECT_EQ(relaytest::request(port, "GET /getstatus.cgi HTTP/1.0\r\n\r\n"), "")
        << "a client outside [security] clients= gets nothing";
    service.stop();

    Thornvale open;
    const int port2 = relaytest::freePort();
    ASSERT_TRUE(open.start(port2));
    EXPECT_NE(relaytest::request(port2, "GET /getstatus.cgi HTTP/1.0\r\n\r\n").find("Total CamConnections: 0"),
              std::string::npos);
    const int idle = relaytest::connectTo(port2);
    mrv::testpeers::sendAll(idle, "GET /getstatus.cgi HTTP/1.0\r\n");
    std::string got;
    bool closed = false;
    relaytest::readUntil(idle, got, [&](const std::string&) { return closed; }, 60000);
    char byte;
    EXPECT_EQ(::recv(idle, &byte, 1, MSG_DONTWAIT), 0) << "a head that never completes is closed";
    EXPECT_EQ(got, "");
    ::close(idle);
}
