#pragma once
// The peers of the tests with a running recording service: the demo's RTSP
// camera added to the installation as camera "Demo camera", recording into
// the installation's rec/ folder, and child processes ended with SIGTERM when
// the test ends.
#include "SchedulerFixture.h"
#include "ServicePorts.h"

#include <mrv/test/TestPaths.h>

#include <QProcess>
#include <QRegularExpression>

#include <signal.h>

namespace mrv::scheduler::test {

struct Child {
    QProcess p;
    ~Child()
    {
        if (p.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        if (!p.waitForFinished(60000))
            p.kill();
        p.waitForFinished(10000);
    }
};

// Starts the demo camera and adds it; its camera code, or -1 (with a test
// failure) when it did not come up.
inline int addDemoCamera(SchedulerHome& home, Child& camera)
{
    camera.p.start(QStringLiteral("/usr/bin/python3"), {QString(mrv::test::source("scripts/demo/axis_camera.py"))});
    EXPECT_TRUE(camera.p.waitForStarted(30000));
    QString port;
    mrv::desktoptest::spinUntil(
        [&] {
            camera.p.waitForReadyRead(50);
            const auto m =
                QRegularExpression(QStringLiteral("PORT=(\\d+)")).match(QString::fromUtf8(camera.p.peek(4096)));
            port = m.captured(1);
            return m.hasMatch() || camera.p.state() == QProcess::NotRunning;
        },
        120000);
    EXPECT_FALSE(port.isEmpty()) << "the demo camera did not start";
    if (port.isEmpty())
        return -1;
    const auto added = home.tool({"cam", "add", "--brand", "AXIS", "--model", "AXIS M1065-L Network Camera", "--ip",
                                  "127.0.0.1", "--port", port, "--name", "Demo camera"});
    const auto code = QRegularExpression(QStringLiteral("code=(\\d+)")).match(added.out);
    EXPECT_TRUE(added.code == 0 && code.hasMatch()) << added.err.toStdString();
    if (!code.hasMatch())
        return -1;
    const int cam = code.captured(1).toInt();
    // The recording service these tests start answers on ports of its own.
    EXPECT_TRUE(mrv::brennix::test::keepAlarmPortsOffDefaults(home.dbPath()));
    home.exec(mrv::brennix::Sql("update ref set rtspport=?, pth=? where cod=?") << port.toInt() << home.path("rec")
                                                                                  << cam);
    home.exec(mrv::brennix::Sql("update cxprofiles set stream=5, fs=25 where camid=? and id=0") << cam);
    return cam;
}

} // namespace mrv::scheduler::test
