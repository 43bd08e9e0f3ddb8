// The load from and the transfer to the device, against a Digest device of
// our own (zemb_peer.py), the scripted camera for refusals and silence, and
// the suite's virtual module.
#include "kestrani/AlarmAppFiles.h"
#include "kestrani/DeviceTransfer.h"

#include "EbberstonFixture.h"
#include "TestPeer.h"

#include "Falloway/CCamQuery.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace mrv::kestrani;
using mrv::falloway::CCamQuery;
using mrv::falloway::test::ensureApp;

// Runs whole uploads and loads and compares the message numbers, page and log lines they give back
// with fixed expectations. The tests take their configuration from a generated model, send it
// through `upload`, read it back with `LoadFromDevice` into a fresh model, and compare both
// through `copyOf`. Successful round trips go to a separate peer process or the virtual module,
// while refusals, silence and odd answers come from routes set on a scripted camera. The password
// mixes `:`, `@` and `/`, which have a meaning in URLs, so a slip in quoting it would show.
const std::string kPassword = "p:@/w";

// zemb_peer.py over a state folder of its own.
class ZembPeer {
public:
    // The port stays 0 if the process gives no line in time, so a test has to check `port()`
    // before relying on the peer.
    explicit ZembPeer(const std::string& password = kPassword)
    {
        // `mkdtemp` writes the chosen name over the six X's in place, so this must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/mrv-zemb-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        // The temporary stream is closed at the end of this statement, so the password is on disk
        // before the process that reads it starts.
        std::ofstream(dir_ / "password") << password << '\n';
        const std::string line = process_.startHeld(
            {"/usr/bin/python3", std::string(mrv::test::source("devicemanager/tests/zemb_peer.py")), "--state",
             (dir_ / "state").string(), "--user", "admin", "--password-file", (dir_ / "password").string()},
            "PORT=", 30000);
        // The 5 skips the length of "PORT=", and `atoi` stops at the first character that is no
        // digit: "PORT=8123" gives 8123.
        port_ = line.empty() ? 0 : std::atoi(line.c_str() + line.find("PORT=") + 5);
    }
    ~ZembPeer()
    {
        // The process goes first, so that it can't write into the folder while it is being
        // removed. The `error_code` overload keeps a failed removal from throwing out of the
        // destructor.
        process_.stop();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    int port() const { return port_; }
    // A file the peer has not written reads as an empty string, the same as an empty one.
    std::string file(const std::string& name) const
    {
        std::ifstream in(dir_ / "state" / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void stop() { process_.stop(); }

private:
    fs::path dir_;
    mrv::test::PeerProcess process_;
    int port_ = 0;
};

DeviceEndpoint endpoint(int port, const std::string& user = "admin", const std::string& password = kPassword)
{
    return {QStringLiteral("127.0.0.1"), port, QString::fromStdString(user), QString::fromStdString(password)};
}

// A configuration whose device file passes 36000 bytes, a chunk boundary
// falling inside a line.
AlarmAppModel bigModel()
{
    AlarmAppModel m;
    // 200 sensors with three actions each make 600 actions. The NULs are appended as characters
    // because a literal holding them would be cut at the first one when turned into a string.
    for (int s = 0; s < 200; ++s)
        for (int a = 0; a < 3; ++a)
            m.AddAction(s, 10, "Script " + std::to_string(s) + "-" + std::to_string(a),
                        std::string("SCRIPT=lights on the east gate") + '\0' + "CLPARS=-v" + '\0',
                        {{1, {{{8, 0, 0}, {12, 30, 0}}}}});
    m.editGeneral([](GeneralSettings& g) {
        g.SMTPH = "mail.example.org";
        // Both fields must be equal, or the upload ends with `PinMismatch` before anything is
        // sent.
        g.PIN = g.PINConfirm = "1234";
    });
    return m;
}

struct UploadRun {
    AlarmAppUploader::Result result;
    std::vector<std::string> log;
};

UploadRun upload(AlarmAppModel& model, const DeviceEndpoint& device, int timeoutMs = 10000)
{
    ensureApp();
    CCamQuery query;
    query.setNetworkTimeout(timeoutMs);
    // Declared before the uploader, whose callback writes into it by reference, so it outlives
    // that callback.
    UploadRun r;
    AlarmAppUploader up(query, [&](const QString& line) { r.log.push_back(line.toStdString()); });
    r.result = up.Run(model, device);
    return r;
}

std::vector<std::string> texts(std::initializer_list<int> numbers)
{
    std::vector<std::string> out;
    for (int n : numbers)
        out.push_back(Text(n).toStdString());
    return out;
}

// Two models count as equal here when their alarm copies are the same byte for byte.
std::string copyOf(const AlarmAppModel& m)
{
    std::string body;
    EXPECT_TRUE(BuildAlarmCopy(m, body));
    return body;
}

} // namespace

TEST(Transfer, ChunkSizes)
{
    using V = std::vector<std::size_t>;
    EXPECT_EQ(ChunkSizes(0), V{});
    EXPECT_EQ(ChunkSizes(30000), V{30000});
    EXPECT_EQ(ChunkSizes(30001), (V{30000, 1}));
    EXPECT_EQ(ChunkSizes(36500), (V{30000, 3000, 3000, 500}));
    // 63001 bytes make one piece of 30000, eleven of 3000 and a last one of 1, thirteen in all.
    const V thirteen = ChunkSizes(30000 + 11 * 3000 + 1);
    ASSERT_EQ(thirteen.size(), 13u);
    EXPECT_EQ(thirteen.back(), 1u);
}

TEST(Transfer, DigestDeviceGetsBothFilesInChunksAndLoadsThemBack)
{
    ZembPeer peer;
    ASSERT_NE(peer.port(), 0);
    AlarmAppModel model = bigModel();
    const UploadRun r = upload(model, endpoint(peer.port()));
    ASSERT_EQ(r.result, AlarmAppUploader::Result::Done);
    EXPECT_EQ(r.log, texts({801, 820, 809, 808, 901}));

    // The login goes into building both files, so the expected bytes match only with the port,
    // user and password the upload used.
    DeviceLogin login{peer.port(), "admin", kPassword};
    std::string app, settings;
    ASSERT_TRUE(BuildAlarmApp(model, login, app));
    ASSERT_TRUE(BuildBufferdConf(model, login, settings));
    // Above 36000 there are at least four pieces, so both the large first size and the repeated
    // 3000 are exercised.
    ASSERT_GT(app.size(), 36000u);
    EXPECT_EQ(peer.file("alarm_app"), app);
    EXPECT_EQ(peer.file("bufferd.conf"), settings);

    // The requests: Digest throughout, chunk bodies as cut, no password.
    std::istringstream log(peer.file("requests.log"));
    std::vector<std::size_t> chunks;
    for (std::string line; std::getline(log, line);) {
        // Looks for the start of the password both as it stands and with its colon
        // percent-encoded.
        EXPECT_EQ(line.find("p:@"), std::string::npos) << line;
        EXPECT_EQ(line.find("p%3A"), std::string::npos) << line;
        std::istringstream f(line);
        std::string method, path, scheme;
        std::size_t length = 0;
        f >> method >> path >> length >> scheme;
        // Only requests logged as digest count, so a first try without credentials would not add
        // its length a second time.
        if (scheme == "digest" && (path.find("setaapp") != std::string::npos || path.find("appendaapp") != std::string::npos))
            chunks.push_back(length);
    }
    EXPECT_EQ(chunks, ChunkSizes(app.size()));

    ensureApp();
    CCamQuery query;
    AlarmAppModel back;
    const LoadOutcome loaded = LoadFromDevice(back, query, endpoint(peer.port()));
    EXPECT_EQ(loaded.message, 190) << loaded.detail.toStdString();
    EXPECT_EQ(loaded.page, 2);
    EXPECT_TRUE(loaded.endsWizard);
    EXPECT_EQ(copyOf(back), copyOf(model));
    EXPECT_EQ(back.general().SMTPH, "mail.example.org");
    EXPECT_EQ(back.general().PIN, "1234");
    EXPECT_TRUE(back.ConfigSaved());
}

TEST(Transfer, LoadOutcomes)
{
    ensureApp();
    {
        ZembPeer wrong("other");
        CCamQuery query;
        AlarmAppModel m;
        // The endpoint sends `kPassword` while this peer expects "other", hence 187; once stopped,
        // the same port gives 184.
        const LoadOutcome o = LoadFromDevice(m, query, endpoint(wrong.port()));
        EXPECT_EQ(o.message, 187);
        EXPECT_EQ(o.page, 0);
        EXPECT_FALSE(o.endsWizard);
        wrong.stop();
        EXPECT_EQ(LoadFromDevice(m, query, endpoint(wrong.port())).message, 184) << "a stopped device";
    }
    mrv::falloway::test::Peer cam;
    CCamQuery query;
    AlarmAppModel m;
    m.AddAction(3, 1, "kept?", "", {});
    cam.route("/cgi-bin/config/getaapp.cgi", 200, "");
    LoadOutcome o = LoadFromDevice(m, query, endpoint(cam.port(), "", ""));
    EXPECT_EQ(o.message, 182);
    EXPECT_EQ(o.page, 2);
    EXPECT_TRUE(o.endsWizard);
    EXPECT_EQ(m.sensor(3).ActionCount, 0) << "the load starts from an empty configuration";
    EXPECT_EQ(cam.takeLog().size(), 1u) << "no device settings are asked for";

    cam.route("/cgi-bin/config/getaapp.cgi", 404, "404 Not Found");
    EXPECT_EQ(LoadFromDevice(m, query, endpoint(cam.port(), "", "")).message, 185);
    cam.route("/cgi-bin/config/getaapp.cgi", 200, "#SSTART3\n#ACTION=a;TP=1;PARAMS=;TT=;\n401 Unauthorized\n");
    cam.route("/cgi-bin/config/getconfig.cgi", 200, "");
    o = LoadFromDevice(m, query, endpoint(cam.port(), "", ""));
    EXPECT_EQ(o.message, 188) << "words in an answer are data, not a status";
    EXPECT_EQ(o.page, 1);
    EXPECT_EQ(m.sensor(3).ActionCount, 1);
    // The status is 200, so 181 comes from reading the text and not from the transfer.
    cam.route("/cgi-bin/config/getaapp.cgi", 200, "#SSTART12\n#SSTART40000\n");
    o = LoadFromDevice(m, query, endpoint(cam.port(), "", ""));
    EXPECT_EQ(o.message, 181);
    EXPECT_FALSE(o.detail.isEmpty()) << "says where the reader stopped";
}

TEST(Transfer, RefusedChunkAndSilentDeviceAreReported)
{
    mrv::falloway::test::Peer cam;
    cam.route("/", 200, "OK");
    cam.route("/cgi-bin/config/setconfig.cgi", 200, "OK");
    cam.route("/cgi-bin/config/setaapp.cgi", 200, "OK");
    cam.route("/cgi-bin/config/appendaapp.cgi", 404, "no");
    AlarmAppModel model = bigModel();
    UploadRun r = upload(model, endpoint(cam.port(), "", ""));
    EXPECT_EQ(r.result, AlarmAppUploader::Result::Refused);
    std::vector<std::string> expected = texts({801, 820, 809});
    expected.push_back("11:-1:404");
    for (const auto& t : texts({903, 808, 902}))
        expected.push_back(t);
    EXPECT_EQ(r.log, expected);
    // The file needs at least three appends after its first 30000 bytes, so a count of one shows
    // that the upload stopped.
    int appends = 0;
    for (const auto& req : cam.takeLog())
        appends += req.toObject().value("path").toString().contains("appendaapp") ? 1 : 0;
    EXPECT_EQ(appends, 1) << "no chunk after a refused one";

    cam.route("/cgi-bin/config/setconfig.cgi", 200, "", QJsonObject{{"hold", true}});
    // The short timeout ends the wait on the held request after 1.5 seconds instead of the default
    // ten.
    r = upload(model, endpoint(cam.port(), "", ""), 1500);
    EXPECT_EQ(r.result, AlarmAppUploader::Result::Refused);
    ASSERT_GE(r.log.size(), 5u);
    // `rfind` with position 0 tests for a prefix. The failure stands third, where 809 stood
    // before, so the settings request comes ahead of that message.
    EXPECT_EQ(r.log[2].rfind("11:", 0), 0u) << r.log[2];
    EXPECT_EQ(r.log[3], Text(904).toStdString());
    EXPECT_EQ(r.log.back(), Text(902).toStdString());

    model.editGeneral([](GeneralSettings& g) { g.PINConfirm = "9999"; });
    // Empties the log of the earlier runs, so the last check sees only what this upload sends.
    cam.takeLog();
    r = upload(model, endpoint(cam.port(), "", ""));
    EXPECT_EQ(r.result, AlarmAppUploader::Result::PinMismatch);
    EXPECT_TRUE(r.log.empty());
    EXPECT_TRUE(cam.takeLog().isEmpty()) << "nothing is sent";
}

TEST(Transfer, NoConnectionSendsNothing)
{
    ZembPeer peer;
    // Taken while the peer runs, so the upload goes to a port that did answer and no longer has a
    // listener.
    const int port = peer.port();
    peer.stop();
    AlarmAppModel model = bigModel();
    const UploadRun r = upload(model, endpoint(port));
    EXPECT_EQ(r.result, AlarmAppUploader::Result::NoConnection);
    EXPECT_EQ(r.log, texts({801, 802, 808, 902}));
}

// The suite's virtual module keeps what it is sent and gives it back.
class VirtualModule : public ebbtest::Module {};

TEST_F(VirtualModule, UploadAndLoadBack)
{
    ensureApp();
    AlarmAppModel model;
    model.AddAction(256 + 2, 2, "Siren", std::string("DISP=259") + '\0' + "TIME=5" + '\0', {});
    model.AddAction(768 + 2, 1, "Record", std::string("PC=10.0.0.2") + '\0' + "FR=4" + '\0', {});
    const DeviceEndpoint dev{QStringLiteral("127.0.0.1"), service_->httpPort(), "root", "yoft"};
    const UploadRun r = upload(model, dev);
    // The log is checked first because `back()` on an empty vector is undefined.
    ASSERT_EQ(r.result, AlarmAppUploader::Result::Done) << (r.log.empty() ? "" : r.log.back());
    CCamQuery query;
    AlarmAppModel back;
    const LoadOutcome o = LoadFromDevice(back, query, dev);
    EXPECT_EQ(o.message, 190) << o.detail.toStdString();
    EXPECT_EQ(copyOf(back), copyOf(model));
}
