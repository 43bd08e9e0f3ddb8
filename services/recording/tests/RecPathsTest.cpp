// The table of recording units in use, over real folders and the share
// table of a temporary installation folder.
#include "RecPaths.h"
#include "TmpfsUnit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

using mrv::recording::RecPaths;

namespace {

struct Line {
    int msg;
    QString text;
    int flag;
};

class RecPathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        ::setenv("MORVANE_HOME", home_.path().toLocal8Bit().constData(), 1);
        share_ = home_.filePath("mnt/share");
        QDir().mkpath(share_);
        QFile ini(home_.filePath("config.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(("[Shares]\n\\\\nas\\rec=" + share_ + "\n").toUtf8());
        ini.close();
        paths_.setLog([this](std::int32_t m, const QString& t, std::uint8_t f, const QString&) {
            lines_.push_back({m, t, f});
        },
                      true);
    }
    void TearDown() override { ::unsetenv("MORVANE_HOME"); }

    QTemporaryDir home_;
    QString share_;
    RecPaths paths_;
    std::vector<Line> lines_;
};

TEST_F(RecPathsTest, FoldersOfOneUnitShareOneCountedEntry)
{
    const QString a = home_.filePath("rec/a"), b = home_.filePath("rec/b/not-yet-made");
    const QString unit = RecPaths::MountPointOf(home_.path());
    paths_.AddRecPath(a);
    paths_.AddRecPath(b);
    ASSERT_EQ(paths_.count(), 1);
    EXPECT_EQ(paths_.entries()[0].unit, unit);
    EXPECT_EQ(paths_.entries()[0].pathText, unit);
    EXPECT_EQ(paths_.entries()[0].useCount, 2);
    paths_.RemoveRecPath(a);
    EXPECT_EQ(paths_.entries()[0].useCount, 1);
    paths_.RemoveRecPath(b);
    // The last use leaves one free slot, and the next add takes it.
    EXPECT_EQ(paths_.count(), 0);
    ASSERT_EQ(paths_.entries().size(), 1u);
    EXPECT_EQ(paths_.entries()[0].useCount, 0);
    paths_.AddRecPath(a);
    EXPECT_EQ(paths_.count(), 1);
    EXPECT_EQ(paths_.entries().size(), 1u);
}

TEST_F(RecPathsTest, PathsThatNameNoUnitAreIgnoredAndAShareNeedsAShareName)
{
    for (const char* p : {"", "ab", "rec/relative"}) {
        paths_.AddRecPath(QString::fromLatin1(p));
        paths_.RemoveRecPath(QString::fromLatin1(p));
        EXPECT_EQ(paths_.count(), 0) << p;
    }
    EXPECT_THROW(paths_.AddRecPath(QStringLiteral("\\\\nas")), std::invalid_argument);
    EXPECT_EQ(paths_.count(), 0);
}

TEST_F(RecPathsTest, ShareEntriesKeepTheLoginInMemoryAndNeverLogIt)
{
    // Same share, written with other case and other credentials: one unit.
    paths_.AddRecPath(QStringLiteral("\\\\nas\\rec\\cam1"), QStringLiteral("op"), QStringLiteral("s3cret"));
    paths_.AddRecPath(QStringLiteral("\\\\bob:hidden@NAS\\REC\\cam2"));
    ASSERT_EQ(paths_.count(), 1);
    const auto& e = paths_.entries()[0];
    EXPECT_EQ(e.unit, QStringLiteral("\\\\nas\\rec"));
    EXPECT_EQ(e.pathText, QStringLiteral("\\\\nas\\rec\top@s3cret"));
    EXPECT_EQ(e.useCount, 2);
    // A mounted share measures through its mount point, with no error line.
    const auto share = mrv::recording::GetFreeShare(e.pathText);
    ASSERT_TRUE(share.has_value());
    EXPECT_GT(*share, 0.0);
    EXPECT_LE(*share, 1.0);
    for (const Line& l : lines_)
        EXPECT_NE(l.flag, 1) << l.text.toStdString();

    // A share without a mount point: one error line naming the share only,
    // and no figure at all (not a full unit).
    paths_.AddRecPath(QStringLiteral("\\\\other\\vid\\x"), QStringLiteral("op"), QStringLiteral("s3cret"));
    EXPECT_EQ(paths_.count(), 2);
    QString why;
    EXPECT_FALSE(mrv::recording::GetFreeShare(paths_.entries()[1].pathText, &why).has_value());
    EXPECT_FALSE(why.isEmpty());
    int errors = 0;
    for (const Line& l : lines_) {
        EXPECT_FALSE(l.text.contains(QStringLiteral("s3cret")) || l.text.contains(QStringLiteral("hidden")))
            << l.text.toStdString();
        if (l.flag == 1) {
            ++errors;
            EXPECT_EQ(l.msg, 1049);
            EXPECT_TRUE(l.text.contains(QStringLiteral("\\\\other\\vid"))) << l.text.toStdString();
        }
    }
    EXPECT_EQ(errors, 1);
    paths_.RemoveRecPath(QStringLiteral("\\\\NAS\\rec\\cam1"));
    paths_.RemoveRecPath(QStringLiteral("\\\\nas\\rec\\cam2"));
    EXPECT_EQ(paths_.count(), 1);
    EXPECT_EQ(paths_.entries()[0].unit, QStringLiteral("\\\\other\\vid"));
}

TEST_F(RecPathsTest, DebugLinesNameTheRecordingFolderAndTheUnitItLiesOn)
{
    // "Removing path: /" read as the deletion of the root folder: every line
    // names the folder and its mount point or share, never a login.
    const QString folder = home_.filePath("rec/cam1");
    const QString unit = RecPaths::MountPointOf(folder);
    paths_.AddRecPath(folder + QStringLiteral("/"));
    paths_.RemoveRecPath(folder + QStringLiteral("/"));
    paths_.AddRecPath(QStringLiteral("\\\\bob:hidden@nas\\rec\\cam2"));
    paths_.RemoveRecPath(QStringLiteral("\\\\nas\\rec\\cam2"));
    QStringList texts;
    for (const Line& l : lines_)
        if (!l.text.startsWith(QStringLiteral("Total paths")) && !l.text.startsWith(QStringLiteral("New path")))
            texts << l.text;
    const QString local = folder + QStringLiteral(" on mount point ") + unit;
    const QString share = QStringLiteral("\\\\nas\\rec\\cam2 on share \\\\nas\\rec");
    EXPECT_EQ(texts, (QStringList{"Adding " + local, "Removing path: " + local, "Removed path: " + local,
                                  "Adding " + share, "Removing path: " + share, "Removed path: " + share}));
}

TEST(RecPathsHelpers, ShareKeySplitsAtTheLastTabAndAt)
{
    QString root, user, password;
    mrv::recording::SplitShareKey(QStringLiteral("\\\\s\\r\tdom\\op@p@ss"), &root, &user, &password);
    EXPECT_EQ(root, QStringLiteral("\\\\s\\r"));
    EXPECT_EQ(user, QStringLiteral("dom\\op@p"));
    EXPECT_EQ(password, QStringLiteral("ss"));
}

TEST(RecPathsHelpers, IniStringIsTrimmedAndCut)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("x.ini");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Cam]\nName =   front door  \n");
    f.close();
    QString v;
    EXPECT_EQ(mrv::recording::GetIniString("cam", "name", "?", &v, 256, file), 10);
    EXPECT_EQ(v, QStringLiteral("front door"));
    EXPECT_EQ(mrv::recording::GetIniString("cam", "name", "?", &v, 6, file), 5);
    EXPECT_EQ(v, QStringLiteral("front"));
    EXPECT_EQ(mrv::recording::GetIniString("cam", "none", "dflt", &v, 256, file), 4);
}

// The free space a unit reports is what this process can write there: a
// writer that may fill the blocks a file system keeps for root finds that
// room counted, so the check before a recording and the writes agree on
// when the unit is full.
TEST(RecUnitSpace, TheFreeSpaceIsWhatTheProcessCanWrite)
{
    const QString unit = mrv::test::tmpfsMount();
    if (unit.isEmpty()) {
        QTemporaryDir outside; // the image and the mount point, gone with the test
        mrv::test::rerunOnExt4(outside.filePath(QStringLiteral("unit")), outside.filePath(QStringLiteral("unit.img")),
                               48, 20);
        return;
    }
    double freeBytes = 0, totalBytes = 0;
    ASSERT_TRUE(mrv::recording::GetPathSpace(unit, &freeBytes, &totalBytes));
    ASSERT_GT(freeBytes, 16.0 * 1024 * 1024);
    // All that is said to be free, less room for the file's own blocks,
    // fits; then hardly any more does.
    constexpr qint64 kSlack = 512 * 1024;
    const int fd = ::open(QFile::encodeName(unit + QStringLiteral("/fill")).constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    const QByteArray block(1024 * 1024, 'x');
    const auto fill = [&](qint64 bytes) {
        while (bytes > 0) {
            const ssize_t n = ::write(fd, block.constData(), static_cast<size_t>(std::min<qint64>(bytes, block.size())));
            if (n <= 0)
                return false;
            bytes -= n;
        }
        return ::fsync(fd) == 0;
    };
    EXPECT_TRUE(fill(static_cast<qint64>(freeBytes) - kSlack)) << "said free: " << freeBytes << " errno " << errno;
    EXPECT_FALSE(fill(4 * kSlack)) << "written beyond the free space said: " << freeBytes;
    ::close(fd);
    ASSERT_TRUE(mrv::recording::GetPathSpace(unit, &freeBytes, &totalBytes));
    EXPECT_LT(freeBytes, 4.0 * kSlack);
}

} // namespace
