// The recording reader: a recording still being written, damaged and older
// sets, the lock, audio samples and the metadata and text tracks.
#include "WriterTestSupport.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/NamedMutex.h"
#include "mrv/platform/Registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace mrv::brennix;
using namespace mrv::brennix::test;
namespace fs = std::filesystem;

namespace {

struct Frame {
    QByteArray bytes;
    std::int64_t time = 0;
};

// Writes `n` JPEG frames of 200 bytes, sections of at most `limit` bytes.
std::vector<Frame> writeJpeg(CActiveRecording& w, int n, int first = 0)
{
    std::vector<Frame> frames;
    for (int i = first; i < first + n; ++i) {
        frames.push_back({jpegFrame(200, i), kT0 + i * kFrameStep});
        w.AddVideo(frames.back().bytes, frames.back().time);
    }
    return frames;
}

// 12 JPEG frames of 200 bytes in sections of 4 (numbers 0, 1, 2), the set
// finished or its writer stopped without finishing.
std::vector<Frame> writeTwelveInThreeSections(const RecordingDir& dir, bool finish)
{
    CActiveRecording w;
    w.setFileName(dir.base);
    w.setSectionSizeLimit(800);
    EXPECT_EQ(w.Initialize("Cam", VF_JPEG, 25), 0);
    auto frames = writeJpeg(w, 12);
    if (finish) {
        EXPECT_EQ(w.finish(), 0);
    }
    return frames;
}

void expectFrames(CRecording& r, const std::vector<Frame>& frames, int firstNumber = 1)
{
    for (std::size_t i = 0; i < frames.size(); ++i) {
        QByteArray img;
        std::int32_t size = 0;
        std::int64_t date = 0;
        ASSERT_EQ(r.GetImage(firstNumber + static_cast<int>(i), img, size, date), 0) << i;
        EXPECT_EQ(img, frames[i].bytes) << i;
        EXPECT_EQ(date, frames[i].time) << i;
    }
}

} // namespace

TEST(RecordingReader, SeesARecordingWhileItIsWritten)
{
    RecordingDir dir;
    mrv::platform::Registry(mrv::platform::Hive::LocalMachine)
        .writeDword(mrv::platform::kMediaKey, "LazyWriteTimeout", 20);
    CActiveRecording w;
    w.setFileName(dir.base);
    w.setSectionSizeLimit(1000);
    ASSERT_EQ(w.Initialize("Cam", VF_JPEG, 25), 0);
    auto frames = writeJpeg(w, 23);
    {
        // The open section's frames show once the lazy writers have put them
        // on disk; every load meanwhile sees whole sections and readable frames.
        CRecording r;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            ASSERT_EQ(r.LoadRecording(dir.base), 0);
            ASSERT_GE(r.TotalFrames(), 20);
            expectFrames(r, std::vector<Frame>(frames.begin(), frames.begin() + r.TotalFrames()));
            if (r.TotalFrames() == 23 || std::chrono::steady_clock::now() > deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(r.TotalFrames(), 23);
        EXPECT_EQ(r.sectionCount(), 5);
        EXPECT_EQ(r.EndTime(), frames.back().time);
        expectFrames(r, frames);
    }
    const auto more = writeJpeg(w, 2, 23);
    frames.insert(frames.end(), more.begin(), more.end());
    ASSERT_EQ(w.finish(), 0);
    CRecording r;
    ASSERT_EQ(r.LoadRecording(dir.base), 0);
    EXPECT_EQ(r.TotalFrames(), 25);
    expectFrames(r, frames);
}

// A crash within the first lazy interval must not take a young recording's
// first seconds with it: its first frame reaches the disk at once, and the
// rest follow within the young interval, long before the lazy writers'
// interval (ten minutes here) has passed.
TEST(RecordingReader, AYoungRecordingsFramesAreOnTheDiskBeforeTheFirstLazyInterval)
{
    RecordingDir dir;
    mrv::platform::Registry(mrv::platform::Hive::LocalMachine)
        .writeDword(mrv::platform::kMediaKey, "LazyWriteTimeout", 600000);
    CActiveRecording w;
    w.setFileName(dir.base);
    ASSERT_EQ(w.Initialize("Cam", VF_JPEG, 25), 0);
    CRecording r;
    const auto onDisk = [&](int n) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!(r.LoadRecording(dir.base) == 0 && r.TotalFrames() >= n) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return r.TotalFrames();
    };
    auto frames = writeJpeg(w, 1);
    ASSERT_EQ(onDisk(1), 1);
    expectFrames(r, frames);
    // The frames after the first, which it wrote out at once, follow.
    const auto more = writeJpeg(w, 2, 1);
    frames.insert(frames.end(), more.begin(), more.end());
    ASSERT_EQ(onDisk(3), 3);
    expectFrames(r, frames);
    r.CloseRecording();
    ASSERT_EQ(w.finish(), 0);
    ASSERT_EQ(r.LoadRecording(dir.base), 0);
    EXPECT_EQ(r.TotalFrames(), 3);
}

TEST(RecordingReader, DamagedAndUnfinishedSets)
{
    struct Case {
        const char* what;
        std::function<void(const RecordingDir&)> damage;
        int load;           // LoadRecording's result
        int totalFrames;    // when loaded
        std::vector<int> unreadable; // frame numbers that must fail
        std::vector<int> lost = {};  // frames written that the set no longer holds
    };
    // Every set: 12 JPEG frames of 200 bytes in sections of 4 (numbers 0, 1, 2),
    // the writer stopped without finishing.
    const std::vector<Case> cases = {
        {"stopped writer", [](const RecordingDir&) {}, 0, 12, {}},
        {"zeros after the last written entry",
         [](const RecordingDir& d) { writeFile(d.file("h00002"), readFile(d.file("h00002")) + QByteArray(5 * 16, '\0')); },
         0, 12, {}},
        {"last index only zeros", [](const RecordingDir& d) { writeFile(d.file("h00002"), QByteArray(4 * 16, '\0')); }, 0, 8, {}},
        {"half an entry at the end",
         [](const RecordingDir& d) { writeFile(d.file("h00002"), readFile(d.file("h00002")) + QByteArray(9, '\x7f')); },
         0, 12, {}},
        {"unwritten last item",
         [](const RecordingDir& d) {
             QByteArray dsc = readFile(d.file("dsc")) + QByteArray(26, '\0');
             const std::int32_t count = 4;
             std::memcpy(dsc.data() + 150, &count, 4);
             writeFile(d.file("dsc"), dsc);
         },
         0, 12, {}},
        {"last frame's bytes not on disk yet",
         [](const RecordingDir& d) { writeFile(d.file("d00002"), readFile(d.file("d00002")).chopped(100)); }, 0, 11, {}},
        {"descriptor cut short", [](const RecordingDir& d) { writeFile(d.file("dsc"), readFile(d.file("dsc")).left(170)); }, -1, 0, {}},
        {"descriptor empty", [](const RecordingDir& d) { writeFile(d.file("dsc"), {}); }, -1, 0, {}},
        {"middle index missing: later frames keep their numbers",
         [](const RecordingDir& d) { fs::remove(d.file("h00001")); }, 0, 12, {5, 6, 7, 8}},
        {"data cut short: the section holds the frames whose bytes are there",
         [](const RecordingDir& d) { writeFile(d.file("dat"), readFile(d.file("dat")).left(500)); }, 0, 10, {}, {3, 4}},
        {"index cut short: the section holds the frames it has entries for",
         [](const RecordingDir& d) { writeFile(d.file("h00001"), readFile(d.file("h00001")).left(16 + 9)); }, 0, 9, {},
         {6, 7, 8}},
        {"open section's files gone", [](const RecordingDir& d) { fs::remove(d.file("h00002")); }, -1, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingDir dir;
        std::vector<Frame> frames = writeTwelveInThreeSections(dir, false);
        c.damage(dir);
        for (auto it = c.lost.rbegin(); it != c.lost.rend(); ++it)
            frames.erase(frames.begin() + (*it - 1));
        CRecording r;
        ASSERT_EQ(r.LoadRecording(dir.base), c.load);
        if (c.load != 0)
            continue;
        EXPECT_EQ(r.TotalFrames(), c.totalFrames);
        for (int n = 1; n <= c.totalFrames; ++n) {
            QByteArray img;
            std::int32_t size = 0;
            std::int64_t date = 0;
            const bool bad = std::find(c.unreadable.begin(), c.unreadable.end(), n) != c.unreadable.end();
            EXPECT_EQ(r.GetImage(n, img, size, date), bad ? -1 : 0) << n;
            if (!bad) {
                EXPECT_EQ(img, frames[static_cast<std::size_t>(n - 1)].bytes) << n;
            }
        }
    }
}

// A finished set whose files hold fewer frames than its descriptor claims
// (a write that failed after the frame was counted, a unit that lost its
// last writes) is read as its files hold it; entries behind a section's
// claimed frames are none of its frames.
TEST(RecordingReader, FinishedSetsTrustTheSmallerOfTheirItemsAndTheirFiles)
{
    struct Case {
        const char* what;
        std::function<void(const RecordingDir&)> damage;
        std::vector<int> lost; // frames written that the set no longer holds
    };
    // 12 JPEG frames of 200 bytes in sections of 4 (numbers 0, 1, 2), finished.
    const std::vector<Case> cases = {
        {"intact", [](const RecordingDir&) {}, {}},
        {"last frame's bytes missing",
         [](const RecordingDir& d) { writeFile(d.file("d00002"), readFile(d.file("d00002")).chopped(100)); }, {12}},
        {"fewer index entries than the item claims",
         [](const RecordingDir& d) { writeFile(d.file("h00002"), readFile(d.file("h00002")).left(32)); }, {11, 12}},
        {"a middle section's data cut",
         [](const RecordingDir& d) { writeFile(d.file("d00001"), readFile(d.file("d00001")).left(450)); }, {7, 8}},
        {"entries behind the claimed frames",
         [](const RecordingDir& d) {
             const QByteArray index = readFile(d.file("h00002"));
             writeFile(d.file("h00002"), index + index.left(32));
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingDir dir;
        std::vector<Frame> frames = writeTwelveInThreeSections(dir, true);
        c.damage(dir);
        for (auto it = c.lost.rbegin(); it != c.lost.rend(); ++it)
            frames.erase(frames.begin() + (*it - 1));
        CRecording r;
        r.setKeepOpen(false); // sections are opened again as frames are read
        ASSERT_EQ(r.LoadRecording(dir.base), 0);
        ASSERT_EQ(r.TotalFrames(), static_cast<int>(frames.size()));
        EXPECT_EQ(r.EndTime(), frames.back().time);
        expectFrames(r, frames);
        expectFrames(r, {frames.front()}); // the last section closed, opened again
        QByteArray img;
        std::int32_t size = 0;
        std::int64_t date = 0;
        EXPECT_EQ(r.GetImage(r.TotalFrames() + 1, img, size, date), -1);
        r.CloseRecording();
        EXPECT_EQ(value(mrvtool({"rec", "info", QString::fromStdString(dir.base)}).out, "frames"),
                  std::to_string(frames.size()));
    }
}

TEST(RecordingReader, PathsArchivesAndOlderLayouts)
{
    RecordingDir dir;
    {
        CActiveRecording w;
        w.setFileName(dir.base);
        ASSERT_EQ(w.Initialize("Cam", VF_JPEG, 25), 0);
        writeJpeg(w, 3);
        ASSERT_EQ(w.finish(), 0);
    }
    for (const std::string& p : {dir.base, dir.base + ".dsc", dir.base + ".dat"}) {
        CRecording r;
        ASSERT_EQ(r.LoadRecording(p), 0) << p;
        EXPECT_EQ(r.FileName(), dir.base);
        EXPECT_EQ(r.FPS(), 25 * 256 + 's');
        EXPECT_EQ(r.Name(), QString("Cam").leftJustified(126));
    }
    // An archived copy: its header's values, the set itself beside it.
    QByteArray arch(110, ' ');
    const std::int32_t cam = 42, duration = 66051, frames = 3;
    const std::int16_t type = 3, wm = 1;
    std::memcpy(arch.data(), &cam, 4);
    std::memcpy(arch.data() + 4, &type, 2);
    std::memcpy(arch.data() + 6, "Archived camera", 15);
    std::memcpy(arch.data() + 72, &duration, 4);
    std::memcpy(arch.data() + 76, "200s\0\0\0\0", 8);
    std::memcpy(arch.data() + 84, &frames, 4);
    std::memcpy(arch.data() + 88, &wm, 2);
    std::memcpy(arch.data() + 90, "  alarm-7  ", 11);
    writeFile(dir.base + ".arch", arch);
    CRecording a;
    ASSERT_EQ(a.LoadRecording(dir.base + ".arch"), 0);
    EXPECT_TRUE(a.Archived());
    EXPECT_EQ(a.ArchivedCamID(), 42);
    EXPECT_EQ(a.ArchivedRecType(), 3);
    EXPECT_EQ(a.ArchivedAlarmID(), "alarm-7");
    EXPECT_EQ(a.Wm(), 1);
    EXPECT_EQ(a.FPS(), 200 * 256 + 's'); // rates above 127 keep their value
    EXPECT_EQ(a.TotalFrames(), 3);
    CRecording upper;
    upper.LoadRecording(dir.base + ".ARCH");
    EXPECT_FALSE(upper.Archived());

    // Older sets without a descriptor: 22-byte entries with digits, 16-byte ones.
    for (const bool digits : {true, false}) {
        SCOPED_TRACE(digits);
        RecordingDir old("old");
        QByteArray index, data;
        const int count = digits ? 8 : 11;
        for (int i = 0; i < count; ++i) {
            const QByteArray f = jpegFrame(50, i);
            const std::int32_t pos = static_cast<std::int32_t>(data.size() + 1), size = 50;
            if (digits) {
                index += QByteArray(reinterpret_cast<const char*>(&pos), 4) + QByteArray(reinterpret_cast<const char*>(&size), 4) +
                         QByteArray("20240315101500").replace(13, 1, QByteArray::number(i / 4));
            } else {
                IndexEntry e{kT0 + i * kFrameStep, pos, size};
                index += QByteArray(reinterpret_cast<const char*>(&e), 16);
            }
            data += f;
        }
        ASSERT_EQ(index.size(), 176);
        writeFile(old.file("hhh"), index);
        writeFile(old.file("dat"), data);
        CRecording r;
        ASSERT_EQ(r.LoadRecording(old.base), 0);
        EXPECT_EQ(r.TotalFrames(), count);
        EXPECT_EQ(r.FPS(), 5 * 256 + 's');
        EXPECT_EQ(r.Name(), QString(126, ' '));
        QByteArray img;
        std::int32_t size = 0;
        std::int64_t d1 = 0, d3 = 0;
        ASSERT_EQ(r.GetImage(count, img, size, d1), 0);
        EXPECT_EQ(img, data.right(50));
        if (digits) {
            // Frames of one second are spread over it: 4 frames 250 ms apart.
            r.GetImageData(1, size, d1);
            r.GetImageData(3, size, d3);
            EXPECT_EQ(d3 - d1, 5000000);
        }
    }
}

TEST(RecordingReader, LockHeldByAnotherProcessFailsTheLoad)
{
    RecordingDir dir("held");
    {
        CActiveRecording w;
        w.setFileName(dir.base);
        ASSERT_EQ(w.Initialize("Cam", VF_JPEG, 25), 0);
        writeJpeg(w, 2);
        ASSERT_EQ(w.finish(), 0);
    }
    const QString lockFile = dir.home.path("run/locks/heldMutex.lock");
    ASSERT_TRUE(QFile::exists(lockFile));
    // Another process takes the lock the way every process of the suite does.
    QProcess holder;
    holder.start("/usr/bin/python3",
                 {"-c", "import fcntl, sys, time\n"
                        "f = open(sys.argv[1], 'r+')\n"
                        "fcntl.flock(f, fcntl.LOCK_EX)\n"
                        "print('held', flush=True)\n"
                        "time.sleep(120)\n",
                  lockFile});
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    CRecording r;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(r.LoadRecording(dir.base), -1);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(9900));
    holder.kill();
    holder.waitForFinished();
    EXPECT_EQ(r.LoadRecording(dir.base), 0);
    EXPECT_EQ(r.TotalFrames(), 2);
}

TEST(RecordingReader, FrameByTime)
{
    RecordingDir dir;
    CActiveRecording w;
    w.setFileName(dir.base);
    w.setSectionSizeLimit(1000);
    ASSERT_EQ(w.Initialize("Cam", VF_JPEG, 25), 0);
    writeJpeg(w, 10);
    ASSERT_EQ(w.finish(), 0);
    CRecording r;
    ASSERT_EQ(r.LoadRecording(dir.base), 0);
    struct Case {
        std::int64_t t;
        int frame;
    };
    const Case cases[] = {
        {kT0 - 1, 1}, {kT0, 1}, {kT0 + 3 * kFrameStep, 4}, {kT0 + 3 * kFrameStep + 1, 5},
        {kT0 + 9 * kFrameStep, 10}, {kT0 + 100 * kFrameStep, 10},
        {kT0 + 4 * kFrameStep + kFrameStep / 2, 0}, // between two sections (frames 5 and 6)
    };
    for (const auto& c : cases) {
        std::int64_t t = c.t;
        EXPECT_EQ(r.GetFrameIndexByDate(t), c.frame) << c.t - kT0;
        EXPECT_EQ(t, c.t);
    }
}

TEST(RecordingReader, FrameByTimeInLongSteadySections)
{
    // Long sections at a steady rate with a 10 s gap in the first: the frame
    // found is the first at or after the time asked, by a reader that has
    // read nothing of the index yet and by one that has read it all; a time
    // in the gap moves to the frame after it.
    RecordingDir dir;
    CActiveRecording w;
    w.setFileName(dir.base);
    constexpr int kPerSection = 5000;
    w.setSectionSizeLimit(kPerSection * 20 + 1);
    ASSERT_EQ(w.Initialize("Cam", VF_JPEG, 25), 0);
    constexpr std::int64_t kGap = 250 * kFrameStep;
    auto timeOf = [&](int frame) { return kT0 + (frame - 1) * kFrameStep + (frame > 2500 ? kGap : 0); };
    for (int frame = 1; frame <= 2 * kPerSection; ++frame)
        w.AddVideo(jpegFrame(20, frame), timeOf(frame));
    ASSERT_EQ(w.finish(), 0);
    struct Case {
        std::int64_t t;
        int frame;
        std::int64_t movedTo; // the time given back when asked to, 0: the time asked
    };
    const Case cases[] = {
        {timeOf(2) - 1, 2, 0},
        {timeOf(777), 777, 0},
        {timeOf(777) + 1, 778, 0},
        {timeOf(1234) + kFrameStep / 2, 1235, 0},
        {timeOf(2500) + 1, 2501, timeOf(2501)},
        {timeOf(2500) + kGap / 2, 2501, timeOf(2501)},
        {timeOf(2501) - 1, 2501, 0},
        {timeOf(kPerSection + 2) - 1, kPerSection + 2, 0},
        {timeOf(kPerSection + 4321), kPerSection + 4321, 0},
        {timeOf(2 * kPerSection - 1) + 1, 2 * kPerSection, 0},
    };
    CRecording whole;
    ASSERT_EQ(whole.LoadRecording(dir.base), 0);
    ASSERT_EQ(whole.sectionCount(), 2);
    QByteArray img;
    std::int32_t size = 0;
    std::int64_t date = 0;
    ASSERT_EQ(whole.GetImage(1, img, size, date), 0);
    ASSERT_EQ(whole.GetImage(kPerSection + 1, img, size, date), 0);
    for (const auto& c : cases) {
        CRecording fresh;
        ASSERT_EQ(fresh.LoadRecording(dir.base), 0);
        for (CRecording* r : {&fresh, &whole}) {
            std::int64_t t = c.t;
            EXPECT_EQ(r->GetFrameIndexByDate(t, true), c.frame) << c.t - kT0;
            EXPECT_EQ(t, c.movedTo ? c.movedTo : c.t) << c.t - kT0;
        }
    }
}

// A search by time in a reader that has not read a section's index yet
// reads only parts of it; it must find what a search over the whole index
// finds, also where times repeat or go back.
TEST(RecordingReader, FrameByTimeBeforeAndAfterTheIndexIsRead)
{
    RecordingDir dir;
    CActiveRecording w;
    w.setFileName(dir.base);
    // Two sections whose indexes are large enough that a search reads only
    // parts of them.
    w.setSectionSizeLimit(70000 * 20 + 1);
    ASSERT_EQ(w.Initialize("Cam", VF_JPEG, 25), 0);
    constexpr int kFrames = 140000;
    std::vector<std::int64_t> times;
    for (int i = 0; i < kFrames; ++i) {
        std::int64_t t = kT0 + i * kFrameStep;
        if ((i >= 1000 && i < 1040) || (i >= 100000 && i < 100040))
            t = kT0 + (i - i % 1000) * kFrameStep; // forty frames with one time
        if ((i >= 2600 && i < 2610) || (i >= 90600 && i < 90610))
            t -= 30 * kFrameStep; // the camera's clock stepped back
        times.push_back(t);
        w.AddVideo(jpegFrame(20, i), t);
    }
    ASSERT_EQ(w.finish(), 0);

    CRecording whole; // every section's index read by frame reads first
    ASSERT_EQ(whole.LoadRecording(dir.base), 0);
    ASSERT_EQ(whole.sectionCount(), 2);
    QByteArray img;
    std::int32_t size = 0;
    std::int64_t date = 0;
    ASSERT_EQ(whole.GetImage(1, img, size, date), 0);
    ASSERT_EQ(whole.GetImage(kFrames, img, size, date), 0);

    std::vector<std::int64_t> asked;
    for (int i = 0; i < kFrames; i += 1999)
        for (const std::int64_t d : {std::int64_t{-1}, std::int64_t{0}, std::int64_t{1}, kFrameStep / 2})
            asked.push_back(times[static_cast<std::size_t>(i)] + d);
    for (const int base : {0, 88000})
        for (const int i : {999, 1000, 1020, 1039, 1040, 2590, 2599, 2600, 2605, 2609, 2610, 2625})
            asked.push_back(times[static_cast<std::size_t>(base + i)]);
    for (const int i : {99999, 100000, 100020, 100039, 100040})
        asked.push_back(times[static_cast<std::size_t>(i)]);
    for (const bool update : {false, true}) {
        for (const std::int64_t t : asked) {
            CRecording fresh; // nothing of its index read yet
            ASSERT_EQ(fresh.LoadRecording(dir.base), 0);
            std::int64_t a = t, b = t;
            EXPECT_EQ(fresh.GetFrameIndexByDate(a, update), whole.GetFrameIndexByDate(b, update)) << t - kT0;
            EXPECT_EQ(a, b) << t - kT0;
            a = b = t;
            EXPECT_EQ(fresh.GetFrameIndexByDateUTC(a, update), whole.GetFrameIndexByDateUTC(b, update)) << t - kT0;
            EXPECT_EQ(a, b) << t - kT0;
        }
    }
    // One reader asked many times in a row moves from single entries to one
    // pass through each index.
    CRecording reused;
    ASSERT_EQ(reused.LoadRecording(dir.base), 0);
    for (const std::int64_t t : asked) {
        std::int64_t a = t, b = t;
        EXPECT_EQ(reused.GetFrameIndexByDate(a, true), whole.GetFrameIndexByDate(b, true)) << t - kT0;
        EXPECT_EQ(a, b);
    }
}

TEST(RecordingReader, FrameByTimeAfterTheSectionGrew)
{
    // A reader that has searched a section finds it longer when it opens it
    // again (a writer was still filling it): its searches then follow the
    // longer index, as a reader that never saw the shorter one does.
    RecordingDir dir;
    constexpr int kPerSection = 20000, kMore = 12000;
    {
        CActiveRecording w;
        w.setFileName(dir.base);
        w.setSectionSizeLimit(kPerSection * 20 + 1);
        ASSERT_EQ(w.Initialize("Cam", VF_JPEG, 25), 0);
        for (int i = 0; i < 3 * kPerSection; ++i)
            w.AddVideo(jpegFrame(20, i), kT0 + i * kFrameStep);
    } // its writer stopped without finishing: the last section may still grow
    std::vector<std::int64_t> asked; // inside the last section
    for (int i = 2 * kPerSection + 1; i < 3 * kPerSection - 1; i += 97)
        asked.push_back(kT0 + i * kFrameStep + kFrameStep / 3);

    CRecording searched;
    searched.setKeepOpen(false); // a frame read far away closes the section
    ASSERT_EQ(searched.LoadRecording(dir.base), 0);
    ASSERT_EQ(searched.sectionCount(), 3);
    for (std::int64_t t : asked)
        ASSERT_GT(searched.GetFrameIndexByDate(t), 2 * kPerSection);
    QByteArray img;
    std::int32_t size = 0;
    std::int64_t date = 0;
    ASSERT_EQ(searched.GetImage(1, img, size, date), 0);

    // More entries behind the section's last one, with times before its
    // first: a search that kept what it had read of the shorter index goes
    // the wrong way.
    const std::string indexPath = sectionPath(dir.base, SectionFile::Index, 2);
    const QByteArray entries = readFile(indexPath);
    ASSERT_EQ(entries.size(), kPerSection * kIndexEntryBytes);
    QByteArray grown = entries;
    for (int i = 0; i < kMore; ++i) {
        IndexEntry e = at<IndexEntry>(entries, i * kIndexEntryBytes);
        e.time = kT0 + (2 * kPerSection - kMore + i) * kFrameStep - kFrameStep / 2;
        if (i == kMore - 1)
            e.time = kT0 + 3 * kPerSection * kFrameStep; // the section now ends after every time asked
        grown.append(reinterpret_cast<const char*>(&e), sizeof e);
    }
    writeFile(indexPath, grown);

    CRecording fresh, whole;
    ASSERT_EQ(fresh.LoadRecording(dir.base), 0);
    ASSERT_EQ(whole.LoadRecording(dir.base), 0);
    ASSERT_EQ(whole.GetImage(2 * kPerSection + 1, img, size, date), 0); // its whole index read
    for (std::int64_t t : asked) {
        std::int64_t a = t, b = t, c = t;
        const std::int32_t expected = whole.GetFrameIndexByDate(c);
        EXPECT_EQ(searched.GetFrameIndexByDate(a), expected) << t - kT0;
        EXPECT_EQ(fresh.GetFrameIndexByDate(b), expected) << t - kT0;
    }
}

TEST(RecordingReader, FrameByTimeMeetingAnEmptyEntry)
{
    // Entries of length 0 (a damaged index) that a search probes end it with
    // 0, whether the search reads the index entry by entry, from what it kept
    // or from the whole index in memory.
    RecordingDir dir;
    CActiveRecording w;
    w.setFileName(dir.base);
    constexpr int kFrames = 20000;
    ASSERT_EQ(w.Initialize("Cam", VF_JPEG, 25), 0);
    for (int i = 0; i < kFrames; ++i)
        w.AddVideo(jpegFrame(20, i), kT0 + i * kFrameStep);
    ASSERT_EQ(w.finish(), 0);
    const std::string indexPath = sectionPath(dir.base, SectionFile::Index, 0);
    QByteArray entries = readFile(indexPath);
    // The search's first probe on the right (a kept node), and a run of
    // entries that the searches near them probe among the last few entries
    // they read at once.
    std::vector<int> emptied{15000};
    for (int n = 7778; n <= 7790; ++n)
        emptied.push_back(n);
    for (const int n : emptied) {
        IndexEntry e = at<IndexEntry>(entries, (n - 1) * kIndexEntryBytes);
        e.sizeWord = 0;
        entries.replace((n - 1) * kIndexEntryBytes, kIndexEntryBytes, reinterpret_cast<const char*>(&e), sizeof e);
    }
    writeFile(indexPath, entries);

    CRecording whole, reused;
    ASSERT_EQ(whole.LoadRecording(dir.base), 0);
    QByteArray img;
    std::int32_t size = 0;
    std::int64_t date = 0;
    ASSERT_EQ(whole.GetImage(1, img, size, date), 0); // the whole index read
    ASSERT_EQ(reused.LoadRecording(dir.base), 0);
    std::vector<int> asked{7780};
    for (int i = 1; i < kFrames - 1; i += 61)
        asked.push_back(i);
    int zeros = 0;
    for (int round = 0; round < 2; ++round) // the second round from the kept probes
        for (const int i : asked) {
            const std::int64_t t = kT0 + i * kFrameStep + kFrameStep / 2;
            std::int64_t a = t, b = t, c = t;
            CRecording fresh;
            ASSERT_EQ(fresh.LoadRecording(dir.base), 0);
            const std::int32_t expected = whole.GetFrameIndexByDate(a);
            EXPECT_EQ(fresh.GetFrameIndexByDate(b), expected) << i;
            EXPECT_EQ(reused.GetFrameIndexByDate(c), expected) << i;
            zeros += expected == 0 ? 1 : 0;
        }
    EXPECT_GT(zeros, 0);
}

TEST(RecordingReader, AudioComesBackAcrossSections)
{
    RecordingDir dir;
    CActiveRecording w;
    w.setFileName(dir.base);
    w.setSectionSizeLimit(1000);
    const std::int16_t pcm16 = 0x0205; // 16-bit mono, 8000 samples per second
    ASSERT_EQ(w.Initialize("Cam", VF_JPEG, 25, pcm16), 0);
    QByteArray audio;
    for (int i = 0; i < 12; ++i) {
        if (i == 3)
            w.setSyncPending(true); // audio and video realign at frame 3
        w.AddVideo(jpegFrame(200, i), kT0 + i * kFrameStep);
        QByteArray block(640, '\0'); // 320 samples, 40 ms
        for (int k = 0; k < block.size(); ++k)
            block[k] = static_cast<char>(i * 3 + k);
        ASSERT_EQ(w.AddAudio(block), 0);
        audio += block;
    }
    ASSERT_EQ(w.finish(), 0);
    CRecording r;
    ASSERT_EQ(r.LoadRecording(dir.base), 0);
    ASSERT_TRUE(r.HasAudio());
    EXPECT_EQ(r.BytesPerSample(), 2.0);
    std::int64_t start = r.section(0).start;
    ASSERT_EQ(r.SetAudioPosition(start), 0);
    QByteArray got;
    std::int32_t result = 0;
    std::vector<std::int64_t> stops;
    while (result != 2) {
        QByteArray buf;
        std::int32_t n = 0;
        result = r.GetSamples(buf, 500, n);
        ASSERT_NE(result, -1);
        if (result == 1)
            stops.push_back(r.AudioTime());
        got += buf.left(static_cast<qsizetype>(n * 2));
    }
    EXPECT_EQ(got, audio);
    // The read stopped once, at sample 961 (3 blocks of 320 samples + 1).
    EXPECT_EQ(stops, std::vector<std::int64_t>{kT0 + 3 * kFrameStep});
    EXPECT_EQ(r.AudioTime(), -1);
    // One second in: sample 8001 of the first section.
    ASSERT_EQ(r.SetAudioPosition(start + 1000 * 10000), -1); // past the first section's 1600 samples
    ASSERT_EQ(r.SetAudioPosition(start + 100 * 10000), 0);
    QByteArray buf;
    std::int32_t n = 0;
    ASSERT_EQ(r.GetSamples(buf, 10, n), 0);
    EXPECT_EQ(buf, audio.mid(1600, 20));
}

// A gap in the sound before the pictures and the sound realign: a time in
// it has no sound, the times on either side read their own samples.
TEST(RecordingReader, ATimeInAGapOfTheSoundHasNone)
{
    RecordingDir dir;
    CActiveRecording w;
    w.setFileName(dir.base);
    ASSERT_EQ(w.Initialize("Cam", VF_JPEG, 25, 0x0205), 0); // 16-bit mono, 8000 samples per second
    for (int i = 0; i < 25; ++i) { // 1 s of sound
        w.AddVideo(jpegFrame(200, i), kT0 + i * kFrameStep);
        ASSERT_EQ(w.AddAudio(QByteArray(640, '\x11')), 0);
    }
    w.setSyncPending(true); // pictures and sound go on 3 s in
    for (int i = 0; i < 25; ++i) {
        w.AddVideo(jpegFrame(200, 25 + i), kT0 + 30000000 + i * kFrameStep);
        ASSERT_EQ(w.AddAudio(QByteArray(640, '\x22')), 0);
    }
    ASSERT_EQ(w.finish(), 0);
    CRecording r;
    ASSERT_EQ(r.LoadRecording(dir.base), 0);
    const std::int64_t start = r.section(0).start;
    const struct {
        std::int64_t ms;
        std::int32_t result;
        char sample;
    } cases[] = {{500, 0, '\x11'}, {1500, -1, 0}, {2900, -1, 0}, {3500, 0, '\x22'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        ASSERT_EQ(r.SetAudioPosition(start + c.ms * 10000), c.result);
        if (c.result != 0)
            continue;
        QByteArray buf;
        std::int32_t n = 0;
        ASSERT_EQ(r.GetSamples(buf, 10, n), 0);
        EXPECT_EQ(buf, QByteArray(20, c.sample));
    }
}

TEST(RecordingReader, TextAndMotionTracks)
{
    RecordingDir dir;
    auto writeAll = [&](bool finish) {
        CActiveRecording w;
        w.setFileName(dir.base);
        w.setSectionSizeLimit(1000);
        EXPECT_EQ(w.Initialize("Cam", VF_JPEG, 25), 0);
        w.InitializeMetaData(1);
        w.InitializeText(true);
        EXPECT_EQ(w.AddMetaData(20, QByteArray(4, 'x')), 0); // a kind without a track: ignored
        for (int i = 0; i < 15; ++i) {
            w.AddVideo(jpegFrame(200, i), kT0 + i * kFrameStep);
            const float level = 10.0f * static_cast<float>(i);
            EXPECT_EQ(w.AddMetaData(7, QByteArray(reinterpret_cast<const char*>(&level), 4)), 0);
            if (i == 1 || i == 2 || i == 12) { // sections 0 and 2 get text, section 1 none
                EXPECT_EQ(w.AddText(QByteArray("event ") + QByteArray::number(i) + " \xe9t\xe9", kT0 + i * kFrameStep), 0);
            }
        }
        if (finish) {
            EXPECT_EQ(w.finish(), 0);
        }
    };
    for (const bool finished : {true, false}) {
        SCOPED_TRACE(finished);
        for (const auto& e : fs::directory_iterator(dir.home.path("rec").toStdString()))
            fs::remove(e.path());
        writeAll(finished);
        EXPECT_FALSE(fs::exists(dir.file("l00001")));
        CRecording r;
        r.setMetaDataEnabled(true);
        ASSERT_EQ(r.LoadRecording(dir.base), 0);
        ASSERT_TRUE(r.HasText());
        ASSERT_TRUE(r.HasMetaData());
        EXPECT_EQ(r.TotalText(), 3);
        EXPECT_EQ(r.TotalMetaData(0), 15);
        EXPECT_EQ(r.GetMetaDataTrackType(0), 1);
        QByteArray text;
        std::int32_t size = 0;
        std::int64_t date = 0;
        ASSERT_EQ(r.GetText(3, text, size, date), 0);
        EXPECT_EQ(text, QByteArray("event 12 \xe9t\xe9"));
        EXPECT_EQ(date, kT0 + 12 * kFrameStep);
        EXPECT_EQ(r.GetText(4, text, size, date), -1);
        EXPECT_EQ(size, 0);
        std::int64_t t = kT0 + 2 * kFrameStep;
        EXPECT_EQ(r.GetTextIndexByDate(t), 2);
        t = kT0 + 12 * kFrameStep + 15000000; // 1.5 s after the last entry
        EXPECT_EQ(r.GetTextIndexByDate(t, true), 3);
        EXPECT_EQ(t, kT0 + 12 * kFrameStep);
        t = kT0 + 12 * kFrameStep + 25000000; // 2.5 s after
        EXPECT_EQ(r.GetTextIndexByDate(t), -1);
        ASSERT_EQ(r.LoadTextInMemory(), 0);
        QVariant first;
        ASSERT_EQ(r.GetTextFromMemory(0, first, date), 0);
        EXPECT_EQ(first.toString(), QString::fromUtf8("event 1 \u00e9t\u00e9"));
        QByteArray level;
        ASSERT_EQ(r.GetMetaData(0, 15, level, size, date), 0);
        EXPECT_EQ(at<float>(level, 0), 140.0f);
        ASSERT_EQ(r.LoadMetaDataInMemory(0), 0);
        QVariant v;
        ASSERT_EQ(r.GetMetaDataFromMemory(0, 14, v, date), 0);
        EXPECT_EQ(v.toFloat(), 140.0f);
        EXPECT_EQ(r.GetMetaDataFromMemory(0, 15, v, date), -1);

        CRecording plain; // metadata not asked for
        ASSERT_EQ(plain.LoadRecording(dir.base), 0);
        EXPECT_FALSE(plain.HasMetaData());
        EXPECT_EQ(plain.TotalMetaDataTracks(), -1);
    }
}

TEST(RecordingReader, DeleteRecordingRemovesTheSetAndReportsWhatStays)
{
    RecordingDir dir;
    {
        CActiveRecording w;
        w.setFileName(dir.base);
        w.setSectionSizeLimit(500);
        ASSERT_EQ(w.Initialize("Cam", VF_JPEG, 25), 0);
        writeJpeg(w, 5);
        // Still being written: its writer holds its files, and none goes.
        CRecording early;
        early.setRecordingRoots(RecordingRoots({fs::path(dir.base).parent_path().string()}));
        EXPECT_EQ(early.DeleteRecording(dir.base + ".dsc"), CRecording::kDeleteInUse);
        EXPECT_TRUE(fs::exists(dir.file("dsc")));
        ASSERT_EQ(w.finish(), 0);
    }
    writeFile(dir.base + "0.dsc", "another recording");
    CRecording r;
    EXPECT_EQ(r.DeleteRecording(dir.base + ".dsc"), CRecording::kDeleteOutsideRoots); // no recording folders given
    EXPECT_TRUE(fs::exists(dir.file("dsc")));
    r.setRecordingRoots(RecordingRoots({fs::path(dir.base).parent_path().string()}));
    EXPECT_EQ(r.DeleteRecording(dir.base + ".dsc"), 0);
    EXPECT_FALSE(fs::exists(dir.file("dsc")));
    EXPECT_FALSE(fs::exists(dir.file("d00001")));
    EXPECT_TRUE(fs::exists(dir.base + "0.dsc"));
    // A file that cannot be deleted is reported.
    fs::create_directory(dir.file("stuck"));
    EXPECT_EQ(r.DeleteRecording(dir.base), -1);
}

// A writer keeps only its current section's files open: a descriptor or a
// companion deleted beside them loses the whole recording. No file of its
// set goes while it writes, whether named alone, by a pattern, or by a name
// of several extensions; the tool says why and fails.
TEST(RecordingReader, NoFileOfARecordingBeingWrittenIsDeleted)
{
    RecordingDir dir;
    CActiveRecording w;
    w.setFileName(dir.base);
    ASSERT_EQ(w.Initialize("Cam", VF_JPEG, 25), 0);
    writeJpeg(w, 5);
    // The service's companions beside the writer's own files.
    for (const char* ext : {"rec", "rcm", "000.mds"})
        writeFile(dir.file(ext), "x");
    for (const std::string& target : {dir.file("dsc"), dir.file("rec"), dir.file("rcm"), dir.file("000.mds"),
                                      dir.file("000.*"), dir.base + ".*"}) {
        const RunResult r = mrvtool({"file", "rm", QString::fromStdString(target)});
        EXPECT_NE(r.code, 0) << target << r.out.toStdString();
        EXPECT_TRUE(r.err.contains("still being recorded or is open in a player")) << r.err.toStdString();
    }
    for (const char* ext : {"dsc", "rec", "rcm", "000.mds", "hhh", "dat"})
        EXPECT_TRUE(fs::exists(dir.file(ext))) << ext;
    ASSERT_EQ(w.finish(), 0);
    {
        CRecording r;
        ASSERT_EQ(r.LoadRecording(dir.base), 0);
        EXPECT_EQ(r.TotalFrames(), 5);
    }
    const RunResult done = mrvtool({"file", "rm", QString::fromStdString(dir.base + ".*")});
    EXPECT_EQ(done.code, 0) << done.err.toStdString();
    EXPECT_EQ(value(done.out, "result"), "0");
    EXPECT_FALSE(fs::exists(dir.file("dsc")));
}

// Opening a recording's lock never changes the shared lock folder the
// set-up made: sticky, so that no member removes another's locks.
TEST(RecordingReader, ARecordingsLockKeepsTheLockFolderSticky)
{
    RecordingDir dir;
    std::string error;
    ASSERT_TRUE(mrv::platform::InstallationFolder::ensureLayout(&error)) << error;
    const fs::path locks = mrv::platform::InstallationFolder::runDir() / "locks";
    RecordingLock lock(dir.base);
    ASSERT_TRUE(lock.lock(std::chrono::milliseconds(1000)));
    lock.unlock();
    struct stat st{};
    ASSERT_EQ(::lstat(locks.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 01770u);
}

// A recording's lock file goes with the recording; at a program's next
// start, the lock files of recordings gone elsewhere go too, but never one
// somebody holds.
TEST(RecordingReader, ARecordingsLockGoesWithItAndLeftLocksAtTheNextStart)
{
    RecordingDir dir;
    const auto lockFile = [](const std::string& base) {
        return fs::path(mrv::platform::NamedMutex(recordingMutexName(base), mrv::platform::InstallationFolder::runDir() / "locks")
                            .lockFile());
    };
    {
        CActiveRecording w;
        w.setFileName(dir.base);
        ASSERT_EQ(w.Initialize("Cam", VF_JPEG, 25), 0);
        writeJpeg(w, 2);
        ASSERT_EQ(w.finish(), 0);
    }
    ASSERT_TRUE(fs::exists(lockFile(dir.base)));
    CRecording r;
    r.setRecordingRoots(RecordingRoots({fs::path(dir.base).parent_path().string()}));
    ASSERT_EQ(r.DeleteRecording(dir.base + ".dsc"), 0);
    EXPECT_FALSE(fs::exists(lockFile(dir.base)));

    const std::string gone = dir.base + "1", held = dir.base + "2";
    for (const std::string& base : {gone, held})
        RecordingLock made(base); // made as a reader makes it
    LockHolder holder(held);
    EXPECT_EQ(RecordingLock::removeLeftovers(), 1);
    EXPECT_FALSE(fs::exists(lockFile(gone)));
    EXPECT_TRUE(fs::exists(lockFile(held)));
}

// A base name is matched literally: wildcard characters in it never reach
// other recordings, and a base that climbs out of its folder, or whose lock
// another holder keeps, deletes nothing.
TEST(RecordingReader, DeleteRecordingMatchesItsOwnNamesOnlyUnderItsLock)
{
    RecordingDir dir("cam*");
    const std::string folder = fs::path(dir.base).parent_path().string();
    for (const char* name : {"cam*.dsc", "cam*.d00001", "cam1.dsc", "cam1.d00001", "cam?.dsc", "cam[.dsc", "other.dsc"})
        writeFile(folder + "/" + name, "x");
    fs::create_directory(folder + "/sub");
    writeFile(folder + "/sub/cam1.dsc", "x");
    CRecording r;
    r.setRecordingRoots(RecordingRoots({folder}));
    {
        LockHolder held(dir.base);
        EXPECT_EQ(r.DeleteRecording(dir.base), -1);
        EXPECT_TRUE(fs::exists(folder + "/cam*.dsc"));
    }
    EXPECT_EQ(r.DeleteRecording(dir.base + ".dsc"), 0);
    EXPECT_FALSE(fs::exists(folder + "/cam*.dsc"));
    EXPECT_FALSE(fs::exists(folder + "/cam*.d00001"));
    for (const char* name : {"cam1.dsc", "cam1.d00001", "cam?.dsc", "cam[.dsc", "other.dsc", "sub/cam1.dsc"})
        EXPECT_TRUE(fs::exists(folder + "/" + name)) << name;
    EXPECT_EQ(r.DeleteRecording(folder + "/cam?"), 0);
    EXPECT_TRUE(fs::exists(folder + "/cam1.dsc"));
    for (const std::string& base : {folder + "/sub/../cam1", std::string("cam1"), folder + "/./cam1"})
        EXPECT_EQ(r.DeleteRecording(base), -1) << base;
    EXPECT_TRUE(fs::exists(folder + "/cam1.dsc"));
}

// Deletions reach only the recording folders the caller names, compared
// resolved and part by part: a folder whose name merely begins like a root's,
// a link out of a root, a relative base and a base that climbs out are
// refused, while a link into a root leads to it.
TEST(RecordingReader, DeleteRecordingOnlyUnderARecordingRoot)
{
    TestHome home;
    const fs::path top = home.root().toStdString();
    for (const char* folder : {"rec/cam", "rec2", "other"})
        fs::create_directories(top / folder);
    fs::create_directory_symlink(top / "other", top / "rec/out");   // a root's link leading out
    fs::create_directory_symlink(top / "rec/cam", top / "camlink"); // a link leading in
    struct Case {
        std::string base;  // as the caller names it
        fs::path file;     // the set's .dsc as it lies on disk
        int result;
    };
    const Case cases[] = {
        {(top / "rec/cam/a").string(), top / "rec/cam/a.dsc", 0},
        {(top / "rec/b").string(), top / "rec/b.dsc", 0},
        {(top / "rec2/c").string(), top / "rec2/c.dsc", CRecording::kDeleteOutsideRoots},
        {(top / "other/d").string(), top / "other/d.dsc", CRecording::kDeleteOutsideRoots},
        {(top / "rec/out/e").string(), top / "other/e.dsc", CRecording::kDeleteOutsideRoots},
        {(top / "camlink/f").string(), top / "rec/cam/f.dsc", 0},
        {"rec/cam/g", top / "rec/cam/g.dsc", -1},
        {(top / "rec/cam/../../other/h").string(), top / "other/h.dsc", -1},
    };
    for (const Case& c : cases)
        writeFile(c.file.string(), "x");
    CRecording r;
    r.setRecordingRoots(RecordingRoots({(top / "rec").string(), (top / "missing").string()}));
    for (const Case& c : cases) {
        EXPECT_EQ(r.DeleteRecording(c.base), c.result) << c.base;
        EXPECT_EQ(fs::exists(c.file), c.result != 0) << c.base;
    }
    EXPECT_TRUE(RecordingRoots({(top / "rec").string()}).contains((top / "rec/cam/x").string()));
    EXPECT_FALSE(RecordingRoots({(top / "rec").string() + "/"}).contains((top / "rec2/x").string()));
    EXPECT_TRUE(RecordingRoots({(top / "missing").string()}).empty());
}

// config.ini names the folders the services delete in and serve and the
// shares' logins: a recording folder added to it leaves it the
// administrator's to write, whatever the umask.
TEST(RecordingRoots, AFolderAddedLeavesConfigIniTheAdministrators)
{
    TestHome home;
    const fs::path top = home.root().toStdString();
    fs::create_directories(top / "rec");
    const mode_t old = ::umask(0);
    std::string error;
    const bool added = RecordingRoots::AddConfigured((top / "rec").string(), &error);
    ::umask(old);
    ASSERT_TRUE(added) << error;
    struct stat st {};
    ASSERT_EQ(::stat((top / "config.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// A config.ini another user made first (the installation folder is the
// group's too) names no folder to delete in, and the administrator's tools
// add none to it, so that it never stays that user's with the
// administrator's folders in it.
TEST(RecordingRoots, AConfigIniAnotherUserMadeNamesNoFolderAndTakesNone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the file to another user";
    TestHome home;
    const fs::path top = home.root().toStdString();
    fs::create_directories(top / "rec");
    { std::ofstream(top / "config.ini") << "[Recording]\nFolder1=/etc\n"; }
    ASSERT_EQ(::chown((top / "config.ini").c_str(), 4243, 4243), 0);
    EXPECT_TRUE(RecordingRoots::Configured().empty());
    std::string error;
    EXPECT_FALSE(RecordingRoots::AddConfigured((top / "rec").string(), &error));
    EXPECT_NE(error.find("config.ini refused"), std::string::npos) << error;
}
