// The properties window: which tabs a camera gets (brand, PTZ, inputs and
// outputs, database generation, user), that a condition it cannot decide
// takes the tab away, that choosing the connection tab is remembered until
// the next binding, and that a refusing page is brought to the front.
#include "PropsHome.h"

#include "cameraprops/CameraPropertiesWindow.h"
#include "cameraprops/SecurityPage.h"

#include "Quillon/C_Cam.h"

#include <QLineEdit>
#include <QTabBar>
#include <QTest>

using mrv::cameraprops::test::PropsHome;
using mrv::client::CameraPropertiesWindow;

namespace {

constexpr char kFixed[] = "AXIS M1065-L Network Camera";  // no PTZ, no inputs and outputs
constexpr char kIo[] = "AXIS P1448-LE Network Camera";    // inputs and outputs
constexpr std::int32_t kImageRights = 0x400000 | 0x10000000;

} // namespace

TEST(Props, TabsFollowTheCameraTheDatabaseAndTheUser)
{
    struct Case {
        const char* name;
        std::int16_t version;
        const char* user;
        bool usersOn;
        const char* brand;
        const char* model;
        bool recordPtz;
        int driverPtz;             // -1 no driver, else the driver's PTZ flag
        std::int32_t priv;         // the user's entry, -1 none
        const char* tabs;
    };
    const Case cases[] = {
        {"fixed camera, 7.0, root", 70, "root", false, "AXIS", kFixed, false, 0, -1,
         "general,connection,recordings,imageproc"},
        {"inputs and outputs", 70, "root", false, "AXIS", kIo, false, 0, -1,
         "general,connection,recordings,activations,imageproc"},
        {"PTZ by the record", 70, "root", false, "AXIS", kFixed, true, -1, -1,
         "general,connection,recordings,positions,imageproc"},
        {"PTZ by the driver", 70, "root", false, "AXIS", kFixed, false, 1, -1,
         "general,connection,recordings,positions,imageproc"},
        {"PTZ unknown without a driver", 70, "root", false, "AXIS", kFixed, false, -1, -1,
         "general,connection,recordings,imageproc"},
        {"MOBOTIX never gets positions", 70, "root", false, "MOBOTIX", "MOBOTIX M25", true, 1, -1,
         "general,connection,recordings,activations,imageproc"},
        {"6.9 keeps security", 69, "root", true, "AXIS", kFixed, false, 0, -1,
         "general,connection,recordings,security,imageproc"},
        {"privileges for root with logins", 70, "root", true, "AXIS", kFixed, false, 0, -1,
         "general,connection,recordings,imageproc,privileges"},
        {"user with both image rights", 70, "anna", true, "AXIS", kFixed, false, 0, kImageRights,
         "general,connection,recordings,imageproc"},
        {"user lacking the fine right", 70, "anna", true, "AXIS", kFixed, false, 0, 0x400000,
         "general,connection,recordings"},
        {"user without an entry", 70, "anna", true, "AXIS", kFixed, false, 0, -1,
         "general,connection,recordings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PropsHome home(c.version, QLatin1String(c.user), c.usersOn);
        home.camera(1, QStringLiteral("Gate"), QLatin1String(c.brand), QLatin1String(c.model));
        auto record = home.load(1);
        record->PtzCtrl = c.recordPtz;
        if (c.priv >= 0) {
            auto entry = std::make_shared<mrv::brennix::c_UserPriv>();
            entry->usr = QLatin1String(c.user);
            entry->priv = c.priv;
            record->UserPrivCll().Add(entry, QLatin1Char('k') + QLatin1String(c.user));
        }
        mrv::quillon::C_Cam driver;
        driver.setBrand(QLatin1String(c.brand));
        driver.setPTZ(c.driverPtz == 1);
        CameraPropertiesWindow window;
        if (c.driverPtz >= 0)
            window.setCam(&driver);
        window.setDBCam(record.get());
        EXPECT_EQ(window.tabKeys().join(','), QString::fromLatin1(c.tabs));
        EXPECT_EQ(window.page(CameraPropertiesWindow::Positions)->bound(), QString(c.tabs).contains("positions"));
        EXPECT_EQ(window.page(CameraPropertiesWindow::Privileges)->bound(), QString(c.tabs).contains("privileges"));
        // Pages without a tab still take part in collecting.
        EXPECT_TRUE(window.page(CameraPropertiesWindow::Security)->bound());
        EXPECT_TRUE(window.page(CameraPropertiesWindow::Alarms)->bound());
        EXPECT_EQ(window.RefreshData(), 0);
        EXPECT_EQ(window.currentPage(), CameraPropertiesWindow::General);
    }
}

TEST(Props, ConnectionTabIsRememberedUntilTheNextBinding)
{
    PropsHome home;
    home.camera(1, QStringLiteral("Gate"), QStringLiteral("AXIS"), QLatin1String(kFixed));
    auto record = home.load(1);
    CameraPropertiesWindow window;
    window.setDBCam(record.get());
    window.show();
    EXPECT_FALSE(window.ConnectionSet());
    QTabBar* strip = window.tabStrip();
    strip->setCurrentIndex(window.tabKeys().indexOf("recordings"));
    EXPECT_FALSE(window.ConnectionSet());
    EXPECT_EQ(window.currentPage(), CameraPropertiesWindow::Recordings);
    strip->setCurrentIndex(window.tabKeys().indexOf("connection"));
    EXPECT_TRUE(window.ConnectionSet());
    EXPECT_EQ(window.currentPage(), CameraPropertiesWindow::Connection);
    // A new binding forgets it and shows the page chosen last.
    window.setDBCam(record.get());
    EXPECT_FALSE(window.ConnectionSet());
    EXPECT_EQ(window.currentPage(), CameraPropertiesWindow::Connection);
}

TEST(Props, RefusingPageIsShownEvenWithoutItsTab)
{
    PropsHome home(70); // 7.0: the security page has no tab
    mrv::desktoptest::ScriptedBoxes boxes;
    home.camera(1, QStringLiteral("Gate"), QStringLiteral("AXIS"), QLatin1String(kFixed), QStringLiteral("Secret12"));
    auto record = home.load(1);
    CameraPropertiesWindow window;
    window.setDBCam(record.get());
    window.show();
    ASSERT_FALSE(window.hasTab("security"));
    auto* security = static_cast<mrv::client::SecurityPage*>(window.page(CameraPropertiesWindow::Security));
    security->txt_pass->setFocus();
    QTest::keyClicks(security->txt_pass, QStringLiteral("abc"));
    security->txt_conf->setFocus();
    QTest::keyClicks(security->txt_conf, QStringLiteral("abC"));
    record->Nm = QStringLiteral("changed elsewhere");

    EXPECT_EQ(window.RefreshData(), -1);
    EXPECT_EQ(window.currentPage(), CameraPropertiesWindow::Security);
    EXPECT_TRUE(security->isVisible());
    EXPECT_EQ(boxes.messages.size(), 1);
    EXPECT_EQ(record->RS, QStringLiteral("Secret12"));
    // The general page before it had already written its values.
    EXPECT_EQ(record->Nm, QStringLiteral("Gate"));
}

TEST(Props, ToolReportsTheTabsOfACamera)
{
    PropsHome home(70, QStringLiteral("root"), true);
    home.camera(4, QStringLiteral("Yard"), QStringLiteral("AXIS"), QLatin1String(kIo));
    home.exec(mrv::brennix::Sql("update cxprofiles set stream=5 where camid=4"));
    const QString png = home.path(QStringLiteral("props.png"));
    const mrv::desktoptest::ToolRun run = home.tool({"props", "--cam", "4", "--png", png});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("tabs=general,connection,recordings,activations,imageproc,privileges\n")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("model=%1\n").arg(QLatin1String(kIo)))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("stream=5 H.264 Unicast\n")) << run.out.toStdString();
    EXPECT_TRUE(mrv::desktoptest::grabContent(QImage(png)).drawn);
    // A camera that is not there, or a user the database does not know, is
    // an error, not an empty window.
    EXPECT_NE(home.tool({"props", "--cam", "5"}).code, 0);
    const mrv::desktoptest::ToolRun stranger = home.tool({"props", "--cam", "4", "--user", "nobody"});
    EXPECT_NE(stranger.code, 0);
    EXPECT_TRUE(stranger.err.contains("no user nobody")) << stranger.err.toStdString();
    // A user without rights on the camera: no image processing, no
    // privileges (root's alone).
    home.addUser(QStringLiteral("ann"), QStringLiteral("Ann-passw0rd!"));
    const mrv::desktoptest::ToolRun ann = home.tool({"props", "--cam", "4", "--user", "ann"});
    ASSERT_EQ(ann.code, 0) << ann.err.toStdString();
    EXPECT_TRUE(ann.out.contains("tabs=general,connection,recordings,activations\n")) << ann.out.toStdString();
}
