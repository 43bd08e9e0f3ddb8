// The typed record file: packed record layouts, 1-based positions, reads at
// the end of a file and its error numbers.
#include "RecordingTestSupport.h"

#include "recording/CStennard.h"
#include "recording/RecordTypes.h"

#include "mrv/platform/ComError.h"

#include <gtest/gtest.h>

#include <vector>

using namespace mrv::brennix;
using namespace mrv::brennix::test;
using mrv::platform::ComError;

namespace {

// Gives the number of the ComError that f throws, or 0 when it throws nothing. Other exception
// types pass through and fail the test.
long errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ComError& e) {
        return e.number();
    }
    return 0;
}

} // namespace

TEST(TypedRecordFile, DescriptorHeaderAndItemHaveTheirPackedLayout)
{
    TestHome home;
    const std::string path = home.path("r.dsc").toStdString();
    DscHeader h;
    h.setName(QStringLiteral("Gate\u00e9")); // five characters, one outside ASCII
    h.timeBase = 1;
    h.videoFormat = VF_H264;
    // All eight bytes differ in both times, so a swapped or shifted byte can't go unnoticed.
    h.start = 0x0102030405060708;
    h.end = 0x1112131415161718;
    h.fpsValue = 25;
    h.fpsUnit = 's';
    h.totalFrames = 1000;
    h.sectionCount = 2;
    const DscItem item{12, 111, 222, 7, 3100};
    {
        CStennard f;
        f.FileOpen(path, kOpenWrite);
        // Positions count from 1: a new file stands at 1, and after the 154 header bytes at 155.
        EXPECT_EQ(f.FileGetSeek(), 1);
        EXPECT_EQ(f.FilePut(&h, 154, OT_DSCHEADER), 154);
        EXPECT_EQ(f.FileGetSeek(), 155);
        EXPECT_EQ(f.FilePut(&item, 0, OT_DSCITEM), 26); // the count is ignored for records
        EXPECT_EQ(f.FilePut(&item, 26, 9), 0);          // unknown kinds write nothing
        f.FileClose();
    }
    const QByteArray bytes = readFile(path);
    ASSERT_EQ(bytes.size(), 180);
    // The name takes one byte per character: 5 for the text and 121 blanks make up the 126 bytes
    // before the time base.
    EXPECT_EQ(bytes.left(5), QByteArray("Gate\xe9"));
    EXPECT_EQ(bytes.mid(5, 121), QByteArray(121, ' '));
    EXPECT_EQ(at<std::uint8_t>(bytes, 126), 1);
    EXPECT_EQ(at<std::uint8_t>(bytes, 127), 3);
    EXPECT_EQ(at<std::int64_t>(bytes, 128), h.start);
    EXPECT_EQ(at<std::int64_t>(bytes, 136), h.end);
    // The frame rate is two single bytes, 25 (0x19) and the unit letter.
    EXPECT_EQ(bytes.mid(144, 2), QByteArray("\x19s"));
    EXPECT_EQ(at<std::int32_t>(bytes, 146), 1000);
    EXPECT_EQ(at<std::int32_t>(bytes, 150), 2);
    // The item follows the header directly. Its section number has only two bytes, so the 64-bit
    // start sits at 156 without padding: 2 + 8 + 8 + 4 + 4 = 26.
    EXPECT_EQ(at<std::int16_t>(bytes, 154), 12);
    EXPECT_EQ(at<std::int64_t>(bytes, 156), 111);
    EXPECT_EQ(at<std::int64_t>(bytes, 164), 222);
    EXPECT_EQ(at<std::int32_t>(bytes, 172), 7);
    EXPECT_EQ(at<std::int32_t>(bytes, 176), 3100);

    CStennard f;
    f.FileOpen(path, kOpenRead);
    DscHeader back;
    EXPECT_EQ(f.FileGet(&back, 154, OT_DSCHEADER), 154);
    EXPECT_EQ(back.name, h.name);
    EXPECT_EQ(back.name.size(), 126);
    EXPECT_EQ(back.start, h.start);
    EXPECT_EQ(back.totalFrames, 1000);
    DscItem itemBack;
    // Reading ignores the count for records as well: 0 is passed and 26 bytes arrive.
    EXPECT_EQ(f.FileGet(&itemBack, 0, OT_DSCITEM), 26);
    EXPECT_EQ(itemBack.section, 12);
    EXPECT_EQ(itemBack.dataLength, 3100);
}

TEST(TypedRecordFile, TrackRecordsAndShortReadsAtTheEnd)
{
    TestHome home;
    const std::string path = home.path("t.bin").toStdString();
    const MetaDataDscHeader mh{1, 10, 20, 30, 2};
    const TrackDscItem ti{31999, 40, 50, 6, 24};
    const TextDscHeader th{60, 70, 3, 1};
    {
        CStennard f;
        f.FileOpen(path, kOpenWrite);
        f.FilePut(&mh, 28, OT_METADATADSCHEADER);
        f.FilePut(&ti, 28, OT_METADATADSCITEM);
        f.FilePut(&th, 24, OT_TEXTDSCHEADER);
        // These last four bytes are all that is left for the short header read at the end of the
        // test.
        const std::int32_t four = 0x0205;
        f.FilePut(&four, 4, OT_RAW);
        f.FileClose();
    }
    const QByteArray bytes = readFile(path);
    ASSERT_EQ(bytes.size(), 28 + 28 + 24 + 4);
    EXPECT_EQ(at<std::int32_t>(bytes, 28), 31999); // int32 section number in track items
    // Four bytes of section number and two 64-bit times put this count at offset 20 of the item.
    EXPECT_EQ(at<std::int32_t>(bytes, 28 + 20), 6);

    CStennard f;
    f.FileOpen(path, kOpenRead);
    MetaDataDscHeader mb;
    TrackDscItem tb;
    TextDscHeader tt;
    f.FileGet(&mb, 28, OT_METADATADSCHEADER);
    // Written as a metadata item and read as a text item: both kinds share one 28-byte layout.
    f.FileGet(&tb, 28, OT_TEXTDSCITEM);
    f.FileGet(&tt, 24, OT_TEXTDSCHEADER);
    EXPECT_EQ(mb.itemCount, 2);
    EXPECT_EQ(tb.byteCount, 24);
    EXPECT_EQ(tt.total, 3);
    // Four bytes before the end: the header's first field only, the rest zero.
    AdsHeader ah{9, 9, 9};
    EXPECT_EQ(f.FileGet(&ah, 10, OT_ADSHEADER), 4);
    EXPECT_EQ(ah.audioFormat, 0x0205);
    EXPECT_EQ(ah.startMs, 0);
    EXPECT_EQ(ah.itemCount, 0);
}

TEST(TypedRecordFile, OpenForWritingKeepsTheFileAndLazyWritesTakeLargeBlocks)
{
    TestHome home;
    const std::string path = home.path("big.dat").toStdString();
    writeFile(path, QByteArray(1000, 'x'));
    {
        CStennard f;
        f.FileOpen(path, kOpenWrite);
        // Without a record kind the count does apply, and ten raw bytes go out.
        f.FilePut("0123456789", 10);
        f.FileClose();
    }
    EXPECT_EQ(readFile(path).size(), 1000);
    // The x after the ten digits is old content: opening for writing overwrites from the start and
    // doesn't truncate.
    EXPECT_EQ(readFile(path).left(11), QByteArray("0123456789x"));

    // A frame larger than the lazy writer's 2 MiB buffer is still written whole.
    QByteArray frame(3 * 1024 * 1024 + 7, '\0');
    // 31 is odd, so 256 neighbouring bytes all differ and a small shift in the output shows.
    for (int i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<char>(i * 31);
    // Writing keeps an existing file, so the old one is removed to start this part from nothing.
    std::remove(path.c_str());
    CStennard f;
    f.FileOpen(path, kOpenLazyWrite);
    // A lazy write returns 0 here, where the plain writes above return the number of bytes.
    EXPECT_EQ(f.FilePut(frame.constData(), static_cast<std::int32_t>(frame.size())), 0);
    f.FileClose();
    EXPECT_EQ(readFile(path), frame);
}

// Frames handed over as arrays are written from the array itself when it
// owns its bytes: what the caller does with its array afterwards, or with
// memory an array only points at, must not reach the file.
TEST(TypedRecordFile, FramesHandedOverAsArraysKeepTheirBytes)
{
    TestHome home;
    const std::string path = home.path("frames.dat").toStdString();
    QByteArray expected;
    {
        CStennard f;
        f.FileOpen(path, kOpenLazyWrite);
        QByteArray reused(50000, 'a'); // changed in place after each frame
        std::vector<char> raw(60000, 'b');
        for (char c = 'c'; c < 'k'; ++c) {
            f.FilePutBytes(reused);
            expected += reused;
            // The array owns its bytes, so Qt's copy-on-write gives it a new block if the file
            // still holds a reference. The first round must therefore store 'a', although the
            // array now holds 'c'.
            reused.fill(c);
            // fromRawData copies nothing: the array only points into raw, and holding a reference
            // to it would not protect the bytes from the fill below.
            const QByteArray borrowed = QByteArray::fromRawData(raw.data(), static_cast<qsizetype>(raw.size()));
            f.FilePutBytes(borrowed);
            expected += QByteArray(raw.data(), static_cast<qsizetype>(raw.size()));
            std::fill(raw.begin(), raw.end(), c);
            // The temporary is gone after this statement, so the file must keep the bytes alive by
            // itself until they are written.
            f.FilePutBytes(QByteArray(3 * 1024 * 1024 + 1, c)); // larger than the lazy buffer
            expected += QByteArray(3 * 1024 * 1024 + 1, c);
            f.FilePutBytes(QByteArray(10, c));
            expected += QByteArray(10, c);
            QByteArray roomy(8000, c); // a frame in a much larger allocation
            roomy.reserve(1 << 20);
            f.FilePutBytes(roomy);
            expected += roomy;
            // No 'z' is ever expected, so one in the file would mean that a frame was read after
            // the call had returned.
            roomy.fill('z');
        }
        // Compare only after closing, since lazily written frames may still be pending before
        // that.
        f.FileClose();
    }
    EXPECT_TRUE(readFile(path) == expected);
}

TEST(TypedRecordFile, ErrorsCarryTheirNumbers)
{
    TestHome home;
    const std::string missing = home.path("missing.dsc").toStdString();
    const std::string present = home.path("p.txt").toStdString();
    writeFile(present, "line one\r\nline two\n");
    struct Case {
        const char* what;
        std::function<void(CStennard&)> act;
        long number;
    };
    // Each row gets a fresh object. In the last row a failed open would give 1028, so 1032 proves
    // that the open worked and the write was refused.
    const Case cases[] = {
        {"open a missing file for reading", [&](CStennard& f) { f.FileOpen(missing, kOpenRead); }, 1028},
        {"open a file in a missing folder", [&](CStennard& f) { f.FileOpen(home.path("no/x").toStdString(), kOpenWrite); }, 1028},
        {"line input on a binary file", [&](CStennard& f) { f.FileOpen(present, kOpenRead); std::string s; f.FileInput(s); }, 1027},
        {"read without a file", [&](CStennard& f) { char b[4]; f.FileGet(b, 4); }, 1031},
        {"write without a file", [&](CStennard& f) { f.FilePut("abcd", 4); }, 1032},
        {"write to a file opened for reading", [&](CStennard& f) { f.FileOpen(present, kOpenRead); f.FilePut("abcd", 4); }, 1032},
    };
    for (const auto& c : cases) {
        CStennard f;
        EXPECT_EQ(errorOf([&] { c.act(f); }), c.number) << c.what;
    }
    CStennard f;
    EXPECT_EQ(errorOf([&] { f.FileOpen(missing, kOpenRead); }), 1028);
    // A failed open leaves the object in state 0.
    EXPECT_EQ(f.state(), 0);

    CStennard text;
    text.FileOpen(present, OM_INPUT);
    std::string line;
    text.FileInput(line);
    EXPECT_EQ(line, "line one");
    text.FileInput(line);
    EXPECT_EQ(line, "line two");
    // Both line endings are stripped, and the final newline doesn't count as the start of an empty
    // third line, so this read is already past the end.
    EXPECT_EQ(errorOf([&] { text.FileInput(line); }), kErrInputPastEnd);
}
