// Codec configuration headers cut out of first access units: hand-made start
// code layouts, and what libx264 and libx265 write (read by mrvtool confighdr
// as an operator would check a camera's frame).
#include "desktoptest/DesktopTest.h"

#include "recording/ConfigHeader.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using mrv::brennix::ExtractConfigHeader;

// Spaces or other non-hex characters in the text are skipped by fromHex, not reported, so a typo
// in a table row silently yields a different frame and shifts the byte count expected beside it.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// Each row pairs a frame with the length of the prefix that must come back. Where a picture
// follows, that prefix stops before the picture's whole start code, including the leading zero of
// a four-byte code.
TEST(ConfigHeader, StartCodeLayouts)
{
    struct Case {
        const char* what;
        // Per the row labels: 0 JPEG, 1 MPEG-4, 2 H.263, 3 H.264, 4 MxPEG, 5 H.265. The same bytes
        // give a different result under another number, as the JPEG and MxPEG rows show.
        int codec;
        QByteArray frame;
        int bytes; // -1: none found
    };
    // The first row counts as 6 bytes for unit 67, 6 for unit 68, then the start code of 65, so
    // 12. In the AUD row a stray zero makes the third unit 7 bytes long, giving 6 + 6 + 7 = 19. An
    // MPEG-4 frame with a VOS but no plane counts whole.
    const Case cases[] = {
        {"H.264 SPS PPS IDR, four-byte codes", 3, hex("0000000167AA0000000168BB0000000165CC"), 12},
        {"H.264 three-byte IDR after SEI", 3, hex("0000000167AA0000000168BB0000000106DD00000165CC"), 18},
        {"H.264 AUD first", 3, hex("0000000109F00000000167AA000000000168BB00000165CC"), 19},
        {"H.264 three-byte codes throughout", 3, hex("00000167AA00000168BB00000101CC"), 10},
        {"H.264 non-IDR picture ends it too", 3, hex("0000000167AA0000000168BB0000000141CC"), 12},
        {"H.264 no PPS before the picture", 3, hex("0000000167AA0000000165CC0000000168BB"), -1},
        {"H.264 picture first", 3, hex("0000000165CC0000000167AA0000000168BB"), -1},
        {"H.264 no picture", 3, hex("0000000167AA0000000168BB"), -1},
        {"H.265 VPS SPS PPS SEI IDR_W_RADL", 5, hex("000000014001000000014201000000014401000000014E0100000001260100"), 24},
        {"H.265 IDR_N_LP", 5, hex("000000014001000000014201000000014401000001280100"), 18},
        {"H.265 CRA", 5, hex("0000000140010000000142010000000144010000012A0100"), 18},
        {"H.265 no VPS", 5, hex("00000001420100000001440100000001260100"), -1},
        {"MPEG-4 VOS without plane", 1, hex("000001B0AA"), 5},
        {"MPEG-4 VOS then plane", 1, hex("000001B0AA000001B6CC"), 5},
        {"MPEG-4 plane first", 1, hex("000001B6CC"), -1},
        {"MPEG-4 user data without VOS", 1, hex("000001B2AA000001B6CC"), -1},
        {"MPEG-4 user data, VOS, plane", 1, hex("000001B2AA000001B0BB000001B6CC"), 10},
        {"short H.264", 3, hex("0000"), -1},
        {"short H.265", 5, hex("00000001"), -1},
        {"JPEG", 0, hex("0000000167AA0000000168BB0000000165CC"), -1},
        {"H.263", 2, hex("000001B0AA000001B6CC"), -1},
        {"MxPEG", 4, hex("0000000167AA0000000168BB0000000165CC"), -1},
    };
    for (const Case& c : cases) {
        // The marker text shows that a failed call leaves the caller's buffer as it was.
        QByteArray header = "untouched";
        const bool found = ExtractConfigHeader(c.frame, header, c.codec);
        EXPECT_EQ(found, c.bytes >= 0) << c.what;
        if (c.bytes >= 0)
            EXPECT_EQ(header, c.frame.left(c.bytes)) << c.what;
        else
            EXPECT_EQ(header, "untouched") << c.what;
    }
}

// The first access unit of a one-frame encode, as the encoder wrote it.
QByteArray encode(const QTemporaryDir& dir, const QString& name, const QStringList& codecArgs, const QString& format)
{
    const QString out = dir.filePath(name);
    // One frame makes the file a single access unit. yuv420p is set because testsrc delivers RGB,
    // from which the encoder could otherwise choose another chroma format.
    QStringList args{"-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=320x240:r=25", "-frames:v", "1",
                     "-pix_fmt", "yuv420p"};
    args << codecArgs << "-f" << format << out;
    QProcess p;
    p.start("ffmpeg", args);
    // An ffmpeg that does not start, hangs or fails gives an empty array, which the caller asserts
    // against.
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return {};
    QFile f(out);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// NAL unit types of an Annex B frame in order (H.265 when `hevc`).
QList<int> nalTypes(const QByteArray& f, bool hevc)
{
    QList<int> types;
    // The bound keeps the type byte at i + 3 inside the array. A four-byte start code is matched
    // at its last three bytes.
    for (qsizetype i = 0; i + 3 < f.size(); ++i)
        if (f[i] == 0 && f[i + 1] == 0 && f[i + 2] == 1) {
            const auto b = static_cast<unsigned char>(f[i + 3]);
            // H.264 keeps the type in the low five bits, so 0x67 gives 7; H.265 keeps it in the
            // six bits above the lowest, so 0x40 gives 32.
            types << (hevc ? (b >> 1) & 0x3F : b & 0x1F);
            i += 3;
        }
    return types;
}

// The tool's byte count is checked against nalTypes, a separate scan of the same frame, so the
// expected cut needs no fixed length for the encoders' output.
TEST(ConfigHeader, EncoderFirstAccessUnitsThroughTheTool)
{
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
        GTEST_SKIP() << "ffmpeg missing";
    mrv::desktoptest::TestHome home;
    QTemporaryDir dir;
    struct Case {
        const char* what;
        QString file;
        QStringList args;
        QString format;
        int codec;
        bool hevc;
        // -1 for H.265, where any picture type will do and only the range is checked.
        int firstPicture; // the NAL type the header must end before
    };
    const Case cases[] = {
        {"libx264", "plain.h264", {"-c:v", "libx264"}, "h264", 3, false, 5},
        {"libx264 with AUD", "aud.h264", {"-c:v", "libx264", "-x264-params", "aud=1"}, "h264", 3, false, 5},
        {"libx265", "first.hevc", {"-c:v", "libx265", "-x265-params", "log-level=none"}, "hevc", 5, true, -1},
    };
    for (const Case& c : cases) {
        const QByteArray frame = encode(dir, c.file, c.args, c.format);
        ASSERT_FALSE(frame.isEmpty()) << c.what;
        const QList<int> types = nalTypes(frame, c.hevc);
        if (!c.hevc) {
            // What makes the fixed "two units" layout fail: SEI (and an AUD)
            // stand among the parameter sets.
            EXPECT_TRUE(types.contains(6)) << c.what;
            if (QString(c.what).contains("AUD")) {
                EXPECT_EQ(types.first(), 9) << c.what;
            }
        }
        const mrv::desktoptest::ToolRun r =
            home.tool({"confighdr", "--codec", QString::number(c.codec), dir.filePath(c.file)});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        ASSERT_TRUE(r.out.startsWith("found=1\n")) << c.what << r.out.toStdString();
        // toInt gives 0 for text that is no number, which the next assertion stops.
        const int bytes = r.out.section("bytes=", 1).trimmed().toInt();
        ASSERT_GT(bytes, 0) << c.what;
        const QByteArray header = frame.left(bytes);
        const QList<int> inHeader = nalTypes(header, c.hevc);
        if (c.hevc) {
            // 32, 33 and 34 are VPS, SPS and PPS.
            EXPECT_TRUE(inHeader.contains(32) && inHeader.contains(33) && inHeader.contains(34)) << c.what;
            // H.265 picture types lie below 32. The default 99 makes the check fail when nothing
            // follows the header.
            EXPECT_LT(nalTypes(frame.mid(bytes), true).value(0, 99), 32) << c.what;
        } else {
            // 7 is the SPS and 8 the PPS.
            EXPECT_TRUE(inHeader.contains(7) && inHeader.contains(8)) << c.what;
            EXPECT_EQ(nalTypes(frame.mid(bytes), false).value(0), c.firstPicture) << c.what;
        }
        // Other units may stay in the header, such as SEI or an AUD, but no picture: types 1 to 5
        // in H.264, below 32 in H.265.
        for (int t : inHeader)
            EXPECT_TRUE(c.hevc ? t >= 32 : (t < 1 || t > 5)) << c.what << " picture " << t << " in the header";
    }
    // A picture with no parameter sets in front: nothing found.
    QFile bare(dir.filePath("bare.h264"));
    ASSERT_TRUE(bare.open(QIODevice::WriteOnly));
    bare.write(hex("0000000165CC"));
    bare.close();
    const mrv::desktoptest::ToolRun r = home.tool({"confighdr", "--codec", "3", bare.fileName()});
    EXPECT_EQ(r.out, "found=0\nbytes=0\n");
}

} // namespace
