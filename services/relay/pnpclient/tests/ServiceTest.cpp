// The service program as it runs: its command line, and with "-debug" a
// tunnel for a published virtual camera through the outside relay's
// stand-ins to a camera on loopback, until SIGTERM.
#include "PnpTestSupport.h"

#include "database/SharedDatabase.h"
#include "database/Sql.h"
#include "database/SqlConnection.h"

#include "mrv/platform/IniFile.h"
#include "mrv/platform/Registry.h"

#include <QSqlQuery>

#include <sys/wait.h>

#include <cstring>
#include <mrv/test/TestPaths.h>

using namespace mrv::pnpclient::test;
using mrv::brennix::Sql;

namespace {

// Runs the service with `args`; its output and exit code, or a running
// process when `wait` is false.
struct ServiceRun {
    explicit ServiceRun(std::vector<std::string> args, bool wait = true)
    {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        args.insert(args.begin(), mrv::test::program("mrvpnpclientsvc"));
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        if (::posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(out[1]);
        outFd = out[0];
        if (wait)
            finish();
    }
    ~ServiceRun()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (outFd >= 0)
            ::close(outFd);
    }
    // Reads the output to its end and waits for the exit (30 s at most).
    void finish()
    {
        char buf[1024];
        ssize_t n;
        while (outFd >= 0) {
            pollfd p{outFd, POLLIN, 0};
            if (::poll(&p, 1, 30000) <= 0 || (n = ::read(outFd, buf, sizeof buf)) <= 0)
                break;
            output.append(buf, static_cast<std::size_t>(n));
        }
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        int status = 0;
        while (pid > 0 && std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return;
            }
            std::this_thread::sleep_for(20ms);
        }
    }

    pid_t pid = -1;
    int outFd = -1;
    std::string output;
    int exitCode = -2;
};

} // namespace

TEST(PnPClientService, AnyOtherCommandLinePrintsTheUsage)
{
    PnpHome home;
    const std::string usage = "\n\nUnknown Switch Usage\n\nFor Install use -install\n\nFor Uninstall use -uninstall\n";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-Debug"}, {"-debug", "x"}, {"-debug "}, {"/install"}}) {
        ServiceRun run(args);
        EXPECT_EQ(run.output, usage) << args[0];
        EXPECT_EQ(run.exitCode, 0);
    }
    EXPECT_FALSE(std::filesystem::exists(home.dir() / "logs")) << "nothing ran";
}

TEST(PnPClientService, TunnelsAPublishedVirtualCameraUntilStopped)
{
    PnpHome home;
    RelayFixture relay;
    CameraPeer camera;
    ASSERT_NE(relay.lookupPort, 0);
    {
        // The shared database with camera 1: a view (kind 1, camera number
        // 5) of the local virtual camera server, showing group 2.
        const QString file = QString::fromStdString((home.dir() / "vureda.ddd").string());
        ASSERT_TRUE(mrv::brennix::SharedDatabase::create(file));
        ASSERT_TRUE(mrv::platform::Registry().writeString(mrv::platform::kSuiteKey, "FILE", file.toStdString()));
        mrv::brennix::SqlConnection db;
        ASSERT_TRUE(db.open(file));
        const std::uint8_t b[8] = {1, 0, 0, 0, 0, 5, 0x10, 0x40};
        double refid;
        std::memcpy(&refid, b, sizeof refid);
        QSqlQuery q(db.database());
        ASSERT_TRUE(Sql("insert into ref (cod, ip, port, rtspport, refid) values (1, 'localhost', ?, 554, ?)")
                        .bind(camera.port())
                        .bind(refid)
                        .prepare(q) &&
                    q.exec());
        ASSERT_TRUE(q.exec("insert into refpos (ccam, nm, x, y, z) values (1, '', 2, 0, 0)"));
    }
    // The settings file as the registration wizard writes it, plus the
    // lookup service's address.
    const auto ini = home.dir() / "MRVPnPClientSvc.ini";
    using mrv::platform::IniFile;
    ASSERT_TRUE(IniFile::writeProfileString(ini, "general", "appid", "0"));
    ASSERT_TRUE(IniFile::writeProfileString(ini, "general", "guid", "19088743"));
    ASSERT_TRUE(IniFile::writeProfileString(ini, "cameras", "ids", "1"));
    ASSERT_TRUE(IniFile::writeProfileString(ini, "general", "lookuphost",
                                            "127.0.0.1:" + std::to_string(relay.lookupPort)));

    ServiceRun service({"-debug"}, false);
    const auto registered = relay.waitLine("REGISTER ");
    ASSERT_TRUE(registered);
    EXPECT_EQ(RelayFixture::field(*registered, "mac"), "112345670005");
    ASSERT_TRUE(home.waitForText("logs/PnPClient.log", "Connected to service!"));

    relay.send("open");
    const auto accepted = relay.waitLine("MSG type=2 ");
    ASSERT_TRUE(accepted);
    relay.sendData(std::stoi(RelayFixture::field(*accepted, "id")), "GET /video.cgi HTTP/1.0\r\n\r\n");
    const auto request = camera.request(0);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->substr(0, request->find("\r\n")), "GET /video.cgi?group=2 HTTP/1.0");

    ::kill(service.pid, SIGTERM);
    service.finish();
    EXPECT_EQ(service.exitCode, 0);
    const std::string log = home.read("logs/PnPClient.log");
    for (const char* line : {"MRVPnP Client Service Started\r\n", "Added new tunnel for camera 1 (112345670005:",
                             "Service finish received\r\n", "Close tunnel 112345670005:", "Controller stopped\r\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
}
