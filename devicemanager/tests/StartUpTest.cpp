// The command line, the device's address and the request URLs.
#include "kestrani/DeviceTransfer.h"
#include "kestrani/StartUp.h"
#include "kestraniui/mdl_main.h"
#include "mrvlang/mdl_ml.h"

#include "desktoptest/DesktopTest.h"
#include "desktoptest/ScriptedBoxes.h"
#include "mrv/platform/InstallationFolder.h"

#include "camera/C_DBIODevice.h"
#include "mrv/platform/Registry.h"
#include "mrv/vzemb/ModuleSettings.h"

#include <QProcess>
#include <QTemporaryDir>

#include <mrv/test/TestPaths.h>

#include <gtest/gtest.h>

using namespace mrv::kestrani;

TEST(StartUp, CommandLines)
{
    struct Case {
        const char* line;
        bool ok;
        int device;
        bool remote;
        const char* host;
        int port;
        const char* password;
        const char* relay;
    };
    const Case cases[] = {
        {"", true, 0, false, "", 900, "", ""},
        {"devid#12", true, 12, false, "", 900, "", ""},
        {"DEVID#3$DEVID#7", true, 7, false, "", 900, "", ""},
        {"DEVID#5$REMOTE##10.0.0.5#900#pw:@/#1#10.0.0.9:8080", true, 5, true, "10.0.0.5", 900, "pw:@/", "10.0.0.9:8080"},
        {"DEVID#5$REMOTE##10.0.0.5#900#pw#0#10.0.0.9:8080", true, 5, true, "10.0.0.5", 900, "pw", ""},
        {"DEVID#5$REMOTE##10.0.0.5#900#pw# 1#10.0.0.9:8080", true, 5, true, "10.0.0.5", 900, "pw", ""},
        {"DEVID#5$LOGIN$-NP", true, 5, false, "", 900, "", ""},
        {"REMOTE#x#10.0.0.5", false, 0, false, "", 900, "", ""},
        {"DEVID", false, 0, false, "", 900, "", ""},
        {"DEVID#", false, 0, false, "", 900, "", ""},
        {"DEVID#4294967296", false, 0, false, "", 900, "", ""},
        {"DEVID#x1", false, 0, false, "", 900, "", ""},
        {"$$DEVID#2$$", true, 2, false, "", 900, "", ""},
    };
    for (const Case& c : cases) {
        StartUpState s;
        QString error;
        const bool ok = ParseCommandLine(SplitCommandLine(QString::fromUtf8(c.line)), s, &error);
        EXPECT_EQ(ok, c.ok) << c.line;
        if (!ok) {
            EXPECT_FALSE(error.isEmpty()) << c.line;
            continue;
        }
        EXPECT_EQ(s.DeviceId, c.device) << c.line;
        EXPECT_EQ(s.RemoteMode, c.remote) << c.line;
        EXPECT_EQ(s.RemoteHost.toStdString(), c.host) << c.line;
        EXPECT_EQ(s.RemotePort, c.port) << c.line;
        EXPECT_EQ(s.RemotePassword.toStdString(), c.password) << c.line;
        EXPECT_EQ(s.DispatcherAddress.toStdString(), c.relay) << c.line;
    }
}

TEST(StartUp, LoginItemKeepsTheWholePassword)
{
    StartUpState s;
    ASSERT_TRUE(ParseCommandLine(SplitCommandLine("DEVID#1$login#ana#two words"), s));
    EXPECT_TRUE(s.HasLogin);
    EXPECT_EQ(s.LoginUser, "ana");
    EXPECT_EQ(s.LoginPassword, "two words");
}

TEST(StartUp, DeviceAddressAndUrls)
{
    mrv::brennix::C_DBIODevice dev;
    StartUpState local, remote;
    remote.RemoteMode = true;
    remote.RemoteHost = QStringLiteral("10.0.0.5");

    dev.Model = QStringLiteral("Morvane Virtual ZEMB");
    dev.ip = QStringLiteral("192.168.1.9");
    EXPECT_EQ(DeviceAddress(dev, local), "localhost");
    EXPECT_EQ(DeviceAddress(dev, remote), "10.0.0.5");
    dev.Model = QStringLiteral("Morvane Net-ZEMB 4730K");
    EXPECT_EQ(DeviceAddress(dev, remote), "192.168.1.9");
    dev.ip = QStringLiteral("MRVP(10.1.1.4)");
    EXPECT_EQ(DeviceAddress(dev, local), "10.1.1.4");
    dev.ip = QStringLiteral("mrvp(10.1.1.4)");
    EXPECT_EQ(DeviceAddress(dev, local), "mrvp(10.1.1.4)");

    DeviceEndpoint e{QStringLiteral("10.1.1.4"), 80, {}, {}};
    EXPECT_EQ(DeviceUrl(e, "/cgi-bin/config/getaapp.cgi", false), "http://10.1.1.4/cgi-bin/config/getaapp.cgi");
    EXPECT_EQ(DeviceUrl(e, "/", true), "http://10.1.1.4:80/");
    e.port = 8080;
    e.user = QStringLiteral("admin");
    EXPECT_EQ(DeviceUrl(e, "/x", false), "http://admin:@10.1.1.4:8080/x") << "a user without password keeps ':' and '@'";
    e.password = QStringLiteral("p:@/w");
    EXPECT_EQ(DeviceUrl(e, "/x", false), "http://admin:p%3A%40%2Fw@10.1.1.4:8080/x");
}

// The database's seeded row of the installation's module holds no login; the
// module answers under the one of its own settings.
TEST(StartUp, VirtualModuleWithoutLoginIsAskedWithTheModulesOwn)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray before = qgetenv("MORVANE_HOME");
    ::setenv("MORVANE_HOME", home.path().toLocal8Bit().constData(), 1);
    using mrv::vzemb::ModuleSettings;
    mrv::platform::Registry reg;
    ASSERT_TRUE(reg.writeString(mrv::platform::kSuiteKey, ModuleSettings::kUserSetting, "ana"));
    ASSERT_TRUE(reg.writeString(mrv::platform::kSuiteKey, ModuleSettings::kPasswordSetting, "s:@/w"));

    mrv::brennix::C_DBIODevice dev;
    dev.Model = QStringLiteral("Morvane Virtual ZEMB");
    dev.Port = 88;
    StartUpState local, remote;
    remote.RemoteMode = true;
    remote.RemoteHost = QStringLiteral("10.0.0.5");
    DeviceEndpoint e = EndpointOf(dev, local);
    EXPECT_EQ(e.address, "localhost");
    EXPECT_EQ(e.port, 88);
    EXPECT_EQ(e.user, "ana");
    EXPECT_EQ(e.password, "s:@/w");
    e = EndpointOf(dev, remote);
    EXPECT_EQ(e.user, "") << "another installation's module settings are not known here";
    dev.usr = QStringLiteral("root");
    dev.Pwd = QStringLiteral("kept");
    e = EndpointOf(dev, local);
    EXPECT_EQ(e.user, "root");
    EXPECT_EQ(e.password, "kept") << "a stored login holds";
    dev.usr.clear();
    dev.Pwd.clear();
    dev.Model = QStringLiteral("Morvane Net-ZEMB 4730K");
    e = EndpointOf(dev, local);
    EXPECT_EQ(e.user, "");
    EXPECT_EQ(e.password, "");

    if (before.isEmpty())
        ::unsetenv("MORVANE_HOME");
    else
        ::setenv("MORVANE_HOME", before.constData(), 1);
}

TEST(StartUp, TextsComeFromTheManagersCatalogue)
{
    EXPECT_EQ(mrv::lang::catalogueFile(mrv::lang::Catalogue::DeviceManager, 271), "DefZudEn.txt");
    EXPECT_EQ(mrv::lang::catalogueFile(mrv::lang::Catalogue::DeviceManager, 352), "DefZudIt.txt");
    EXPECT_EQ(Text(808), "Process finished.");
    for (int n : {180, 181, 182, 183, 184, 185, 187, 188, 189, 190, 191, 801, 802, 809, 820, 821, 901, 902, 903, 904})
        EXPECT_FALSE(Text(n).isEmpty()) << n;
    EXPECT_TRUE(Text(185).contains(QLatin1Char('\n'))) << "three lines";
}

// The manager's texts cannot be read: the box, titled as the manager's
// others, says why and what to do, as its standard error does.
TEST(StartUp, ALanguageThatDoesNotLoadIsExplainedInTheBox)
{
    mrv::desktoptest::ensureApp();
    mrv::desktoptest::TestHome home;
    ASSERT_TRUE(home.openConnection(mdl_main::Db()));
    const QString lang = QString::fromStdString(mrv::platform::InstallationFolder::langDir().string());
    const QString catalogue = lang + QLatin1Char('/') +
                              mrv::lang::catalogueFile(mrv::lang::Catalogue::DeviceManager, mrv::lang::kDefaultLanguage);
    ASSERT_TRUE(QFile::remove(catalogue)) << catalogue.toStdString();
    mrv::desktoptest::ScriptedBoxes boxes;
    EXPECT_EQ(mdl_main::LoadLanguage(), -1);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.titles, QStringList{QStringLiteral("Net-ZEMB Manager")});
    const QString box = boxes.shown.front();
    EXPECT_TRUE(box.startsWith(QLatin1String(mrv::lang::kLanguageError))) << box.toStdString();
    EXPECT_TRUE(box.contains(catalogue)) << "the box says not why: " << box.toStdString();
    EXPECT_TRUE(box.contains(QStringLiteral("Install the suite again"))) << "the box says not what to do: "
                                                                         << box.toStdString();
    mdl_main::ResetForTests();
}

TEST(StartUp, HelpPrintsTheUsageAndStartsNoWindow)
{
    // No display and no installation: the usage needs neither.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    for (const char* ask : {"--help", "-h"}) {
        SCOPED_TRACE(ask);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QString::fromLatin1(mrv::test::program("kestrani")), {QString::fromLatin1(ask)});
        ASSERT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        EXPECT_EQ(out.trimmed(), Text(825).trimmed());
        EXPECT_TRUE(out.contains(QStringLiteral("DEVID#"))) << out.toStdString();
    }
    EXPECT_FALSE(AsksForUsage({QStringLiteral("DEVID#4")}));
}
