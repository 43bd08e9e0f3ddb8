#pragma once
// Tests that need a recording unit whose free space moves only with what the
// test writes and deletes: the running test is started again inside a user
// and mount namespace of its own, with a tmpfs of `size` mounted on `mount`.
// The inner run finds the mount point in MRV_TMPFS_DIR:
//
//   if (const QString mount = mrv::test::tmpfsMount(); !mount.isEmpty())
//       return onTmpfs(mount);            // inside: the test's real body
//   mrv::test::rerunOnTmpfs(folder, "4m"); // outside: runs it, checks it passed
//
// Where namespaces are not allowed the test is skipped. rerunOnExt4 gives
// the same with a file system that keeps blocks back for root.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

#include <unistd.h>

namespace mrv::test {

inline QString tmpfsMount() { return QString::fromLocal8Bit(qgetenv("MRV_TMPFS_DIR")); }

// Runs the current test again under `unshare unshareFlags`, after the shell
// command `mountStep` (given the mount point as "$0") has mounted the unit;
// a step that fails skips the test.
inline void rerunWithUnit(const QString& mount, const QString& unshareFlags, const QString& mountStep, int timeoutMs)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    ASSERT_NE(test, nullptr);
    QDir().mkpath(mount);
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("MRV_TMPFS_DIR", mount);
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("unshare",
            {unshareFlags, "sh", "-c", mountStep + QStringLiteral(" || exit 77; shift; exec \"$@\""), mount, "--",
             QFile::symLinkTarget("/proc/self/exe"),
             QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
    if (!p.waitForStarted())
        GTEST_SKIP() << "unshare is not installed";
    ASSERT_TRUE(p.waitForFinished(timeoutMs));
    const QString out = QString::fromUtf8(p.readAll());
    if (p.exitCode() == 77 || out.contains("unshare failed") || out.contains("Operation not permitted"))
        GTEST_SKIP() << "the unit could not be mounted here: " << out.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

inline void rerunOnTmpfs(const QString& mount, const char* size, int timeoutMs = 240000)
{
    rerunWithUnit(mount, QStringLiteral("-rm"), QStringLiteral("mount -t tmpfs -o size=%1 tmpfs \"$0\"").arg(size),
                  timeoutMs);
}

// The same on an ext4 file system of `megabytes` that keeps `reservedPercent`
// of its blocks for root, as a disk's does: made in `image`, mounted from it
// inside a mount namespace of the test's own. Only root mounts it (the test
// is skipped for anybody else).
inline void rerunOnExt4(const QString& mount, const QString& image, int megabytes, int reservedPercent,
                        int timeoutMs = 240000)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root mounts a file system image";
    rerunWithUnit(mount, QStringLiteral("-m"),
                  QStringLiteral("mkfs.ext4 -q -F -b 4096 -m %1 -O ^has_journal '%2' %3M && mount -o loop '%2' \"$0\"")
                      .arg(reservedPercent)
                      .arg(image)
                      .arg(megabytes),
                  timeoutMs);
}

} // namespace mrv::test
