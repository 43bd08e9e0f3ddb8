// Frame types, audio format codes and the time helpers.
#include "RecordingTestSupport.h"

#include "database/CGlobal.h"
#include "recording/FrameClassifier.h"
#include "recording/TimeHelpers.h"

#include "mrv/platform/FileTime.h"

#include <gtest/gtest.h>

#include <vector>

using namespace mrv::brennix;

namespace {

// Keeps the low eight bits of each int, so a case can spell its frame in plain literals: {0xFF,
// 0xD8} becomes two bytes.
std::vector<std::uint8_t> bytes(std::initializer_list<int> b)
{
    std::vector<std::uint8_t> v;
    for (int x : b)
        v.push_back(static_cast<std::uint8_t>(x));
    return v;
}

// The date is built on whole seconds with its own last field at 0; `ms` travels beside it as the
// second argument of DateToFileTime. The result counts 100 ns ticks, so one millisecond adds
// 10000.
std::int64_t fileTimeOf(int y, int mo, int d, int h, int mi, int s, int ms)
{
    mrv::platform::DateTimeParts p{y, mo, d, h, mi, s, 0};
    return modTimeFuncs::DateToFileTime(mrv::platform::toOleDate(p), ms);
}

} // namespace

TEST(FrameClassifier, FrameTypesByFormat)
{
    struct Case {
        const char* what;
        int format;
        std::vector<std::uint8_t> frame;
        int type;
    };
    // Expected types: 200 for parameter sets or a sequence header, 201 for a key picture, 202 for
    // other pictures, 203 for a B-VOP, -1 where the bytes tell no type, 0 for an unknown format.
    // An H.264 NAL type is the low five bits of the byte behind the start code: 0x65 gives 5
    // (IDR), 0x41 and 0x21 both give 1. H.265 has it one bit higher: 0x26 >> 1 is 19, an IDR. In
    // MPEG-4 the top two bits behind 0xB6 decide: 0x50 gives 1, a P-VOP.
    const std::vector<Case> cases = {
        {"jpeg", 0, bytes({0xFF, 0xD8}), 4},
        {"h264 parameter sets first", 3, bytes({0, 0, 0, 1, 0x67, 0x42}), 200},
        {"h264 delimiter then IDR", 3, bytes({0, 0, 0, 1, 0x09, 0x10, 0, 0, 0, 1, 0x65, 0x88}), 201},
        {"h264 SEI then slice behind a three-byte start code", 3, bytes({0, 0, 0, 1, 0x06, 5, 0x80, 0, 0, 1, 0x41, 0x9A}), 202},
        {"h264 delimiter then P slice, three-byte start code", 3, bytes({0, 0, 0, 1, 0x09, 0x30, 0, 0, 1, 0x41, 0x9A}), 202},
        {"h264 slice of NAL type 1 with high nal_ref_idc", 3, bytes({0, 0, 0, 1, 0x21, 0x9A}), 202},
        {"h264 picture parameter set only", 3, bytes({0, 0, 0, 1, 0x68, 0xCE}), -1},
        {"h264 without start code", 3, bytes({0x65, 0x88, 0, 0}), -1},
        {"h265 VPS", 5, bytes({0, 0, 0, 1, 0x40, 0x01}), 200},
        {"h265 IDR_W_RADL", 5, bytes({0, 0, 0, 1, 0x26, 0x01}), 201},
        {"h265 CRA", 5, bytes({0, 0, 0, 1, 0x2A, 0x01}), 201},
        {"h265 TRAIL_R", 5, bytes({0, 0, 0, 1, 0x02, 0x01}), 202},
        {"h265 TRAIL_N", 5, bytes({0, 0, 0, 1, 0x00, 0x01}), 202},
        {"h265 RASL_N after a prefix SEI", 5, bytes({0, 0, 0, 1, 0x4E, 0x01, 5, 0, 0, 1, 0x10, 0x01}), 202},
        {"mpeg4 sequence header", 1, bytes({0, 0, 1, 0xB0, 1}), 200},
        {"mpeg4 P-VOP", 1, bytes({0, 0, 1, 0xB6, 0x50}), 202},
        {"mpeg4 I-VOP", 1, bytes({0, 0, 1, 0xB6, 0x10}), 201},
        {"mpeg4 B-VOP", 1, bytes({0, 0, 1, 0xB6, 0x90}), 203},
        {"mpeg4 too short", 1, bytes({0, 0, 1}), -1},
        {"h263 inter", 2, bytes({0, 0, 0x80, 0, 0x02, 0}), 202},
        {"h263 intra", 2, bytes({0, 0, 0x80, 0, 0x00, 0}), 201},
        {"mxpeg marker first", 4, bytes({0x4D, 0x58, 0x4D, 0x00, 1}), 201},
        {"mxpeg marker later", 4, bytes({0xFF, 0xD8, 0x4D, 0x58, 0x4D, 0x00}), 202},
        {"unknown format", 9, bytes({0, 0, 0, 1}), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(classifyFrame(c.frame, c.format), c.type) << c.what;
}

TEST(FrameClassifier, AudioFormatCodes)
{
    struct Case {
        std::int32_t code;
        int rate;
        double bytesPerSample;
        int channels;
    };
    // A sample may take less than a byte: 0.5 is four bits, 0.375 three. Both are exact in binary,
    // so comparing doubles with EXPECT_EQ holds. The last case is 0xA205 once more, turned
    // negative (-24059) by the cast to 16 bits; it must give the same answers as the positive
    // code.
    const Case cases[] = {
        {0x6005, 11025, 1, 1}, {0xA205, 44100, 2, 1}, {0x0A05, 8000, 4, 2}, {1, 8000, 0.5, 1},
        {2, 8000, 0.375, 1},   {9, 8000, 0, 1},      {6, 8000, 1, 1},      {static_cast<std::int16_t>(0xA205), 44100, 2, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(audioSampleRate(c.code), c.rate) << c.code;
        EXPECT_EQ(audioBytesPerSample(c.code), c.bytesPerSample) << c.code;
        EXPECT_EQ(audioChannels(c.code), c.channels) << c.code;
    }
}

TEST(TimeHelpers, FileTimesAndDates)
{
    const std::int64_t ft = fileTimeOf(2019, 3, 7, 11, 13, 18, 250);
    const DateMs d = modTimeFuncs::FileTimeToDate(ft);
    EXPECT_EQ(d.ms, 250);
    const auto parts = mrv::platform::fromOleDate(d.date);
    EXPECT_EQ(parts.hour, 11);
    EXPECT_EQ(parts.second, 18);
    // The 250 ms come back in d.ms alone, and the date itself stays on a whole second.
    EXPECT_EQ(parts.millisecond, 0);
    EXPECT_EQ(modTimeFuncs::DateToFileTime(d.date, d.ms), ft);
    EXPECT_EQ(modTimeFuncs::FileTimeToDate(0).date, 0);

    // DateBitsToFileTime takes the eight bytes of the double as an integer, so memcpy copies them
    // without converting the value. They carry no milliseconds: the result lies 250 * 10000 =
    // 2500000 ticks below ft.
    std::int64_t bits;
    std::memcpy(&bits, &d.date, 8);
    EXPECT_EQ(modTimeFuncs::DateBitsToFileTime(bits), ft - 250 * 10000);
    EXPECT_EQ(modTimeFuncs::DateBitsToFileTime(0), 0);
}

// FILETIMEs count 100 ns ticks from 1601-01-01: an earlier date has none.
TEST(TimeHelpers, DatesBefore1601HaveNoFileTime)
{
    // A result of 0 has two meanings here: no file time for the dates before 1601, and tick zero
    // for 1601-01-01 00:00 itself. The closest miss is 1600-12-31 23:59:59.999, where plain
    // arithmetic would give -10000. 1970-01-01 is 134774 days of 864000000000 ticks.
    struct Case {
        int y, mo, d, h, mi, s, ms;
        std::int64_t fileTime;
    } cases[] = {
        {1600, 1, 1, 0, 0, 0, 0, 0},
        {1600, 12, 31, 23, 59, 59, 999, 0},
        {1000, 6, 15, 12, 0, 0, 0, 0},
        {100, 1, 1, 0, 0, 0, 0, 0},
        {1601, 1, 1, 0, 0, 0, 0, 0},
        {1601, 1, 1, 0, 0, 0, 1, 10000},
        {1601, 1, 1, 0, 0, 1, 0, 10000000},
        {1970, 1, 1, 0, 0, 0, 0, 116444736000000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fileTimeOf(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms), c.fileTime)
            << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s << "." << c.ms;
}

TEST(TimeHelpers, UserZoneByNumber)
{
    struct Case {
        int index;
        int month;
        int hoursAhead; // -100: the machine's own zone
    };
    // Zone 110 is two hours ahead in July but one in January, so the offset must follow the date
    // converted. Indexes 6 and -1 both fall back to the machine's zone.
    const Case cases[] = {{110, 7, 2}, {110, 1, 1}, {235, 7, 9}, {6, 7, -100}, {-1, 7, -100}};
    for (const auto& c : cases) {
        modTimeZones::ResetForTests();
        CGlobal::setGlobalUserTZIndex(static_cast<std::int16_t>(c.index));
        const std::int64_t utc = fileTimeOf(2024, c.month, 15, 12, 0, 0, 500);
        const std::int64_t local = fileTimeUtcToLocal(utc);
        if (c.hoursAhead == -100) {
            // Qt works out the expected local time independently. Noon on the 15th keeps any zone
            // shift inside the month, so the day, hour and minute are enough to take over.
            const QDateTime sys = QDateTime(QDate(2024, c.month, 15), QTime(12, 0), QTimeZone::utc()).toLocalTime();
            const std::int64_t expected = fileTimeOf(2024, c.month, sys.date().day(), sys.time().hour(), sys.time().minute(), 0, 500);
            EXPECT_EQ(local, expected) << c.index;
        } else {
            // One hour is 3600 s of 10000000 ticks, so two hours ahead is a difference of
            // 72000000000.
            EXPECT_EQ(local - utc, c.hoursAhead * 36000000000LL) << c.index;
        }
        EXPECT_EQ(fileTimeLocalToUtc(local), utc) << c.index;
    }
    // The index is global to the process; left at a case's value it would reach the tests that run
    // after this one.
    CGlobal::setGlobalUserTZIndex(-1);
    modTimeZones::ResetForTests();
}
