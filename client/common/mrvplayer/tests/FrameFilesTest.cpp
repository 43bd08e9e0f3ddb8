// Snapshot and printed-frame files of the picture a camera control shows,
// and the page a printed frame makes (read back from a PDF with poppler's
// pdftotext and pdfimages).
#include "desktoptest/DesktopTest.h"
#include "mrvplayer/FramePage.h"
#include "mrvplayer/FrameFiles.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>

using namespace mrv::player;

namespace {

// A picture as GetCurrentImage(1) gives it: 44 header bytes, then rows of
// B, G, R without padding, the top row first; the top half red, the bottom
// half blue.
QByteArray picture(int width, int height)
{
    // Filled with zeros, so the green bytes and the header fields not set below need no code.
    QByteArray bytes(44 + width * height * 3, '\0');
    char* h = bytes.data();
    // The fields of a 40-byte bitmap info header, little-endian: its size at 0, width at 4, height
    // at 8, planes at 12, bits per pixel at 14, image size at 20. The last 4 of the 44 bytes stay
    // zero.
    qToLittleEndian<qint32>(40, h);
    qToLittleEndian<qint32>(width, h + 4);
    qToLittleEndian<qint32>(height, h + 8);
    qToLittleEndian<quint16>(1, h + 12);
    qToLittleEndian<quint16>(24, h + 14);
    qToLittleEndian<quint32>(static_cast<quint32>(width * height * 3), h + 20);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Without padding, pixel (2, 1) of a picture 5 wide starts at 44 + (5 + 2) * 3 = 65.
            char* p = h + 44 + (y * width + x) * 3;
            const bool top = y < height / 2;
            p[0] = static_cast<char>(top ? 0 : 255);
            p[2] = static_cast<char>(top ? 255 : 0);
        }
    return bytes;
}

// Turns one picture into both kinds of file, checks the bitmap's header fields in the raw bytes,
// then decodes both files to show that the row order survived.
TEST(FrameFiles, BitmapAndJpeg)
{
    mrv::desktoptest::ensureApp();
    // 5 pixels a row: the bitmap's rows are padded to 16 bytes.
    for (const QSize size : {QSize(5, 4), QSize(64, 48)}) {
        SCOPED_TRACE(size.width());
        const QByteArray in = picture(size.width(), size.height());
        const QByteArray bmp = FrameFiles::BitmapFile(in);
        ASSERT_TRUE(bmp.startsWith("BM"));
        // The file header keeps the length of the whole file at byte 2.
        EXPECT_EQ(qFromLittleEndian<quint32>(bmp.constData() + 2), static_cast<quint32>(bmp.size()));
        // The info header follows the 14 bytes of the file header and has the height at its byte
        // 8. A negative height marks a bitmap whose top row is stored first.
        EXPECT_EQ(qFromLittleEndian<qint32>(bmp.constData() + 14 + 8), -size.height());
        // Each row is rounded up to a multiple of 4 bytes. 5 pixels take 15 bytes, padded to 16,
        // so the 5 x 4 file has 54 + 64 = 118 bytes; 64 pixels take 192 and need no padding.
        EXPECT_EQ(bmp.size(), 54 + (size.width() * 3 + 3) / 4 * 4 * size.height());
        const QByteArray jpeg = FrameFiles::JpegFile(in);
        ASSERT_TRUE(jpeg.startsWith("\xFF\xD8"));
        // Both files show the picture the same way up: red on top.
        for (const QByteArray& file : {bmp, jpeg}) {
            const QImage image = QImage::fromData(file);
            ASSERT_EQ(image.size(), size);
            // Bounds instead of exact colours, because JPEG is lossy.
            EXPECT_GT(qRed(image.pixel(0, 0)), 200);
            EXPECT_LT(qBlue(image.pixel(0, 0)), 60);
            EXPECT_GT(qBlue(image.pixel(0, size.height() - 1)), 200);
        }
    }
    // No picture, no file.
    QByteArray shortRows = picture(8, 8);
    // One byte short of 8 * 8 * 3 = 192, so the header promises more pixels than follow it.
    shortRows.chop(1);
    for (const QByteArray& bad : {QByteArray(), QByteArray(44, '\0'), shortRows}) {
        EXPECT_TRUE(FrameFiles::BitmapFile(bad).isEmpty());
        EXPECT_TRUE(FrameFiles::JpegFile(bad).isEmpty());
    }
}

// Checks how a path selects the kind of file, then that replacing swaps the whole contents and
// reports a failure through both its result and the error text.
TEST(FrameFiles, PathsAndReplacing)
{
    // The rows pin the rule to the last three letters, in any case and with no dot needed: "abmp"
    // is a bitmap path, "a.bmp.jpg" is not.
    const std::pair<const char*, bool> paths[] = {{"a.bmp", true}, {"a.BMP", true}, {"Frame17.Bmp", true},
                                                  {"abmp", true},  {"a.jpg", false}, {"Frame17", false},
                                                  {"a.bmp.jpg", false}};
    for (auto [path, bitmap] : paths)
        EXPECT_EQ(FrameFiles::IsBitmapPath(QString::fromLatin1(path)), bitmap) << path;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Frame17.jpg"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old picture");
    old.close();
    QString error;
    ASSERT_TRUE(FrameFiles::ReplaceFile(path, "new", &error)) << error.toStdString();
    // Opened again by name, so it reads what now stands at the path.
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "new");
    old.close();
    // A file that cannot be made leaves nothing and says why.
    EXPECT_FALSE(FrameFiles::ReplaceFile(dir.filePath(QStringLiteral("missing/x.bmp")), "new", &error));
    EXPECT_TRUE(error.contains(QStringLiteral("x.bmp")));
}

// Each row starts with an existing file of known contents, so a write can be told from a file left
// alone. The result and `written` are separate answers: having nothing to write yet is a success
// without a write, while a failed encoding is an error.
TEST(Snapshot, WhatIsWritten)
{
    mrv::desktoptest::ensureApp();
    // Only the markers at both ends are JPEG; what lies between cannot be decoded. It can
    // therefore reach the file only as a plain copy of the bytes.
    const QByteArray stored("\xFF\xD8 stored frame \xFF\xD9");
    struct Case {
        const char* name;
        const char* file;
        // As the rows fill it: whether the recording is JPEG, its stored bytes, the current
        // picture, and a width that is 0 while none is known.
        FrameFiles::SnapshotSource source;
        bool ok, written;
        const char* starts; // the file's first bytes afterwards
    };
    // In the last row 50 bytes of 'x' pose as a picture: longer than the 44-byte header, but with
    // size fields that cannot match the 6 bytes after it.
    const Case cases[] = {
        // A JPEG recording's bytes whatever the name, byte for byte.
        {"stored JPEG", "Frame17.bmp", {true, stored, {}, 0}, true, true, "\xFF\xD8 stored"},
        {"JPEG recording without bytes", "Frame17.jpg", {true, {}, {}, 0}, true, false, "old"},
        {"bitmap", "Frame17.BMP", {false, {}, picture(8, 6), 8}, true, true, "BM"},
        {"no extension is JPEG", "Frame17", {false, {}, picture(8, 6), 8}, true, true, "\xFF\xD8"},
        {"no width yet", "Frame17.jpg", {false, {}, picture(8, 6), 0}, true, false, "old"},
        // The encoder fails: the old file stays whole.
        {"failed encoding", "Frame17.jpg", {false, {}, QByteArray(50, 'x'), 8}, false, false, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row, so that no row finds the file of an earlier one.
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old file");
        f.close();
        // Starts as true, so a row that expects false shows that the call cleared it.
        bool written = true;
        QString error;
        EXPECT_EQ(FrameFiles::WriteSnapshot(path, c.source, &written, &error), c.ok);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(error.isEmpty(), c.ok);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray now = f.readAll();
        EXPECT_TRUE(now.startsWith(c.starts)) << now.left(12).toHex().toStdString();
        // Only the first row gets here. Its file must equal the stored bytes to the end, not just
        // start like them.
        if (c.source.jpegRecording && c.written) {
            EXPECT_EQ(now, stored);
        }
    }
}

// Runs a poppler tool on the file; its standard output.
QString poppler(const QString& tool, const QStringList& arguments)
{
    QProcess p;
    p.start(tool, arguments);
    // EXPECT and not ASSERT, whose bare return does not compile in a function that returns a
    // value.
    EXPECT_TRUE(p.waitForFinished(60000)) << tool.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << tool.toStdString() << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Paints each page into a PDF, compares the returned layout in millimetres, then has outside tools
// read back the text and the image that were really printed.
TEST(Printing, FramePage)
{
    mrv::desktoptest::ensureApp();
    // 60 numbered words and an end mark: 9 * 6 + 51 * 7 + 8 = 419 characters. The numbers let a
    // failure name the word that was lost.
    QString longText;
    for (int i = 1; i <= 60; ++i)
        longText += QStringLiteral("word%1 ").arg(i);
    longText += QStringLiteral("lastword");
    struct Case {
        const char* name;
        QString fileName;
        QSize picture;
        QString description;
        bool centred; // else the caption starts at 10 mm
    };
    const Case cases[] = {
        {"short caption, no description", QStringLiteral("cam1"), {320, 240}, {}, true},
        {"wide caption, one-line description", QString(70, QLatin1Char('f')), {320, 240}, QStringLiteral("a note"), false},
        // Longer than 255 characters: every word prints, over several lines.
        {"long description", QStringLiteral("cam1"), {320, 240}, longText, true},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
        FramePage page;
        page.dateLabel = QStringLiteral("Date");
        page.timeLabel = QStringLiteral("Time");
        page.fileLabel = QStringLiteral("File");
        page.fileReferenceLabel = QStringLiteral("Recording");
        page.frameLabel = QStringLiteral("Frame");
        page.descriptionLabel = QStringLiteral("Description");
        page.date = QStringLiteral("Friday, 18 December 2026");
        page.time = QStringLiteral("00:30:00");
        page.fileName = c.fileName;
        page.frame = 17;
        page.picture = QImage(c.picture, QImage::Format_RGB888);
        page.picture.fill(QColor(90, 90, 90));
        page.description = c.description;
        FramePageLayout layout;
        {
            // The inner block ends the painter first and the writer after it, which completes the
            // PDF before the tools open it.
            QPdfWriter writer(pdf);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            // The page has 300 dots per inch while the picture is sized at 96, so the layout in
            // millimetres must not follow the device's resolution.
            writer.setResolution(300);
            QPainter painter(&writer);
            layout = PaintFramePage(painter, page);
        }
        // 320 pixels at 96 dots per inch: 84.7 mm, starting 57.7 mm in.
        EXPECT_NEAR(layout.pictureWidth, 84.67, 0.01);
        // Half the width, 42.33, to the left of the 100 mm centre line gives 57.67.
        EXPECT_NEAR(layout.pictureLeft, 57.67, 0.01);
        // The 70 letters make the caption too wide to be centred, so it starts at the fixed left
        // edge.
        if (c.centred)
            EXPECT_NEAR(layout.captionLeft + layout.captionWidth / 2, 100, 0.01);
        else
            EXPECT_EQ(layout.captionLeft, 10);

        // simplified() turns line breaks into single spaces, so a phrase still matches when it was
        // wrapped.
        const QString text = poppler(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).simplified();
        // The labels go in as "Date" or "File" and must come out in capitals with a colon.
        for (const QString& expected :
             {QStringLiteral("DATE: Friday, 18 December 2026"), QStringLiteral("TIME: 00:30:00"),
              QStringLiteral("FILE: ") + c.fileName, QStringLiteral("FRAME: 17"), QStringLiteral("DESCRIPTION:")})
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << " in " << text.toStdString();
        // Word by word, because a long description is broken over lines; an empty one gives no
        // words to check.
        for (const QString& word : c.description.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            EXPECT_TRUE(text.contains(word)) << word.toStdString();
        const QString images = poppler(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        // Matches a listing row of page 1 with an image 320 wide and 240 high: the picture goes
        // into the PDF with its own pixels, not resampled to the page's resolution.
        EXPECT_TRUE(images.contains(QRegularExpression(QStringLiteral("\\n\\s*1\\s+\\d+\\s+image\\s+320\\s+240\\s"))))
            << images.toStdString();
    }
}

} // namespace
