// The module service over real loopback connections.
#include "CRunProtocol.h"
#include "EbberstonFixture.h"

#include <sys/stat.h>

#include <thread>

using ebbtest::Module;
using mrv::ebberston::kPushHeader;
using mrv::ebberston::kTextHeader;

TEST_F(Module, WriteOutputAnswersOkAndSetsTheOutputOnce)
{
    auto outputs = mrv::platform::NamedEvent::open(mrv::vzemb::SharedBlock::kOutputEventName);
    ASSERT_TRUE(outputs);
    ASSERT_EQ(kTextHeader.size(), 106u);
    const std::string answer = get("/cgi-bin/io/writeoutput.cgi?dev=0&port=3&action=1");
    EXPECT_EQ(answer, std::string(kTextHeader) + "OK");
    mrv::vzemb::SharedBlock::Block block{};
    ASSERT_TRUE(service_->context().ipc.Snapshot(block));
    EXPECT_EQ(block[256 + 3], 1);
    EXPECT_TRUE(outputs->wait(std::chrono::milliseconds(0)));

    EXPECT_EQ(get("/cgi-bin/io/writeoutput.cgi?dev=0&port=3&action=1"), std::string(kTextHeader) + "OK");
    EXPECT_FALSE(outputs->wait(std::chrono::milliseconds(0))) << "an unchanged output is not signalled again";

    EXPECT_EQ(get("/cgi-bin/io/writeoutput.cgi?port=4&action=1"), "") << "without dev: no reply";
    EXPECT_EQ(get("/cgi-bin/io/nothing.cgi"), std::string(kTextHeader) + "UNKNOWN COMMAND");
    EXPECT_EQ(get("/index.html", "Referer: http://x/cgi-bin/io/writeoutput.cgi?dev=0&port=5&action=1\r\n"),
              std::string(kTextHeader) + "UNKNOWN COMMAND")
        << "only the request line's path counts";
}

TEST_F(Module, RequestsWithoutTheModuleLoginAreRefused)
{
    for (const std::string& login : {std::string(), ebbtest::basic("root", "wrong"), ebbtest::basic("admin", "yoft")}) {
        const int fd = ebbtest::connectTo(service_->httpPort());
        ebbtest::sendAll(fd, "GET /cgi-bin/io/writeoutput.cgi?dev=0&port=9&action=1 HTTP/1.0\r\n" + login + "\r\n");
        const std::string answer = ebbtest::readAll(fd);
        ::close(fd);
        EXPECT_EQ(answer.rfind("HTTP/1.0 401", 0), 0u) << answer;
        EXPECT_NE(answer.find("WWW-Authenticate: Basic"), std::string::npos);
    }
    mrv::vzemb::SharedBlock::Block block{};
    ASSERT_TRUE(service_->context().ipc.Snapshot(block));
    EXPECT_EQ(block[256 + 9], 0);
}

TEST_F(Module, UploadsReplaceTheFileOnlyWhenComplete)
{
    EXPECT_EQ(post("/cgi-bin/config/setaapp.cgi", std::string("#SSTART1\n", 9) + std::string(1, '\0') + "\r\n"),
              kTextHeader);
    EXPECT_EQ(post("/cgi-bin/config/appendaapp.cgi", std::string("#ACTION=a;TP=0;\n") + std::string(1, '\0')),
              kTextHeader);
    EXPECT_EQ(readFile("alarm_app"), "#SSTART1\n#ACTION=a;TP=0;\n") << "the text before the zero byte";
    EXPECT_EQ(get("/cgi-bin/config/getaapp.cgi"), std::string(kTextHeader) + "#SSTART1\n#ACTION=a;TP=0;\n");

    // A body cut short (the client closes before Content-Length) keeps the
    // previous file, for a replacement and an append alike.
    post("/cgi-bin/config/setaapp.cgi", "#SSTART2\n", true);
    post("/cgi-bin/config/appendaapp.cgi", "#SSTART3\n", true);
    EXPECT_EQ(readFile("alarm_app"), "#SSTART1\n#ACTION=a;TP=0;\n");
    EXPECT_EQ(ebbtest::uploadTemporary(home_, "alarm_app"), std::filesystem::path()) << "the broken upload's file stayed";

    EXPECT_EQ(post("/cgi-bin/config/setconfig.cgi", "PRE=5\n"), kTextHeader) << "ends by Content-Length";
    EXPECT_EQ(get("/cgi-bin/config/getconfig.cgi"), std::string(kTextHeader) + "PRE=5\n");

    // Both hold the module's user and password: the service's own user
    // alone reads them, whatever the umask.
    for (const char* file : {"alarm_app", "bufferd.conf"}) {
        struct stat st{};
        ASSERT_EQ(::stat((home_ / file).c_str(), &st), 0) << file;
        EXPECT_EQ(st.st_mode & 07777, 0600u) << file;
    }
}

// An append copies the old file into the temporary before the body comes:
// the copy holds the password, and stays the service's alone even when the
// old file was readable by others.
TEST_F(Module, AnAppendsTemporaryFileIsTheServicesAloneFromItsFirstByte)
{
    writeFile("alarm_app", "#SSTART1\n#PASS=secret;\n");
    ::chmod((home_ / "alarm_app").c_str(), 0644);
    const int fd = ebbtest::connectTo(service_->httpPort());
    ASSERT_GE(fd, 0);
    ebbtest::sendAll(fd, "POST /cgi-bin/config/appendaapp.cgi HTTP/1.0\r\n" + ebbtest::basic("root", "yoft") +
                    "Content-Length: 100\r\n\r\n#ACTION=a;");
    std::filesystem::path temp;
    std::error_code ec;
    auto copied = [&] {
        temp = ebbtest::uploadTemporary(home_, "alarm_app");
        const auto size = temp.empty() ? 0 : std::filesystem::file_size(temp, ec);
        return !ec && size >= 23;
    };
    for (int i = 0; i < 30000 && !copied(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    struct stat st{};
    ASSERT_EQ(::stat(temp.c_str(), &st), 0) << "the upload did not start";
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ::close(fd);
}

TEST_F(Module, StatePushPacksEightStatesPerValue)
{
    auto& ipc = service_->context().ipc;
    ASSERT_EQ(ipc.SetInput(7, 1), 0);
    ASSERT_EQ(ipc.SetInput(9, 1), 0);
    ASSERT_EQ(ipc.SetOutput(0, true), 1);
    const int fd = ebbtest::connectTo(service_->httpPort());
    ebbtest::sendAll(fd, "GET /cgi-bin/io/states.cgi?refreshinterval=50 HTTP/1.0\r\n" + ebbtest::basic("root", "yoft") + "\r\n");
    const std::string push = ebbtest::readUntil(fd, [](const std::string& s) {
        std::size_t n = 0;
        for (std::size_t at = s.find("OUTPUTS="); at != std::string::npos; at = s.find("OUTPUTS=", at + 1))
            ++n;
        return n >= 2 && s.size() > 2 && s.substr(s.size() - 2) == "\r\n";
    });
    ::close(fd);
    ASSERT_EQ(push.rfind(std::string(kPushHeader), 0), 0u);
    ASSERT_EQ(kPushHeader.size(), 141u);
    std::string zeros;
    for (int i = 0; i < 30; ++i)
        zeros += ",0";
    const std::string part = "--myboundary\r\nContent-Type: text/plain\r\n\r\nINPUTS=-128,2" + zeros
                             + "\r\nOUTPUTS=1,0" + zeros + "\r\n";
    EXPECT_EQ(push.substr(kPushHeader.size(), part.size()), part);
    EXPECT_EQ(push.substr(kPushHeader.size() + part.size(), part.size()), part) << "parts follow without a closing boundary";
}

TEST_F(Module, InputChangesRunTheirSensorBlocks)
{
    ebbtest::Collector popups;
    writeFile("alarm_app", "#USR=root;PWD=x;PORT=88\n"
                           "#SSTART775\n"
                           "#ACTION=popup;TP=4;PARAMS=CLNT=127.0.0.1$PORT=" + std::to_string(popups.port())
                               + "$SEN=7$DESC=door$SND=1$REFID=00:11:22:33:44:55$CAMNUM=1$;TT=;\n"
                           "#ACTION=out;TP=0;PARAMS=DISP=259$ON=1$;TT=;\n"
                           "#SSTART263\n"
                           "#ACTION=off;TP=0;PARAMS=DISP=3$ON=0$;TT=;\n"
                           "#GENERAL;FS=1;\n");
    // Another program switches input 7 on, as the camera event listener does.
    mrv::vzemb::SharedBlock writer;
    ASSERT_EQ(writer.Create(), 0);
    ASSERT_EQ(writer.SetInput(7, 1), 0);
    const std::string message = popups.next();
    ASSERT_EQ(message.size(), 26u);
    EXPECT_EQ(message.substr(22), "door");
    mrv::vzemb::SharedBlock::Block block{};
    ASSERT_TRUE(ebbtest::waitFor([&] { return writer.Snapshot(block) && block[256 + 3] == 1; }));

    ASSERT_EQ(writer.SetInput(7, 0), 0);
    ASSERT_TRUE(ebbtest::waitFor([&] { return writer.Snapshot(block) && block[256 + 3] == 0; }))
        << "input 7 going off runs sensor 263";
}

TEST_F(Module, ForceAlarmRunsTheNamedBlockAndTimedOutputsEnd)
{
    writeFile("alarm_app", "#SSTART5\n"
                           "#ACTION=pulse;TP=0;PARAMS=DISP=4$ON=2$TM=1s$;TT=;\n"
                           "#ACTION=skipped;TP=7;PARAMS=DISP=5$ON=1$;TT=;\n"
                           "#ACTION=inverse;TP=0;PARAMS=DISP=6$ON=3$TM=1s$;TT=;\n");
    mrv::vzemb::SharedBlock::Block block{};
    auto& ipc = service_->context().ipc;
    // The answer comes at once; the connection stays until every action of
    // the block has ended, so at its close both timed outputs are back.
    const int fd = ebbtest::connectTo(service_->httpPort());
    ebbtest::sendAll(fd, "GET /cgi-bin/tools/forcealarm.cgi?sensor=5 HTTP/1.0\r\n" + ebbtest::basic("root", "yoft") + "\r\n");
    const std::string head = ebbtest::readUntil(fd, [](const std::string& s) { return s.find("sensor=5") != std::string::npos; });
    EXPECT_EQ(head, std::string(kTextHeader) + "sensor=5");
    EXPECT_EQ(ebbtest::readAll(fd), "");
    ::close(fd);
    ASSERT_TRUE(ipc.Snapshot(block));
    EXPECT_EQ(block[256 + 4], 0);
    EXPECT_EQ(block[256 + 5], 0) << "kind 7 runs nothing";
    EXPECT_EQ(block[256 + 6], 1) << "mode 3: off for the duration, then on";

    EXPECT_EQ(get("/cgi-bin/tools/forcealarm.cgi"), std::string(kTextHeader) + "sensor=-1");
}

// The installation folder is the group's: what a member put under the
// files' names before the first upload (a pipe, whose open would hold the
// connection until a writer came; a link to a file only the service may
// read) is neither waited on nor read out to the client.
TEST_F(Module, APipeOrALinkUnderTheFilesNameIsNotReadOut)
{
    writeFile("secret", "PASS=suite-only\n");
    ::chmod((home_ / "secret").c_str(), 0600);
    ASSERT_EQ(::mkfifo((home_ / "bufferd.conf").c_str(), 0660), 0);
    EXPECT_EQ(get("/cgi-bin/config/getconfig.cgi"), std::string(kTextHeader));
    std::filesystem::remove(home_ / "bufferd.conf");
    std::filesystem::create_symlink(home_ / "secret", home_ / "bufferd.conf");
    EXPECT_EQ(get("/cgi-bin/config/getconfig.cgi"), std::string(kTextHeader));
}
