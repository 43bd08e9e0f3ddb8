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
// Where namespaces are not allowed the test is skipped.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

namespace mrv::test {

inline QString tmpfsMount() { return QString::fromLocal8Bit(qgetenv("MRV_TMPFS_DIR")); }

inline void rerunOnTmpfs(const QString& mount, const char* size, int timeoutMs = 240000)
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
            {"-rm", "sh", "-c",
             QStringLiteral("mount -t tmpfs -o size=%1 tmpfs \"$0\" || exit 77; shift; exec \"$@\"").arg(size), mount,
             "--", QFile::symLinkTarget("/proc/self/exe"),
             QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
    if (!p.waitForStarted())
        GTEST_SKIP() << "unshare is not installed";
    ASSERT_TRUE(p.waitForFinished(timeoutMs));
    const QString out = QString::fromUtf8(p.readAll());
    if (p.exitCode() == 77 || out.contains("unshare failed") || out.contains("Operation not permitted"))
        GTEST_SKIP() << "no user and mount namespaces here: " << out.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

} // namespace mrv::test
