// Re-encoding of recorded frames and image processing through the real
// lindqvar on a loopback port, driven by the suite's remote file and
// image-processing classes; fixtures are made by ffmpeg's test source and
// the answers are checked by ffprobe.
#include "ServiceTestSupport.h"

#include "MediaClips.h"

#include "channel/CRemoteImageProc.h"
#include "files/C_File.h"
#include "LoopbackFlood.h"
#include "transcode/SessionList.h"
#include "transcode/TranscodeSessions.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace mrv::brennix;
using namespace mrv::lindqvar::test;
namespace clips = mrv::testclips;

namespace {

QByteArray qbytes(const clips::Bytes& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

// A recording file as the service reads it: a 4-byte head, then the frames
// one after another; the frames' 1-based positions and lengths.
struct Recording {
    QString path;
    std::vector<std::pair<std::int32_t, std::int32_t>> frames;
};

Recording writeRecording(const QString& path, const std::vector<QByteArray>& frames)
{
    Recording r{path, {}};
    QByteArray data("MRV0");
    for (const QByteArray& f : frames) {
        r.frames.emplace_back(static_cast<std::int32_t>(data.size() + 1), static_cast<std::int32_t>(f.size()));
        data += f;
    }
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    return r;
}

// H.264 access units of a test clip: the stream headers alone first (what a
// recording keeps at position 5), then one frame per picture, each with a
// four-byte start code.
std::vector<QByteArray> h264Frames(const clips::TempDir& dir, const std::string& size, int count)
{
    const std::string file = dir.file("clip.h264");
    EXPECT_TRUE(clips::makeClip("testsrc=size=" + size + ":rate=10",
                                "-frames:v " + std::to_string(count) +
                                    " -pix_fmt yuv420p -c:v libx264 -bf 0 -g 10 -x264-params aud=1 -f h264 " + file));
    std::vector<QByteArray> out;
    for (const auto& unit : clips::splitBefore(clips::readFile(file), {0, 0, 0, 1, 9}))
        out.push_back(qbytes(unit));
    // The first unit: headers up to the key picture's slice.
    QByteArray first = out.front();
    for (qsizetype i = 0; i + 3 < first.size(); ++i)
        if (first[i] == 0 && first[i + 1] == 0 && first[i + 2] == 1 && (first[i + 3] & 0x1F) == 5) {
            const qsizetype cut = i > 0 && first[i - 1] == 0 ? i - 1 : i;
            out.front() = first.left(cut);
            out.insert(out.begin() + 1, QByteArray("\x00\x00\x00\x01", 4) + first.mid(i + 3));
            break;
        }
    return out;
}

// How far the first picture of a re-encoded stream is from the first of its
// source (`sourceWidth` wide), `scale` times larger: the mean difference per
// RGB byte, each pixel beside the top-left source pixel of its block.
// Colours that went to the wrong places (a chroma plane swapped, lines
// shifted) differ by far more than the compression's blur.
double firstPictureDistance(const std::string& reencoded, const std::string& source, int sourceWidth, int width,
                            int height, int scale)
{
    const clips::Bytes out = clips::rawPixels(reencoded, "rgb24");
    const clips::Bytes in = clips::rawPixels(source, "rgb24");
    if (out.size() != static_cast<std::size_t>(width) * height * 3 ||
        in.size() < static_cast<std::size_t>(sourceWidth) * (height * scale) * 3)
        return 255;
    double sum = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                sum += std::abs(static_cast<int>(out[static_cast<std::size_t>((y * width + x) * 3 + c)]) -
                                static_cast<int>(in[static_cast<std::size_t>(((y * scale) * sourceWidth + x * scale) * 3 + c)]));
    return sum / (static_cast<double>(width) * height * 3);
}

// MPEG-4 frames of a test clip: the stream headers before the first picture
// (what a recording keeps at position 5), then one frame per picture.
std::vector<QByteArray> mpeg4Frames(const clips::TempDir& dir, const std::string& size, int count)
{
    const std::string file = dir.file("clip.m4v");
    EXPECT_TRUE(clips::makeClip("testsrc=size=" + size + ":rate=10",
                                "-frames:v " + std::to_string(count) + " -pix_fmt yuv420p -c:v mpeg4 -bf 0 -g 10 -f m4v " +
                                    file));
    const QByteArray clip = qbytes(clips::readFile(file));
    const QByteArray vop("\x00\x00\x01\xB6", 4);
    std::vector<QByteArray> out;
    qsizetype from = 0;
    for (qsizetype at = clip.indexOf(vop); at >= 0; at = clip.indexOf(vop, at + 1)) {
        out.push_back(clip.mid(from, at - from));
        from = at;
    }
    out.push_back(clip.mid(from));
    return out;
}

std::vector<QByteArray> jpegFrames(const clips::TempDir& dir, const std::string& size, int count)
{
    const std::string file = dir.file("clip.mjpeg");
    EXPECT_TRUE(clips::makeClip("testsrc=size=" + size + ":rate=10",
                                "-frames:v " + std::to_string(count) + " -c:v mjpeg -q:v 3 -f mjpeg " + file));
    std::vector<QByteArray> out;
    for (const auto& picture : clips::splitJpegs(clips::readFile(file)))
        out.push_back(qbytes(picture));
    return out;
}

// Bits written most significant first, as stream headers are.
class Bits {
public:
    void put(std::uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            if (used_ % 8 == 0)
                bytes_.append('\0');
            if ((value >> i) & 1)
                bytes_[bytes_.size() - 1] = static_cast<char>(bytes_.back() | (0x80 >> (used_ % 8)));
            ++used_;
        }
    }
    void ue(std::uint32_t value) // unsigned Exp-Golomb
    {
        int bits = 0;
        while ((value + 1) >> (bits + 1))
            ++bits;
        put(0, bits);
        put(value + 1, bits + 1);
    }
    // The stop bit, then zeros to the byte's end.
    QByteArray trailed()
    {
        put(1, 1);
        return bytes_;
    }

private:
    QByteArray bytes_;
    int used_ = 0;
};

// H.264 stream headers (a baseline sequence parameter set announcing
// `widthMbs` x `heightMbs` macroblocks, and a picture parameter set), as a
// recording keeps them at position 5.
QByteArray h264Headers(std::uint32_t widthMbs, std::uint32_t heightMbs)
{
    Bits sps;
    sps.put(66, 8); // baseline
    sps.put(0, 8);
    sps.put(40, 8); // level 4
    sps.ue(0);      // seq_parameter_set_id
    sps.ue(0);      // log2_max_frame_num - 4
    sps.ue(2);      // pic_order_cnt_type
    sps.ue(1);      // max_num_ref_frames
    sps.put(0, 1);
    sps.ue(widthMbs - 1);
    sps.ue(heightMbs - 1);
    sps.put(1, 1); // frame_mbs_only
    sps.put(1, 1); // direct_8x8_inference
    sps.put(0, 1); // no cropping
    sps.put(0, 1); // no VUI
    return QByteArray("\x00\x00\x00\x01\x67", 5) + sps.trailed() + QByteArray("\x00\x00\x00\x01\x68\xce\x38\x80", 8);
}

// MPEG-4 stream headers (visual object sequence, rectangular video object
// layer of width x height).
QByteArray mpeg4Headers(std::uint32_t width, std::uint32_t height)
{
    Bits vol;
    vol.put(0, 1);  // random_accessible_vol
    vol.put(1, 8);  // simple object
    vol.put(0, 1);  // no object layer identifier
    vol.put(1, 4);  // square pixels
    vol.put(0, 1);  // no control parameters
    vol.put(0, 2);  // rectangular
    vol.put(1, 1);
    vol.put(25, 16); // time increment resolution
    vol.put(1, 1);
    vol.put(0, 1);   // no fixed rate
    vol.put(1, 1);
    vol.put(width, 13);
    vol.put(1, 1);
    vol.put(height, 13);
    vol.put(1, 1);
    vol.put(0, 1); // progressive
    vol.put(1, 1); // OBMC disabled
    vol.put(0, 1); // no sprite
    vol.put(0, 1); // 8-bit
    vol.put(0, 1); // H.263 quantisation
    vol.put(1, 1); // complexity estimation disabled
    vol.put(1, 1); // resync markers disabled
    vol.put(0, 1); // no data partitioning
    vol.put(0, 1); // no scalability
    return QByteArray("\x00\x00\x01\xb0\x01\x00\x00\x01\x00\x00\x00\x01\x20", 13) + vol.trailed();
}

// width x height of what ffprobe reads in a file, "" when nothing.
std::string probedSize(const std::string& path, const std::string& format)
{
    return clips::ffprobeStream(path, "width,height", format);
}

class ReEncode : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (service.state() != QProcess::NotRunning) {
            service.terminate();
            EXPECT_TRUE(service.waitForFinished(15000));
        }
    }
    void start()
    {
        port = freePort();
        ASSERT_TRUE(startListening(service, home, port));
    }
    template <typename T>
    void setRemote(T& object) const
    {
        object.setRemote(true);
        object.setRemoteHost(QStringLiteral("127.0.0.1"));
        object.setRemotePort(port);
        object.setRemotePassword(QString::fromLatin1(kPassword));
    }
    QString recording(const char* name) const { return home.recordings() + QLatin1Char('/') + QLatin1String(name); }

    Home home;
    clips::TempDir dir;
    int port = 0;
    QProcess service;
};

TEST_F(ReEncode, H264FramesComeBackAtHalfSizeAndSessionsEndWithTheirSlotOrConnection)
{
    start();
    const auto frames = h264Frames(dir, "704x576", 20);
    ASSERT_EQ(frames.size(), 21u);
    const Recording rec = writeRecording(recording("cam.mrv"), frames);
    constexpr std::int32_t kInstance = 7;

    C_File file;
    setRemote(file);
    ASSERT_GE(file.FileOpen(rec.path.toStdString(), AMREAD + AMBINARY), 0);
    // The stream headers set the session's decoder up and come back as sent.
    QByteArray buf(rec.frames[0].second, '\0');
    ASSERT_EQ(file.FileGetAtReEncode2(rec.frames[0].first, buf, 2, 55, 0, kInstance), rec.frames[0].second);
    EXPECT_EQ(buf.left(rec.frames[0].second), frames[0]);

    QByteArray stream;
    for (std::size_t i = 1; i < rec.frames.size(); ++i) {
        QByteArray frame(rec.frames[i].second, '\0');
        const std::int32_t n = file.FileGetAtReEncode2(rec.frames[i].first, frame, 2, 55, 0, kInstance);
        ASSERT_GT(n, 0) << "frame " << i;
        stream += frame.left(n);
    }
    const std::string out = dir.file("half.h264");
    ASSERT_TRUE(clips::writeFile(out, clips::Bytes(stream.begin(), stream.end())));
    EXPECT_EQ(clips::ffprobeFrames(out, "h264"), 20);
    EXPECT_EQ(probedSize(out, "h264"), "352,288");
    EXPECT_LT(firstPictureDistance(out, dir.file("clip.h264"), 704, 352, 288, 2), 16.0);

    // Earlier frames announced with type 255 go to the decoder first (33).
    QByteArray skipped(rec.frames[1].second, '\0');
    EXPECT_EQ(file.FileGetAtReEncode2(rec.frames[1].first, skipped, 2, 55, 255, kInstance), 1);
    QByteArray after(rec.frames[2].second, '\0');
    EXPECT_GT(file.FileGetAtReEncode2(rec.frames[2].first, after, 2, 55, 0, kInstance), 0);

    // Closing the file ends its sessions: the same instance on the file
    // opened again has a decoder without headers.
    file.FileClose();
    ASSERT_GE(file.FileOpen(rec.path.toStdString(), AMREAD + AMBINARY), 0);
    QByteArray again(rec.frames[3].second, '\0');
    EXPECT_EQ(file.FileGetAtReEncode2(rec.frames[3].first, again, 2, 55, 0, kInstance), -1);

    // A connection that ends leaves no session behind for a later one that
    // gets the same slot and uses the same instance.
    QByteArray head(rec.frames[0].second, '\0');
    ASSERT_GT(file.FileGetAtReEncode2(rec.frames[0].first, head, 2, 55, 0, kInstance), 0);
    QByteArray one(rec.frames[1].second, '\0');
    ASSERT_GT(file.FileGetAtReEncode2(rec.frames[1].first, one, 2, 55, 0, kInstance), 0);
    file.closeChannel();
    C_File later;
    setRemote(later);
    ASSERT_GE(later.FileOpen(rec.path.toStdString(), AMREAD + AMBINARY), 0);
    QByteArray next(rec.frames[2].second, '\0');
    EXPECT_EQ(later.FileGetAtReEncode2(rec.frames[2].first, next, 2, 55, 0, kInstance), -1);
}

TEST_F(ReEncode, Mpeg4FramesComeBackAsH264OnceTheHeadersWereRead)
{
    start();
    const auto frames = mpeg4Frames(dir, "352x288", 10);
    ASSERT_EQ(frames.size(), 11u);
    const Recording rec = writeRecording(recording("m4.mrv"), frames);
    C_File file;
    setRemote(file);
    ASSERT_GE(file.FileOpen(rec.path.toStdString(), AMREAD + AMBINARY), 0);
    // Nothing decodes before the headers at position 5.
    QByteArray early(rec.frames[1].second, '\0');
    EXPECT_EQ(file.FileGetAtReEncode2(rec.frames[1].first, early, 2, 80, 0, 4), -1);
    QByteArray stream;
    for (std::size_t i = 0; i < rec.frames.size(); ++i) {
        QByteArray frame(rec.frames[i].second, '\0');
        const std::int32_t n = file.FileGetAtReEncode2(rec.frames[i].first, frame, 2, 80, 0, 4);
        ASSERT_GT(n, 0) << "frame " << i;
        if (i == 0)
            EXPECT_EQ(frame.left(n), frames[0]) << "the headers come back as sent";
        else
            stream += frame.left(n);
    }
    const std::string out = dir.file("m4.h264");
    ASSERT_TRUE(clips::writeFile(out, clips::Bytes(stream.begin(), stream.end())));
    EXPECT_EQ(clips::ffprobeFrames(out, "h264"), 10);
    EXPECT_EQ(probedSize(out, "h264"), "176,144");
}

TEST_F(ReEncode, JpegFramesReEncodeWhateverTheirSize)
{
    start();
    const struct {
        const char* size;
        std::uint8_t scale;
        std::uint8_t streamType; // 0 JPEG (27), 1 MPEG-4 (28), 2 H.264 (32)
        const char* format;
        const char* expected;
    } cases[] = {
        {"650x490", 1, 1, "m4v", "648,490"},
        {"1920x1080", 8, 1, "m4v", "240,134"},
        {"650x490", 1, 2, "h264", "648,490"},
        {"1920x1080", 8, 2, "h264", "240,134"},
        {"650x490", 2, 0, "mjpeg", "325,245"},
    };
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.size) + " scale " + std::to_string(c.scale) + " type " + std::to_string(c.streamType));
        const auto frames = jpegFrames(dir, c.size, 2);
        ASSERT_EQ(frames.size(), 2u);
        const Recording rec = writeRecording(recording(("j" + std::to_string(made++) + ".mrv").c_str()), frames);
        C_File file;
        setRemote(file);
        ASSERT_GE(file.FileOpen(rec.path.toStdString(), AMREAD + AMBINARY), 0);
        QByteArray stream;
        for (const auto& [position, length] : rec.frames) {
            QByteArray buf(length, '\0');
            const std::int32_t n = c.streamType == 2 ? file.FileGetAtReEncode2(position, buf, c.scale, 80, 0, 3)
                                                     : file.FileGetAtReEncode(position, buf, c.scale, 80, c.streamType);
            ASSERT_GT(n, 0);
            stream += buf.left(n);
        }
        const std::string out = dir.file("out." + std::string(c.format));
        ASSERT_TRUE(clips::writeFile(out, clips::Bytes(stream.begin(), stream.end())));
        EXPECT_EQ(probedSize(out, c.format), c.expected);
        EXPECT_EQ(clips::ffprobeFrames(out, c.format), 2);
        int w = 0, h = 0;
        ASSERT_EQ(std::sscanf(c.expected, "%d,%d", &w, &h), 2);
        EXPECT_LT(firstPictureDistance(out, dir.file("clip.mjpeg"), std::atoi(c.size), w, h, c.scale), 16.0);
    }
}

TEST_F(ReEncode, FrameIndexRecordOfATime)
{
    start();
    // 16-byte records that begin with their time.
    const auto index = [&](const std::vector<qint64>& keys) {
        QByteArray data;
        for (qint64 k : keys) {
            le::put<qint64>(data, k);
            le::put<qint64>(data, k * 100);
        }
        QFile f(recording("index.idx"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return f.fileName();
    };
    const struct {
        std::vector<qint64> keys;
        qint64 target;
        std::int32_t record;
    } cases[] = {
        {{10, 20, 30}, 20, 2}, {{10, 20, 30}, 25, 3}, {{10, 20, 30}, 5, 1},
        {{10, 20, 30}, 35, 3}, {{10}, 15, 1},        {{}, 15, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const QString path = index(c.keys);
        C_File file;
        setRemote(file);
        ASSERT_GE(file.FileOpen(path.toStdString(), AMREAD + AMBINARY), 0);
        std::int64_t date = c.target;
        EXPECT_EQ(file.GetFrameIndexByDate(date), c.record);
        if (c.record > 0) {
            EXPECT_EQ(date, c.keys[static_cast<std::size_t>(c.record - 1)]);
        }
    }
}

TEST_F(ReEncode, ReadsAreCappedBySetting)
{
    QFile config(home.path(QStringLiteral("config.ini")));
    ASSERT_TRUE(config.open(QIODevice::Append));
    config.write("ReEncodeMaxCount=1000\r\n");
    config.close();
    start();
    QFile data(recording("big.dat"));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write(QByteArray(5000, 'x'));
    data.close();

    RawChannel channel(port);
    const QByteArray opened = channel.call(2, recording("big.dat").toLatin1() + QByteArray(1, '\0') + QByteArray(1, '\1'));
    ASSERT_EQ(opened.size(), 4);
    const QByteArray slot = opened.left(2);
    EXPECT_EQ(channel.call(26, slot + le32(5000)), le32(1000) + QByteArray(1000, 'x'));
    // A length the request table does not allow.
    EXPECT_EQ(channel.call(27, slot + le32(100) + le32(1) + QByteArray(1, '\1')), le32(-1));
}

TEST_F(ReEncode, ImageProcessingAnswersMotionOfAMovingPicture)
{
    start();
    const auto frames = jpegFrames(dir, "320x240", 12);
    ASSERT_EQ(frames.size(), 12u);
    const Recording rec = writeRecording(recording("moving.mrv"), frames);

    CRemoteImageProc proc;
    setRemote(proc);
    const QByteArray props("\x00\x00\x00\x00", 4); // the whole picture
    EXPECT_EQ(proc.Initialize(7, props.left(3)), 0) << "five bytes are too few";
    const std::int32_t instance = proc.Initialize(7, props);
    ASSERT_NE(instance, 0);
    EXPECT_NE(proc.Initialize(7, props), instance);

    C_File file;
    setRemote(file);
    ASSERT_GE(file.FileOpen(rec.path.toStdString(), AMREAD + AMBINARY), 0);
    int reports = 0;
    float strongest = 0;
    for (std::size_t i = 0; i < rec.frames.size(); ++i) {
        // 100 ms apart, in 100 ns units.
        const std::uint64_t stamp = 133000000000000000ULL + i * 1000000ULL;
        proc.SetTimeStamp(instance, static_cast<std::int32_t>(stamp >> 32), static_cast<std::int32_t>(stamp & 0xFFFFFFFF));
        QByteArray buf(rec.frames[i].second, '\0');
        const std::int32_t n = file.FileGetAtReEncode2(rec.frames[i].first, buf, 1, 50, 254, instance);
        if (n == 4) {
            float level = 0;
            std::memcpy(&level, buf.constData(), 4);
            strongest = std::max(strongest, level);
            ++reports;
        }
    }
    EXPECT_GE(reports, 5);
    EXPECT_GT(strongest, 0.0f);

    // After 35 the instance has no filter: nothing to report.
    proc.Finalize(instance);
    QByteArray buf(rec.frames[0].second, '\0');
    EXPECT_EQ(file.FileGetAtReEncode2(rec.frames[0].first, buf, 1, 50, 254, instance), -1);
}

TEST_F(ReEncode, AConnectionHoldsABoundedNumberOfImageProcessingSessions)
{
    // Before the bound, every command 34 made one more decoder that lived
    // as long as the connection.
    start();
    CRemoteImageProc proc;
    setRemote(proc);
    const QByteArray props("\x00\x00\x00\x00", 4);
    std::vector<std::int32_t> instances;
    for (std::size_t i = 0; i < mrv::lindqvar::SessionList<mrv::lindqvar::C_MPEG4Dec>::kPerConnection; ++i) {
        instances.push_back(proc.Initialize(7, props));
        ASSERT_NE(instances.back(), 0) << i;
    }
    EXPECT_EQ(proc.Initialize(7, props), 0) << "one session above the bound";
    proc.Finalize(instances.front());
    EXPECT_NE(proc.Initialize(7, props), 0) << "a session ended makes room";
}

// The instance number command 34 answers on a connection, 0 when none.
qint32 startImageProc(int fd)
{
    timeval wait{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    const QByteArray req = request(34, le16(7) + QByteArray(4, '\0'));
    if (::send(fd, req.constData(), req.size(), 0) != req.size())
        return -1;
    char reply[12];
    std::size_t got = 0;
    while (got < sizeof reply) {
        const ssize_t n = ::recv(fd, reply + got, sizeof reply - got, 0);
        if (n <= 0)
            return -1;
        got += static_cast<std::size_t>(n);
    }
    return qFromLittleEndian<qint32>(reply + 8);
}

TEST_F(ReEncode, OneAddressLeavesImageProcessingSessionsToTheOthers)
{
    // 17 connections of one address, 16 sessions each, used to take all 256.
    start();
    using Sessions = mrv::lindqvar::SessionList<mrv::lindqvar::C_MPEG4Dec>;
    std::vector<int> greedy;
    std::size_t taken = 0;
    for (int c = 0; c < 17; ++c) {
        greedy.push_back(mrv::testpeers::dialFrom("127.0.0.1", port));
        for (std::size_t i = 0; i < Sessions::kPerConnection; ++i)
            taken += startImageProc(greedy.back()) > 0 ? 1 : 0;
    }
    EXPECT_EQ(taken, Sessions::kPerSource);
    const int other = mrv::testpeers::dialFrom("127.0.0.9", port);
    EXPECT_GT(startImageProc(other), 0) << "another address still gets a session";
    ::close(other);
    for (const int fd : greedy)
        ::close(fd);
}

// Four addresses used to take all 256 sessions (64 each), and so would 64
// addresses with four each: a client of another address got none. Now an
// address holding clearly more gives up its least used session.
TEST_F(ReEncode, AFewAddressesLeaveImageProcessingSessionsToANewcomer)
{
    using Sessions = mrv::lindqvar::SessionList<mrv::lindqvar::C_MPEG4Dec>;
    for (const std::size_t addresses : {std::size_t{4}, std::size_t{64}}) {
        SCOPED_TRACE(addresses);
        TearDown(); // a fresh service for each
        start();
        // Its log still says the first one listens: wait for the port itself.
        int probe = -1;
        for (int i = 0; i < 600 && probe < 0; ++i) {
            probe = mrv::testpeers::dialFrom("127.0.0.1", port);
            if (probe < 0)
                QThread::msleep(50);
        }
        ASSERT_GE(probe, 0);
        ::close(probe);
        const std::size_t each = Sessions::kTotal / addresses;
        std::vector<int> greedy;
        std::size_t taken = 0;
        for (std::size_t a = 0; a < addresses; ++a)
            for (std::size_t i = 0; i < each; ++i) {
                if (i % Sessions::kPerConnection == 0)
                    greedy.push_back(mrv::testpeers::dialFrom(("127.0.0." + std::to_string(2 + a)).c_str(), port));
                taken += startImageProc(greedy.back()) > 0 ? 1 : 0;
            }
        EXPECT_EQ(taken, Sessions::kTotal);
        const int other = mrv::testpeers::dialFrom("127.0.0.1", port);
        EXPECT_GT(startImageProc(other), 0) << "another address gets a session";
        // The addresses that gave way do not take it back.
        EXPECT_EQ(startImageProc(greedy.front()), 0);
        ::close(other);
        for (const int fd : greedy)
            ::close(fd);
    }
}

TEST_F(ReEncode, StreamHeadersAnnouncingPicturesAboveThePixelLimitAreRefused)
{
    // A few bytes of headers claiming a huge picture: before, they were taken
    // and the next frame made the decoder allocate for the claimed size.
    start();
    struct Case {
        const char* what;
        QByteArray headers;
        bool taken;
    };
    const Case cases[] = {
        {"H.264 20000 x 20000", h264Headers(1250, 1250), false},
        {"H.264 8208 x 4096", h264Headers(513, 256), false},
        {"H.264 8192 x 4096", h264Headers(512, 256), true},
        {"MPEG-4 8191 x 8191", mpeg4Headers(8191, 8191), false},
        {"MPEG-4 4096 x 4096", mpeg4Headers(4096, 4096), true},
    };
    int k = 0;
    for (const Case& c : cases) {
        const Recording rec = writeRecording(recording(("big" + std::to_string(++k) + ".mrv").c_str()), {c.headers});
        C_File file;
        setRemote(file);
        ASSERT_GE(file.FileOpen(rec.path.toStdString(), AMREAD + AMBINARY), 0) << c.what;
        QByteArray buf(rec.frames[0].second, '\0');
        const std::int32_t n = file.FileGetAtReEncode2(rec.frames[0].first, buf, 2, 55, 0, 9);
        if (c.taken)
            EXPECT_EQ(n, rec.frames[0].second) << c.what << ": the headers come back as sent";
        else
            EXPECT_EQ(n, -1) << c.what;
    }
    QFile log(home.path(QStringLiteral("log/pub%1.log").arg(QDate::currentDate().toString("yyyyMMdd"))));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Command32: stream headers announce a picture of 400000000 pixels"));
}

} // namespace
