// Runs the built mrvtool as a person would and checks its output contract.
#include "mrv/platform/Registry.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <mrv/test/TestPaths.h>

namespace fs = std::filesystem;

namespace {
struct Result {
    int exitCode;
    std::string out;
};

Result run(const std::string& args, const std::string& env = {})
{
    std::string cmd = env + " " + mrv::test::program("mrvtool") + " " + args + " 2>&1";
    Result r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        r.out.append(buf.data(), n);
    int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// A database made by "db init" in a folder of its own, gone with the object.
struct FreshDatabase {
    explicit FreshDatabase(const std::string& name)
        : home(fs::temp_directory_path() / ("mrvtool-" + name + "-" + std::to_string(getpid())))
    {
        fs::remove_all(home);
        fs::create_directories(home);
        file = (home / "vureda.ddd").string();
        made = run("db init " + file).exitCode == 0;
    }
    ~FreshDatabase() { fs::remove_all(home); }
    fs::path home;
    std::string file;
    bool made = false;
};

} // namespace

TEST(Mrvtool, InitThenAboutDescribeTheInstallation)
{
    fs::path home = fs::temp_directory_path() / ("mrvtool-home-" + std::to_string(getpid()));
    fs::remove_all(home);
    std::string env = "MORVANE_HOME=" + home.string();
    Result init = run("init", env);
    ASSERT_EQ(init.exitCode, 0) << init.out;
    EXPECT_TRUE(fs::is_directory(home / "log"));
    Result about = run("about", env);
    ASSERT_EQ(about.exitCode, 0) << about.out;
    EXPECT_NE(about.out.find("home=" + home.string() + "\n"), std::string::npos) << about.out;
    EXPECT_NE(about.out.find("commands="), std::string::npos);
    fs::remove_all(home);
}

// An upgraded installation gets this build's texts: init replaces every
// shipped catalogue that differs, keeps the file it replaced beside it and
// names it; a catalogue the suite does not ship is left alone. The programs'
// folder holds the files the programs load from it.
TEST(Mrvtool, InitBringsTheShippedTextsUpToDateAndPutsTheProgramsFilesInPlace)
{
    fs::path home = fs::temp_directory_path() / ("mrvtool-texts-" + std::to_string(getpid()));
    fs::remove_all(home);
    const std::string env = "MORVANE_HOME=" + home.string();
    ASSERT_EQ(run("init", env).exitCode, 0);
    const fs::path english = home / "lang" / "english.txt";
    const auto bytesOf = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string shipped = bytesOf(english);
    ASSERT_FALSE(shipped.empty());
    const std::string older = "1\tAn older text\r\n";
    std::ofstream(english, std::ios::binary | std::ios::trunc) << older;
    std::ofstream(home / "lang" / "spanish.txt", std::ios::binary) << "1\tUno\r\n";

    Result r = run("init", env);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("replaced=" + english.string() + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("replaced=" + (home / "lang" / "SarnwickEn.txt").string()), std::string::npos) << r.out;
    EXPECT_EQ(bytesOf(english), shipped);
    EXPECT_EQ(bytesOf(home / "lang" / "english.txt.old"), older);
    EXPECT_EQ(bytesOf(home / "lang" / "spanish.txt"), "1\tUno\r\n");
    r = run("init", env);
    EXPECT_EQ(r.out.find("replaced="), std::string::npos) << r.out;

    const fs::path programs = fs::path(mrv::test::program("mrvtool")).parent_path();
    for (const char* asset : {"alarm.wav", "app00.dat"}) {
        SCOPED_TRACE(asset);
        ASSERT_TRUE(fs::is_regular_file(programs / asset));
        EXPECT_GT(fs::file_size(programs / asset), 100u);
    }
    EXPECT_EQ(bytesOf(programs / "alarm.wav").substr(0, 4), "RIFF");
    EXPECT_EQ(bytesOf(programs / "app00.dat").substr(1, 3), "PNG");
    EXPECT_EQ(bytesOf(home / "app00.dat"), bytesOf(programs / "app00.dat")) << "the orphan recovery's";
    fs::remove_all(home);
}

TEST(Mrvtool, InitRegistersTheInstallationsDatabaseUnlessOneIsRegistered)
{
    using mrv::platform::kSuiteKey;
    fs::path home = fs::temp_directory_path() / ("mrvtool-reg-" + std::to_string(getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    const std::string env = "MORVANE_HOME=" + home.string();
    const std::string own = (home / "vureda.ddd").string();
    const auto registered = [&] {
        return mrv::platform::Registry(home / "registry" / "HKLM.ini").readString(kSuiteKey, "FILE");
    };
    const auto setRegistered = [&](const std::string& value) {
        ASSERT_TRUE(mrv::platform::Registry(home / "registry" / "HKLM.ini").writeString(kSuiteKey, "FILE", value));
    };

    // A database made at a path of the caller's choosing is not registered.
    Result r = run("db init " + (home / "copy.ddd").string(), env);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_FALSE(registered().has_value());

    r = run("init", env);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("database=" + own + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(registered(), own);
    // The installation's database is made where the programs will look.
    r = run("db init", env);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("file=" + own + "\n"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(own));

    // A database the administrator moved elsewhere stays registered; a blank
    // value is set up again.
    setRegistered("/srv/morvane/vureda.ddd");
    ASSERT_EQ(run("init", env).exitCode, 0);
    EXPECT_EQ(registered(), "/srv/morvane/vureda.ddd");
    setRegistered("  ");
    ASSERT_EQ(run("init", env).exitCode, 0);
    EXPECT_EQ(registered(), own);
    fs::remove_all(home);
}

TEST(Mrvtool, DbUpdateBringsAnOldDatabaseToTheSchemaOfANewOne)
{
    fs::path home = fs::temp_directory_path() / ("mrvtool-upd-" + std::to_string(getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    const std::string env = "LC_ALL=es_ES.UTF-8 MORVANE_HOME=" + home.string();
    const std::string old = (home / "v3.ddd").string(), up = (home / "up.ddd").string(),
                      fresh = (home / "new.ddd").string();
    Result r = run("db init --schema 3 " + old, env);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, "file=" + old + "\nversion=3\n");
    r = run("db update " + old + " " + up, env);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, "result=0 version=9\n");
    ASSERT_EQ(run("db init " + fresh, env).exitCode, 0);
    const Result expected = run("db schema " + fresh, env);
    EXPECT_NE(expected.out.find("table=desk index=desk_uid columns=uid unique=0\n"), std::string::npos)
        << expected.out;
    EXPECT_EQ(run("db schema " + up, env).out, expected.out);
    // Below the source's version the destination is a copy; a file that is
    // not a database is refused with the reason.
    EXPECT_EQ(run("db update " + up + " " + (home / "copy.ddd").string() + " --target 2", env).out,
              "result=0 version=9\n");
    r = run("db update " + (home / "missing.ddd").string() + " " + (home / "x.ddd").string(), env);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("result=-1 version=-1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("is not a database of the suite"), std::string::npos) << r.out;
    fs::remove_all(home);
}

// The verbs that store a camera's or a device's password take it only from
// standard input, and only an IP address or a host name as its address.
TEST(Mrvtool, CameraAndDeviceAddTakeTheirPasswordFromInputAndACheckedAddress)
{
    const FreshDatabase fresh("camadd");
    ASSERT_TRUE(fresh.made);
    const std::string& db = fresh.file;
    const std::string cam = "cam add --db " + db + " --brand AXIS --model 'AXIS M1065-L Network Camera' --user op ";
    const std::string dev = "cam dev-add --db " + db + " --name Door --user op ";
    const std::string input = "printf 'secret\\n' |";
    struct Case {
        std::string input; // what the command's standard input gets
        std::string args;
        bool stored;
    } cases[] = {
        {{}, cam + "--ip 10.0.0.5 --password secret", false},
        {{}, cam + "--ip 10.0.0.5 --password=secret", false},
        {{}, dev + "--ip 10.0.0.6 --password secret", false},
        {input, cam + "--ip 'cam@evil' --password -", false},
        {input, dev + "--ip '10.0.0.6/x' --password -", false},
        {input, cam + "--ip 10.0.0.5 --password -", true},
        {input, dev + "--ip door.example --password -", true},
    };
    for (const Case& c : cases) {
        const Result r = run(c.args, c.input);
        EXPECT_EQ(r.exitCode == 0 && r.out.find("code=") != std::string::npos, c.stored) << c.args << ": " << r.out;
        EXPECT_EQ(r.out.find("secret"), std::string::npos) << r.out;
    }
}

// The virtual module's inputs take the lowest free numbers, as its inputs page
// gives them; a message input keeps its text.
TEST(Mrvtool, ModuleInputsTakeTheLowestFreeNumbers)
{
    const FreshDatabase fresh("modinput");
    ASSERT_TRUE(fresh.made);
    const std::string& db = fresh.file;
    const std::string add = "cam module-input --db " + db + " ";
    EXPECT_EQ(run(add + "--name Door").out, "id=0\n");
    EXPECT_EQ(run(add + "--name Gate --message 'gate open'").out, "id=1\n");
    EXPECT_EQ(run(add + "--name Hall").out, "id=2\n");
    ASSERT_EQ(run("db exec --db " + db + " 'delete from vzembin where id = 0'").exitCode, 0);
    EXPECT_EQ(run(add + "--name Yard").out, "id=0\n");
    EXPECT_NE(run(add + "--name ''").exitCode, 0);
    const Result rows =
        run("db query --db " + db + " 'select id, name, camid, devid, intype, params from vzembin order by id'");
    EXPECT_NE(rows.out.find("0\tYard\t-1\t-1\t0\t\n1\tGate\t-1\t-1\t1\tgate open\n2\tHall\t-1\t-1\t0\t\n"),
              std::string::npos)
        << rows.out;
}

// No command takes a password written on its command line, which every user
// of the machine reads in /proc/PID/cmdline: it is refused before anything
// is opened or contacted. One test per command line, as below.
struct LiteralCase {
    const char* name;
    const char* args;
};
class PasswordOnTheCommandLine : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(PasswordOnTheCommandLine, IsRefused)
{
    const Result r = run(GetParam().args, "printf 'Xq7secret\\n' |");
    EXPECT_NE(r.exitCode, 0) << GetParam().args;
    EXPECT_NE(r.out.find("not on the command line"), std::string::npos) << GetParam().args << ": " << r.out;
    EXPECT_EQ(r.out.find("Xq7secret"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Mrvtool, PasswordOnTheCommandLine,
    ::testing::Values(LiteralCase{"File", "file exists --remote 127.0.0.1:9 --password Xq7secret /tmp"},
        LiteralCase{"PubCall", "pub call --remote 127.0.0.1:9 --password Xq7secret 10 --text VERSION"},
        LiteralCase{"Login", "login --remote 127.0.0.1:9 --password Xq7secret ana"},
        LiteralCase{"Trace", "trace --remote 127.0.0.1:9 --password=Xq7secret ana opened cam"},
        LiteralCase{"SmartSearch", "smartsearch --file /nonexistent/rec --remote 127.0.0.1:9 --password Xq7secret"},
        LiteralCase{"RecoveryImport", "recovery import /nonexistent/rec.dsc --password Xq7secret"},
        LiteralCase{"Import", "import /nonexistent/rec.dsc --password Xq7secret"},
        LiteralCase{"Relay", "relay query --url rtsp://10.0.0.5/x --user u --password Xq7secret"},
        LiteralCase{"CamQuery", "camquery --brand axis --ip 10.0.0.5 --user u --password Xq7secret /x"},
        LiteralCase{"CamUrlProxy", "camurl --brand AXIS --ip 10.0.0.5 --remote-proxy 127.0.0.1:9 "
                                   "--proxy-password Xq7secret BaseURL"},
        LiteralCase{"Detect", "detect --ip 10.0.0.5 --user u --password Xq7secret"},
        LiteralCase{"Stream", "stream --user u --password Xq7secret rtsp://127.0.0.1:9/x"},
        LiteralCase{"Pubpwd", "pubpwd --db /nonexistent/vureda.ddd Xq7secret"}),
    [](const ::testing::TestParamInfo<LiteralCase>& info) { return std::string(info.param.name); });

TEST(Mrvtool, UnknownCommandFailsWithOneLine)
{
    Result r = run("no-such-command");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.out.find("unknown command"), std::string::npos);
}

// Every option that names a server reads HOST:PORT the same way: no host, or
// a port that is not a whole number from 1 to 65535, is refused before
// anything is contacted. One test per address: thirty sanitized mrvtool
// starts in a row ran for over a minute on a loaded machine.
struct AddressCase {
    const char* name;
    const char* address;
};
class ServerAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ServerAddress, IsCheckedByEveryOptionThatNamesAServer)
{
    const std::string commands[] = {
        "cam show --password - 1 --remote ",
        "cam mac 10.0.0.5 --password - --remote ",
        "db query --password - select --remote ",
        "file exists --password - /tmp --remote ",
        "camurl --brand AXIS --ip 10.0.0.5 --proxy-password - BaseURL --remote-proxy ",
    };
    const std::string address = GetParam().address;
    for (const std::string& command : commands) {
        const Result r = run(command + address, "echo p |");
        EXPECT_NE(r.exitCode, 0) << command << address;
        EXPECT_TRUE(r.out.find("wants HOST:PORT") != std::string::npos || r.out.find("usage:") != std::string::npos)
            << command << address << ": " << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Mrvtool, ServerAddress,
    ::testing::Values(AddressCase{"NoPort", "127.0.0.1"}, AddressCase{"EmptyPort", "127.0.0.1:"},
        AddressCase{"NoHost", ":900"}, AddressCase{"PortZero", "127.0.0.1:0"},
        AddressCase{"PortTooHigh", "127.0.0.1:65536"}, AddressCase{"PortNotANumber", "127.0.0.1:9x"}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });
