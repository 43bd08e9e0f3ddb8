// The segment cache's map and file, local file access by access mode, and
// share paths used through the mount points of config.ini.
#include "TestHome.h"

#include "files/C_File.h"
#include "files/C_FileCache.h"
#include "files/C_FileSystem.h"
#include "files/modNetShare.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace mrv::brennix;
using mrv::brennix::test::TestHome;
using Segment = C_FileCache::Segment;

namespace {

// ASSERT_TRUE returns from this helper alone, so a test whose file could not be opened still runs
// on and fails at its own checks. The QFile closes at the end of the scope, which puts the data on
// disk before the caller reads it. Folders are not created here; the caller makes them first.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

TEST(FileCacheTest, RangesMergeWhenTheyOverlapOrTouch)
{
    // A segment is a start and a length, so {1, 100} covers bytes 1 to 100. {101, 100} touches it
    // and the two become {1, 200}; {102, 100} leaves byte 101 out and stays apart. In the last
    // case {105, 200} reaches 304, bridging 100 to 109, 200 to 209 and 300 to 309 into 100 to 309,
    // a length of 210.
    struct Case {
        std::vector<Segment> added;
        // Expected in order of start, whatever the order of adding.
        std::vector<Segment> map;
    } cases[] = {
        {{{1, 100}, {101, 100}}, {{1, 200}}},
        {{{1, 100}, {102, 100}}, {{1, 100}, {102, 100}}},
        {{{1, 100}, {300, 100}, {150, 50}}, {{1, 100}, {150, 50}, {300, 100}}},
        {{{1, 100}, {200, 100}, {50, 300}}, {{1, 349}}},
        {{{200, 100}, {50, 10}}, {{50, 10}, {200, 100}}},
        {{{200, 100}, {50, 10}, {40, 10}}, {{40, 20}, {200, 100}}},
        {{{300, 10}, {100, 10}, {200, 10}, {105, 200}}, {{100, 210}}},
    };
    for (const auto& c : cases) {
        C_FileCache cache;
        for (const auto& s : c.added)
            cache.AddSegment(s);
        EXPECT_EQ(cache.segments(), c.map);
    }
    C_FileCache cache;
    cache.AddSegment({1, 100});
    // The whole range has to be there: 20 bytes from 90 end at 109, past the cached 100, so a
    // partly cached range counts as missing.
    EXPECT_TRUE(cache.IsSegmentInCache(1, 100));
    EXPECT_FALSE(cache.IsSegmentInCache(90, 20));
}

TEST(FileCacheTest, BytesComeBackFromTheirPositionsUntilCleared)
{
    TestHome home;
    C_FileCache cache;
    ASSERT_EQ(cache.StartFileCache(30000000), 1);
    const QString first = cache.cacheFilePath();
    EXPECT_TRUE(first.startsWith(home.path("tmp/")));
    EXPECT_TRUE(QFile::exists(first));
    // The later position is written first, so the file must hold data by position and not by order
    // of arrival. The "a" lies at 1000001, hence four bytes from 1000002 are "bcde".
    cache.CacheFileSegmentAt(1000001, QByteArray("abcdef"));
    cache.CacheFileSegmentAt(11, QByteArray("xyz"));
    // The buffer's size says how many bytes to read.
    QByteArray buf(4, '\0');
    cache.FileGetAt(1000002, buf);
    EXPECT_EQ(buf, QByteArray("bcde"));
    EXPECT_EQ(cache.SegmentCount(), 2);

    // A second cache of the same moment takes the next counter.
    C_FileCache other;
    other.StartFileCache(0);
    EXPECT_NE(other.cacheFilePath(), first);

    // Clear drops the map and the old file but leaves the cache started: a new file exists at once
    // under another name. EndFileCache is what removes the file without a successor.
    cache.Clear();
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_TRUE(QFile::exists(cache.cacheFilePath()));
    EXPECT_FALSE(cache.IsSegmentInCache(11, 1));
    const QString second = cache.cacheFilePath();
    cache.EndFileCache();
    EXPECT_FALSE(QFile::exists(second));
}

TEST(LocalFileTest, AccessModesWritesAndLines)
{
    TestHome home;
    const std::string path = home.path("f.txt").toStdString();
    C_File f;
    EXPECT_EQ(f.FileOpen(path, 9), 0); // no such access mode: nothing opened
    EXPECT_EQ(f.state(), 0);
    ASSERT_GT(f.FileOpen(path, AMWRITE + AMBINARY), 0); // created
    // Ten bytes with both line ends, the count FileGet reports further down from a buffer of 100.
    EXPECT_EQ(f.FilePut(QByteArray("one\r\ntwo\r\n")), 0);
    EXPECT_EQ(f.FileClose(), 0);
    EXPECT_EQ(f.FileClose(), 0);

    ASSERT_GT(f.FileOpen(path, AMINPUT), 0);
    QString line = QStringLiteral("unchanged");
    f.FileInputLine(line);
    EXPECT_EQ(line, QStringLiteral("one"));
    f.FileInputLine(line);
    EXPECT_EQ(line, QStringLiteral("two"));
    f.FileInputLine(line); // past the end: unchanged
    EXPECT_EQ(line, QStringLiteral("two"));

    ASSERT_GT(f.FileOpen(path, AMREAD), 0); // closes the text file first
    EXPECT_FALSE(f.FileEOF());
    QByteArray buf(100, '\0');
    EXPECT_EQ(f.FileGet(buf), 10); // the bytes there were, not the buffer's length
    EXPECT_TRUE(f.FileEOF());
    // Preset to a value the call would not produce by chance, so that an untouched output shows.
    std::int64_t date = 7;
    EXPECT_EQ(f.GetFrameIndexByDate(date), 0);
    EXPECT_EQ(date, 7);
    EXPECT_EQ(f.FileOpen(home.path("missing").toStdString(), AMREAD), -1);
    EXPECT_TRUE(f.FileEOF());
}

TEST(SharePathTest, SharesAreUsedThroughTheirMountPoints)
{
    TestHome home;
    QDir(home.root()).mkpath(QStringLiteral("mnt/video/cam1"));
    // The share is written in capitals here and asked for in small letters below: share names
    // match without regard to case.
    writeFile(home.path("config.ini"),
              QStringLiteral("[Shares]\r\n\\\\NAS\\Video=%1\r\n").arg(home.path("mnt/video")).toUtf8());
    writeFile(home.path("mnt/video/cam1/rec.dsc"), "descriptor");
    EXPECT_TRUE(modNetShare::IsShareConnected("\\\\nas\\video"));
    EXPECT_FALSE(modNetShare::IsShareConnected("\\\\nas\\other"));

    C_FileSystem files;
    // The user and password in front of the server name are left out when the share is looked up.
    EXPECT_TRUE(files.ExistFile("\\\\bob:pw@nas\\video\\cam1\\rec.dsc"));
    EXPECT_FALSE(files.ExistFile("\\\\nas\\other\\cam1\\rec.dsc"));
    C_File f;
    ASSERT_GT(f.FileOpen("\\\\nas\\video\\cam1\\rec.dsc", AMREAD), 0);
    EXPECT_EQ(f.FileLOF(), 10);
    f.FileClose();
    EXPECT_EQ(files.KillFile("\\\\nas\\video\\cam1\\rec.*"), 0);
    EXPECT_FALSE(QFile::exists(home.path("mnt/video/cam1/rec.dsc")));
    EXPECT_EQ(files.KillFile("\\\\nas\\video\\cam1\\rec.*"), -1); // nothing left to delete
}

// A folder under a share's mount point is named by its share, the deepest
// mount winning; any other folder stays as typed.
TEST(SharePathTest, FoldersUnderAMountPointAreNamedByTheirShare)
{
    TestHome home;
    const QString video = home.path("mnt/video");
    // Three traps in one file: a mount point ending in a slash, one mount inside another, and a
    // share with no mount point. The empty one would be a prefix of every path if it were not
    // passed over, and "/srv/rec" has to stay as typed.
    writeFile(home.path("config.ini"), QStringLiteral("[Shares]\r\n\\\\NAS\\Video=%1/\r\n\\\\NAS\\Deep=%1/deep\r\n"
                                                      "\\\\NAS\\Unused=\r\n")
                                           .arg(video)
                                           .toUtf8());
    const std::string mount = video.toStdString();
    // Blanks in front and a slash at the end go away, and the share is spelled as in config.ini. A
    // match must end at a folder boundary: "video2/cam1" begins with the text of the mount point
    // but is not under it.
    const struct {
        std::string typed;
        std::string stored;
    } cases[] = {
        {mount + "/cam1", "\\\\NAS\\Video\\cam1"},
        {"  " + mount + "/cam1/", "\\\\NAS\\Video\\cam1"},
        {mount, "\\\\NAS\\Video"},
        {mount + "/deep/a", "\\\\NAS\\Deep\\a"},
        {mount + "2/cam1", mount + "2/cam1"}, // another folder beside the mount
        {"/srv/rec", "/srv/rec"},
        {"\\\\NAS\\Video\\cam1", "\\\\NAS\\Video\\cam1"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(modNetShare::SharePathOf(c.typed), c.stored) << c.typed;
}

} // namespace
