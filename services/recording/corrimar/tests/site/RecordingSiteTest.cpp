// The recording and event service on the site: run as the suite's user with
// what its unit says, a device alarm of a camera makes the alarm's
// recording, closed with its pictures in the camera's folder, the files the
// service's and its group's only; the service ends on SIGTERM without a
// sanitizer's report.
#include "AlarmCamera.h"

#include <gtest/gtest.h>
#include <mrv/test/TestPaths.h>

#include <QFileInfo>

using namespace mrv::displaytest;
using corrimartest::firstValue;

namespace {

const QString kBin = QString(mrv::test::built("bin"));

TEST(RecordingSite, ADeviceAlarmToTheServiceRunningAsTheSuitesUserMakesTheAlarmsRecording)
{
    if (!Site::possible())
        GTEST_SKIP() << "the site makes system users: it needs root";
    // On the service's default ports, as a site that no other program
    // shares has them: the second lies below 1024, bound by the suite's
    // user through the unit's capability.
    Site site(kBin, QSize(1280, 800), -1, Site::Ports::Default);
    ASSERT_TRUE(site.error().isEmpty()) << site.error().toStdString();
    corrimartest::AlarmCamera camera(site);
    ASSERT_TRUE(camera.error().isEmpty()) << camera.error().toStdString();

    // Five seconds after the alarm, the recording it asked for.
    camera.alarm(5, 25, "Gate open");
    EXPECT_EQ(camera.waitForClosedRecordings(1), 1)
        << site.faults().join(QLatin1Char('\n')).toStdString() << camera.serviceLog().toStdString();
    EXPECT_EQ(site.faults(), QStringList());

    // Its files are the suite's, not readable by anybody else.
    const QString file = firstValue(
        site.mrvtool({"db", "query", QStringLiteral("select file from recs where camid = %1").arg(camera.camera())}));
    ASSERT_TRUE(file.startsWith(camera.recordings())) << file.toStdString();
    const QFileInfo info(file);
    EXPECT_EQ(info.owner(), QStringLiteral("morvane"));
    EXPECT_EQ(info.permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther), QFileDevice::Permissions())
        << file.toStdString();

    EXPECT_EQ(site.finish(), QStringList());
}

} // namespace
