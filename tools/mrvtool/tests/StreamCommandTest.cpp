// mrvtool stream with the makers' clients against their peers.
#include "../../../media/testpeers/ActiPeer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <mrv/test/TestPaths.h>

namespace {

// Runs "mrvtool stream ARGS" with `input` as its standard input; *code gets
// its exit code.
std::string runStreamTool(const std::string& args, const std::string& input, int* code = nullptr)
{
    // The input sits in single quotes and must not contain one itself; echo adds the line end. The
    // arguments go to the shell as they are, so callers quote URLs holding & or ?. A pipeline
    // reports the status of its last command, which here is mrvtool and not echo.
    const std::string cmd = "echo '" + input + "' | " + std::string(mrv::test::program("mrvtool")) + " stream " + args + " 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    // On this path the exit code is left untouched, which is why a caller that checks it sets it
    // to -1 first.
    if (!p)
        return out;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        out.append(buf.data(), n);
    const int status = pclose(p);
    if (code)
        *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

} // namespace

TEST(MrvtoolStream, ANumberOptionThatIsNoWholeNumberIsAUsageError)
{
    // The values cover a word, trailing text after digits, a sign, a number too large for 32 bits
    // and a fraction.
    const struct {
        const char* args;
        const char* option;
    } cases[] = {{"--client x", "--client"},
                 {"--transport 5x", "--transport"},
                 {"--frames -1", "--frames"},
                 {"--seconds 99999999999", "--seconds"},
                 {"--seconds 1.5", "--seconds"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        int code = -1;
        // The URL completes the command line, so the number is the only thing left to object to.
        const std::string out = runStreamTool(std::string(c.args) + " file:///nowhere.rec", "", &code);
        EXPECT_EQ(code, 2) << out;
        EXPECT_NE(out.find(std::string("mrvtool: ") + c.option + " takes a whole number"), std::string::npos) << out;
        EXPECT_NE(out.find("usage: mrvtool stream"), std::string::npos) << out;
    }
}

TEST(MrvtoolStream, ActiEncoderSendsItsH264Blocks)
{
    mrv::testpeers::ActiPeer encoder;
    const std::string out = runStreamTool("--client 15 --transport 5 --user admin --password - 'http://127.0.0.1:"
                                          + std::to_string(encoder.port()) + "/?vfmt=h264&camera=2'",
                                          "secret");
    // The tool has already exited here, so the login it sent is there to be examined.
    const std::string login = encoder.login();
    // This has to stop the test on a wrong size, because the next check indexes byte 60.
    ASSERT_EQ(login.size(), 128u) << out;
    EXPECT_EQ(login[60], 1) << "camera 2 goes out as index 1";
    EXPECT_NE(out.find("event=20 channel=2"), std::string::npos) << out;
    EXPECT_NE(out.find("vcodec=31"), std::string::npos) << out;
    // The expected size is taken from the peer's own data, so it follows when that sample changes.
    EXPECT_NE(out.find("bytes=" + std::to_string(mrv::testpeers::rawH264().size())), std::string::npos) << out;
}

TEST(MrvtoolStream, VivotekAndPanasonicClientsByCode)
{
    // The last two cases share one peer script and client code; the transport and path differ, and
    // with them the expected codec.
    struct Case { const char* peer; const char* args; const char* path; const char* codec; };
    const Case cases[] = {
        {"vivotek_peer.py", "--client 14 --transport 4", "/downstream.cgi?VFMT=MPEG4", "vcodec=29"},
        {"panasonic_peer.py", "--client 9 --transport 5", "/cgi-bin/jpeg", "vcodec=28"},
        {"panasonic_peer.py", "--client 9 --transport 2", "/", "vcodec=29"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // Declared inside the loop, so a case gets its own peer, which outlives the tool's run
        // against it.
        mrv::testpeers::PeerProcess peer;
        const int port = peer.start({"/usr/bin/python3", std::string(mrv::test::source("media/Drevanta/tests/")) + c.peer});
        ASSERT_GT(port, 0);
        const std::string out = runStreamTool(std::string(c.args) + " --frames 5 'http://127.0.0.1:" + std::to_string(port)
                                                  + c.path + "'",
                                              "");
        EXPECT_NE(out.find("event=17 channel=2"), std::string::npos) << out;
        EXPECT_NE(out.find(c.codec), std::string::npos) << out;
        // The trailing space limits the match to a count of exactly 0, meaning that no video
        // arrived.
        EXPECT_EQ(out.find("video=0 "), std::string::npos) << out;
    }
}
