// The RIFF builders against the bytes they leave in a file.
#include "avi/CChunk.h"
#include "avi/CList.h"
#include "avi/RiffFile.h"
#include "avi/mAVIDecs.h"

#include "mrv/platform/ComError.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>

namespace {

using namespace mrv::avi;

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// A plain file for the writer, which the test reads back at any time.
int plain(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

QByteArray le32(std::uint32_t v)
{
    QByteArray b;
    putU32(b, v);
    return b;
}

TEST(RiffCodes, MakeFourCCPadsAndCuts)
{
    EXPECT_EQ(MakeFourCC("AVI"), 0x20495641u); // "AVI "
    EXPECT_EQ(MakeFourCC("movie"), MakeFourCC("movi"));
    EXPECT_EQ(MakeFourCC(""), 0x20202020u);
    EXPECT_EQ(FourCCText(MakeFourCC("00dc")), "00dc");
    // Characters beyond ASCII take their Windows-1252 byte.
    EXPECT_EQ(MakeFourCC(QString::fromUtf8("\xe2\x82\xac")) & 0xFF, 0x80u);
}

TEST(RiffChunks, OddDataIsPaddedAndCountedEven)
{
    QTemporaryDir dir;
    RiffFile f;
    ASSERT_TRUE(f.Open(plain(dir.filePath("a.riff")), dir.filePath("a.riff")));
    auto chunk = std::make_shared<CChunk>("abcd");
    chunk->AddData("xyz");
    EXPECT_EQ(chunk->Length(), 4);
    CList list("LST1");
    list.AddChunk(chunk);
    EXPECT_EQ(list.Length(), 4 + 12);
    list.Flush(f);
    f.Close();
    EXPECT_EQ(fileBytes(dir.filePath("a.riff")),
              QByteArray("LIST") + le32(16) + "LST1" + "abcd" + le32(3) + QByteArray("xyz\0", 4));
}

TEST(RiffChunks, EmptyChunkWritesItsHeaderAlone)
{
    QTemporaryDir dir;
    RiffFile f;
    ASSERT_TRUE(f.Open(plain(dir.filePath("e.riff")), dir.filePath("e.riff")));
    CChunk chunk("00dc");
    chunk.AddData("ab");
    chunk.Reset();
    chunk.Flush(f);
    f.Close();
    EXPECT_EQ(fileBytes(dir.filePath("e.riff")), QByteArray("00dc") + le32(0));
}

TEST(RiffLists, FreedChildStaysCountedAndSecondFlushRewritesHeaderOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("l.riff");
    RiffFile f;
    ASSERT_TRUE(f.Open(plain(path), path));
    auto root = std::make_shared<CList>();
    root->setIsRIFF(true);
    auto movi = std::make_shared<CList>("movi");
    root->AddList(movi);
    root->Flush(f);
    auto chunk = std::make_shared<CChunk>("00dc");
    chunk->setFreeMem(true);
    chunk->AddData("12345");
    movi->AddChunk(chunk);
    EXPECT_EQ(movi->Length(), 4 + 8 + 6);
    movi->Flush(f);
    EXPECT_EQ(movi->ItemCount(), 0u);
    EXPECT_EQ(movi->Length(), 18);
    const std::int64_t end = f.Pos();
    movi->Flush(f); // header in place, nothing else
    EXPECT_EQ(f.Pos(), end);
    root->Flush(f);
    f.Close();
    const QByteArray b = fileBytes(path);
    EXPECT_EQ(b.size(), 12 + 12 + 14);
    EXPECT_EQ(b, QByteArray("RIFF") + le32(4 + 18 + 8) + "AVI " + "LIST" + le32(18) + "movi" + "00dc" + le32(5) +
                     QByteArray("12345\0", 6));
}

TEST(RiffLists, AppendedChildrenLeaveTheHeaderToTheLastFlush)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.riff");
    RiffFile f;
    ASSERT_TRUE(f.Open(plain(path), path));
    auto root = std::make_shared<CList>();
    root->setIsRIFF(true);
    root->Flush(f);
    auto movi = std::make_shared<CList>("movi");
    root->AddList(movi);
    auto chunk = std::make_shared<CChunk>("00dc");
    chunk->setFreeMem(true);
    for (const char* data : {"ab", "cde"}) {
        chunk->Reset();
        chunk->AddData(data);
        movi->AddChunk(chunk);
        movi->FlushAppended(f);
    }
    EXPECT_EQ(movi->ItemCount(), 0u);
    EXPECT_EQ(movi->Length(), 4 + 10 + 12);
    // Until the last flush the file keeps the sizes it had when the list began.
    EXPECT_EQ(fileBytes(path).mid(16, 4), le32(4 + 10));
    root->Flush(f);
    f.Close();
    EXPECT_EQ(fileBytes(path), QByteArray("RIFF") + le32(4 + 8 + 26) + "AVI " + "LIST" + le32(26) + "movi" + "00dc" +
                                   le32(2) + "ab" + "00dc" + le32(3) + QByteArray("cde\0", 4));
}

TEST(RiffChunks, UpdatedDataIsRewrittenInPlace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("u.riff");
    RiffFile f;
    ASSERT_TRUE(f.Open(plain(path), path));
    CList list("hdrl");
    auto head = std::make_shared<CChunk>("avih");
    head->AddData(le32(1));
    list.AddChunk(head);
    list.Flush(f);
    auto tail = std::make_shared<CChunk>("junk");
    tail->AddData("zz");
    list.AddChunk(tail);
    head->UpdateData(le32(7));
    head->UpdateData("toolong"); // a different size is ignored
    list.Flush(f);
    EXPECT_EQ(f.Pos(), 12 + 12 + 10 + 1);
    f.Close();
    EXPECT_EQ(fileBytes(path), QByteArray("LIST") + le32(4 + 12 + 10) + "hdrl" + "avih" + le32(4) + le32(7) + "junk" +
                                   le32(2) + "zz");
}

TEST(RiffChunks, DataReplacedBeforeTheFirstWriteFails)
{
    QTemporaryDir dir;
    RiffFile f;
    ASSERT_TRUE(f.Open(plain(dir.filePath("n.riff")), dir.filePath("n.riff")));
    CChunk chunk("strh");
    chunk.AddData("ab");
    chunk.UpdateData("cd");
    EXPECT_THROW(chunk.Flush(f), mrv::platform::ComError);
}

// Small writes are held back and large ones go out at once; whatever the
// mix, the file holds every byte in order, Pos counts the held ones, and a
// seek back overwrites in place.
TEST(RiffFiles, HeldAndDirectWritesLandInOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("w.riff");
    RiffFile f;
    ASSERT_TRUE(f.Open(plain(path), path));
    QByteArray expected;
    const auto bytes = [](qsizetype n, char c) { return QByteArray(n, c); };
    // Sizes around the point where writes stop being held, and enough small
    // ones for the held bytes to go out by themselves.
    for (const qsizetype n : {8, 4095, 4096, 3, 70000, 1, 20000, 5}) {
        const QByteArray b = bytes(n, static_cast<char>('a' + expected.size() % 26));
        f.Write(b);
        expected += b;
        ASSERT_EQ(f.Pos(), expected.size() + 1);
    }
    for (int i = 0; i < 20000; ++i) {
        f.WriteU32(static_cast<std::uint32_t>(i));
        expected += le32(static_cast<std::uint32_t>(i));
    }
    EXPECT_EQ(f.Size(), expected.size());
    f.Seek(9);
    f.WriteU32(0x64636230); // "0bcd"
    expected.replace(8, 4, "0bcd");
    EXPECT_EQ(f.Pos(), 13);
    f.Seek(expected.size() + 1);
    f.Write("end");
    expected += "end";
    f.Close();
    EXPECT_EQ(fileBytes(path), expected);
}

// A write the device refuses is raised: a large one at once, a held one
// when it goes out (at the latest by the flush before the file is closed).
TEST(RiffFiles, AWriteTheDeviceRefusesIsRaised)
{
    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    RiffFile f;
    ASSERT_TRUE(f.Open(::open("/dev/full", O_WRONLY | O_CLOEXEC), QStringLiteral("/dev/full")));
    f.Write("held");
    EXPECT_THROW(f.Flush(), mrv::platform::ComError);
    EXPECT_THROW(f.Write(QByteArray(100000, 'x')), mrv::platform::ComError);
    f.Close();
    EXPECT_THROW(f.Pos(), mrv::platform::ComError);
}

} // namespace
