// The relay's building blocks: base64 codec, slot table, request parsing and
// frame classification.
#include "AddressList.h"
#include "CBase64Codec.h"
#include "CCamConnection.h"
#include "CConnectionManager.h"
#include "CGenericArray.h"
#include "CIODevInfo.h"
#include "CRecConnection.h"
#include "COnDemandRec.h"
#include "ClickToCenter.h"
#include "RelayHarness.h"

#include "mrv/net/Base64.h"
#include "mrv/net/RelayRequest.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

using namespace mrv::relay;
using mrv::net::MRV_Base64Encode;

TEST(Base64Codec, DecodesAndEncodesGroups)
{
    struct Case { const char* text; std::string bytes; };
    const Case cases[] = {{"TWFu", "Man"}, {"TWE=", "Ma"}, {"TQ==", "M"}, {"", ""}, {"TW@u", ""}};
    for (const auto& c : cases) {
        CBase64Codec codec;
        codec.SetEncoded(c.text);
        EXPECT_EQ(codec.Decode(), static_cast<int>(c.bytes.size())) << c.text;
        EXPECT_EQ(codec.Decoded(), c.bytes) << c.text;
    }
    CBase64Codec codec;
    codec.SetDecoded("Man", 3);
    EXPECT_EQ(codec.Encode(), 4);
    EXPECT_EQ(codec.Encoded(), "TWFu");
    codec.SetDecoded("M", 1);
    codec.Encode();
    EXPECT_EQ(codec.Encoded(), "TQ==");

    char small[4] = {'x', 'x', 'x', 'x'};
    int size = 4;
    EXPECT_EQ(codec.CopyEncoded(small, &size), -1) << "four characters and the zero do not fit four bytes";
    EXPECT_EQ(size, 0);
    EXPECT_EQ(small[0], 0);
}

TEST(GenericArray, SlotsAreReusedAndBounded)
{
    CGenericArray<int> table;
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(table.Add(new int(i)), i);
    int* extra = new int(-1);
    EXPECT_EQ(table.Add(extra), -1);
    delete extra;
    table.DeleteItem(5);
    EXPECT_EQ(table.Get(5), nullptr);
    EXPECT_EQ(table.Add(new int(5)), 5);
    EXPECT_EQ(table.Get(-1), nullptr);
    EXPECT_EQ(table.Get(1024), nullptr);
    EXPECT_EQ(table.Find(table.Get(17)), 17);
}

namespace {
std::string dispatcherHead(const std::string& payload, const std::string& items = "")
{
    return "GET /dispatcher.cgi?" + MRV_Base64Encode(payload) + items + " HTTP/1.0\r\n\r\n";
}
} // namespace

TEST(RelayStreamRequest, FormsAndMakes)
{
    struct Case {
        const char* name;
        std::string payload;
        std::string items;
        bool ok;
        int transport, brand, sourceAudio;
        bool clientAudio, snapshot;
        const char* proxy;
    };
    const Case cases[] = {
        {"zero byte before the audio digit", std::string("http://10.0.0.9/mjpg\nu\np\n0\npx:3128") + '\0' + "1", "", true, 5,
         6, 1, true, false, "px:3128"},
        {"line feed before the audio digit", "http://10.0.0.9/mjpg\nu\np\n0\npx:3128\n1", "", true, 5, 6, 1, true, false,
         "px:3128"},
        {"snapshot scheme", "snaphttp://10.0.0.9/jpg\nu\np\n0\n\n0", "", true, 5, 6, 0, false, true, ""},
        {"scheme in capitals", "HTTP://10.0.0.9/mjpg\nu\np\n0\n\n0", "", true, 0, 6, 0, false, false, ""},
        {"audio=0 silences the client", "rtsp://10.0.0.9/av\nu\np\n0\n\n1", "&audio=0", true, 3, 6, 1, false, false,
         ""},
        {"Bosch /video? form", "rtsp://10.0.0.9/video?inst=1\nu\np\n3\n\n0", "", true, 3, 36, 0, false, false, ""},
        {"Bosch other form", "rtsp://10.0.0.9/rtsp_tunnel\nu\np\n3\n\n0", "", true, 3, 7, 0, false, false, ""},
        {"Pelco over HTTP", "http://10.0.0.9/stream\nu\np\n7\n\n0", "", true, 5, 11, 0, false, false, ""},
        {"D-Link raw H.264", "rtsp://10.0.0.9/dgh264.raw\nu\np\n12\n\n0", "", true, 3, 8, 0, false, false, ""},
        {"ONVIF", "rtsp://10.0.0.9/s\nu\np\n24\n\n0", "", true, 3, 36, 0, false, false, ""},
        {"ends after the password", "rtsp://10.0.0.9/s\nu\np\n", "", true, 3, 6, 0, false, false, ""},
        {"proxy without audio line", "rtsp://10.0.0.9/s\nu\np\n0\nhost:1", "", true, 3, 6, 0, false, false, "host:1"},
        {"two lines only", "rtsp://10.0.0.9/s\nu", "", false, 0, 0, 0, false, false, ""},
        {"user over 63 characters", "rtsp://10.0.0.9/s\n" + std::string(64, 'u') + "\np\n0\n\n0", "", false, 0, 0, 0,
         false, false, ""},
        {"no scheme", "10.0.0.9/s\nu\np\n0\n\n0", "", false, 0, 0, 0, false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = mrv::net::ParseRelayStreamRequest(dispatcherHead(c.payload, c.items));
        ASSERT_EQ(r.has_value(), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(r->transport, c.transport);
        EXPECT_EQ(r->brandCode, c.brand);
        EXPECT_EQ(r->sourceAudio, c.sourceAudio);
        EXPECT_EQ(r->clientAudio, c.clientAudio);
        EXPECT_EQ(r->snapshot, c.snapshot);
        EXPECT_EQ(r->proxy, c.proxy);
        EXPECT_EQ(r->user, "u");
    }
    const auto snap = mrv::net::ParseRelayStreamRequest(dispatcherHead("snaphttp://10.0.0.9/jpg\nu\np\n0\n\n0"));
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->url, "snaphttp://10.0.0.9/jpg") << "the URL keeps its scheme";
}

namespace {
std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}
int classify(int codec, const std::string& frame)
{
    return CCamConnection::Classify(codec, reinterpret_cast<const unsigned char*>(frame.data()),
                                    static_cast<int>(frame.size()));
}
} // namespace

TEST(FrameClassification, ByCodecAndStartCodes)
{
    const std::string sps = bytes({0, 0, 0, 1, 0x67, 0x42, 0xc0, 0x1e, 0xda});
    const std::string pps = bytes({0, 0, 0, 1, 0x68, 0xce, 0x3c, 0x80});
    const std::string idr = bytes({0, 0, 0, 1, 0x65, 0x88, 0x84, 0x00, 0x33, 0xff});
    const std::string slice = bytes({0, 0, 0, 1, 0x41, 0x9a, 0x22, 0x6c, 0x43, 0x7f});
    struct Case { const char* name; int codec; std::string frame; int type; };
    const Case cases[] = {
        {"SPS, PPS and IDR", 31, sps + pps + idr, 1},
        {"IDR alone", 31, idr, 2},
        {"P slice", 31, slice, 3},
        {"IDR after SEI, three-byte start codes", 31, bytes({0, 0, 1, 0x06, 0x05, 0x01, 0x80, 0, 0, 1, 0x65, 0x88, 0x84}),
         2},
        // Type 21 (0x35 & 0x1f) read with four bits would be 5, an IDR picture.
        {"NAL type 21 then a slice", 31, bytes({0, 0, 0, 1, 0x35, 1, 2, 3, 0, 0, 0, 1, 0x41, 0x9a, 0x22}), 3},
        {"nine bytes", 31, bytes({0, 0, 0, 1, 0x65, 1, 2, 3, 4}), -1},
        {"JPEG", 28, std::string("\xff\xd8\xff\xe0") + std::string(20, 'j'), 0},
        {"MPEG-4 VOS header", 29, bytes({0, 0, 1, 0xB0, 1, 0, 0, 1, 0xB6, 0x10, 0, 0}), 1},
        {"MPEG-4 I-VOP", 29, bytes({0, 0, 1, 0xB6, 0x10, 0, 0, 0, 0, 0, 0}), 2},
        {"MPEG-4 P-VOP", 29, bytes({0, 0, 1, 0xB6, 0x50, 0, 0, 0, 0, 0, 0}), 3},
        {"MPEG-2 sequence header", 43, bytes({0, 0, 1, 0xB3, 1, 2, 3, 4, 5, 6, 7}), 1},
        {"MPEG-2 I picture", 43, bytes({0, 0, 1, 0, 0, 0x0f, 0xff, 0xf8, 0, 0, 0}), 2},
        {"unknown codec", 99, idr, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(classify(c.codec, c.frame), c.type) << c.name;

    std::string prefix;
    const std::string frame = sps + pps + idr;
    ASSERT_TRUE(CCamConnection::ExtractPrefix(31, reinterpret_cast<const unsigned char*>(frame.data()),
                                              static_cast<int>(frame.size()), prefix));
    EXPECT_EQ(prefix, sps + pps);
    const std::string b2 = bytes({0, 0, 1, 0xB2, 1, 2, 0, 0, 1, 0xB6, 0x10, 0});
    EXPECT_FALSE(CCamConnection::ExtractPrefix(29, reinterpret_cast<const unsigned char*>(b2.data()),
                                               static_cast<int>(b2.size()), prefix))
        << "user data without a VOS header gives no configuration";
}


TEST(ClickToCenter, CommandsByMake)
{
    struct Case { const char* name; std::string base; std::string path; int make, x, y, w, h; std::string command; };
    const Case cases[] = {
        {"make 0", "http://c/axis-cgi/com/ptz.cgi", "/mjpg", 0, 10, 20, 640, 480,
         "http://c/axis-cgi/com/ptz.cgi?imagewidth=640&imageheight=480&center=10,20"},
        {"make 1 camctrl2", "http://c/cgi-bin/camctrl2?x=1", "/", 1, 320, 240, 640, 480,
         "http://c/cgi-bin/camctrl?x=1&PAN=0&TILT=0"},
        {"make 1 camctrl", "http://c/cgi-bin/camctrl", "/", 1, 320, 240, 640, 480,
         "http://c/cgi-bin/camctrl?center_x=320&center_y=240&resolution=640"},
        {"make 2 image3", "http://c/command/ptzf.cgi", "/image3", 2, 320, 240, 640, 480,
         "http://c/command/ptzf.cgi?AreaZoom=0,0,0,0,image3"},
        {"make 2 images", "http://c/command/ptzf.cgi", "/images", 2, 0, 0, 640, 480,
         "http://c/command/ptzf.cgi?AreaZoom=-320,-240,0,0"},
        {"make 4 control.cgi", "http://c/control.cgi?a=1", "/", 4, 0, 0, 640, 480,
         "http://c/control.cgi?a=1&pan=v-100&tilt=v+100"},
        {"make 4 other", "http://c/-wvhttp-01-", "/", 4, 640, 480, 640, 480,
         "http://c/-wvhttp-01-/OperateCameraOnScreen?pan=100&tilt=-100"},
        {"make 5", "http://c/control/rcontrol", "/", 5, 7, 8, 640, 480, "http://c/control/rcontrol?x=7&y=8&mode=0"},
        {"make 3 has none", "http://c/ptz", "/", 3, 7, 8, 640, 480, ""},
        {"no width", "http://c/cgi-bin/camctrl", "/", 1, 7, 8, 0, 480, ""},
        {"no height", "http://c/-wvhttp-01-", "/", 4, 7, 8, 640, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClickToCenterCommand(c.base, c.path, c.make, c.x, c.y, c.w, c.h), c.command) << c.name;
}

namespace {
std::vector<std::uint8_t> pointRecord(const std::string& name, std::initializer_list<int> values)
{
    std::vector<std::uint8_t> r(128, 0);
    std::copy(name.begin(), name.end(), r.begin());
    for (int v : values)
        for (int b = 0; b < 4; ++b)
            r.push_back(static_cast<std::uint8_t>(static_cast<unsigned>(v) >> (8 * b)));
    return r;
}
} // namespace

TEST(IODevState, JsonOfStateLines)
{
    auto inputs = pointRecord("Front \"door\"", {1, 0, 0});
    const auto second = pointRecord("Back\x01gate", {1, 2, 0});
    inputs.insert(inputs.end(), second.begin(), second.end());
    const auto elsewhere = pointRecord("Far", {7, 0, 0});
    inputs.insert(inputs.end(), elsewhere.begin(), elsewhere.end());
    auto outputs = pointRecord("Siren", {1, 1, 0, 0, 0});
    const auto other = pointRecord("Lamp", {1, 0, 2, 5, 0});
    outputs.insert(outputs.end(), other.begin(), other.end());

    CIODevInfo device;
    const auto in = CIODevInfo::ReadPoints(inputs, false);
    ASSERT_EQ(in.size(), 3u);
    EXPECT_EQ(in[1].name, "Backgate") << "0x01 and blanks leave the name";
    EXPECT_TRUE(CIODevInfo::ReadPoints(std::vector<std::uint8_t>(150), false).empty()) << "no whole records";
    device.SetPoints(in, CIODevInfo::ReadPoints(outputs, true), 1, 0);
    const std::string json = device.StateToJson("X=1\r\nINPUTS=5\r\n\r\nOUTPUTS=2\n");
    EXPECT_EQ(json, "{\"inputs\":[{\"name\":\"Front\\\"door\\\"\",\"device\":1,\"port\":0,\"state\":1},"
                    "{\"name\":\"Backgate\",\"device\":1,\"port\":2,\"state\":1}],"
                    "\"outputs\":[{\"name\":\"Siren\",\"device\":1,\"port\":1,\"outType\":0,\"time\":0,\"state\":1},"
                    "{\"name\":\"Lamp\",\"device\":1,\"port\":0,\"outType\":2,\"time\":5,\"state\":0}]}")
        << "the input of device 7 lies outside the state line and is left out";
    char path[] = "/tmp/relay-json-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_EQ(::write(fd, json.data(), json.size()), static_cast<ssize_t>(json.size()));
    ::close(fd);
    EXPECT_EQ(std::system((std::string("python3 -m json.tool ") + path + " > /dev/null").c_str()), 0);
    ::unlink(path);
    EXPECT_EQ(device.StateToJson("OUTPUTS=2"), "{\"inputs\":[],\"outputs\":[{\"name\":\"Siren\",\"device\":1,\"port\":1,"
                                               "\"outType\":0,\"time\":0,\"state\":1},{\"name\":\"Lamp\",\"device\":1,"
                                               "\"port\":0,\"outType\":2,\"time\":5,\"state\":0}]}");
}

TEST(RecordingSource, MotionSectionsAndDates)
{
    const std::int64_t start = 134117966456780000LL; // 2026-01-02 03:04:05.678
    std::vector<std::pair<float, std::int64_t>> samples;
    for (int s = 0; s < 60; ++s) {
        const bool motion = (s >= 5 && s <= 8) || (s >= 40 && s <= 41);
        samples.emplace_back(motion ? 9.0f : 1.0f, start + static_cast<std::int64_t>(s) * 10000000);
    }
    EXPECT_EQ(CRecConnection::MotionSections(5.0, samples, start),
              "mdsections=[{\"s\":5,\"e\":8},{\"s\":40, \"e\":41}]\r\n");
    EXPECT_EQ(CRecConnection::MotionSections(50.0, samples, start), "mdsections=[]\r\n");
    EXPECT_EQ(CRecConnection::FileTimeText(start), "2026/01/02 03:04:05.678");
}

namespace {

// The frames of an elementary stream made by ffmpeg: a frame begins at a
// start code in `starters` once the frame before holds a picture (a start
// code in `pictures`); H.263 frames begin at each picture start code.
std::vector<std::string> ffmpegFrames(const std::string& encoder, const std::string& format, int codec)
{
    char path[] = "/tmp/relay-frames-XXXXXX";
    ::close(::mkstemp(path));
    const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc=size=176x144:rate=25 -frames:v 7 -g 5 -bf 0 -c:v "
                                + encoder + (encoder == "libx264" ? " -x264-params aud=1" : "") + " -f " + format + " "
                                + path;
    std::string data;
    if (std::system(command.c_str()) == 0) {
        std::ifstream in(path, std::ios::binary);
        data.assign(std::istreambuf_iterator<char>(in), {});
    }
    ::unlink(path);
    const auto u = [&](std::size_t i) { return static_cast<unsigned char>(data[i]); };
    std::vector<std::size_t> starts;
    bool picture = false;
    for (std::size_t i = 0; i + 3 < data.size(); ++i) {
        if (u(i) != 0 || u(i + 1) != 0)
            continue;
        if (codec == 30) {
            if ((u(i + 2) & 0xfc) == 0x80)
                starts.push_back(i);
            continue;
        }
        if (u(i + 2) != 1)
            continue;
        const int code = codec == 31 ? (u(i + 3) & 0x1f) : u(i + 3);
        const bool starter = codec == 31 ? code == 9 : codec == 29 ? (code == 0xb0 || code == 0xb6) : (code == 0xb3 || code == 0);
        const bool isPicture = codec == 31 ? (code == 1 || code == 5) : codec == 29 ? code == 0xb6 : code == 0;
        if (starter && (picture || starts.empty())) {
            starts.push_back(codec == 31 && i > 0 && u(i - 1) == 0 ? i - 1 : i);
            picture = false;
        }
        picture = picture || isPicture;
        i += 2;
    }
    std::vector<std::string> frames;
    for (std::size_t k = 0; k < starts.size(); ++k)
        frames.push_back(data.substr(starts[k], (k + 1 < starts.size() ? starts[k + 1] : data.size()) - starts[k]));
    return frames;
}

} // namespace

TEST(FrameClassification, FramesMadeByFfmpeg)
{
    // Seven pictures, a key frame every five, no B pictures.
    struct Case { const char* encoder; const char* format; int codec; std::vector<int> types; };
    const Case cases[] = {
        {"libx264", "h264", 31, {1, 3, 3, 3, 3, 1, 3}},
        {"mpeg4", "m4v", 29, {1, 3, 3, 3, 3, 1, 3}},
        {"mpeg2video", "mpeg2video", 43, {1, 3, 3, 3, 3, 1, 3}},
        {"h263", "h263", 30, {2, 3, 3, 3, 3, 2, 3}},
    };
    for (const auto& c : cases) {
        std::vector<int> types;
        for (const std::string& frame : ffmpegFrames(c.encoder, c.format, c.codec))
            types.push_back(classify(c.codec, frame));
        EXPECT_EQ(types, c.types) << c.encoder;
    }
}

TEST(OnDemandRecording, AWorkerThatEndsByItselfGivesItsSlotBack)
{
    // The helper server is a port nobody listens on: every start is refused.
    char home[] = "/tmp/relay-ondemand-XXXXXX";
    ASSERT_NE(::mkdtemp(home), nullptr);
    std::ofstream(std::string(home) + "/thornvale.ini")
        << "[server]\nip=127.0.0.1\nport=" << mrv::brennix::test::freeLoopbackPort() << "\n";
    ::setenv("MORVANE_HOME", home, 1);
    {
        CConnectionManager manager;
        ASSERT_EQ(manager.Start(), 0);
        // The table full but for the slot of the worker that is refused.
        for (int i = 0; i < CGenericArray<COnDemandRec>::kSlots; ++i)
            ASSERT_EQ(manager.AddOnDemandRec(), i);
        ASSERT_EQ(manager.AddOnDemandRec(), -1);
        for (int round = 0; round < 2; ++round) {
            const short slot = 700;
            {
                std::lock_guard<std::recursive_mutex> g(manager.OnDemandTableLock());
                COnDemandRec* worker = manager.OnDemandRec(slot);
                ASSERT_NE(worker, nullptr);
                OnDemandRequestRecord request;
                request.sessionId = "S1";
                request.camId = 1;
                worker->SetSlot(slot);
                worker->SetRequest(request);
                worker->Start();
            }
            EXPECT_TRUE(relaytest::waitFor([&] {
                std::lock_guard<std::recursive_mutex> g(manager.OnDemandTableLock());
                return manager.OnDemandRec(slot) == nullptr;
            })) << "round " << round;
            EXPECT_EQ(manager.AddOnDemandRec(), slot) << "the freed slot takes the next start";
        }
        manager.Stop();
    }
    ::unsetenv("MORVANE_HOME");
    std::filesystem::remove_all(home);
}

// Each connection closed for a newcomer wrote a line: a flood of ever new
// addresses wrote one a connection. A burst now writes its first line and,
// once it is over, its count.
TEST(RelayLog, ConnectionsClosedForNewcomersAreLoggedAsABurst)
{
    // The debug lines go to syslog, copied to the standard error here, and
    // that into a file.
    std::FILE* captured = std::tmpfile();
    ASSERT_NE(captured, nullptr);
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(::fileno(captured), 2);
    ::openlog("relaytest", LOG_PERROR, LOG_USER);
    {
        CConnectionManager manager;
        ClientLimits limits;
        limits.clients = 4;
        for (int i = 1; i <= 40; ++i) {
            in_addr peer{};
            ::inet_pton(AF_INET, ("10.0.0." + std::to_string(i)).c_str(), &peer);
            EXPECT_GE(manager.NewClientConnection(peer, limits), 0) << i;
        }
        reportBursts(true);
    }
    ::closelog();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::string lines;
    std::rewind(captured);
    for (char buffer[4096]; std::fgets(buffer, sizeof buffer, captured);)
        lines += buffer;
    std::fclose(captured);
    std::size_t closed = 0;
    for (std::size_t at = lines.find("closed for a new connection"); at != std::string::npos;
         at = lines.find("closed for a new connection", at + 1))
        ++closed;
    EXPECT_EQ(closed, 1u) << lines;
    EXPECT_NE(lines.find(" connections closed for a new one in "), std::string::npos) << lines;
}

TEST(AllowList, ABadEntryLetsNothingIn)
{
    in_addr probe{};
    ::inet_pton(AF_INET, "203.0.113.9", &probe);
    in_addr inside{};
    ::inet_pton(AF_INET, "10.1.2.3", &inside);
    struct Case {
        const char* text;
        bool sound;
    };
    const Case cases[] = {
        {"10.0.0.0/8", true},         {"10.1.2.3", true},          {"0.0.0.0/0, 10.0.0.0/8", true},
        {"10.0.0.0/x", false},        {"10.0.0.0/", false},        {"/", false},
        {"10.0.0.0/33", false},       {"10.0.0.0/-1", false},      {"10.0.0.0/8x", false},
        {"10.0.0.0/ 8", false},       {"10.0.0.0/008", false},     {"10.0.0.300/8", false},
        {"10.0.0.0/8,host.example", false},
    };
    for (const auto& c : cases) {
        std::string error;
        const AddressList list = AddressList::parse(c.text, &error);
        EXPECT_EQ(error.empty(), c.sound) << c.text << ": " << error;
        if (!c.sound) {
            EXPECT_FALSE(list.contains(probe)) << c.text;
            EXPECT_FALSE(list.contains(inside)) << c.text;
        } else {
            EXPECT_TRUE(list.contains(inside)) << c.text;
        }
    }
}

TEST(AllowList, TheMachinesOwnAddressesAreTargetsOnlyWhereAnEntryNamesThem)
{
    struct Case {
        const char* list;
        const char* address;
        bool target;
    };
    const Case cases[] = {
        {"0.0.0.0/0", "10.1.2.3", true},
        {"0.0.0.0/0", "127.0.0.1", false},
        {"0.0.0.0/0", "127.9.9.9", false},
        {"0.0.0.0/0", "0.0.0.0", false},
        {"0.0.0.0/0", "169.254.1.1", false},
        {"0.0.0.0/1", "127.0.0.1", false},
        {"10.0.0.0/8", "127.0.0.1", false},
        {"127.0.0.0/8", "127.0.0.1", true},
        {"127.0.0.1", "127.0.0.1", true},
        {"127.0.0.1", "127.0.0.2", false},
        {"127.0.0.0/8", "0.0.0.0", false},
        {"0.0.0.0/8", "0.0.0.0", true},
        {"169.254.0.0/16", "169.254.1.1", true},
        {"169.254.1.0/24", "169.254.1.1", true},
        {"127.0.0.0/8", "169.254.1.1", false},
    };
    for (const auto& c : cases) {
        in_addr a{};
        ASSERT_EQ(::inet_pton(AF_INET, c.address, &a), 1);
        EXPECT_EQ(AddressList::parse(c.list).containsTarget(a), c.target) << c.list << " " << c.address;
    }
    // Names and the IPv6 forms of the machine's own addresses resolve to no
    // target of the widest list either.
    const AddressList all = AddressList::parse("0.0.0.0/0");
    for (const char* host : {"localhost", "127.0.0.1", "0.0.0.0", "0", "2130706433", "0x7f000001", "::1", "::",
                             "::ffff:127.0.0.1", "fe80::1"})
        EXPECT_EQ(all.allowedAddress(host), std::nullopt) << host;
    // Where the settings name an address, its v4-mapped IPv6 forms are still
    // none: the relay connects over IPv4 alone.
    const AddressList named = AddressList::parse("127.0.0.1/32,10.0.0.0/8");
    EXPECT_EQ(named.allowedAddress("127.0.0.1"), std::optional<std::string>("127.0.0.1"));
    for (const char* host : {"::ffff:127.0.0.1", "::ffff:7f00:1", "0:0:0:0:0:ffff:127.0.0.1", "::ffff:10.1.2.3"})
        EXPECT_EQ(named.allowedAddress(host), std::nullopt) << host;
}

TEST(AllowList, TargetsArePinnedToTheCheckedAddress)
{
    const AddressList loopback = AddressList::parse("127.0.0.0/8");
    struct Case {
        std::string url;
        std::optional<std::string> pinned;
    };
    const std::vector<Case> cases = {
        {"http://localhost:8081/video?x=1", "http://127.0.0.1:8081/video?x=1"},
        {"rtsp://us%40er:p%2Fw@localhost/live", "rtsp://us%40er:p%2Fw@127.0.0.1/live"},
        {"http://127.0.0.1/", "http://127.0.0.1/"},
        {"http://10.1.2.3/", std::nullopt},
        {"http:///nohost", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(loopback.pinUrl(c.url), c.pinned) << c.url;
    EXPECT_EQ(loopback.pinHostPort("localhost:3128"), std::optional<std::string>("127.0.0.1:3128"));
    EXPECT_EQ(loopback.pinHostPort("10.1.2.3:3128"), std::nullopt);
}

TEST(AllowList, TheRelayDoesNotStartWithABadEntry)
{
    for (const char* settings : {"[security]\nclients=10.0.0.0/x\n", "[security]\ntargets=127.0.0.1/33\n",
                                 "[security]\nclients=/\n"}) {
        relaytest::Thornvale relay;
        const int port = relaytest::freePort();
        relay.writeSettings("[general]\nport=" + std::to_string(port) + "\n" + settings);
        int status = 0;
        const pid_t pid = relay.spawn({"-debug"});
        ASSERT_GT(pid, 0);
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << settings;
        const int fd = relaytest::connectTo(port);
        EXPECT_LT(fd, 0) << settings << ": nothing listens";
        if (fd >= 0)
            ::close(fd);
    }
}
