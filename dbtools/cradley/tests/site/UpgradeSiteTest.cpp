// An installed site of an older build (its database of schema 0, given to
// the suite's user by the services' -install), upgraded as the README tells
// the administrator: with the services stopped, "mrvtool db update" as root.
// The upgraded database keeps its owner, group and mode, and the recording
// service, run from its unit as the suite's user, records into it; the
// operator's client opens on it without a fault.
#include "AlarmCamera.h"

#include "CDBUpdater.h"

#include "mrvdisplaytest/SiteChecks.h"
#include "mrvdisplaytest/TestInstallation.h"

#include <gtest/gtest.h>
#include <mrv/test/TestPaths.h>

#include <QFile>

#include <pwd.h>
#include <sys/stat.h>

using namespace mrv::displaytest;
using corrimartest::firstValue;

namespace {

const QString kBin = QString(mrv::test::built("bin"));

TEST(UpgradeSite, AnOlderSitesDatabaseUpgradedByTheAdministratorStaysOpenToTheServicesAndTheOperators)
{
    if (!Site::possible())
        GTEST_SKIP() << "the site makes system users: it needs root";
    Site site(kBin, QSize(1280, 800), 0);
    ASSERT_TRUE(site.error().isEmpty()) << site.error().toStdString();
    const QString live = site.home() + QStringLiteral("/vureda.ddd");
    const auto access = [&] {
        struct stat st {};
        if (::stat(QFile::encodeName(live).constData(), &st) != 0)
            return QString();
        const passwd* owner = ::getpwuid(st.st_uid);
        return QStringLiteral("%1:%2 %3")
            .arg(owner ? QString::fromLocal8Bit(owner->pw_name) : QString::number(st.st_uid))
            .arg(st.st_gid)
            .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    };
    const QString before = access();
    ASSERT_TRUE(before.startsWith(QStringLiteral("morvane:"))) << before.toStdString();
    EXPECT_TRUE(site.mrvtool({"db", "info"}).out.contains("\nversion=0\n"));

    const ToolRun updated = site.mrvtool({"db", "update", live, live});
    ASSERT_EQ(updated.exitCode, 0) << updated.err.toStdString();
    EXPECT_TRUE(updated.out.contains(QByteArray("version=") + QByteArray::number(mrv::ulvestad::kLastSchemaVersion)))
        << updated.out.toStdString();
    EXPECT_EQ(access(), before);

    // The services record into it.
    corrimartest::AlarmCamera camera(site);
    ASSERT_TRUE(camera.error().isEmpty()) << camera.error().toStdString();
    camera.alarm(3, 25, "Gate open");
    EXPECT_EQ(camera.waitForClosedRecordings(1), 1) << site.faults().join(QLatin1Char('\n')).toStdString();

    // The operator's client opens on it: its main window, no fault.
    XDisplay& x = site.display();
    QProcess* caldrix = site.startDesktop(QStringLiteral("caldrix"));
    ASSERT_NE(caldrix, nullptr) << site.error().toStdString();
    const QString main = x.waitForWindow(QStringLiteral("^Caldrix v"), caldrix->processId());
    ASSERT_FALSE(main.isEmpty()) << site.faults().join('\n').toStdString();
    EXPECT_EQ(windowProblems(x, main).join('\n').toStdString(), "");
    saveScreenshot(x.picture(main), QStringLiteral("upgrade-site-caldrix"));
    EXPECT_EQ(access(), before);
    EXPECT_EQ(site.finish(), QStringList());
}

} // namespace
