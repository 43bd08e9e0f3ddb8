// The helper classes against the helper page's stand-in server
// (services/relay/tests/fulbrisk_server.py), started per test on loopback.
#include "Fulbrisk/Fulbrisk.h"

#include "TestPeers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <mrv/test/TestPaths.h>

using namespace mrv::fulbrisk;
namespace fs = std::filesystem;

namespace {

// The stand-in server with an optional JSON configuration and a request log.
struct HelperServer {
    // An empty `config` starts the server on its built-in data; otherwise the JSON is written to a
    // file and passed with --config.
    explicit HelperServer(const std::string& config = {})
    {
        // mkdtemp overwrites the X characters in place, so this must be a writable array. Each
        // server gets its own directory, which keeps the logs of tests apart.
        char pattern[] = "/tmp/fulbriskXXXXXX";
        dir = ::mkdtemp(pattern);
        std::vector<std::string> argv = {"/usr/bin/python3", mrv::test::source("services/relay/tests/fulbrisk_server.py"), "--log", (dir / "log").string()};
        if (!config.empty()) {
            std::ofstream(dir / "config.json") << config;
            argv.insert(argv.end(), {"--config", (dir / "config.json").string()});
        }
        port = peer.start(argv, 60000);
    }
    // The server is stopped first, so that it no longer writes its log while the directory is
    // being removed.
    ~HelperServer()
    {
        peer.stop();
        fs::remove_all(dir);
    }
    // Makes a helper with its three puts done. Each call gives a new instance with no state, so
    // the test must select or open something on it before reading values.
    template <class T>
    std::unique_ptr<T> open(const std::string& session = "S1")
    {
        auto helper = Create<T>();
        if (helper) {
            helper->put_Server("127.0.0.1");
            helper->put_Port(port);
            helper->put_SessionId(session);
        }
        return helper;
    }
    // Reads the file anew each time, so the text covers the requests logged up to this moment.
    std::string log() const
    {
        std::ostringstream s;
        s << std::ifstream(dir / "log").rdbuf();
        return s.str();
    }

    mrv::testpeers::PeerProcess peer;
    fs::path dir;
    int port = 0;
};

} // namespace

// Walks the path of a live view: open, save, read values, then go on in a second instance that
// knows nothing but the saved text.
TEST(Fulbrisk, LiveCameraRecordAndItsSavedStateInAFreshInstance)
{
    HelperServer server;
    ASSERT_NE(server.port, 0);
    auto live = server.open<CLiveHelper>();
    ASSERT_TRUE(live);
    ASSERT_EQ(live->OpenCamera(1), 0);
    std::string state;
    // Saved after OpenCamera, so that the state the text carries already belongs to the opened
    // camera.
    ASSERT_EQ(live->SaveState(state), 0);
    EXPECT_EQ(live->GetStreamUrl(), "http://127.0.0.1:8088/video.mjpg");
    EXPECT_EQ(live->GetUser(), "root");
    EXPECT_EQ(live->GetPassword(), "pass");
    EXPECT_EQ(live->GetPtz(), 1);
    EXPECT_EQ(live->GetRelayChain(), "127.0.0.1:8080");
    // One GET per call, the session on each.
    EXPECT_NE(server.log().find(R"("cls": "CLiveHelper", "fn": "GetPassword", "sessionid": "S1")"),
              std::string::npos);

    // A later instance without puts reaches the same server and camera.
    auto later = Create<CLiveHelper>();
    ASSERT_EQ(later->RestoreState(state), 0);
    EXPECT_EQ(later->GetZoomUrl(3), "http://127.0.0.1:8088/ptz?zoom=3");
    EXPECT_EQ(later->GetMoveUrl(-4, 5), "http://127.0.0.1:8088/ptz?move=-4,5");
    // Neither text splits into five parts with the right first word, so both are refused before
    // any request; these instances have no server address either.
    EXPECT_EQ(Create<CLiveHelper>()->RestoreState("not a state"), -1);
    EXPECT_EQ(Create<CLiveHelper>()->RestoreState(""), -1);

    // Failures: -1 and empty texts.
    EXPECT_EQ(server.open<CLiveHelper>("other")->OpenCamera(1), -1);
    EXPECT_EQ(server.open<CLiveHelper>()->OpenCamera(9), -1);
    // With no camera opened the server has nothing to tell or to save, and SaveState passes its -1
    // on without writing to `none`.
    auto unopened = server.open<CLiveHelper>();
    EXPECT_EQ(unopened->GetStreamUrl(), "");
    std::string none;
    EXPECT_EQ(unopened->SaveState(none), -1);
}

TEST(Fulbrisk, FailsWithoutAServer)
{
    int port = 0;
    {
        // The inner scope starts and stops a server just to obtain a port on which nothing listens
        // any more.
        HelperServer gone;
        port = gone.port;
    }
    auto live = Create<CLiveHelper>();
    live->put_Server("127.0.0.1");
    live->put_Port(port);
    live->put_SessionId("S1");
    EXPECT_EQ(live->OpenCamera(1), -1);
    EXPECT_EQ(live->GetStreamUrl(), "");
    // Out of range, so call() gives up before it tries to connect.
    live->put_Port(70000);
    EXPECT_EQ(live->OpenCamera(1), -1);
}

// Sends a text through the query and back through an answer line, to show that neither format
// changes it.
TEST(Fulbrisk, TextsTravelWhateverTheyHold)
{
    HelperServer server;
    auto md = server.open<CMDConfigHelper>();
    ASSERT_EQ(md->SelectCamera(1), 0);
    EXPECT_EQ(md->GetConfig(), "sensitivity=50");
    // Each piece would break something if it travelled bare: "&" and "=" the query, CR LF the
    // answer's lines, "%20" a second decoding, "+" a reading as a space. The last two bytes are
    // one UTF-8 character.
    const std::string text = "a&b=c\r\nfn=x%20y+z|\xC3\xA9";
    ASSERT_EQ(md->SetConfig(text), 0);
    // A second instance reads the text back, so it must have been stored by the server and not
    // just held by the first.
    auto again = server.open<CMDConfigHelper>();
    ASSERT_EQ(again->SelectCamera(1), 0);
    EXPECT_EQ(again->GetConfig(), text);

    auto group = server.open<CGroupHelper>();
    // Only a result of 0 means found, so the test does not insist on a particular failure value.
    EXPECT_NE(group->SelectGroup(7), 0);
    ASSERT_EQ(server.open<CGroupHelper>()->SelectGroup(2), 0);
    auto found = server.open<CGroupHelper>();
    ASSERT_EQ(found->SelectGroup(2), 0);
    EXPECT_EQ(found->GetGeneral(), "name=Hall");
    EXPECT_EQ(found->GetGeometry(), "2x2");
    EXPECT_EQ(found->GetCameras(), "1,2");
}

// Uses the server's built-in recording of 20 frames, 0.2 s apart except for a 10 s gap between
// frames 10 and 11.
TEST(Fulbrisk, RecordingFramesTimesAndTheGap)
{
    HelperServer server;
    auto rec = server.open<CRecHelper>();
    ASSERT_EQ(rec->OpenRecording(1), 0);
    std::int64_t start = 0, end = 0;
    std::int32_t frames = 0;
    ASSERT_EQ(rec->GetLimits(start, end, frames), 0);
    EXPECT_EQ(frames, 20);
    // 2026-01-02 03:04:05.678 UTC as FILETIME ticks.
    EXPECT_EQ(start, 134117966456780000LL);
    // 19 x 0.2 s + 10 s = 13.8 s, which is 138000000 ticks of 100 ns.
    EXPECT_EQ(end - start, 138000000); // 19 steps of 0.2 s and the 10 s gap

    std::optional<Bytes> data;
    std::int64_t t10 = 0, t11 = 0;
    std::int32_t type = -1;
    ASSERT_EQ(rec->GetFrame(10, data, t10, type), 0);
    ASSERT_TRUE(data && data->size() > 100);
    EXPECT_EQ((*data)[0], 0xFF);
    EXPECT_EQ((*data)[1], 0xD8); // a JPEG picture
    EXPECT_EQ(type, 0);
    ASSERT_EQ(rec->GetFrame(11, data, t11, type), 0);
    // One ordinary step of 0.2 s plus the gap of 10 s makes 10.2 s.
    EXPECT_EQ(t11 - t10, 102000000);
    // 5 s after frame 10 lies inside the gap, where frame 10 is still the one shown; at exactly
    // t11 it is frame 11.
    EXPECT_EQ(rec->FindFrame(t10 + 50000000), 10);
    EXPECT_EQ(rec->FindFrame(t11), 11);

    // One past the last frame. `data` still holds frame 11 from before, so the next check shows
    // that a failed call clears it.
    EXPECT_EQ(rec->GetFrame(21, data, t11, type), -1);
    EXPECT_FALSE(data);
    EXPECT_EQ(rec->get_Config(), 0);
    EXPECT_EQ(rec->get_MotionGraph(), 0);
}

// A program whose Qt start took a decimal-comma locale still reads the
// helper page's numbers, which come with a point.
TEST(Fulbrisk, NumbersReadTheSameInACommaLocale)
{
    HelperServer server(R"({"recordings": {"3": {"frames": 2, "fps": 1, "start": "2026-01-02T00:00:00Z",
        "width": 64, "height": 48, "motion": {"threshold": 0.25, "levels": [0.0, 0.5], "interval": 1.0}}}})");
    auto rec = server.open<CRecHelper>();
    ASSERT_EQ(rec->OpenRecording(3), 0);
    // Copied into a string, because the pointer setlocale returns may be overwritten by the next
    // setlocale call.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "scripts/install-deps.sh generates de_DE.UTF-8";
    const double threshold = rec->get_MotionThreshold();
    std::optional<float> level;
    std::int64_t time = 0;
    const std::int32_t sample = rec->GetMotionSample(0, 1, level, time);
    // The locale belongs to the whole process, so it is put back before the checks and no
    // assertion that could leave the test stands in between.
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_DOUBLE_EQ(threshold, 0.25);
    EXPECT_EQ(sample, 0);
    EXPECT_EQ(level, 0.5f);
}

TEST(Fulbrisk, MotionSamplesDeviceRecordsAndOnDemandRecordings)
{
    // Recording 3 has two motion levels, so samples 0 and 1 exist and 2 does not; on-demand
    // recording works for camera 1 and is refused for camera 2.
    HelperServer server(R"({"recordings": {"3": {"frames": 2, "fps": 1, "start": "2026-01-02T00:00:00Z",
        "width": 64, "height": 48, "config": 1, "mask": "", "dewarp": 2, "resconv": "",
        "motion": {"threshold": 0.25, "levels": [0.0, 0.5], "interval": 1.0}}},
        "ondemand": {"1": {"recording": 101}, "2": {"refuse": true}}})");
    auto rec = server.open<CRecHelper>();
    ASSERT_EQ(rec->OpenRecording(3), 0);
    EXPECT_EQ(rec->get_MotionGraph(), 1);
    EXPECT_DOUBLE_EQ(rec->get_MotionThreshold(), 0.25);
    EXPECT_EQ(rec->get_MotionSamples(0), 2);
    std::optional<float> level;
    std::int64_t time = 0;
    ASSERT_EQ(rec->GetMotionSample(0, 1, level, time), 0);
    EXPECT_EQ(level, 0.5f);
    // The level of 0.5 read above must not survive the failed call.
    EXPECT_EQ(rec->GetMotionSample(0, 2, level, time), -1);
    EXPECT_FALSE(level);
    EXPECT_EQ(rec->GetDewarpFactor(), 2);
    EXPECT_EQ(rec->get_Config(), 1);

    auto io = server.open<CIODevHelper>();
    ASSERT_EQ(io->OpenDevice(1), 0);
    const auto numbering = io->GetNumbering();
    ASSERT_TRUE(numbering);
    // Four 32-bit values take 16 bytes; the inputs and outputs below are one record each, of 140
    // and 148 bytes.
    EXPECT_EQ(numbering->size(), 16u);
    const auto inputs = io->GetInputs();
    ASSERT_TRUE(inputs);
    ASSERT_EQ(inputs->size(), 140u);
    // Building the string from a plain pointer stops at the first zero byte, which gives the name
    // at the start of the record.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(inputs->data())), "Door");
    EXPECT_EQ(io->GetOutputs().value_or(Bytes()).size(), 148u);
    std::string state;
    ASSERT_EQ(io->SaveState(state), 0);
    // Gets no puts: server, port, session and the opened device all come from the saved text.
    auto later = Create<CIODevHelper>();
    ASSERT_EQ(later->RestoreState(state), 0);
    EXPECT_EQ(later->GetOutputUrl(1, 2, 1), "http://127.0.0.1:8089/state?output=1&port=2&on=1");

    auto refused = server.open<CODRecHelper>();
    EXPECT_EQ(refused->StartRecording(2, 0), -1);
    auto od = server.open<CODRecHelper>();
    // Here success is the recording id, 101 from the configuration, and not 0 as with the other
    // opening calls.
    ASSERT_EQ(od->StartRecording(1, 0), 101);
    EXPECT_EQ(od->KeepAlive(), 0);
    od->StopRecording();
    const std::string log = server.log();
    // The instance began with no state, so the one logged here came from the answer to
    // StartRecording. Both later calls must carry it, as they pass no id of their own.
    EXPECT_NE(log.find(R"("fn": "KeepAlive", "sessionid": "S1", "state": "od/1/101")"), std::string::npos) << log;
    EXPECT_NE(log.find(R"("fn": "StopRecording", "sessionid": "S1", "state": "od/1/101")"), std::string::npos);
}
