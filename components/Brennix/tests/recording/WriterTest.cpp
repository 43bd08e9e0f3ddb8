// The recording writer: file layouts, sections, integrity codes, frame rate,
// lock time-outs, pre-alarm ring, insertion and time shift.
#include "WriterTestSupport.h"

#include "database/CGlobal.h"
#include "recording/TimeHelpers.h"

#include "mrv/platform/ComError.h"
#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/NamedMutex.h"
#include "mrv/platform/SuiteUser.h"
#include "mrv/platform/SiteFiles.h"
#include "wyq11.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

using namespace mrv::brennix;
using namespace mrv::brennix::test;
namespace fs = std::filesystem;

// Writes small recordings with CActiveRecording into a RecordingDir and checks them in the files'
// bytes, through CRecording, or both. The usual path is setFileName, Initialize, AddVideo for the
// frames, then finish; the pre-alarm tests set up a ring first and empty it with FlushBuffer.
// Frame contents come from a seed, so a misplaced frame shows up, and times are kT0 plus steps in
// 100 ns units. Some tests change process-wide state (CRC tables, UTC and time zone settings, the
// umask), which has to be put back for the tests that follow.
TEST(RecordingWriter, JpegFramesWithAndWithoutIntegrityCodes)
{
    // Key 0 writes bare frames; the other key puts a four-byte code behind each frame.
    for (const std::int32_t key : {0, 0x04C11DB7}) {
        SCOPED_TRACE(key);
        RecordingDir dir;
        CActiveRecording w;
        w.setFileName(dir.base);
        ASSERT_EQ(w.Initialize("Gate", VF_JPEG, 25, -1, key), 0);
        const int sizes[] = {1000, 1200, 900};
        QByteArray expectedData;
        const std::int32_t table = InitCRCTable(key);
        for (int i = 0; i < 3; ++i) {
            const QByteArray f = jpegFrame(sizes[i], i);
            ASSERT_EQ(w.AddVideo(f, kT0 + i * kFrameStep), 0);
            expectedData += f;
            if (key != 0) {
                // The code covers this frame's bytes alone and is stored high byte first:
                // 0x11223344 goes out as 11 22 33 44.
                const auto crc = static_cast<std::uint32_t>(GetCRC(f.constData(), static_cast<std::int32_t>(f.size()), table));
                const char be[4] = {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
                expectedData += QByteArray(be, 4);
            }
        }
        CloseCRCTable(table);
        EXPECT_EQ(w.TotalFrames(), 3);
        ASSERT_EQ(w.finish(), 0);

        const int extra = key != 0 ? 4 : 0;
        const QByteArray index = readFile(dir.file("hhh"));
        // An index entry takes 16 bytes: an int64 time, an int32 position and an int32 with the
        // length in its low 24 bits and the frame type in the top byte.
        ASSERT_EQ(index.size(), 48);
        // Positions count from 1 and include the codes of the frames before: the third frame is at
        // 2201 without codes and at 2209 with them.
        const int positions[] = {1, 1 + 1000 + extra, 1 + 2200 + 2 * extra};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(at<std::int64_t>(index, 16 * i), kT0 + i * kFrameStep);
            EXPECT_EQ(at<std::int32_t>(index, 16 * i + 8), positions[i]);
            EXPECT_EQ(at<std::int32_t>(index, 16 * i + 12), sizes[i] + extra); // type 0 in JPEG recordings
        }
        EXPECT_EQ(readFile(dir.file("dat")), expectedData);
        const QByteArray dsc = readFile(dir.file("dsc"));
        // The description file is a 154-byte header and 26 bytes per section. The header has the
        // start at 128, the end at 136, the frame count at 146 and the section count at 150; a
        // section record has its own frame count at 18 and its byte count at 22.
        ASSERT_EQ(dsc.size(), 154 + 26);
        EXPECT_EQ(at<std::int64_t>(dsc, 128), kT0);
        EXPECT_EQ(at<std::int64_t>(dsc, 136), kT0 + 2 * kFrameStep);
        EXPECT_EQ(at<std::int32_t>(dsc, 146), 3);
        EXPECT_EQ(at<std::int32_t>(dsc, 150), 1);
        EXPECT_EQ(at<std::int32_t>(dsc, 154 + 18), 3);
        EXPECT_EQ(at<std::int32_t>(dsc, 154 + 22), 3100 + 3 * extra);
    }
}

// The camera control's stream formats become the recording's audio word,
// and the reader then takes one second of audio for one second.
TEST(RecordingWriter, StreamAudioFormatsBecomeTheRecordingsWord)
{
    struct Case {
        std::int16_t stream;
        std::int16_t word;
        int bytesPerSecond;
    };
    const Case cases[] = {
        {0, 0, 8000},      // mu-law
        {1, 1, 4000},      // G.726 at 32 kbit/s
        {3, 4, 2000},      // G.726 at 16 kbit/s
        {4, 3, 5000},      // G.726 at 40 kbit/s
        {5, 6, 8000},      // A-law
        {0x0205, 0x0205, 16000}, // 16-bit PCM at 8000 Hz
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stream);
        RecordingDir dir;
        CActiveRecording w;
        w.setFileName(dir.base);
        ASSERT_EQ(w.Initialize("Cam", VF_JPEG, 1, c.stream), 0);
        ASSERT_EQ(w.AddVideo(jpegFrame(100, 0), kT0), 0);
        ASSERT_EQ(w.AddAudio(QByteArray(c.bytesPerSecond, '\x55')), 0);
        // 10000000 units of 100 ns make one second, the length of the audio block just added.
        ASSERT_EQ(w.AddVideo(jpegFrame(100, 1), kT0 + 10000000), 0);
        ASSERT_EQ(w.finish(), 0);

        CRecording r;
        ASSERT_EQ(r.LoadRecording(dir.base), 0);
        EXPECT_EQ(r.AudioFormat(), c.word);
        ASSERT_EQ(r.SetAudioPosition(kT0), 0);
        QByteArray buf;
        std::int32_t read = 0;
        // Asks for twice what is there. The count comes back in samples, 8000 for all the formats,
        // while the buffer holds still encoded bytes: G.726 at 32 kbit/s has 4 bits a sample, so
        // 4000 bytes.
        r.GetSamples(buf, 16000, read);
        EXPECT_EQ(read, 8000);
        EXPECT_EQ(buf.size(), c.bytesPerSecond);
    }
}

// A new section has to wait for a key frame, because predicted frames cannot be decoded without
// the one they build on. The size limit is therefore a threshold and not a cap: the second section
// here grows to 5000 bytes under a limit of 3000.
TEST(RecordingWriter, SectionsStartAtKeyFramesAndRepeatTheConfiguration)
{
    RecordingDir dir;
    CActiveRecording w;
    w.setFileName(dir.base);
    w.setSectionSizeLimit(3000);
    ASSERT_EQ(w.Initialize("Cam", VF_H264, 25), 0);
    // The length is given explicitly because the literal starts with a zero byte, which would
    // otherwise end it at once.
    const QByteArray config = QByteArray("\x00\x00\x00\x01\x67", 5) + QByteArray(20, 'c');
    w.SetConfigFrame(config);
    // Predicted frames before the first key frame are dropped and make no file.
    EXPECT_EQ(w.AddVideo(h264Frame(false, 500, 0), kT0), 0);
    // The type is noted even for a frame that is dropped.
    EXPECT_EQ(w.LastFrameType(), 202);
    EXPECT_FALSE(fs::exists(dir.file("dsc")));
    // key P P | key P P(beyond the limit) | key
    const bool keys[] = {true, false, false, true, false, false, true};
    std::vector<QByteArray> frames;
    for (int i = 0; i < 7; ++i) {
        frames.push_back(h264Frame(keys[i], 1000 + (i == 5 ? 2000 : 0), i));
        ASSERT_EQ(w.AddVideo(frames.back(), kT0 + (i + 1) * kFrameStep), 0);
    }
    ASSERT_EQ(w.finish(), 0);

    const QByteArray dat = readFile(dir.file("dat"));
    // The data file opens with the configuration's length as an int32, 5 + 20 = 25, and the
    // configuration itself. These 29 bytes put the first frame at position 30, counted from 1.
    EXPECT_EQ(at<std::int32_t>(dat, 0), 25);
    EXPECT_EQ(dat.mid(4, 25), config);
    const QByteArray index = readFile(dir.file("hhh"));
    EXPECT_EQ(at<std::int32_t>(index, 8), 30);
    // 16777216 is 1 << 24, so the top byte says type 1 (key frame); predicted frames have type 2.
    EXPECT_EQ(at<std::int32_t>(index, 12), 16777216 + 1000);
    EXPECT_EQ(at<std::int32_t>(index, 16 + 12), 2 * 16777216 + 1000);
    EXPECT_TRUE(readFile(dir.file("d00001")).startsWith(QByteArray("\x19\0\0\0", 4) + config));
    EXPECT_EQ(readFile(dir.file("h00001")).size(), 3 * 16);
    EXPECT_EQ(readFile(dir.file("h00002")).size(), 16);
    const QByteArray dsc = readFile(dir.file("dsc"));
    ASSERT_EQ(dsc.size(), 154 + 3 * 26);
    EXPECT_EQ(at<std::int32_t>(dsc, 146), 7);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(at<std::int16_t>(dsc, 154 + 26 * i), i);
    EXPECT_EQ(at<std::int32_t>(dsc, 154 + 18), 3);
    // Section sizes count frame bytes only, without the 29 bytes in front: 3 * 1000 here, and 1000
    // + 1000 + 3000 in the next section.
    EXPECT_EQ(at<std::int32_t>(dsc, 154 + 22), 3000);
    EXPECT_EQ(at<std::int32_t>(dsc, 154 + 26 + 22), 5000);

    CRecording r;
    ASSERT_EQ(r.LoadRecording(dir.base + ".dsc"), 0);
    EXPECT_EQ(r.TotalFrames(), 7);
    for (int i = 0; i < 7; ++i) {
        QByteArray img;
        std::int32_t size = 0;
        std::int64_t date = 0;
        std::uint8_t type = 0;
        ASSERT_EQ(r.GetImage(i + 1, img, size, date, &type), 0);
        EXPECT_EQ(img, frames[static_cast<std::size_t>(i)]);
        EXPECT_EQ(date, kT0 + (i + 1) * kFrameStep);
        EXPECT_EQ(type, keys[i] ? 1 : 2);
    }
    QByteArray cfg;
    std::int32_t size = 0;
    // Starts at a value other than 0, so that the check below proves the call set it. Frame number
    // 0 stands for the configuration, which has no time.
    std::int64_t date = 123;
    ASSERT_EQ(r.GetImage(0, cfg, size, date), 0);
    EXPECT_EQ(cfg, config);
    EXPECT_EQ(date, 0);
    // Frame numbers count from 1: frame 6 closes the second group, which opens with key frame 4.
    EXPECT_EQ(r.GetPrevIFrameNum(6), 4);
    EXPECT_EQ(r.GetImage(8, cfg, size, date), -1);
    EXPECT_EQ(size, 0);

    // A section whose index is gone is passed over as a whole by the search
    // for the key frame before a frame, and no further.
    fs::remove(dir.file("h00002"));
    CRecording gap;
    ASSERT_EQ(gap.LoadRecording(dir.base + ".dsc"), 0);
    // Frame 7 is the only one in the section without an index, so the search goes on to section 1
    // and ends at its key frame, 4. With that index gone as well, it ends at frame 1 in section 0.
    EXPECT_EQ(gap.GetPrevIFrameNum(7), 4);
    fs::remove(dir.file("h00001"));
    CRecording gaps;
    ASSERT_EQ(gaps.LoadRecording(dir.base + ".dsc"), 0);
    EXPECT_EQ(gaps.GetPrevIFrameNum(7), 1);
}

// Initialize itself reports a missing file name or CRC table. It does not notice a missing folder,
// since the files are first created when a frame is written.
TEST(RecordingWriter, InitializeFailsWithoutPathOrIntegrityTable)
{
    RecordingDir dir;
    CActiveRecording w;
    EXPECT_EQ(w.Initialize("Cam", VF_JPEG), -1); // no file name
    w.setFileName(dir.base);
    // Use up the process's CRC tables: codes nobody could check are not written.
    std::vector<std::int32_t> tables;
    // The tables are a limited stock shared by the process, and 0 means that none is left. They
    // are kept in a list because each has to be closed again before a keyed Initialize can
    // succeed.
    for (std::int32_t t; (t = InitCRCTable(0x04C11DB7)) != 0;)
        tables.push_back(t);
    EXPECT_EQ(w.Initialize("Cam", VF_JPEG, 25, -1, 0x04C11DB7), -1);
    for (auto t : tables)
        CloseCRCTable(t);
    EXPECT_EQ(w.Initialize("Cam", VF_JPEG, 25, -1, 0x04C11DB7), 0);
    // A base path in a missing folder fails at the first frame with 1028.
    w.setFileName(dir.home.path("missing/rec").toStdString());
    ASSERT_EQ(w.Initialize("Cam", VF_JPEG), 0);
    try {
        w.AddVideo(jpegFrame(100, 1), kT0);
        ADD_FAILURE() << "no error";
    } catch (const mrv::platform::ComError& e) {
        EXPECT_EQ(e.number(), 1028);
    }
}

// One writer is used for several recordings in turn. A failed Initialize must leave it with no
// recording at all, or later frames would be written under the old state.
TEST(RecordingWriter, AFailedInitializeKeepsNothingOfTheRecordingBefore)
{
    RecordingDir dir;
    CActiveRecording w;
    w.setFileName(dir.base);
    ASSERT_EQ(w.Initialize("Cam", VF_JPEG, 25), 0);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(w.AddVideo(jpegFrame(500, i), kT0 + i * kFrameStep), 0);
    ASSERT_EQ(w.finish(), 0);
    ASSERT_EQ(w.TotalFrames(), 10);

    // The same writer, a watermarked recording and no CRC table to be had:
    // the set-up fails and the frames offered anyway are not written, neither
    // with zero integrity codes nor under the earlier recording's totals.
    const std::string second = dir.home.path("rec/second").toStdString();
    w.setFileName(second);
    std::vector<std::int32_t> tables;
    for (std::int32_t t; (t = InitCRCTable(0x04C11DB7)) != 0;)
        tables.push_back(t);
    EXPECT_EQ(w.Initialize("Cam", VF_JPEG, 25, -1, 0x04C11DB7), -1);
    for (auto t : tables)
        CloseCRCTable(t);
    EXPECT_EQ(w.TotalFrames(), 0);
    // AddVideo returns 0 for dropped frames too, so its result does not tell whether a frame was
    // stored; TotalFrames does.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(w.AddVideo(jpegFrame(500, i), kT0 + i * kFrameStep), 0);
    EXPECT_EQ(w.AddAudio(QByteArray(320, 'a')), -1);
    EXPECT_EQ(w.TotalFrames(), 0);
    EXPECT_EQ(w.finish(), -1);
    EXPECT_FALSE(fs::exists(second + ".dsc"));
    EXPECT_FALSE(fs::exists(second + ".dat"));

    // A successful set-up afterwards starts from nothing.
    ASSERT_EQ(w.Initialize("Cam", VF_JPEG, 25, -1, 0x04C11DB7), 0);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(w.AddVideo(jpegFrame(500, i), kT0 + i * kFrameStep), 0);
    ASSERT_EQ(w.finish(), 0);
    const QByteArray dsc = readFile(second + ".dsc");
    ASSERT_EQ(dsc.size(), 154 + 26);
    EXPECT_EQ(at<std::int32_t>(dsc, 146), 10);
    // Each 500-byte frame is followed by its 4-byte code, 5040 bytes in all. The keyed set-up
    // works again because the tables were closed above.
    EXPECT_EQ(readFile(second + ".dat").size(), 10 * (500 + 4));
    EXPECT_EQ(readFile(dir.file("dsc")).size(), 154 + 26); // the first recording is untouched
}

TEST(RecordingWriter, MeasuresTheFrameRate)
{
    struct Case {
        std::int64_t step;
        int fps;
    };
    // The rate is 10000000 / step: 400000 gives 25, while 142857 gives about 70, which the writer
    // reports as 60.
    for (const Case c : {Case{400000, 25}, Case{142857, 60}}) {
        RecordingDir dir;
        CActiveRecording w;
        w.setFileName(dir.base);
        int raised = 0;
        w.NewFrameRate = [&] { ++raised; };
        // No rate is passed, so the writer has to measure it from the frame times; until it has,
        // FPS(0) stays at 5.
        ASSERT_EQ(w.Initialize("Cam", VF_JPEG), 0);
        EXPECT_EQ(w.FPS(0), 5);
        EXPECT_EQ(w.FPS(1), 's');
        for (int i = 0; i < 200; ++i)
            w.AddVideo(jpegFrame(100, i), kT0 + i * c.step);
        // A steady rate raises the callback once, not again for later frames.
        EXPECT_EQ(raised, 1);
        EXPECT_EQ(w.FPS(0), c.fps);
        ASSERT_EQ(w.finish(), 0);
        // The rate is a single byte at offset 144 of the header, read as unsigned for the
        // comparison.
        EXPECT_EQ(static_cast<std::uint8_t>(readFile(dir.file("dsc"))[144]), c.fps);
    }
}

// Changing sections needs the recording's lock, which a reader may be holding. When the lock is
// not to be had, the writer goes on in the old section and tries again at a later key frame, so no
// frame is lost.
TEST(RecordingWriter, LockTimeOutAtSectionChangeKeepsEveryFrame)
{
    RecordingDir dir;
    CActiveRecording w;
    w.setFileName(dir.base);
    w.setSectionSizeLimit(2500);
    ASSERT_EQ(w.Initialize("Cam", VF_H264, 25), 0);
    std::vector<QByteArray> frames;
    auto add = [&](bool key) {
        // The number is taken before the frame is stored and the time after it, so frame n,
        // counted from 1, lies n steps after kT0.
        frames.push_back(h264Frame(key, 1000, static_cast<int>(frames.size())));
        ASSERT_EQ(w.AddVideo(frames.back(), kT0 + static_cast<std::int64_t>(frames.size()) * kFrameStep), 0);
    };
    add(true);
    add(false);
    {
        // The constructor returns once the other thread has the lock; the end of the block
        // releases it and joins the thread, so frame 5 finds the lock free.
        LockHolder holder(dir.base);
        add(true); // the section change times out: the frame stays in section 0
        add(false);
    }
    add(true); // the change is made now
    add(false);
    ASSERT_EQ(w.finish(), 0);
    CRecording r;
    ASSERT_EQ(r.LoadRecording(dir.base), 0);
    ASSERT_EQ(r.TotalFrames(), 6);
    EXPECT_EQ(r.sectionCount(), 2);
    // Frames 1 to 4 are in section 0, 4000 bytes against a limit of 2500; frames 5 and 6 are in
    // section 1.
    EXPECT_EQ(r.section(0).frameCount, 4);
    for (int i = 0; i < 6; ++i) {
        QByteArray img;
        std::int32_t size = 0;
        std::int64_t date = 0;
        ASSERT_EQ(r.GetImage(i + 1, img, size, date), 0);
        EXPECT_EQ(img, frames[static_cast<std::size_t>(i)]);
    }
}

TEST(RecordingWriter, FinishTimesOutWhileTheLockIsHeld)
{
    RecordingDir dir;
    CActiveRecording w;
    w.setFileName(dir.base);
    ASSERT_EQ(w.Initialize("Cam", VF_JPEG, 25), 0);
    for (int i = 0; i < 5; ++i)
        w.AddVideo(jpegFrame(300, i), kT0 + i * kFrameStep);
    const auto t0 = std::chrono::steady_clock::now();
    {
        LockHolder holder(dir.base);
        EXPECT_EQ(w.finish(), -1);
        // finish waits about five seconds for the lock before it gives up; the bound leaves 100 ms
        // for timer inaccuracy.
        EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(4900));
    }
    const QByteArray dsc = readFile(dir.file("dsc"));
    // An end time of 0 is left in the header when finish could not complete it.
    EXPECT_EQ(at<std::int64_t>(dsc, 136), 0);
    // A reader recounts the open section from its frame index.
    CRecording r;
    ASSERT_EQ(r.LoadRecording(dir.base), 0);
    EXPECT_EQ(r.TotalFrames(), 5);
    EXPECT_EQ(r.EndTime(), kT0 + 4 * kFrameStep);
}

// The ring has to give back something that can be played: for JPEG any run of frames will do, for
// H.264 it must start at a key frame. Old frames therefore leave one by one in the first case and
// as whole groups in the second.
TEST(PreAlarmBuffer, KeepsTheNewestFramesAndWholeKeyFrameGroups)
{
    struct Case {
        const char* what;
        int format;
        int frames;             // ring size
        std::vector<int> types; // 4 JPEG, 201 key, 202 predicted
        std::vector<int> kept;  // 1-based frame numbers flushed, in order
        std::vector<std::string> debug;
    };
    // In the second case the fifth frame does not fit into 4 places, so key frame 1 goes together
    // with its predicted frames 2 and 3, leaving 4 and 5. In the third there is no later key frame
    // to start from, so all 6 frames stay although the ring was set up for 3. In the last nothing
    // could be decoded, so nothing is kept.
    const std::vector<Case> cases = {
        {"jpeg keeps the newest", VF_JPEG, 3, {4, 4, 4, 4, 4}, {3, 4, 5}, {}},
        {"the oldest group goes", VF_H264, 4, {201, 202, 202, 201, 202}, {4, 5}, {}},
        {"a group longer than the ring is kept", VF_H264, 3, {201, 202, 202, 202, 202, 202}, {1, 2, 3, 4, 5, 6}, {}},
        {"no key frame at all", VF_H264, 3, {202, 202, 202, 202}, {}, {"No more IFRAMES in buffer", "Buffer resized to 9"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingDir dir;
        CActiveRecording w;
        std::vector<std::string> debug;
        w.DebugOutput = [&](const std::string& s) { debug.push_back(s); };
        // The format is given ahead of the ring and of Initialize, since it decides how the ring
        // drops frames.
        ASSERT_EQ(w.PreInitialize(static_cast<std::int16_t>(c.format)), 0);
        w.InitializeBuffer(c.frames, -1);
        w.setBuffering(true);
        w.setFileName(dir.base);
        ASSERT_EQ(w.Initialize("Cam", static_cast<std::int16_t>(c.format), 25), 0);
        std::vector<QByteArray> frames;
        for (std::size_t i = 0; i < c.types.size(); ++i) {
            frames.push_back(c.format == VF_JPEG ? jpegFrame(200, static_cast<int>(i))
                                                 : h264Frame(c.types[i] == 201, 200, static_cast<int>(i)));
            w.AddVideo(frames.back(), kT0 + static_cast<std::int64_t>(i + 1) * kFrameStep);
        }
        EXPECT_EQ(debug, c.debug);
        EXPECT_EQ(w.bufferedFrames(), static_cast<int>(c.kept.size()));
        // While buffering is on, frames stay in memory and no file is made.
        EXPECT_FALSE(fs::exists(dir.file("dsc")));
        // Buffering goes off before the flush, which then writes the ring's frames to the files,
        // oldest first.
        w.setBuffering(false);
        debug.clear();
        w.FlushBuffer();
        // A flush of an empty ring makes no files, so there is no recording to finish or load.
        if (c.kept.empty()) {
            EXPECT_FALSE(fs::exists(dir.file("dsc")));
            continue;
        }
        ASSERT_EQ(w.finish(), 0);
        CRecording r;
        ASSERT_EQ(r.LoadRecording(dir.base), 0);
        ASSERT_EQ(r.TotalFrames(), static_cast<std::int32_t>(c.kept.size()));
        for (std::size_t i = 0; i < c.kept.size(); ++i) {
            QByteArray img;
            std::int32_t size = 0;
            std::int64_t date = 0;
            ASSERT_EQ(r.GetImage(static_cast<std::int32_t>(i + 1), img, size, date), 0);
            EXPECT_EQ(img, frames[static_cast<std::size_t>(c.kept[i] - 1)]);
            // Frames keep the time they arrived with, not the time of the flush.
            EXPECT_EQ(date, kT0 + c.kept[i] * kFrameStep);
        }
        // A resynchronisation record with the oldest buffered frame's time.
        const QByteArray syn = readFile(dir.file("syn"));
        ASSERT_GE(syn.size(), 16);
        EXPECT_EQ(at<std::int64_t>(syn, 4), kT0 + c.kept.front() * kFrameStep);
    }
}

// A ring set in seconds cannot be sized until the frame rate has been measured, so it is resized
// while frames are already arriving.
TEST(PreAlarmBuffer, SecondsBecomeFramesOnceTheRateIsKnown)
{
    RecordingDir dir;
    CActiveRecording w;
    w.DebugOutput = [](const std::string&) {};
    w.PreInitialize(VF_JPEG);
    // -1 leaves the number of frames open; the 2 asks for two seconds.
    w.InitializeBuffer(-1, 2);
    w.setBuffering(true);
    w.setFileName(dir.base);
    ASSERT_EQ(w.Initialize("Cam", VF_JPEG), 0);
    for (int i = 0; i < 150; ++i)
        w.AddVideo(jpegFrame(100, i), kT0 + i * kFrameStep);
    EXPECT_EQ(w.FPS(0), 25);
    // Two seconds at 25 frames a second are 50 frames, and the ring has one slot more than it
    // holds.
    EXPECT_EQ(w.bufferSlots(), 51);
    EXPECT_EQ(w.bufferedFrames(), 50);
    w.setBuffering(false);
    w.FlushBuffer();
    // A live frame after the flush joins on without a gap: frames 100 to 149 come from the ring
    // and 150 from here, 51 in all.
    w.AddVideo(jpegFrame(100, 150), kT0 + 150 * kFrameStep);
    ASSERT_EQ(w.finish(), 0);
    CRecording r;
    ASSERT_EQ(r.LoadRecording(dir.base), 0);
    EXPECT_EQ(r.TotalFrames(), 51);
    EXPECT_EQ(r.StartTime(), kT0 + 100 * kFrameStep);
}

// An older clip is put in front of a recording that is still being written. Sections are listed by
// time, but their numbers name their files, so the clip takes the next free number and the
// existing files keep theirs.
TEST(SectionInsertion, InsertedSectionComesFirstAndKeepsItsNumber)
{
    RecordingDir dir;
    // The source set: 5 frames as a clip fetched from a camera.
    const std::string src = dir.home.path("tmp-clip").toStdString();
    QByteArray srcIndex, srcData;
    for (int i = 0; i < 5; ++i) {
        const QByteArray f = jpegFrame(100 + i, 50 + i);
        // The clip runs from 10 to 6 steps before kT0, so it ends before the recording starts.
        // Positions count from 1, hence the size so far plus 1.
        IndexEntry e{kT0 - (10 - i) * kFrameStep, static_cast<std::int32_t>(srcData.size() + 1),
                     static_cast<std::int32_t>(f.size())};
        srcIndex += QByteArray(reinterpret_cast<const char*>(&e), 16);
        srcData += f;
    }
    writeFile(src + ".hhh", srcIndex);
    writeFile(src + ".dat", srcData);
    writeFile(src + ".txt", "clip index from the camera");

    CActiveRecording w;
    w.setFileName(dir.base);
    // Two frames of 200 bytes fit under the limit and a third does not, so the recording's own
    // sections get two frames each.
    w.setSectionSizeLimit(450);
    ASSERT_EQ(w.Initialize("Cam", VF_JPEG, 25, 0x0205), 0);
    w.InitializeMetaData(1);
    std::vector<QByteArray> frames;
    auto add = [&](int i) {
        frames.push_back(jpegFrame(200, i));
        w.AddVideo(frames.back(), kT0 + i * kFrameStep);
        // 640 bytes are 40 ms of 16-bit sound at 8000 Hz, exactly one frame step.
        w.AddAudio(QByteArray(640, static_cast<char>(i)));
        const float level = static_cast<float>(i);
        w.AddMetaData(7, QByteArray(reinterpret_cast<const char*>(&level), 4));
    };
    add(0);
    add(1);
    w.InsertSection(src);
    // The source files are used up by the insertion; the index turns up unchanged under the
    // section's number.
    EXPECT_FALSE(fs::exists(src + ".hhh"));
    EXPECT_FALSE(fs::exists(src + ".txt"));
    EXPECT_EQ(readFile(dir.file("h00001")), srcIndex);
    for (int i = 2; i < 6; ++i)
        add(i); // two more sections: numbers 2 and 3, never the inserted 1
    ASSERT_EQ(w.finish(), 0);

    const QByteArray dsc = readFile(dir.file("dsc"));
    ASSERT_EQ(at<std::int32_t>(dsc, 150), 4);
    // Sections in order of time, by number: the clip (1) comes before section 0, which was written
    // first.
    const int numbers[] = {1, 0, 2, 3};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(at<std::int16_t>(dsc, 154 + 26 * i), numbers[i]);
    EXPECT_EQ(at<std::int64_t>(dsc, 128), kT0 - 10 * kFrameStep);
    const QByteArray ads = readFile(dir.file("ads"));
    // The audio description lists the same sections in the same order, though the clip brought no
    // sound: a count at byte 8, then 10-byte records from byte 10.
    ASSERT_EQ(at<std::int16_t>(ads, 8), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(at<std::int16_t>(ads, 10 * (i + 1)), numbers[i]);
    const QByteArray mds = readFile(dir.file("000.mds"));
    // The metadata description does likewise, with its count at byte 24 and 28-byte records from
    // byte 28.
    ASSERT_EQ(at<std::int32_t>(mds, 24), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(at<std::int32_t>(mds, 28 * (i + 1)), numbers[i]);

    CRecording r;
    r.setMetaDataEnabled(true);
    ASSERT_EQ(r.LoadRecording(dir.base), 0);
    // 5 clip frames and 6 of the recording's own, so own frame 0 is now number 6.
    EXPECT_EQ(r.TotalFrames(), 11);
    QByteArray img;
    std::int32_t size = 0;
    std::int64_t date = 0;
    ASSERT_EQ(r.GetImage(1, img, size, date), 0);
    EXPECT_EQ(img, srcData.left(100));
    ASSERT_EQ(r.GetImage(6, img, size, date), 0);
    EXPECT_EQ(img, frames[0]);
    ASSERT_EQ(r.GetImage(11, img, size, date), 0);
    EXPECT_EQ(img, frames[5]);
    EXPECT_EQ(r.TotalMetaData(0), 6);
    QByteArray level;
    // The clip has no metadata, so entry 3 is the third one added, with level 2.
    ASSERT_EQ(r.GetMetaData(0, 3, level, size, date), 0);
    EXPECT_EQ(at<float>(level, 0), 2.0f);
}

// ShiftTime takes the new start and moves the other times by the same distance. The times are kept
// in the header, the section records and the frame index, and all three have to agree afterwards.
TEST(SectionInsertion, ShiftTimeMovesEveryTime)
{
    RecordingDir dir;
    CActiveRecording w;
    w.setFileName(dir.base);
    w.setSectionSizeLimit(450);
    ASSERT_EQ(w.Initialize("Cam", VF_JPEG, 25), 0);
    for (int i = 0; i < 5; ++i)
        w.AddVideo(jpegFrame(200, i), kT0 + i * kFrameStep);
    ASSERT_EQ(w.finish(), 0);
    const QByteArray before = readFile(dir.file("dsc"));
    // 3600 seconds in units of 100 ns.
    const std::int64_t hour = 36000000000LL;
    w.ShiftTime(modTimeFuncs::FileTimeToDate(kT0 - hour).date);
    CRecording r;
    ASSERT_EQ(r.LoadRecording(dir.base), 0);
    EXPECT_EQ(r.StartTime(), kT0 - hour);
    EXPECT_EQ(r.EndTime(), kT0 + 4 * kFrameStep - hour);
    for (int i = 0; i < r.sectionCount(); ++i) {
        // In the old description file a section record has its start at byte 2 and its end at byte
        // 10.
        EXPECT_EQ(r.section(i).start, at<std::int64_t>(before, 154 + 26 * i + 2) - hour);
        EXPECT_EQ(r.section(i).end, at<std::int64_t>(before, 154 + 26 * i + 10) - hour);
    }
    for (int i = 0; i < 5; ++i) {
        std::int32_t size = 0;
        std::int64_t date = 0;
        r.GetImageData(i + 1, size, date);
        EXPECT_EQ(date, kT0 + i * kFrameStep - hour);
    }
    const QByteArray index = readFile(dir.file("hhh"));
    // The distance is now zero, so the index must stay the same byte for byte.
    w.ShiftTime(modTimeFuncs::FileTimeToDate(kT0 - hour).date); // to its own start: nothing moves
    EXPECT_EQ(readFile(dir.file("hhh")), index);
    CRecording again;
    ASSERT_EQ(again.LoadRecording(dir.base), 0);
    EXPECT_EQ(again.StartTime(), kT0 - hour);
}

TEST(RecordingWriter, UtcRecordingsGiveLocalAndUtcTimes)
{
    RecordingDir dir;
    // These settings belong to the process, not to the writer, and have to be in place before the
    // recording is made.
    modUTC::SetForTests(true);
    modTimeZones::ResetForTests();
    CGlobal::setGlobalUserTZIndex(110); // W. Europe: UTC+1 in January
    {
        CActiveRecording w;
        w.setFileName(dir.base);
        ASSERT_EQ(w.Initialize("Cam", VF_JPEG, 25), 0);
        for (int i = 0; i < 3; ++i)
            w.AddVideo(jpegFrame(100, i), kT0 + i * kFrameStep); // kT0 lies in January 2024
        ASSERT_EQ(w.finish(), 0);
    }
    // Withdrawn before the reading starts, so the reader has the mark in the file to go by: byte
    // 126 of the header.
    modUTC::SetForTests(std::nullopt);
    EXPECT_EQ(static_cast<int>(readFile(dir.file("dsc"))[126]), 1);
    CRecording r;
    ASSERT_EQ(r.LoadRecording(dir.base), 0);
    const std::int64_t hour = 36000000000LL;
    EXPECT_TRUE(r.UTC());
    EXPECT_EQ(r.StartTimeUTC(), kT0);
    // The file holds UTC; the local time is worked out on reading, one hour later in January.
    EXPECT_EQ(r.StartTime(), kT0 + hour);
    QByteArray img;
    std::int32_t size = 0;
    std::int64_t local = 0, utc = 0;
    ASSERT_EQ(r.GetImage(2, img, size, local), 0);
    ASSERT_EQ(r.GetImageUTC(2, img, size, utc), 0);
    EXPECT_EQ(utc, kT0 + kFrameStep);
    EXPECT_EQ(local, utc + hour);
    // The same frame is looked up by both clocks: one step after the start is frame 2, with the
    // hour added only for the local search.
    std::int64_t t = kT0 + hour + kFrameStep;
    EXPECT_EQ(r.GetFrameIndexByDate(t), 2);
    t = kT0 + kFrameStep;
    EXPECT_EQ(r.GetFrameIndexByDateUTC(t), 2);
    // Puts back the shared zone settings, which other tests in this process would otherwise
    // inherit.
    CGlobal::setGlobalUserTZIndex(-1);
    modTimeZones::ResetForTests();
}

// The first to open a recording makes its lock file; the others of the site
// (the service, the operators) take the lock through it, so it is the suite
// group's, readable and writable by it, whatever the umask of its maker.
TEST(RecordingLockFiles, TheLockFileIsTheSuitesGroups)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving the suite's group takes root or a member";
    std::string error;
    ASSERT_TRUE(mrv::platform::ensureSuiteUser(&error)) << error;
    RecordingDir dir;
    // Under this umask a file created with mode 0660 would end up as 0640, so the group could not
    // write to it. The old value is put back at once because the umask holds for the whole
    // process.
    const mode_t umask = ::umask(0022);
    RecordingLock lock(dir.base);
    ::umask(umask);
    ASSERT_TRUE(lock.lock(std::chrono::milliseconds(100)));
    lock.unlock();
    struct stat st {};
    // Built only to learn the path of the lock file from the lock's name.
    const mrv::platform::NamedMutex mutex(lock.name(), mrv::platform::InstallationFolder::runDir() / "locks");
    ASSERT_EQ(::stat(mutex.lockFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, *mrv::platform::suiteGroup());
    // The mask takes in the set-id and sticky bits too, so none of them may be set.
    EXPECT_EQ(st.st_mode & 07777, 0660u);
}

TEST(RecordingLockFiles, LockFolderIsTheGroupsAndALinkIsReplacedNeverFollowed)
{
    RecordingDir dir;
    RecordingLock lock(dir.base);
    // Taking a lock first makes the locks folder, which the link below needs.
    ASSERT_TRUE(lock.lock(std::chrono::milliseconds(100)));
    lock.unlock();
    const fs::path locks = dir.home.path("run/locks").toStdString();
    EXPECT_EQ(fs::status(locks).permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_all);
    // A link planted where a lock file belongs (for a recording to come) is
    // replaced, as this user may here, never followed; the recording is
    // written.
    const fs::path target = dir.home.path("target").toStdString();
    // The name is the recording's base name, "planted", with "Mutex.lock" behind it. The target
    // does not exist, so opening the file through the link would create it and give the mistake
    // away.
    fs::create_symlink(target, locks / "plantedMutex.lock");
    CActiveRecording w;
    w.setFileName(dir.home.path("rec/planted").toStdString());
    ASSERT_EQ(w.Initialize("Cam", VF_JPEG, 25), 0);
    EXPECT_EQ(w.AddVideo(jpegFrame(100, 1), kT0), 0);
    EXPECT_EQ(w.finish(), 0);
    // symlink_status looks at the entry itself; plain status would follow a link and could report
    // its target as a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(locks / "plantedMutex.lock")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
    EXPECT_TRUE(fs::exists(dir.home.path("rec/planted.dsc").toStdString())) << "the recording was not written";
}
