// mrvtool aapp, run as a person runs it.
#include "EbberstonFixture.h"

#include <mrv/test/PeerProcess.h>
#include <mrv/test/TestPaths.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

namespace aapptool {

struct ToolRun {
    // Stays -1 when the pipe can't be opened, and is set to -1 when the shell doesn't exit
    // normally, so it can't be mistaken for an exit code.
    int rc = -1;
    std::string out;
};

// Feeds input through a temporary file and collects stdout and stderr together in out. The
// arguments pass through a shell, so a value with blanks needs its own quotes inside args. The
// file's name depends on the process id alone, so calls within one process must follow one
// another.
ToolRun run(const std::string& args, const std::string& input = {})
{
    namespace fs = std::filesystem;
    const fs::path in = fs::temp_directory_path() / ("aapp-stdin-" + std::to_string(::getpid()));
    { std::ofstream(in) << input; }
    const std::string cmd = std::string(mrv::test::program("mrvtool")) + " " + args + " <" + in.string() + " 2>&1";
    ToolRun r;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        std::array<char, 4096> buf{};
        // Reads to the end of the output before pclose, so the tool can't block on a full pipe
        // while it is being waited for.
        for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;)
            r.out.append(buf.data(), n);
        const int status = ::pclose(p);
        // pclose returns a wait status, not the exit code, so the code has to be extracted before
        // a test can compare it with 1.
        r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::remove(in);
    return r;
}

// Binary mode keeps CR and LF as stored, which the byte comparisons depend on. A file that can't
// be opened gives an empty string, so the exit codes of the runs that write the files matter too.
std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace aapptool
using namespace aapptool;

TEST(AappTool, WritesTheDeviceFormWithTheLoginFromInputAndShows)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("aapp-tool-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string pma = (dir / "door.pma").string(), dev = (dir / "alarm_app").string();
    {
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before the tool opens it.
        std::ofstream(pma, std::ios::binary)
            << "#SSTART3\r\n#ACTION=Script;TP=10;PARAMS=SCRIPT=lights$CLPARS=$;TT=;\r\n"
               "#ACTION=Enregistrement;TP=1;PARAMS=PC=$FR=4$;TT=#108001200;\r\n"
               "#GENERAL;FS=2;FTM=2;FSB=2;FTMB=2;SMTPH=;SMTPP=25;SNDADDR=;RPLYADDR=;CIDHEAD=;CLIENTNUM=;CRAIP=;"
               "CRAPORT=;\n\r\n";
    }
    // "--password -" takes the password from the input. The line end after it isn't part of the
    // password, as the expected PWD=p:@/w shows.
    ToolRun r = run("aapp write --format device " + pma + " " + dev + " --port 88 --user admin --password -",
                "p:@/w\n");
    ASSERT_EQ(r.rc, 0) << r.out;
    // The device form starts with the login line, uses bare LF and puts kind 1 before kind 10,
    // although the source file has them the other way round.
    EXPECT_EQ(fileBytes(dev), "#USR=admin;PWD=p:@/w;PORT=88\n#SSTART3\n"
                          "#ACTION=Enregistrement;TP=1;PARAMS=PC=$FR=4$;TT=#108001200;\n"
                          "#ACTION=Script;TP=10;PARAMS=SCRIPT=lights$CLPARS=$;TT=;\n"
                          "#GENERAL;FS=2;FTM=2;FSB=2;FTMB=2;SMTPH=;SMTPP=25;SNDADDR=;RPLYADDR=;CIDHEAD=;"
                          "CLIENTNUM=;CRAIP=;CRAPORT=;\n");

    // The whole output is compared, so a login line showing up in it would fail here.
    r = run("aapp show " + dev);
    ASSERT_EQ(r.rc, 0) << r.out;
    EXPECT_EQ(r.out, "sensor=3 kind=1 desc=Enregistrement params=PC=$FR=4$ tt=#108001200\n"
                     "sensor=3 kind=10 desc=Script params=SCRIPT=lights$CLPARS=$ tt=\n"
                     "general=FS=2;FTM=2;FSB=2;FTMB=2;SMTPH=;SMTPP=25;SNDADDR=;RPLYADDR=;CIDHEAD=;CLIENTNUM=;"
                     "CRAIP=;CRAPORT=;\n");

    // A ';' ends a field in the login line, so this password can't be written there and the tool
    // must name the field it refuses.
    r = run("aapp write --format device " + pma + " " + dev + " --password -", "pa;ss\n");
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.out.find("device password"), std::string::npos) << r.out;
    // A password given on the command line itself must not succeed; the exact exit code is left
    // open.
    EXPECT_EQ(run("aapp write --format device " + pma + " " + dev + " --password secret").rc == 0, false);

    r = run("aapp show " + (dir / "none.pma").string());
    EXPECT_EQ(r.rc, 1);
    fs::remove_all(dir);
}

// fetch and upload against a Digest device (zemb_peer.py) whose stored
// password holds ':', '@' and '/': what arrives is what "aapp write" makes,
// and the password is in no request line.
TEST(AappTool, UploadAndFetchAStoredDevice)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("aapp-dev-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    { std::ofstream(dir / "pw") << "p:@/w\n"; }
    mrv::test::PeerProcess peer;
    // The peer gets the password through a file, and it is the same one that dev-add stores below,
    // so the Digest login can succeed.
    const int port = peer.start({"/usr/bin/python3", std::string(mrv::test::source("devicemanager/tests/zemb_peer.py")),
                                 "--state", (dir / "state").string(), "--user", "admin", "--password-file",
                                 (dir / "pw").string()});
    ASSERT_NE(port, 0);
    const std::string db = (dir / "vureda.ddd").string(), pma = (dir / "door.pma").string();
    ASSERT_EQ(run("db init " + db).rc, 0);
    ToolRun r = run("cam dev-add --db " + db + " --name Door --ip 127.0.0.1 --port " + std::to_string(port)
                    + " --user admin --password - --model 'Morvane Net-ZEMB 4730K'", "p:@/w\n");
    ASSERT_EQ(r.rc, 0) << r.out;
    // stoi stops at the first character that isn't a digit, which cuts off whatever the tool
    // printed after the code.
    const std::string code = std::to_string(std::stoi(r.out.substr(r.out.find("code=") + 5)));
    {
        std::ofstream(pma, std::ios::binary)
            << "#SSTART3\r\n#ACTION=Script;TP=10;PARAMS=SCRIPT=lights$CLPARS=$;TT=#108001200;\r\n"
               "#GENERAL;FS=2;FTM=2;FSB=2;FTMB=2;SMTPH=;SMTPP=25;SNDADDR=;RPLYADDR=;CIDHEAD=;CLIENTNUM=;CRAIP=;"
               "CRAPORT=;\n\r\n";
    }
    r = run("aapp upload --db " + db + " --dev " + code + " --from " + pma);
    ASSERT_EQ(r.rc, 0) << r.out;
    EXPECT_NE(r.out.find("result=ok"), std::string::npos) << r.out;
    // The port and login have to be those of the stored device, because they make up the first
    // line of the file being compared.
    ASSERT_EQ(run("aapp write --format device " + pma + " " + (dir / "expected").string() + " --port "
                  + std::to_string(port) + " --user admin --password -", "p:@/w\n").rc, 0);
    EXPECT_EQ(fileBytes((dir / "state" / "alarm_app").string()), fileBytes((dir / "expected").string()));
    // Looks for the password both as typed and with its ':' percent-encoded, since a URL could
    // carry either form.
    EXPECT_EQ(fileBytes((dir / "state" / "requests.log")).find("p:@"), std::string::npos);
    EXPECT_EQ(fileBytes((dir / "state" / "requests.log")).find("%3A"), std::string::npos);

    // The file holds a single action, so sorting by kind can't change its order and the fetched
    // copy can match the source byte for byte.
    r = run("aapp fetch --db " + db + " --dev " + code + " --out " + (dir / "back.pma").string());
    EXPECT_EQ(r.rc, 0) << r.out;
    EXPECT_NE(r.out.find("result=190 sensors=1 actions=1"), std::string::npos) << r.out;
    EXPECT_EQ(fileBytes((dir / "back.pma").string()), fileBytes(pma));

    // Changes the password in the database only, so the peer now refuses the login. This has to
    // run while the peer is up: once it is stopped, the same command gives 184 and not 187.
    ASSERT_EQ(run("db exec --db " + db + " \"update netzemb set pwd='other' where cod=" + code + "\"").rc, 0);
    EXPECT_NE(run("aapp fetch --db " + db + " --dev " + code).out.find("result=187"), std::string::npos);
    peer.stop();
    EXPECT_NE(run("aapp fetch --db " + db + " --dev " + code).out.find("result=184"), std::string::npos);
    fs::remove_all(dir);
}

// The installation's own virtual module, as the database seeds its row (no
// login stored): upload and fetch reach it under the module's configured
// login, and the module keeps the device form of the copy.
class AappToolModule : public ebbtest::Module {};

TEST_F(AappToolModule, UploadAndFetchTheSeededVirtualModule)
{
    const std::string db = (home_ / "vureda.ddd").string(), pma = (home_ / "siren.pma").string();
    ASSERT_EQ(run("db init " + db).rc, 0);
    const std::string port = std::to_string(service_->httpPort());
    // Points the seeded row, code 0, at the port the fixture's service really listens on. The
    // login columns stay untouched, so the module's configured login is still needed.
    ASSERT_EQ(run("db exec --db " + db + " \"update netzemb set port=" + port + " where cod=0\"").rc, 0);
    {
        std::ofstream(pma, std::ios::binary)
            << "#SSTART258\r\n#ACTION=Siren;TP=2;PARAMS=DISP=259$TIME=5$;TT=;\r\n"
               "#GENERAL;FS=2;FTM=2;FSB=2;FTMB=2;SMTPH=;SMTPP=25;SNDADDR=;RPLYADDR=;CIDHEAD=;CLIENTNUM=;CRAIP=;"
               "CRAPORT=;\n\r\n";
    }
    ToolRun r = run("aapp upload --db " + db + " --dev 0 --from " + pma);
    ASSERT_EQ(r.rc, 0) << r.out;
    EXPECT_NE(r.out.find("result=ok"), std::string::npos) << r.out;
    const std::string expected = (home_ / "expected").string();
    // Builds the expected file with the login from the module's settings. The stored row has none,
    // so the bytes agree only if the upload used that configured login.
    ASSERT_EQ(run("aapp write --format device " + pma + " " + expected + " --port " + port + " --user "
                  + settings_.user + " --password -", settings_.password + "\n").rc, 0);
    EXPECT_EQ(readFile("alarm_app"), fileBytes(expected));

    r = run("aapp fetch --db " + db + " --dev 0 --out " + (home_ / "back.pma").string());
    EXPECT_EQ(r.rc, 0) << r.out;
    EXPECT_NE(r.out.find("result=190 sensors=1 actions=1"), std::string::npos) << r.out;
    // Closes the round trip: the device form kept by the module turns back into the CR LF copy,
    // without the login line.
    EXPECT_EQ(fileBytes((home_ / "back.pma").string()), fileBytes(pma));
}
