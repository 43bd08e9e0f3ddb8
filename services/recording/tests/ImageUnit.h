#pragma once
// Tests that need a recording unit that fails as a disk does: an ext4 file
// system in an image file, loop-mounted with errors=remount-ro, so that the
// kernel turns it read-only when told of an error (the shape of a unit whose
// disk went bad), and that can be unmounted and mounted again (the unit is
// back). The running test is started again in a mount namespace of its own
// (the mount goes with it); the inner run finds the mount point in
// MRV_IMAGE_DIR and the image in MRV_IMAGE_FILE:
//
//   if (const QString mount = mrv::test::imageMount(); !mount.isEmpty())
//       return onImage(mount);                   // inside: the test's body
//   mrv::test::rerunOnImage(folder, 64);         // outside: runs it
//
// Loop devices need root: elsewhere the test is skipped.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

namespace mrv::test {

inline QString imageMount() { return QString::fromLocal8Bit(qgetenv("MRV_IMAGE_DIR")); }
inline QString imageFile() { return QString::fromLocal8Bit(qgetenv("MRV_IMAGE_FILE")); }

inline void rerunOnImage(const QString& folder, int megabytes, int timeoutMs = 240000)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    ASSERT_NE(test, nullptr);
    if (::geteuid() != 0 || !QFile::exists(QStringLiteral("/dev/loop-control")))
        GTEST_SKIP() << "loop devices need root";
    if (QStandardPaths::findExecutable(QStringLiteral("mkfs.ext4")).isEmpty() &&
        !QFile::exists(QStringLiteral("/usr/sbin/mkfs.ext4")) && !QFile::exists(QStringLiteral("/sbin/mkfs.ext4")))
        GTEST_SKIP() << "mkfs.ext4 is not installed";
    const QString mount = folder + QStringLiteral("/unit");
    const QString image = folder + QStringLiteral("/unit.img");
    QDir().mkpath(mount);
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("MRV_IMAGE_DIR", mount);
    e.insert("MRV_IMAGE_FILE", image);
    e.insert("PATH", e.value("PATH") + QStringLiteral(":/usr/sbin:/sbin"));
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("unshare",
            {"-m", "--propagation", "private", "sh", "-c",
             QStringLiteral("truncate -s %1M \"$1\" && mkfs.ext4 -q -F \"$1\" && "
                            "mount -o loop,errors=remount-ro \"$1\" \"$0\" || exit 77; shift 2; exec \"$@\"")
                 .arg(megabytes),
             mount, image, "--", QFile::symLinkTarget("/proc/self/exe"),
             QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
    if (!p.waitForStarted())
        GTEST_SKIP() << "unshare is not installed";
    ASSERT_TRUE(p.waitForFinished(timeoutMs));
    const QString out = QString::fromUtf8(p.readAll());
    QFile::remove(image);
    if (p.exitCode() == 77 || out.contains("unshare failed"))
        GTEST_SKIP() << "no loop-mounted unit here: " << out.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

// The kernel's name of the device mounted on `mount` ("loop3"), from the
// mount table; empty when none is.
inline QString imageDevice(const QString& mount)
{
    QFile f(QStringLiteral("/proc/self/mountinfo"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString clean = QDir::cleanPath(mount);
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const int dash = static_cast<int>(fields.indexOf("-"));
        if (fields.size() > 4 && dash > 0 && dash + 2 < fields.size() && QString::fromLocal8Bit(fields[4]) == clean)
            return QString::fromLocal8Bit(fields[dash + 2]).section(QLatin1Char('/'), -1);
    }
    return {};
}

// The unit's disk fails: what the unit had taken so far is put on its disk,
// then ext4 marks the error and turns the unit read-only (what is written
// after it stays in memory only, and goes when the unit is mounted again).
inline bool failImage(const QString& mount)
{
    const int fd = ::open(QFile::encodeName(mount).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::syncfs(fd) != 0) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    const QString device = imageDevice(mount);
    QFile trigger(QStringLiteral("/sys/fs/ext4/%1/trigger_fs_error").arg(device));
    return !device.isEmpty() && trigger.open(QIODevice::WriteOnly) && trigger.write("test failure\n") > 0;
}

// The unit comes back: unmounted (at once, whoever still holds it) and
// mounted again from its image.
inline bool remountImage(const QString& mount)
{
    return QProcess::execute("umount", {"-l", mount}) == 0 &&
           QProcess::execute("mount", {"-o", "loop,errors=remount-ro", imageFile(), mount}) == 0;
}

} // namespace mrv::test
