/*
 * Drives the control the way a host does, from Initialize through Decode and Drain, and checks
 * return codes, array sizes and pixels. The clips are generated into a temporary directory during
 * each test, so picture sizes and frame counts are known in advance. Inspection calls such as
 * HasFilter and MirrorMode show state that the pictures alone would not reveal. The last test runs
 * the same stream through two decoders and compares everything they give.
 */
#include "CMorvaneVideoDec.h"

#include "../../Pesgrove/tests/MediaClips.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace mrv::testclips;
namespace pg = mrv::pesgrove;

namespace {
QByteArray qbytes(const Bytes& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}
// Makes a single test picture. The size doubles as the file name, so two sizes can share one
// directory.
Bytes jpeg(const TempDir& dir, const std::string& size)
{
    const std::string path = dir.file(size + ".jpg");
    makeClip("testsrc=size=" + size + ":duration=0.04", "-frames:v 1 -pix_fmt yuvj420p " + path);
    return readFile(path);
}
} // namespace

TEST(MRVDecTest, DecodesIntoHeaderAndPicture)
{
    TempDir dir;
    const Bytes a = jpeg(dir, "64x48");
    CMorvaneVideoDec dec;
    ASSERT_EQ(dec.Initialize(qbytes(a), CMorvaneVideoDec::IVD_VF_JPG, CMorvaneVideoDec::IVD_COLOR_RGB32, 0, 0), 0);
    const QByteArray out = dec.Decode(qbytes(a)).toByteArray();
    // 64 * 48 * 4 is 12288 bytes of picture, 12332 with the header.
    ASSERT_EQ(out.size(), 44 + 64 * 48 * 4);
    pg::FrameHeader h;
    std::memcpy(&h, out.constData(), 44);
    EXPECT_EQ(h.biWidth, 64);
    EXPECT_EQ(h.biHeight, 48);
    EXPECT_EQ(h.biCompression, 0u);
    // A frame that cannot be decoded gives an empty result and no error code.
    EXPECT_TRUE(dec.Decode(QByteArray("junk")).toByteArray().isEmpty());
}

// A JPEG of another size is decoded after the control sets itself up for it,
// with its filters kept; an H.264 frame of another size gives nothing.
TEST(MRVDecTest, PictureSizeChanges)
{
    TempDir dir;
    const Bytes a = jpeg(dir, "64x48"), b = jpeg(dir, "80x64");
    CMorvaneVideoDec dec;
    ASSERT_EQ(dec.Initialize(qbytes(a), 0, CMorvaneVideoDec::IVD_COLOR_RGB, 0, 0), 0);
    ASSERT_EQ(dec.AddFilter(CMorvaneVideoDec::kFilterMotion), 0);
    // The answer has the size of the new picture, 15360 + 44 bytes, which shows that the header
    // was read again before the second attempt.
    EXPECT_EQ(dec.Decode(qbytes(b)).toByteArray().size(), 44 + 80 * 64 * 3);
    EXPECT_TRUE(dec.HasFilter(CMorvaneVideoDec::kFilterMotion));

    ASSERT_TRUE(makeClip("testsrc=size=64x48:duration=0.04", "-pix_fmt yuv420p -c:v libx264 -f h264 " + dir.file("a.h264")));
    ASSERT_TRUE(makeClip("testsrc=size=96x64:duration=0.04", "-pix_fmt yuv420p -c:v libx264 -f h264 " + dir.file("b.h264")));
    CMorvaneVideoDec h264;
    // The second attempt is reserved for JPEG, so this decoder keeps its first size and refuses
    // the other stream.
    ASSERT_EQ(h264.Initialize(qbytes(readFile(dir.file("a.h264"))), 3, CMorvaneVideoDec::IVD_COLOR_YV12, 0, 0), 0);
    EXPECT_TRUE(h264.Decode(qbytes(readFile(dir.file("b.h264")))).toByteArray().isEmpty());
}

TEST(MRVDecTest, InitializeRefusals)
{
    CMorvaneVideoDec dec;
    // The start code ending in B6 is neither of the two that Initialize looks for in MPEG-4. The
    // explicit length keeps the leading zero bytes.
    EXPECT_EQ(dec.Initialize(QByteArray("\x00\x00\x01\xB6\x10", 5), 1, 0, 0, 0), -1);
    EXPECT_FALSE(dec.HasDecoder());
    EXPECT_EQ(dec.Initialize(QByteArray(), 0, 0, 0, 0), -1);
    // A number is not a byte array, and in the next call format 9 is not one of the enum's
    // formats.
    EXPECT_EQ(dec.Initialize(QVariant(5), 0, 0, 0, 0), -1);
    EXPECT_EQ(dec.Initialize(QByteArray("x"), 9, 0, 0, 0), -1);
    TempDir dir;
    // Here the configuration is good and only colour 7 is unsupported, so the decoder's -2 comes
    // through instead of the general -1.
    EXPECT_EQ(dec.Initialize(qbytes(jpeg(dir, "64x48")), 0, 7, 0, 0), -2);
    EXPECT_FALSE(dec.HasDecoder());
    // A configuration that gives no picture size is an error, not a 0 x 0
    // decoder.
    EXPECT_EQ(dec.Initialize(QByteArray(100, '\x55'), 0, 0, 0, 0), -1);
    EXPECT_FALSE(dec.HasDecoder());
}

// Flags choose deinterlacing and mirroring (both flips: mode 2); filters
// and their kept props.
TEST(MRVDecTest, FiltersAndProps)
{
    TempDir dir;
    const QByteArray a = qbytes(jpeg(dir, "64x48"));
    CMorvaneVideoDec dec;
    // Given before there is a decoder or a filter: the bytes are kept, and each Initialize below
    // must bring the text filter back with them.
    EXPECT_EQ(dec.SetFilterProps(CMorvaneVideoDec::kFilterTextOverlay, QByteArray("hello")), 0);
    const struct {
        short flags;
        int mirror;
        bool deinterlace;
    } cases[] = {{0, -1, false}, {1, 0, false}, {2, 1, false}, {3, 2, false}, {4, -1, true}};
    // One object runs through all the cases, so leftovers would show: flags 4 come right after
    // flags 3 and must find the mirror mode back at -1.
    for (const auto& c : cases) {
        ASSERT_EQ(dec.Initialize(a, 0, 0, 0, c.flags), 0);
        EXPECT_EQ(dec.MirrorMode(), c.mirror) << c.flags;
        EXPECT_EQ(dec.Deinterlacing(), c.deinterlace);
        EXPECT_TRUE(dec.HasFilter(CMorvaneVideoDec::kFilterTextOverlay));
    }
    EXPECT_EQ(dec.AddFilter(7), 0);
    // Adding the same filter twice is no error.
    EXPECT_EQ(dec.AddFilter(7), 0);
    EXPECT_EQ(dec.AddFilter(3), -2);
    EXPECT_EQ(dec.RemoveFilter(9), -2);
    EXPECT_EQ(dec.SetFilterProps(2, QByteArray("x")), -2);
    EXPECT_EQ(dec.SetFilterProps(5, QVariant(QStringList{"a"})), -2);
    // The mask filter has not been added, yet its props are accepted and kept as the 8 bytes of
    // the double.
    EXPECT_EQ(dec.SetFilterProps(5, QVariant(static_cast<double>(1.5))), 0);
    EXPECT_EQ(dec.KeptProps(5).size(), 8);
    // Counts only because the motion filter was added above; without it the call is ignored.
    dec.SetTimeStamp(1, 2);
    EXPECT_EQ(dec.TimeStamp(), (quint64(1) << 32) | 2);

    short id = 99;
    QVariant data("untouched");
    // With nothing pending, the outs must keep the values set just before.
    EXPECT_EQ(dec.GetMetaData(id, data), 0);
    EXPECT_EQ(data.toString(), "untouched");
    QByteArray record(8, '\0');
    const qint32 kind = 0x10007, length = 1000; // claims more than it holds
    std::memcpy(record.data(), &kind, 4);
    std::memcpy(record.data() + 4, &length, 4);
    record.append("abc");
    CMorvaneVideoDec::OnMetaData(&dec, record.data(), static_cast<int>(record.size()));
    // The record is 11 bytes long, 8 of them its head, so the claimed 1000 is cut to the 3 that
    // are there. The id 7 is the low half of 0x10007.
    EXPECT_EQ(dec.GetMetaData(id, data), 3);
    EXPECT_EQ(id, 7);
    EXPECT_EQ(data.toByteArray(), QByteArray("abc"));
    // The first read used the record up.
    EXPECT_EQ(dec.GetMetaData(id, data), 0);

    dec.AdjustLevels(10, 200, 1.0);
    EXPECT_TRUE(dec.HasLevels());
    // Three zeros mean removal, not levels of zero.
    dec.AdjustLevels(0, 0, 0.0);
    EXPECT_FALSE(dec.HasLevels());
    dec.Equalize(0.5);
    EXPECT_TRUE(dec.HasEqualizer());
    dec.Equalize(0.0);
    EXPECT_FALSE(dec.HasEqualizer());
}

// The mirror of the flags really turns the picture: left-right for the
// horizontal flag, both ways when both flags are set.
TEST(MRVDecTest, MirrorFlagsTurnThePicture)
{
    TempDir dir;
    const QByteArray a = qbytes(jpeg(dir, "64x48"));
    // Rows are 64 * 3 bytes without padding, as Initialize was given a padding of 0.
    auto pixel = [](const QByteArray& out, int x, int y) {
        const auto* p = reinterpret_cast<const unsigned char*>(out.constData()) + 44 + (y * 64 + x) * 3;
        return std::vector<int>{p[0], p[1], p[2]};
    };
    // Each set of flags gets its own decoder, so no filter carries over between the pictures.
    auto decodeWith = [&](short flags) {
        CMorvaneVideoDec dec;
        EXPECT_EQ(dec.Initialize(a, 0, CMorvaneVideoDec::IVD_COLOR_RGB, 0, flags), 0);
        return dec.Decode(a).toByteArray();
    };
    const QByteArray plain = decodeWith(0), left = decodeWith(2), both = decodeWith(3);
    ASSERT_EQ(plain.size(), 44 + 64 * 48 * 3);
    ASSERT_EQ(left.size(), plain.size());
    ASSERT_EQ(both.size(), plain.size());
    for (int y : {2, 20, 45}) {
        for (int x : {1, 30, 62}) {
            // Column x moves to 63 - x and, with both flips, line y to 47 - y: the pixel at (1, 2)
            // is looked up at (62, 2) and (62, 45).
            const auto p = pixel(plain, x, y), l = pixel(left, 63 - x, y), b = pixel(both, 63 - x, 47 - y);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(p[k], l[k], 2) << x << "," << y;
                EXPECT_NEAR(p[k], b[k], 2) << x << "," << y;
            }
        }
    }
}

// A decoder allowed to give its pictures late gives the same pictures, in
// frame order, and the motion filter measures the same levels on them, each
// with its own frame's time stamp, as a decoder that gives every picture at
// once; the last ones come out of Drain.
TEST(MRVDecTest, LatePicturesAreThoseOfADecoderWithoutDelay)
{
    TempDir dir;
    // No B-frames, so decoding order is display order, and a key frame at least every 10 frames.
    // The access unit delimiters mark where each frame begins.
    ASSERT_TRUE(makeClip("testsrc=size=160x120:rate=25", "-frames:v 30 -pix_fmt yuv420p -c:v libx264 -bf 0 -g 10 -x264-params aud=1 -f h264 " +
                                                             dir.file("c.h264")));
    const std::vector<Bytes> units = splitAccessUnits(readFile(dir.file("c.h264")));
    ASSERT_EQ(units.size(), 30u);
    // (picture, motion level) of every picture, in the order they came.
    using Seen = std::vector<std::pair<QByteArray, QByteArray>>;
    // A failed ASSERT leaves only this lambda, not the test, so the sizes of the two lists are
    // checked again after both runs.
    const auto run = [&](int delay, Seen& seen, int& heldCalls) {
        CMorvaneVideoDec dec;
        dec.SetPictureDelay(delay);
        ASSERT_EQ(dec.Initialize(qbytes(units[0]), CMorvaneVideoDec::IVD_VF_H264, CMorvaneVideoDec::IVD_COLOR_BGR, 0, 0),
                  0);
        // Has to come before the first SetTimeStamp, which does nothing without a motion filter.
        ASSERT_EQ(dec.AddFilter(CMorvaneVideoDec::kFilterMotion), 0);
        ASSERT_EQ(dec.SetFilterProps(CMorvaneVideoDec::kFilterMotion, QByteArray("\x00\x19\x00\x00", 4)), 0);
        // Must run right after each picture, because the control keeps only the newest record and
        // the next picture would replace it.
        const auto take = [&](const QVariant& picture) {
            short id = CMorvaneVideoDec::kFilterMotion;
            QVariant level;
            dec.GetMetaData(id, level);
            seen.emplace_back(picture.toByteArray(), level.toByteArray());
        };
        // i * i % 7 gives 0, 1, 2 or 4, so the steps are 1, 2, 3 or 5 times 100000: the first
        // stamps are 100000, 300000 and 800000.
        qint32 stamp = 0;
        for (std::size_t i = 0; i < units.size(); ++i) {
            // Uneven steps of 10 to 70 ms, so that a stamp given to the wrong
            // picture shows in how fast the background follows.
            stamp += static_cast<qint32>(100000 * (i * i % 7 + 1));
            dec.SetTimeStamp(0, stamp);
            const QVariant picture = dec.Decode(qbytes(units[i]));
            if (picture.toByteArray().isEmpty()) {
                // An empty result is allowed only for a frame that was taken and held; a decoding
                // failure would also be empty but leaves Held false.
                ASSERT_TRUE(dec.Held()) << "frame " << i;
                ++heldCalls;
            } else {
                take(picture);
            }
        }
        // Without a delay nothing is waiting, so the first Drain is already empty and the loop
        // does not run.
        for (QVariant picture; !(picture = dec.Drain()).toByteArray().isEmpty();)
            take(picture);
    };
    Seen plain, late;
    int plainHeld = 0, lateHeld = 0;
    run(0, plain, plainHeld);
    run(3, late, lateHeld);
    EXPECT_EQ(plainHeld, 0);
    // Makes sure that the delay took effect, as two decoders without any would agree trivially.
    EXPECT_GT(lateHeld, 0) << "the late decoder held frames";
    // Both lists must be complete before the loop indexes them side by side.
    ASSERT_EQ(plain.size(), units.size());
    ASSERT_EQ(late.size(), units.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(late[i].first, plain[i].first) << "picture " << i;
        // Two missing levels would compare equal, so the plain run must really have measured one.
        EXPECT_FALSE(plain[i].second.isEmpty());
        EXPECT_EQ(late[i].second, plain[i].second) << "motion level " << i;
    }
}
