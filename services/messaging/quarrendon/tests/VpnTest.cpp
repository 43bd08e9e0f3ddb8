// The VPN client service: its text rules, its log, its ticks against an
// unreachable platform, and — inside a network namespace of the test's own,
// where a peer script raises a veth pair as the dial-up link — its dialers
// and the whole service against a platform served by python's http.server.
#include "CommandDialer.h"
#include "PppDialer.h"
#include "SmsLog.h"
#include "frmContainer.h"
#include "modMain.h"
#include "modRASDial.h"

#include "MessagingTestSupport.h"

#include "database/SqlConnection.h"
#include "mrv/platform/Registry.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstdlib>
#include <string>
#include <mrv/test/TestPaths.h>

using namespace mrv::quarrendon;
using namespace mrv::messaging::testsupport;

namespace {

constexpr const char* kNetnsFlag = "MRV_VPN_TEST_IN_NETNS";

void writeText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(text);
}

int run(const QString& program, const QStringList& args, QString* output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return -1;
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool linkExists(const QString& name) { return run(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("show"), name}) == 0; }

// Runs the current test again in a network namespace of its own (unshare -n,
// which needs root), where it may make and remove interfaces; the outer run
// only reports the inner one. Without root the test is skipped.
#define RUN_IN_OWN_NETWORK_NAMESPACE()                                                                               \
    do {                                                                                                             \
        testApp();                                                                                                   \
        if (!std::getenv(kNetnsFlag)) {                                                                              \
            QString reason;                                                                                          \
            if (run(QStringLiteral("unshare"), {QStringLiteral("-n"), QStringLiteral("true")}, &reason) != 0)       \
                GTEST_SKIP() << "a network namespace cannot be made here (unshare -n needs root): "                \
                             << reason.toStdString();                                                               \
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();                             \
            QProcess inner;                                                                                          \
            inner.setProcessChannelMode(QProcess::MergedChannels);                                                  \
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();                                      \
            env.insert(QString::fromLatin1(kNetnsFlag), QStringLiteral("1"));                                        \
            inner.setProcessEnvironment(env);                                                                        \
            inner.start(QStringLiteral("unshare"),                                                                   \
                        {QStringLiteral("-n"), QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(),      \
                         QStringLiteral("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name())});        \
            ASSERT_TRUE(inner.waitForFinished(240000));                                                              \
            const QString output = QString::fromLocal8Bit(inner.readAll());                                          \
            EXPECT_EQ(inner.exitCode(), 0) << output.toStdString();                                                  \
            EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();             \
            return;                                                                                                  \
        }                                                                                                            \
        ASSERT_EQ(run(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),   \
                                             QStringLiteral("up")}),                                                 \
                  0);                                                                                                \
    } while (0)

// An installation folder with a database holding `rows` in prms and the
// service's settings in the registry.
class VpnInstallation : public PrmsInstallation {
public:
    VpnInstallation(const QList<QPair<QString, QString>>& rows, const QList<QPair<const char*, QString>>& settings)
        : PrmsInstallation(rows)
    {
        mrv::platform::Registry registry;
        for (const auto& [name, value] : settings)
            EXPECT_TRUE(registry.writeString(mrv::platform::kSuiteKey, name, value.toStdString()));
    }
    QString vpnLog() const
    {
        return readText(file(QStringLiteral("log/vpn%1.log").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")))));
    }
};

} // namespace

TEST(VpnText, GetValueReadsTheLineAfterTheKey)
{
    struct Case {
        const char* text;
        const char* key;
        const char* value;
    } cases[] = {
        {"PLATFORMADDR=10.0.0.1:8080\r\nX=1", "PLATFORMADDR", "10.0.0.1:8080\r"},
        {"a=1\nplatformaddr = host\n", "PLATFORMADDR", " host"}, // without case; callers trim
        {"SERVERADDR=h", "SERVERADDR", "h"},                     // to the end of the text
        {"SERVERADDR\nother=x\n", "SERVERADDR", "x"},            // the first "=" after the key
        {"SERVERADDR", "SERVERADDR", ""},
        {"UNKNOWN", "SERVERADDR", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetValue(QString::fromLatin1(c.text), QString::fromLatin1(c.key)), QString::fromLatin1(c.value))
            << c.text;
}

TEST(VpnText, PlatformAddressesMustBeHostAndPort)
{
    struct Case {
        const char* address;
        bool ok;
    } cases[] = {
        {"10.1.2.3", true},        {"vpn.example.net:1723", true}, {"h:65535", true},
        {"h:0", false},            {"h:65536", false},             {"h:80x", false},
        {"h:", false},             {"a:1:2", false},               {"user@h", false},
        {"h/x?y=1", false},        {"-oProxy", false},             {"", false},
        {"h 1", false},            {"[::1]:80", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsHostPort(QString::fromLatin1(c.address)), c.ok) << c.address;
}

TEST(VpnText, RegistrationUrlEncodesItsValuesAndItsLoggedFormStopsBeforeThePassword)
{
    const QString url = RegistrationURL(QStringLiteral("10.8.0.1"), 8080, QStringLiteral("S 1&x=2"), QStringLiteral("p&w=1 #"));
    EXPECT_EQ(url, QStringLiteral("http://10.8.0.1:8080/registermicro.php?serverid=S%201%26x%3D2&pubpasswd=p%26w%3D1%20%23"));
    EXPECT_EQ(LoggedRegistrationURL(url), QStringLiteral("http://10.8.0.1:8080/registermicro.php?serverid=S%201%26x%3D2&pubpasswd="));
    EXPECT_EQ(RegistrationURL(QStringLiteral("h"), 0, QStringLiteral("s"), QString()),
              QStringLiteral("http://h/registermicro.php?serverid=s&pubpasswd="));
    EXPECT_EQ(ServerAddressURL(QStringLiteral("p:81"), QStringLiteral("a/b")),
              QStringLiteral("http://p:81/zunt5/getserveraddress.php?sysid=a%2Fb"));
    EXPECT_EQ(PlatformAddressURL(QStringLiteral("http://lookup"), QStringLiteral("a b")),
              QStringLiteral("http://lookup/getplatformaddress.php?sysid=a%20b"));
}

TEST(VpnLog, OpeningDeletesItsFilesOlderThanAWeek)
{
    VpnInstallation inst({}, {});
    const QDate today = QDate::currentDate();
    const auto name = [&](const char* prefix, int daysAgo, const char* tail = ".log") {
        return inst.file(QStringLiteral("log/%1%2%3").arg(QLatin1String(prefix), today.addDays(-daysAgo).toString(QStringLiteral("yyyyMMdd")), QLatin1String(tail)));
    };
    for (const QString& f : {name("vpn", 8), name("vpn", 8, ".log.1"), name("vpn", 7), name("sms", 30)})
        writeText(f, "x\r\n");
    mrv::messaging::SmsLog log(QStringLiteral("vpn"));
    log.setKeepDays(7);
    ASSERT_EQ(log.OpenLog(), 0);
    EXPECT_FALSE(QFile::exists(name("vpn", 8)));
    EXPECT_FALSE(QFile::exists(name("vpn", 8, ".log.1")));
    EXPECT_TRUE(QFile::exists(name("vpn", 7)));
    EXPECT_TRUE(QFile::exists(name("sms", 30))); // another service's log
    log.CloseLog();
}

// 51 failed ticks slow the ticks down instead of stopping them; a PUB row
// added later is still read by the next tick.
TEST(VpnService, FailingTicksSlowDownAndKeepTrying)
{
    VpnInstallation inst({}, {{VpnSettings::kLookupServiceURL, QStringLiteral("http://127.0.0.1:1")}});
    mrv::messaging::SmsLog log(QStringLiteral("vpn"));
    ASSERT_EQ(log.OpenLog(), 0);
    frmContainer form(log, VpnSettings::read(), std::make_unique<CommandDialer>("/bin/false"));
    for (int i = 0; i < frmContainer::MAXNUM + 1; ++i)
        form.tmrStart_Timer();
    EXPECT_EQ(form.tickCount(), frmContainer::MAXNUM + 1);
    EXPECT_EQ(form.interval(), frmContainer::kTickMs);
    EXPECT_EQ(inst.vpnLog().count(QStringLiteral("Not 'PUB' in prms")), frmContainer::MAXNUM + 1);

    form.tmrStart_Timer();
    form.tmrStart_Timer();
    EXPECT_EQ(form.interval(), frmContainer::kBackoffMs);
    EXPECT_EQ(inst.vpnLog().count(QStringLiteral("Slow timer MAXNUM: 50")), 1);
    EXPECT_EQ(inst.vpnLog().count(QStringLiteral("Not 'PUB' in prms")), frmContainer::MAXNUM + 3);

    {
        mrv::brennix::SqlConnection db;
        ASSERT_TRUE(db.open(inst.file(QStringLiteral("vureda.ddd"))));
        addPrm(db, QStringLiteral("PUB"), QStringLiteral("secret"));
    }
    form.tmrStart_Timer();
    const QString text = inst.vpnLog();
    EXPECT_TRUE(text.contains(QStringLiteral("Pub password obtained..")));
    EXPECT_TRUE(text.contains(QStringLiteral("Pub Port obtained: 900")));
    EXPECT_TRUE(text.contains(QStringLiteral("URL: http://127.0.0.1:1/getplatformaddress.php?sysid=")));
    EXPECT_EQ(form.interval(), frmContainer::kBackoffMs);
}

struct DialerCase {
    const char* name;
    bool ppp;
    bool fail;
    bool othersMayWriteOptions = false; // the peer file's group or others may write it
};

class VpnDialer : public ::testing::TestWithParam<DialerCase> {};

// Each dialer raises the link through the peer, hands it the password off
// the command line, and ends only the link it raised.
TEST_P(VpnDialer, RaisesItsLinkAndHangsItUp)
{
    RUN_IN_OWN_NETWORK_NAMESPACE();
    const DialerCase c = GetParam();
    QTemporaryDir dir;
    const QString peerLog = dir.filePath(QStringLiteral("peer.log"));
    ::setenv("VPN_PEER_LOG", peerLog.toLocal8Bit().constData(), 1);
    ::setenv("VPN_PEER_FAIL", c.fail ? "1" : "0", 1);
    std::unique_ptr<Dialer> dialer;
    if (c.ppp)
        dialer = std::make_unique<PppDialer>(mrv::test::source("services/messaging/quarrendon/tests/vpn_link_peer.sh"));
    else
        dialer = std::make_unique<CommandDialer>(mrv::test::source("services/messaging/quarrendon/tests/vpn_link_peer.sh"));
    modRASDial ras(std::move(dialer));
    ras.setFailedDialPauseMs(0);
    EXPECT_FALSE(ras.IsConnected(QString())); // nothing dialled yet
    QFile options(dir.filePath(QStringLiteral("morvane.vpn")));
    ASSERT_TRUE(options.open(QIODevice::WriteOnly));
    options.write("noauth\n");
    options.close();
    if (c.othersMayWriteOptions) {
        ASSERT_TRUE(options.setPermissions(options.permissions() | QFileDevice::WriteOther));
        EXPECT_EQ(ras.Dial(QStringLiteral("MORVANE"), QStringLiteral("10.9.8.7"), QStringLiteral("ZELK"),
                           QStringLiteral("dial pass&1"), options.fileName()),
                  -1);
        EXPECT_FALSE(QFile::exists(peerLog)) << "the dialer ran with options anyone could have written";
        return;
    }

    const int result = ras.Dial(QStringLiteral("MORVANE"), QStringLiteral("10.9.8.7"), QStringLiteral("ZELK"),
                                QStringLiteral("dial pass&1"), dir.filePath(QStringLiteral("morvane.vpn")));
    const QString seen = readText(peerLog);
    EXPECT_TRUE(seen.contains(QStringLiteral("ifname=morvane address=10.9.8.7 password=dial pass&1"))) << seen.toStdString();
    const QString args = seen.section(QLatin1Char('\n'), 0, 0);
    EXPECT_FALSE(args.contains(QStringLiteral("dial pass"))) << args.toStdString();
    if (c.ppp) {
        EXPECT_TRUE(args.contains(QStringLiteral("file ") + dir.filePath(QStringLiteral("morvane.vpn")))) << args.toStdString();
        EXPECT_TRUE(args.contains(QStringLiteral("ifname morvane"))) << args.toStdString();
        EXPECT_TRUE(args.contains(QStringLiteral("nodetach"))) << args.toStdString();
        EXPECT_TRUE(seen.contains(QStringLiteral("user=ZELK"))) << seen.toStdString();
    } else {
        EXPECT_TRUE(args.startsWith(QStringLiteral("argc=2 args=MORVANE 10.9.8.7"))) << args.toStdString();
    }
    if (c.fail) {
        EXPECT_EQ(result, -1);
        EXPECT_FALSE(ras.IsConnected(QString()));
        return;
    }
    ASSERT_EQ(result, 0);
    EXPECT_TRUE(ras.IsConnected(QString()));
    const long handle = ras.FindConnection(QStringLiteral("MORVANE"));
    EXPECT_GT(handle, 0);
    ras.HangUp(handle + 1000); // not this link
    EXPECT_TRUE(ras.IsConnected(QString()));
    ras.HangUp(handle);
    EXPECT_FALSE(linkExists(QStringLiteral("morvane")));
    EXPECT_FALSE(ras.IsConnected(QString()));
}

INSTANTIATE_TEST_SUITE_P(Dialers, VpnDialer,
                         ::testing::Values(DialerCase{"command", false, false}, DialerCase{"pppd", true, false},
                                           DialerCase{"command_fails", false, true},
                                           DialerCase{"pppd_options_others_may_write", true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A MORVANE link that another program raised is neither taken for this
// service's link nor hung up by it.
TEST(VpnDialerOwnership, LeavesALinkItDidNotDial)
{
    RUN_IN_OWN_NETWORK_NAMESPACE();
    ASSERT_EQ(run(QStringLiteral("ip"), QStringLiteral("link add morvane type veth peer name platform").split(' ')), 0);
    ASSERT_EQ(run(QStringLiteral("ip"), QStringLiteral("link set platform up").split(' ')), 0);
    ASSERT_EQ(run(QStringLiteral("ip"), QStringLiteral("link set morvane up").split(' ')), 0);
    // The kernel reports the carrier a moment after the link is set up.
    ASSERT_TRUE(spinUntil([] { return InterfaceUp("morvane") == 1; }));
    modRASDial ras(std::make_unique<CommandDialer>(mrv::test::source("services/messaging/quarrendon/tests/vpn_link_peer.sh")));
    EXPECT_FALSE(ras.IsConnected(QString()));
    EXPECT_TRUE(ras.IsConnected(QStringLiteral("MORVANE")));
    const long handle = ras.FindConnection(QStringLiteral("MORVANE"));
    ASSERT_GT(handle, 0);
    ras.HangUp(handle);
    EXPECT_TRUE(linkExists(QStringLiteral("morvane")));
    EXPECT_EQ(ras.FindConnection(QStringLiteral("MORVANE")), handle);
}

struct PlatformCase {
    const char* name;
    const char* serverAnswer; // zunt5/getserveraddress.php
    const char* logged;       // the line the service reaches
    const char* dialled;      // the address the link peer is given
};

class VpnPlatform : public ::testing::TestWithParam<PlatformCase> {};

// The service process against http.server on port 8080 of the namespace: the
// lookup and the server query on loopback, the registration on the platform's
// address inside the link (10.77.0.1), which exists only while the link is up.
TEST_P(VpnPlatform, RegistersOverItsLink)
{
    RUN_IN_OWN_NETWORK_NAMESPACE();
    const PlatformCase c = GetParam();
    const QString pubPassword = QStringLiteral("pub&pass word");
    const QString dialPassword = QStringLiteral("dial-secret-77");
    VpnInstallation inst({{QStringLiteral("PUB"), pubPassword}, {QStringLiteral("PUBPORT"), QStringLiteral("901")}},
                         {{VpnSettings::kLookupServiceURL, QStringLiteral("http://127.0.0.1:8080")},
                          {VpnSettings::kPlatformVPNAddress, QStringLiteral("10.77.0.1")},
                          {VpnSettings::kDialPassword, dialPassword},
                          {VpnSettings::kSystemID, QStringLiteral("SYS 1")},
                          {VpnSettings::kDialCommand, QString(mrv::test::source("services/messaging/quarrendon/tests/vpn_link_peer.sh"))}});
    writeText(inst.file(QStringLiteral("pages/getplatformaddress.php")), "PLATFORMADDR=127.0.0.1:8080\r\n");
    writeText(inst.file(QStringLiteral("pages/zunt5/getserveraddress.php")), c.serverAnswer);
    writeText(inst.file(QStringLiteral("pages/registermicro.php")), "OK\r\n");

    QProcess server;
    server.setStandardErrorFile(inst.file(QStringLiteral("http.log")));
    server.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                                                      QStringLiteral("8080"), QStringLiteral("--bind"), QStringLiteral("0.0.0.0"),
                                                      QStringLiteral("--directory"), inst.file(QStringLiteral("pages"))});
    ASSERT_TRUE(server.waitForStarted());
    ASSERT_TRUE(spinUntil([] {
        QTcpSocket probe;
        probe.connectToHost(QStringLiteral("127.0.0.1"), 8080);
        return probe.waitForConnected(200);
    }, 60000));

    QProcess service;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VPN_PEER_LOG"), inst.file(QStringLiteral("peer.log")));
    service.setProcessEnvironment(env);
    service.setProcessChannelMode(QProcess::ForwardedChannels);
    service.start(QString(mrv::test::program("quarrendon")), {QStringLiteral("-DEBUG")});
    ASSERT_TRUE(service.waitForStarted());
    const bool reached = spinUntil([&] { return inst.vpnLog().contains(QString::fromLatin1(c.logged)); }, 60000);
    service.terminate();
    EXPECT_TRUE(service.waitForFinished(30000));
    server.terminate();
    server.waitForFinished(10000);

    const QString vpnLog = inst.vpnLog();
    ASSERT_TRUE(reached) << vpnLog.toStdString();
    EXPECT_LT(vpnLog.indexOf(QStringLiteral("Dial done..")), vpnLog.indexOf(QString::fromLatin1(c.logged)));
    EXPECT_TRUE(vpnLog.contains(QStringLiteral("/registermicro.php?serverid=SYS%201&pubpasswd=")));
    EXPECT_TRUE(vpnLog.trimmed().endsWith(QStringLiteral("End")));
    for (const QString& secret : {pubPassword, QStringLiteral("pub%26pass"), dialPassword})
        EXPECT_FALSE(vpnLog.contains(secret)) << secret.toStdString();

    const QString httpLog = readText(inst.file(QStringLiteral("http.log")));
    EXPECT_EQ(httpLog.count(QStringLiteral("GET /registermicro.php")), 1) << httpLog.toStdString();
    EXPECT_TRUE(httpLog.contains(QStringLiteral("GET /registermicro.php?serverid=SYS%201&pubpasswd=pub%26pass%20word ")))
        << httpLog.toStdString();
    const QString peerLog = readText(inst.file(QStringLiteral("peer.log")));
    EXPECT_TRUE(peerLog.contains(QStringLiteral("ifname=morvane address=%1 password=%2").arg(QLatin1String(c.dialled), dialPassword)))
        << peerLog.toStdString();
    EXPECT_FALSE(linkExists(QStringLiteral("morvane"))); // hung up at the stop at the latest
}

INSTANTIATE_TEST_SUITE_P(
    Answers, VpnPlatform,
    ::testing::Values(PlatformCase{"known", "SERVERADDR=10.77.0.1:1723\r\n", "m_Registered = true", "10.77.0.1"},
                      // The platform address itself is dialled for the pre-registration.
                      PlatformCase{"unknown", "UNKNOWN\r\n", "m_PreRegistered = true", "127.0.0.1"}),
    [](const auto& info) { return std::string(info.param.name); });
