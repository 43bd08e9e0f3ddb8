// The client as a program: one instance per user, and a SIGTERM that ends
// it like a log-off, with its desktop saved and its APP row gone.
#include "ShellFixture.h"

#include "mrvwindows/StartKit.h"

#include "mrv/platform/LocalChannel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <signal.h>
#include <mrv/test/TestPaths.h>

using namespace mrv::client;
using namespace mrv::client::shell;
using test::ShellHome;

namespace {

QProcessEnvironment clientEnvironment(const ShellHome& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MORVANE_HOME", home.dir.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

} // namespace

TEST(ClientProcess, OneInstancePerUserAndSigtermSavesTheDesktop)
{
    ShellHome home("0");
    home.exec("insert into desk (uid,tpe,l,t,w,h,prm,chld,flags) values ('root',0,5,6,352,288,'2','1','255#255#0#0')");
    QProcess client;
    client.setProcessEnvironment(clientEnvironment(home));
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    client.start(QString(mrv::test::built("bin/caldrix")), {});
    ASSERT_TRUE(client.waitForStarted(30000));
    // The main window is up once the APP row names the process.
    QDeadlineTimer deadline(60000);
    while (home.rows("select val from prms where nm='APP'") != QStringList{QString::number(client.processId())}) {
        ASSERT_FALSE(deadline.hasExpired()) << "no main window";
        ASSERT_EQ(client.state(), QProcess::Running);
        client.waitForFinished(100);
    }

    // The running client answers "raise" on its channel.
    EXPECT_TRUE(mrv::windows::StartKit::RequestRaise(QStringLiteral("caldrix"), std::chrono::seconds(60)));
    // A second instance ends at once; "-np" lets one run (this test holds
    // no instance of its own, so the rule is asked directly).
    QProcess second;
    second.setProcessEnvironment(clientEnvironment(home));
    second.start(QString(mrv::test::built("bin/caldrix")), {});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(gbl_main::ClaimSingleInstance(QString()));
    EXPECT_TRUE(gbl_main::ClaimSingleInstance("LOGIN#x#y$-NP"));

    ::kill(static_cast<pid_t>(client.processId()), SIGTERM);
    ASSERT_TRUE(client.waitForFinished(60000));
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client.exitCode(), 0);
    EXPECT_TRUE(home.rows("select val from prms where nm='APP'").isEmpty());
    const QStringList desk = home.rows("select tpe,l,t,w,h,prm,chld from desk where uid='root' order by tpe");
    ASSERT_EQ(desk.size(), 2) << desk.join(';').toStdString();
    EXPECT_EQ(desk[0], "0|5|6|352|288|2|1");
    EXPECT_TRUE(desk[1].startsWith("10|")) << desk[1].toStdString();
    // Its channel went with it: nothing of the client is left in run/.
    EXPECT_FALSE(QFileInfo::exists(
        QString::fromStdString(mrv::platform::localChannelPath(mrv::windows::StartKit::instanceName("caldrix")).string())));
    EXPECT_TRUE(QDir(home.path("run/apps")).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
}
