// The 80-byte metadata record of a recording, byte by byte.
#include "recording/RecFile.h"

#include "camera/C_DBCam.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>

using namespace mrv::recording;

namespace {

// A file that can't be opened reads as an empty array, the same as an empty file, so the tests
// check the size before they index into the bytes.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(RecFile, LayoutIsLittleEndianAndPacked)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("rec1.rec");
    // 2024-01-10 12:00 is the day number 45301.5.
    ASSERT_TRUE(WriteRECFile(path, 45301.5, QStringLiteral("Entrée nord"), 2, 1, QStringLiteral("site A"), 0, -1));
    const QByteArray b = readAll(path);
    ASSERT_EQ(b.size(), 80);
    // Plain char may be signed: without the cast the byte 0xFF would compare as -1, not 255.
    const auto u = [&](int at) { return static_cast<unsigned char>(b[at]); };
    EXPECT_EQ(u(0), 2);
    EXPECT_EQ(u(1), 0);
    // Windows-1252 text, blank-padded to 48 bytes: 11 bytes then 37 blanks.
    EXPECT_EQ(b.mid(2, 11), QByteArray("Entr\xE9" "e nord"));
    // The blanks run from 2 + 11 = 13 up to 50, where the next field starts.
    EXPECT_EQ(b.mid(13, 37), QByteArray(37, ' '));
    EXPECT_EQ(u(50), 1);
    EXPECT_EQ(u(51), 0);
    std::int64_t cad = 0;
    // Copied in host byte order, so the comparison holds on a little-endian machine. The day
    // number is stored in ten-thousandths: 45301.5 * 10000 = 453015000.
    std::memcpy(&cad, b.constData() + 52, 8);
    EXPECT_EQ(cad, 453015000LL);
    EXPECT_EQ(b.mid(60, 16), QByteArray("site A          "));
    EXPECT_EQ(u(76), 0);
    EXPECT_EQ(u(77), 0);
    // The expiry of -1 is a two-byte integer in two's complement, hence FF FF.
    EXPECT_EQ(u(78), 0xFF);
    EXPECT_EQ(u(79), 0xFF);
    const auto back = ReadRECFile(path);
    ASSERT_TRUE(back.has_value());
    // Reading drops the blank padding and decodes the text again, so the caller gets back what was
    // written.
    EXPECT_EQ(back->nmx, QStringLiteral("Entrée nord"));
    EXPECT_EQ(back->rs, QStringLiteral("site A"));
    EXPECT_DOUBLE_EQ(back->cadtime, 45301.5);
    EXPECT_EQ(back->whenexpired, -1);
}

TEST(RecFile, LongTextsAreCutAndARewriteReplacesTheRecordInPlace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("r.rec");
    const QString sixty = QString(60, QLatin1Char('d'));
    // Both texts are too long for their fields: 60 characters for 48 bytes and 20 for 16. Uncut,
    // they would push the fields behind them out of place.
    ASSERT_TRUE(WriteRECFile(path, -45301.25, sixty, 1, 0, QString(20, QLatin1Char('r')), 1, 3));
    QByteArray b = readAll(path);
    ASSERT_EQ(b.size(), 80);
    EXPECT_EQ(b.mid(2, 48), QByteArray(48, 'd'));
    EXPECT_EQ(b.mid(60, 16), QByteArray(16, 'r'));
    std::int64_t cad = 0;
    std::memcpy(&cad, b.constData() + 52, 8);
    EXPECT_EQ(cad, -453012500LL); // a UTC expiry keeps its sign
    // The second write must leave nothing of the first: the size stays 80, and "short" plus 43
    // blanks covers all 48 old letters. A null text becomes 16 blanks.
    ASSERT_TRUE(WriteRECFile(path, 0, QStringLiteral("short"), 1, 0, {}, 0, 0));
    b = readAll(path);
    ASSERT_EQ(b.size(), 80);
    EXPECT_EQ(b.mid(2, 48), QByteArray("short") + QByteArray(43, ' '));
    EXPECT_EQ(b.mid(60, 16), QByteArray(16, ' '));
}

TEST(RecFile, AnUnwritablePathIsReportedAndAMissingFileReadsAsNone)
{
    QTemporaryDir dir;
    // The writer doesn't create missing folders; it returns false.
    EXPECT_FALSE(WriteRECFile(dir.filePath("no/such/folder/x.rec"), 1, "x", 1, 0, "", 0, 0));
    EXPECT_FALSE(ReadRECFile(dir.filePath("missing.rec")).has_value());
}

TEST(RecFile, ALinkInTheFilesPlaceIsNotFollowed)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("victim");
    {
        // The inner scope closes the file, so its bytes are on disk before the link is made and
        // read through.
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    const QString rec = dir.filePath("cam1_0001.rec");
    // The existing file comes first, the name of the new link second.
    ASSERT_TRUE(QFile::link(target, rec));
    EXPECT_FALSE(WriteRECFile(rec, 1, "x", 1, 0, "", 0, 0));
    EXPECT_EQ(readAll(target), QByteArray("keep me"));
    // A dangling link is not followed to create its target either.
    const QString dangling = dir.filePath("cam1_0002.rec");
    ASSERT_TRUE(QFile::link(dir.filePath("made"), dangling));
    EXPECT_FALSE(WriteRECFile(dangling, 1, "x", 1, 0, "", 0, 0));
    EXPECT_FALSE(QFile::exists(dir.filePath("made")));
}

// The files beside a recording are read by name in a folder every member
// may change. What a member puts under the name instead is not read: a
// link to another recording's file, nor a pipe (here with a writer that
// offers a whole record; without one, the open would wait for good).
TEST(RecFile, ItsReadersTakeNeitherALinkNorAPipeForTheFile)
{
    // Each reader is paired with the writer of its own format. The genuine file must be accepted
    // first, so a later refusal comes from the kind of file and not from its contents.
    const struct {
        const char* what;
        std::function<bool(const QString&)> write, read;
    } readers[] = {
        {"the recording's record", [](const QString& p) { return WriteRECFile(p, 1, "x", 1, 0, "", 0, 0); },
         [](const QString& p) { return ReadRECFile(p).has_value(); }},
        {"the camera definition",
         [](const QString& p) {
             mrv::brennix::C_DBCam cam;
             return cam.SaveToFile(p) == 0;
         },
         [](const QString& p) {
             mrv::brennix::C_DBCam cam;
             return cam.LoadFromFile(p) == 0;
         }},
    };
    for (const auto& r : readers) {
        SCOPED_TRACE(r.what);
        QTemporaryDir dir;
        const QString genuine = dir.filePath("other.file"), link = dir.filePath("linked.file"),
                      pipe = dir.filePath("piped.file");
        ASSERT_TRUE(r.write(genuine));
        ASSERT_TRUE(r.read(genuine));
        ASSERT_TRUE(QFile::link(genuine, link));
        EXPECT_FALSE(r.read(link));
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0660), 0);
        // Opened for both directions, the pipe needs no other end to open on Linux, and O_NONBLOCK
        // keeps the write below from hanging.
        const int writer = ::open(QFile::encodeName(pipe).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        const QByteArray whole = readAll(genuine);
        ASSERT_EQ(::write(writer, whole.constData(), std::size_t(whole.size())), whole.size());
        // The writer is still open here, so a reader that did take the pipe would find the whole
        // record waiting and succeed.
        EXPECT_FALSE(r.read(pipe));
        ::close(writer);
    }
}

} // namespace
