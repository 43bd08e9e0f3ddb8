// The controller's passes over a real SQLite database and settings file, with
// tunnels that only record what they were given.
#include "MainController.h"
#include "LogMessage.h"

#include "PnpTestSupport.h"

#include "database/SharedDatabase.h"
#include "database/Sql.h"
#include "database/SqlConnection.h"

#include "mrv/platform/IniFile.h"
#include "mrv/platform/Registry.h"

#include <QSqlQuery>

#include <cstring>

using namespace mrv::pnpclient;
using namespace mrv::pnpclient::test;
using mrv::brennix::Sql;

namespace {

// A tunnel that reaches nothing and ends when asked, or at once.
class IdleTunnel : public CTunnel {
public:
    explicit IdleTunnel(bool endAtOnce) : endAtOnce_(endAtOnce) {}
    ~IdleTunnel() override { Stop(); }
    int Run() override
    {
        while (!endAtOnce_ && !SleepOrStop(10000)) {
        }
        return 0;
    }

private:
    bool endAtOnce_;
};

double refidWith(std::uint8_t kind, std::uint8_t hi, std::uint8_t lo)
{
    const std::uint8_t b[8] = {kind, 0, 0, 0, hi, lo, 0x10, 0x40};
    double d;
    std::memcpy(&d, b, sizeof d);
    return d;
}

// A database with the cameras the cases need and the settings file.
struct ControllerRig {
    ControllerRig()
    {
        const QString file = QString::fromStdString((home.dir() / "vureda.ddd").string());
        EXPECT_TRUE(mrv::brennix::SharedDatabase::create(file));
        EXPECT_TRUE(mrv::platform::Registry().writeString(mrv::platform::kSuiteKey, "FILE", file.toStdString()));
        EXPECT_TRUE(db.open(file));
        // Ordinary cameras 3 and 5, a view (kind 1) and an overlay (kind 2).
        addCamera(3, "10.0.0.3", 80, 554, 0);
        addCamera(5, "10.0.0.5", 8080, 8554, 0);
        addCamera(7, "localhost", 8088, 0, refidWith(1, 0x00, 0x07));
        addCamera(8, "127.0.0.1", 8088, 0, refidWith(2, 0x01, 0x02));
        addCamera(9, "LOCALHOST", 8088, 0, refidWith(1, 0, 9));
        run(Sql("insert into refpos (ccam, nm, x, y, z) values (7, '', 2, 0, 0)"));
        run(Sql("insert into refpos (ccam, nm, x, y, z) values (8, 'logo one.bmp', 4, 20, 255)"));
        settings("guid", "19088743"); // 0x1234567
        OpenLog();
        controller.SetTunnelFactory([this] {
            ++made;
            return std::make_unique<IdleTunnel>(endAtOnce);
        });
    }
    ~ControllerRig()
    {
        controller.ReleaseTunnels();
        CloseLog();
    }
    void addCamera(int cod, const char* ip, int port, int rtsp, double refid)
    {
        run(Sql("insert into ref (cod, ip, port, rtspport, refid) values (?, ?, ?, ?, ?)")
            << cod << QString(ip) << port << rtsp << refid);
    }
    void run(const Sql& sql)
    {
        QSqlQuery q(db.database());
        ASSERT_TRUE(sql.prepare(q) && q.exec()) << sql.text().toStdString();
    }
    void settings(const char* key, const char* value, const char* section = "general")
    {
        mrv::platform::IniFile::writeProfileString(MainController::SettingsFile(), section, key, value);
    }
    std::vector<std::string> bound() const
    {
        std::vector<std::string> rows;
        for (const auto& row : controller.Table())
            if (!row.address.empty())
                rows.push_back(row.address + ":" + std::to_string(row.httpPort) + ":" + std::to_string(row.rtspPort) +
                               (row.tunnel ? "" : " (no tunnel)") + (row.parameters.empty() ? "" : " " + row.parameters));
        return rows;
    }

    PnpHome home;
    mrv::brennix::SqlConnection db;
    MainController controller;
    int made = 0;
    bool endAtOnce = false;
};

} // namespace

TEST(Controller, VirtualCameraIdentifiersAndParameters)
{
    EXPECT_EQ(VirtualCameraOf(refidWith(1, 0x00, 0x05), 0x1234567).address, "112345670005");
    EXPECT_EQ(VirtualCameraOf(refidWith(3, 0x12, 0x34), 0xABC).address, "30000ABC1234");
    EXPECT_EQ(VirtualCameraOf(refidWith(1, 0x00, 0x05), 0).address, "INVALID010000000005");
    struct Case {
        int kind;
        PositionRow row;
        std::string parameters;
    } cases[] = {
        {1, {"", "2", "0", "0"}, "group=2"},
        {2, {"logo.bmp", "4", "20", "255"}, "camera=4&bitmap=logo.bmp&refreshtime=1000&maskcolor=0000FF"},
        {2, {"list.txt", "4", "40", "-1"}, "camera=4&bitmaplist=list.txt&refreshtime=40&maskcolor=FFFFFFFF"},
        {2, {"a&b=c.bmp", "4", "39", "0"}, "camera=4&bitmap=a%26b%3Dc.bmp&refreshtime=1000&maskcolor=000000"},
        {3, {"", "12", "7", "0"}, "camera=12&transcodedid=7"},
        {4, {"x", "1", "2", "3"}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParametersOf(c.kind, c.row), c.parameters) << c.kind << " " << c.row.nm;
}

TEST(Controller, KeepsOneTunnelPerCameraAndGivesRowsBack)
{
    ControllerRig rig;
    rig.settings("ids", "3,5,,3,x,7,8,9,42", "cameras");
    rig.controller.Pass();
    EXPECT_EQ(rig.bound(), (std::vector<std::string>{"10.0.0.3:80:554", "10.0.0.5:8080:8554",
                                                     "112345670007:8088:0 group=2",
                                                     "212345670102:8088:0 camera=4&bitmap=logo%20one.bmp&"
                                                     "refreshtime=1000&maskcolor=0000FF",
                                                     "LOCALHOST:8088:0"}));
    EXPECT_EQ(rig.made, 5);
    rig.controller.Pass();
    EXPECT_EQ(rig.made, 5) << "a pass over the same cameras changes nothing";

    // Camera 5 leaves: its tunnel closes and its row is free again.
    rig.settings("ids", "3,7,8,9", "cameras");
    rig.controller.Pass();
    EXPECT_EQ(rig.bound().size(), 4u);
    EXPECT_TRUE(rig.home.waitForText("logs/PnPClient.log", "Close tunnel 10.0.0.5:8080"));
    const std::string log = rig.home.read("logs/PnPClient.log");
    EXPECT_NE(log.find("Camera code 'x' is not a number"), std::string::npos);
    EXPECT_EQ(log.find("(42"), std::string::npos) << "a code without a camera is skipped";

    // More than 32 cameras over the run: the freed rows take new ones.
    QString ids = "3";
    for (int cod = 100; cod < 131; ++cod) {
        rig.addCamera(cod, "10.1.0.1", 1000 + cod, 554, 0);
        ids += "," + QString::number(cod);
    }
    rig.settings("ids", ids.toUtf8().constData(), "cameras");
    rig.controller.Pass();
    // The rows of cameras that left are given back at the end of the pass:
    // three newcomers wait for the next one.
    EXPECT_EQ(rig.bound().size(), 29u);
    EXPECT_NE(rig.home.read("logs/PnPClient.log").find("No room for new tunnel"), std::string::npos);
    rig.controller.Pass();
    EXPECT_EQ(rig.bound().size(), 32u);
    EXPECT_EQ(rig.made, 5 + 31);
}

TEST(Controller, RestartsEndedTunnelsAndWaitsForItsDatabase)
{
    ControllerRig rig;
    rig.settings("ids", "3", "cameras");
    // No database yet: logged, and the next pass tries again.
    mrv::platform::Registry().writeString(mrv::platform::kSuiteKey, "FILE",
                                          (rig.home.dir() / "missing.ddd").string());
    rig.controller.Pass();
    EXPECT_EQ(rig.made, 0);
    EXPECT_TRUE(rig.home.waitForText("logs/PnPClient.log", "Unable to open the database"));
    mrv::platform::Registry().writeString(mrv::platform::kSuiteKey, "FILE", rig.db.file().toStdString());
    rig.endAtOnce = true;
    rig.controller.Pass();
    ASSERT_EQ(rig.made, 1);
    const auto& row = rig.controller.Table()[0];
    ASSERT_TRUE(row.tunnel);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!row.tunnel->IsFinished() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    rig.endAtOnce = false;
    rig.controller.Pass();
    EXPECT_EQ(rig.made, 2);
    EXPECT_TRUE(rig.home.waitForText("logs/PnPClient.log", "Restarting tunnel 10.0.0.3:80"));
}
