// LoadPresets end to end: each make's preset page served by the query
// control's scripted camera (camera_peer.py), the login checked by the camera
// and never in the request line, the time-out of a camera that never answers,
// and `mrvtool presets` over the same camera.
#include "RelayPeer.h"
#include "TestPeer.h"

#include "PresetText.h"
#include "mrvclient/modCamPresets.h"

#include "camera/C_DBCam.h"
#include "camera/CamFromRecord.h"

#include "Quillon/C_Cam.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

using namespace mrv::client::modCamPresets;
using mrv::falloway::test::Peer;

namespace {

// Runs LoadPresets, directly or through the tool in a child process, against a Peer that plays the
// camera on a local port. Each test calls ensureApp, scripts the peer's login and routes, and only
// then makes the request, because the answers have to be in place when it arrives. Camera ties the
// record and the driver to that port and also supplies the path to script. Afterwards the table or
// the tool's output is compared, and takeLog shows what was really asked, which tells a correct
// answer from one reached without the expected request.
constexpr const char* kUser = "op";
// Characters that would end the authority or the user part of a URL.
constexpr const char* kPassword = "s3cr:et@/x";

// A camera record and its driver, set up as the viewer sets them up.
struct Camera {
    // LoadPresets takes the record and the driver as a pair, so both get the same brand and model.
    // The record has to be complete before SetCamFromDBCam is handed it in the last step.
    Camera(const QString& brand, const QString& model, int port)
    {
        record.Brand = brand;
        record.setModel(model);
        record.ip = QStringLiteral("127.0.0.1");
        record.Port = port;
        record.num = 1;
        record.usr = kUser;
        record.Pwd = kPassword;
        driver.setBrand(brand);
        driver.setModel(model);
        driver.LoadCfgFromDb();
        mrv::brennix::SetCamFromDBCam(record, driver);
    }
    // The camera's request line for the make's preset list.
    std::string presetPath()
    {
        // The peer matches and logs the path and query only, so scheme, host and port are left
        // out. The query stays fully encoded to match the request line byte for byte.
        const QUrl url(driver.PTZGetPresets());
        return (url.path() + (url.hasQuery() ? "?" + url.query(QUrl::FullyEncoded) : QString())).toStdString();
    }
    mrv::brennix::C_DBCam record;
    mrv::quillon::C_Cam driver;
};

struct EndToEnd {
    const char* brand;
    const char* model;
    const char* scheme;    // the camera's login
    const char* path;      // the page's path; "" the driver's preset request
    // Null means that no route is scripted and the peer's own answer is used, as in the ONVIF row.
    const char* page;
    QStringList expected;  // shown() of every record
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EndToEnd. Failures then name the camera instead of dumping the struct's bytes.
void PrintTo(const EndToEnd& c, std::ostream* os) { *os << c.brand << " " << c.model; }

class LoadPresetsFromCamera : public testing::TestWithParam<EndToEnd> {};

TEST_P(LoadPresetsFromCamera, ReadsTheMakesPage)
{
    mrv::falloway::test::ensureApp();
    const EndToEnd& c = GetParam();
    Peer peer;
    ASSERT_GT(peer.port(), 0);
    peer.auth(c.scheme, kUser, kPassword);
    Camera camera(c.brand, c.model, peer.port());
    // An empty path stands for the request the driver builds itself. Rows with a path of their own
    // are for makes whose list is fetched from another page.
    const std::string path = *c.path ? std::string(c.path) : camera.presetPath();
    if (c.page)
        peer.route(path, 200, c.page);

    const PresetTable table = LoadPresets(camera.record, camera.driver);

    QStringList got;
    for (const PresetInfo& r : table)
        got << shown(r);
    const QJsonArray log = peer.takeLog();
    // Joined into one text, so that a failure shows both lists in full next to the requests the
    // camera saw.
    EXPECT_EQ(got.join(u'\n').toStdString(), c.expected.join(u'\n').toStdString())
        << QJsonDocument(log).toJson().toStdString();
    ASSERT_FALSE(log.isEmpty());
    bool asked = false;
    // More than one request is allowed, since a login may take an extra round trip, but one of
    // them must be for the expected path. The search is for the start of the password only, as the
    // characters after it could appear percent-encoded and hide a leak.
    for (const QJsonValue& v : log) {
        const QString line = v.toObject()["path"].toString();
        asked = asked || line.toStdString() == path;
        // The login travels in the HTTP client's authentication only.
        EXPECT_FALSE(line.contains(QStringLiteral("s3cr"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1String(kUser) + ":")) << line.toStdString();
    }
    EXPECT_TRUE(asked) << path;
}

// Expected records read name|key|number. AXIS keys are one below the page's number, so
// presetposno1 gives P0, and a name ending in ZZZ is shown with a star: DoorZZZ becomes Door*.
// DLINK's empty second name keeps its place as an empty record, which leaves Gate at 3, while
// VIVOTEK's empty name is dropped.
INSTANTIATE_TEST_SUITE_P(
    Makes, LoadPresetsFromCamera,
    testing::Values(
        EndToEnd{"AXIS", "AXIS M3045-V Network Camera", "digest", "",
                 "presetposcam=1\r\npresetposno1=Home\r\npresetposno2=DoorZZZ\r\n", {"Home|P0|0", "Door*|P1|0"}},
        EndToEnd{"SONY", "SONY SNC-RZ25N", "basic", "", "a=0&PresetName=1,Gate,2,Yard&b=1", {"Gate|P1|1", "Yard|P2|2"}},
        EndToEnd{"PANASONIC", "PANASONIC WV-SP306", "basic", "",
                 "<select name=\"presetSelect\">\n<option value=\"HomePosition\">Home</option>\n"
                 "<option value=\"3\">3:Gate</option>\n</select>",
                 {"Home|P0|0", "Gate|P3|3"}},
        EndToEnd{"INDIGOVISION", "INDIGOVISION BX620", "basic", "",
                 "<SELECT NAME=\"PRESETNAME_PTZ1\"><OPTION VALUE=\"1\">1 (Gate)</OPTION></SELECT>",
                 [] {
                     // This make always fills 256 places. The page names only the first, whose
                     // label "1 (Gate)" is reduced to GATE; places 2 to 256 read like "2 - none".
                     QStringList all{"GATE|P1|1"};
                     for (int i = 2; i <= 256; ++i)
                         all << QString("%1 - none|P%1|%1").arg(i);
                     return all;
                 }()},
        EndToEnd{"VIVOTEK", "VIVOTEK FD8335H", "digest", "",
                 "camctrl_c0_preset_i1_name='Home'\r\ncamctrl_c0_preset_i2_name=''\r\n", {"Home|P1|1"}},
        EndToEnd{"DLINK", "DLINK DCS-5020L", "basic", "", "presets=Home,,Gate\r\n", {"Home|P1|1", "||0", "Gate|P3|3"}},
        EndToEnd{"HIKVISION", "HIKVISION DS-2DE4220W", "digest", "/PSIA/PTZ/channels/1/presets",
                 "<PTZPresetList><PTZPreset><id>1</id><presetName>Home</presetName></PTZPreset>"
                 "<PTZPreset><id>4</id><presetName>GateZZZ</presetName></PTZPreset></PTZPresetList>",
                 {"Home|P1|1", "Gate*|P4|4"}},
        EndToEnd{"ONVIF", "ONVIF Generic Device", "wsse", "/onvif/ptz_service", nullptr, {"Home|P1|0"}}),
    [](const auto& info) { return std::string(info.param.brand); });

TEST(LoadPresets, MakeWithoutRowAsksNothing)
{
    mrv::falloway::test::ensureApp();
    Peer peer;
    // The route answers any path, so the empty log below means that no request was made, not that
    // one went unanswered.
    peer.route("*", 200, "1|Home\r\n");
    Camera camera("MOBOTIX", "MOBOTIX M25", peer.port());
    const PresetTable table = LoadPresets(camera.record, camera.driver);
    EXPECT_TRUE(HasNoPresets(table));
    EXPECT_TRUE(peer.takeLog().isEmpty());
}

// A camera that never answers: the call ends with the query's time-out and
// gives what a failed request gives.
TEST(LoadPresets, SilentCameraEndsWithTheTimeOut)
{
    mrv::falloway::test::ensureApp();
    const struct {
        const char* brand;
        const char* model;
        // Size of the table after a failed request. It is not zero: AXIS gives one record and
        // INDIGOVISION its full 256, so the size alone does not tell a caller that presets were
        // read.
        std::size_t count;
    } rows[] = {{"AXIS", "AXIS M3045-V Network Camera", 1}, {"INDIGOVISION", "INDIGOVISION BX620", 256}};
    for (const auto& r : rows) {
        Peer peer;
        Camera camera(r.brand, r.model, peer.port());
        peer.route(camera.presetPath(), 200, "", QJsonObject{{"hold", true}});
        PresetQuery query;
        // One second keeps the test short; the peer would otherwise hold the request open.
        query.networkTimeoutMs = 1000;
        const PresetTable table = LoadPresets(camera.record, camera.driver, query);
        EXPECT_EQ(table.size(), r.count) << r.brand;
        // Confirms that the request did reach the camera and was held there. A refused connection
        // could give a table of the same size.
        EXPECT_EQ(peer.held(1, 30000), 1) << r.brand;
    }
}

// The request goes through the relay when the camera is set to go through it
// or the client works remotely; otherwise straight to the camera.
TEST(LoadPresets, RelayOnlyWhenTheCameraOrClientAsks)
{
    mrv::falloway::test::ensureApp();
    const struct {
        bool dispatch;
        bool remote;
        bool viaRelay;
    } rows[] = {{false, false, false}, {true, false, true}, {false, true, true}};
    // Either flag alone is enough for the relay. The table must be the same on both ways, so only
    // the relay's own record shows which one was taken.
    for (const auto& r : rows) {
        Peer peer;
        mrv::falloway::test::RelayPeer relay;
        Camera camera("AXIS", "AXIS M3045-V Network Camera", peer.port());
        camera.record.Dispatch = r.dispatch;
        peer.route(camera.presetPath(), 200, "presetposcam=1\r\npresetposno1=Home\r\n");
        PresetQuery query;
        query.relayAddress = QString::fromStdString(relay.address());
        query.remoteMode = r.remote;
        const PresetTable table = LoadPresets(camera.record, camera.driver, query);
        ASSERT_EQ(table.size(), 1u);
        EXPECT_EQ(shown(table[0]).toStdString(), "Home|P0|0") << r.dispatch << r.remote;
        const auto received = relay.received();
        // Has to stop the test on a mismatch, because the first entry is read below.
        ASSERT_EQ(received.size(), r.viaRelay ? 1u : 0u) << r.dispatch << r.remote;
        if (r.viaRelay) {
            EXPECT_EQ(received[0].brand, 1); // the query control's AXIS
            EXPECT_EQ(received[0].url, camera.driver.PTZGetPresets().toStdString());
        }
    }
}

struct ToolRun {
    // Stays -1 unless a finished process supplies its exit code, so a default value cannot pass
    // for success.
    int code = -1;
    QString out;
    QString err;
};

ToolRun presetsTool(const QStringList& args, const QByteArray& input)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Sends the diagnostic log to standard error, where it is captured with the tool's messages.
    // The search for the password in the output then covers the log as well.
    env.insert("MORVANE_DIAGLOG", "stderr");
    tool.setProcessEnvironment(env);
    tool.start(QString(mrv::test::program("mrvtool")), QStringList{"presets"} + args);
    tool.write(input);
    // Ends the tool's standard input; a read to the end of it would otherwise wait until the
    // time-out.
    tool.closeWriteChannel();
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and this
    // function returns a ToolRun.
    EXPECT_TRUE(tool.waitForFinished(120000));
    return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()),
            QString::fromUtf8(tool.readAllStandardError())};
}

TEST(PresetsTool, ListsTheCamerasPresetsWithThePasswordFromInput)
{
    mrv::falloway::test::ensureApp();
    Peer peer;
    peer.auth("basic", kUser, kPassword);
    Camera camera("AXIS", "AXIS M3045-V Network Camera", peer.port());
    peer.route(camera.presetPath(), 200, "presetposcam=1\r\npresetposno1=Home\r\npresetposno2=DoorZZZ\r\n");
    const QStringList common{"--brand", "axis", "--ip", "127.0.0.1", "--port", QString::number(peer.port()),
                             "--model", "AXIS M3045-V Network Camera", "--user", kUser};

    // The line break after the password must not become part of it, or the camera would refuse the
    // login. The brand is passed in lower case and is still recognised.
    const ToolRun run = presetsTool(common + QStringList{"--password", "-"}, QByteArray(kPassword) + "\n");
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    // The tool prints name|number|key, so the last two fields are the other way round from
    // shown(). The ZZZ ending is dropped here without a star.
    EXPECT_EQ(run.out, "preset=Home|0|P0\npreset=Door|0|P1\n");
    EXPECT_FALSE((run.out + run.err).contains(QStringLiteral("s3cr"))) << run.err.toStdString();
    const QJsonArray log = peer.takeLog();
    ASSERT_FALSE(log.isEmpty());
    for (const QJsonValue& v : log)
        EXPECT_EQ(v.toObject()["path"].toString().toStdString(), camera.presetPath());

    // A password on the command line is refused before anything is sent.
    const ToolRun literal = presetsTool(common + QStringList{"--password", "other"}, {});
    EXPECT_NE(literal.code, 0);
    EXPECT_TRUE(literal.err.contains(QStringLiteral("standard input"))) << literal.err.toStdString();
    // The log was already taken after the first run, so anything in it now would come from the
    // refused one.
    EXPECT_TRUE(peer.takeLog().isEmpty());

    // An answer that is no preset list fails the command.
    peer.route("*", 200, "PresetName=1&");
    const ToolRun bad = presetsTool({"--brand", "SONY", "--ip", "127.0.0.1", "--port", QString::number(peer.port()),
                                     "--user", kUser, "--password", "-"},
                                    QByteArray(kPassword) + "\n");
    EXPECT_EQ(bad.code, 1) << bad.out.toStdString();
}

// A camera that answers 200 with a body that says error has failed the
// request, whatever its make: exit 1 and its error, never an empty list.
TEST(PresetsTool, AnAnswerThatSaysErrorFailsTheCommand)
{
    mrv::falloway::test::ensureApp();
    const struct {
        const char* brand;
        const char* model;
        const char* answer;
        const char* errHas; // nullptr: the answer's own text
    } cases[] = {
        {"AXIS", "AXIS M3045-V Network Camera", "Error: PTZ not supported\r\n", nullptr},
        {"AXIS", "AXIS M3045-V Network Camera", "# Error: camera 1 has no PTZ\r\n", nullptr},
        {"AXIS", "AXIS M3045-V Network Camera", "Request failed", nullptr},
        {"AXIS", "AXIS M3045-V Network Camera", "Request failed\r\n", nullptr},
        {"3S", "3S N1031", "ERR 3\r\n", nullptr},
        {"SONY", "SONY SNC-RZ25N", "Command failure\r\n", nullptr},
        {"SONY", "SONY SNC-RZ25N", "Error\r\n", nullptr},
        {"VIVOTEK", "VIVOTEK FD8335H", "ERROR: unknown parameter\r\n", nullptr},
        {"DLINK", "DLINK DCS-5020L", "error: not supported\r\n", nullptr},
        // read by the query control, which takes a body that is no XML for a failed request
        {"HIKVISION", "HIKVISION DS-2DE4220W", "Error: PTZ not supported\r\n", "preset request to 127.0.0.1 failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.brand) + " " + c.answer);
        Peer peer;
        peer.route("*", 200, c.answer);
        const ToolRun run = presetsTool({"--brand", c.brand, "--ip", "127.0.0.1", "--port", QString::number(peer.port()),
                                         "--model", c.model, "--timeout", "5000"},
                                        {});
        // The peer answers 200 to every path, so the exit code can only come from the body. The
        // cases vary case, prefix and line ending, so a match on one fixed spelling would not pass
        // them.
        EXPECT_EQ(run.code, 1) << run.out.toStdString();
        EXPECT_EQ(run.out, QString());
        // The answer is trimmed because its line ending need not survive into the tool's message.
        EXPECT_TRUE(run.err.contains(QString::fromLatin1(c.errHas ? c.errHas : c.answer).trimmed()))
            << run.err.toStdString();
    }
    // A preset named so is no error.
    Peer peer;
    // Here the word Error stands in the value of a preset line. The body is still a valid list, so
    // the check must not reject an answer merely for containing the word.
    peer.route("*", 200, "presetposcam=1\r\npresetposno1=Error corner\r\n");
    const ToolRun named = presetsTool({"--brand", "AXIS", "--ip", "127.0.0.1", "--port", QString::number(peer.port()),
                                       "--model", "AXIS M3045-V Network Camera", "--timeout", "5000"},
                                      {});
    EXPECT_EQ(named.code, 0) << named.err.toStdString();
    EXPECT_EQ(named.out, "preset=Error corner|0|P0\n");
}

// A camera that is not there is an error, not a camera without presets.
TEST(PresetsTool, ACameraThatDoesNotAnswerFailsTheCommand)
{
    mrv::falloway::test::ensureApp();
    Peer peer;
    Camera camera("AXIS", "AXIS M3045-V Network Camera", peer.port());
    // An empty body with status 200 is a camera without presets: exit 0 and no output. It is the
    // counterpart to the closed port, which also prints nothing but exits 1.
    peer.route(camera.presetPath(), 200, "");
    int closed = 0;
    {
        // Listens only to be given a free port number. The server is destroyed at the end of the
        // block, so connecting to that port is then refused.
        QTcpServer free;
        ASSERT_TRUE(free.listen(QHostAddress::LocalHost));
        closed = free.serverPort();
    }
    const struct {
        int port;
        int code;
    } cases[] = {{peer.port(), 0}, {closed, 1}};
    for (const auto& c : cases) {
        const ToolRun run = presetsTool({"--brand", "AXIS", "--ip", "127.0.0.1", "--port", QString::number(c.port),
                                         "--model", "AXIS M3045-V Network Camera", "--timeout", "5000"},
                                        {});
        EXPECT_EQ(run.code, c.code) << c.port << " " << run.err.toStdString();
        EXPECT_EQ(run.out, QString());
        // Compares the two conditions, so it checks both ways: the message must appear for the
        // closed port and must be absent for the camera that answered.
        EXPECT_EQ(run.err.contains(QStringLiteral("preset request to 127.0.0.1 failed")), c.code != 0)
            << run.err.toStdString();
    }
}

} // namespace
