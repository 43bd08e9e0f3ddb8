// The recording file manager on real recordings (made by the recording
// writer), the placeholder expansion of recording folders and the tool's log.
#include "CRecManager.h"
#include "RetentionLog.h"

#include "database/DateValue.h"
#include "files/ConfigPath.h"
#include "recording/CActiveRecording.h"
#include "recording/CRecording.h"
#include "recording/CStennard.h"
#include "recording/RecordingLock.h"
#include "recording/TimeHelpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>
#include <future>
#include <memory>
#include <thread>

namespace recmanager_test {

namespace bt = mrv::brennix;
using mrv::ketterly::CRecManager;
using mrv::ketterly::RetentionLog;

// The step counts in units of 100 ns, so 25 frames span one second, which matches the rate of 25
// given to Initialize.
constexpr std::int64_t kFrameTicks = 400000; // 40 ms
constexpr int kFrameBytes = 16 * 1024;
// With a section size limit of 8 * 16384 = 131072 bytes, the writer starts a new section after
// every eighth frame. Frames 0 to 7 lie in section 0, 8 to 15 in section 1, 16 to 23 in section 2.
// The frame numbers in the tests below rest on this.
constexpr int kFramesPerSection = 8;

// The seed fills the body, so comparing an image with frame(n) tells which frame came back. Three
// sections use seeds 0 to 23, which all differ as bytes.
QByteArray frame(int seed)
{
    QByteArray f(kFrameBytes, static_cast<char>(seed));
    // FF D8 is the marker that opens a JPEG stream. The rest of the frame is filler, not a picture
    // that could be decoded.
    f[0] = '\xFF';
    f[1] = '\xD8';
    return f;
}

// A file that cannot be opened reads as empty text, just like an empty file. A test that compares
// contents before and after must first check that it has some.
QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

// Each test works in its own temporary installation folder, with "rec" as the only recording
// folder and a real log whose lines the tests read back. record() makes the files with the
// recording writer, and manager() then opens them the way the tool would.
class RecManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        ::setenv("MORVANE_HOME", QFile::encodeName(home_.path()).constData(), 1);
        QDir(home_.path()).mkpath("rec");
        // The manager gets these roots in manager(). Files are deleted only inside recording
        // folders, so a test recording has to lie under "rec" for a cut to work.
        roots_.add(QFile::encodeName(home_.filePath("rec")).toStdString());
        log_ = std::make_unique<RetentionLog>(home_.filePath("log"));
        ASSERT_EQ(log_->OpenLog(), 0);
    }
    // The variable belongs to the whole process, so it is cleared here; otherwise the plain tests
    // that run later would see a folder that is already gone.
    void TearDown() override { ::unsetenv("MORVANE_HOME"); }

    // A recording of `sections` sections with audio and, when `text`, a
    // text item in each section; `open` keeps the writer at it.
    QString record(const QString& name, int sections, bool text, bool open = false)
    {
        const QString base = home_.filePath("rec/" + name);
        auto w = std::make_unique<bt::CActiveRecording>();
        w->setFileName(base.toStdString());
        w->setSectionSizeLimit(kFramesPerSection * kFrameBytes);
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and this helper
        // has to return the base name.
        EXPECT_EQ(w->Initialize("Cam", bt::VF_JPEG, 25, 0x0205), 0);
        if (text) {
            w->InitializeText(true);
            w->InitializeMetaData(1); // one track of levels
        }
        // 864000000000 units of 100 ns are 24 hours, so the recording starts a day ago and its end
        // lies in the past too.
        const std::int64_t start = bt::modTimeFuncs::LocalNowFileTime() - 864000000000LL;
        for (int i = 0; i < sections * kFramesPerSection; ++i) {
            w->AddVideo(frame(i), start + i * kFrameTicks);
            w->AddAudio(QByteArray(640, static_cast<char>(i)));
            if (text) {
                const float level = static_cast<float>(i);
                w->AddMetaData(7, QByteArray(reinterpret_cast<const char*>(&level), 4));
            }
            // The second frame of each section carries the text: i = 1, 9 and 17 for three
            // sections. Each section therefore has text files of its own, and a cut has one entry
            // to take out of the text descriptor.
            if (text && i % kFramesPerSection == 1) {
                EXPECT_EQ(w->AddText("event " + QByteArray::number(i), start + i * kFrameTicks), 0);
            }
        }
        // An open recording has no end yet. The writer moves into the fixture so that it outlives
        // this call; the test finishes it when it needs the recording ended.
        if (open) {
            writer_ = std::move(w);
        } else {
            EXPECT_EQ(w->finish(), 0);
        }
        return base;
    }
    // The manager shares the fixture's log, so what it reports can be read from
    // log_->currentFile(). It takes the descriptor's name, while the tests pass the base without
    // an extension.
    std::unique_ptr<CRecManager> manager(const QString& base)
    {
        auto m = std::make_unique<CRecManager>(log_.get());
        m->setRecordingRoots(roots_);
        m->setFileName(base + ".dsc");
        return m;
    }
    // Reads the header record of one of the descriptor files. H must be the structure that goes
    // with kind, and bytes must not exceed its size, since FileGet fills it through a bare
    // pointer.
    template <class H>
    static H header(const QString& file, std::int32_t kind, std::int32_t bytes)
    {
        // Neither the open nor the read is checked, so the header is value-initialised: a file
        // that cannot be read then gives no stray memory as a count.
        H h{};
        bt::CStennard f;
        f.FileOpen(QFile::encodeName(file).toStdString(), bt::kOpenRead);
        f.FileSeek(1);
        f.FileGet(&h, bytes, kind);
        f.FileClose();
        return h;
    }

    // Members are destroyed in reverse order, so the writer and the log close their files before
    // the temporary folder is removed. Keep the folder first.
    QTemporaryDir home_;
    bt::RecordingRoots roots_;
    std::unique_ptr<RetentionLog> log_;
    std::unique_ptr<bt::CActiveRecording> writer_;
};

TEST(RecManagerNames, SectionFileExtensions)
{
    struct Case {
        int section, kind, track;
        const char* ext;
    };
    // Section 0 has three-letter extensions; later sections use the first letter and five digits,
    // so "dat" becomes "d00012" for section 12. Kinds 3 and 4 exist per track and put the track's
    // three digits in front: section 7, kind 3, track 2 gives "002.n00007". A kind outside 0 to 6
    // gives an empty text.
    const Case cases[] = {
        {0, 0, 0, "hhh"},        {0, 1, 0, "dat"},         {0, 2, 0, "aud"},         {0, 3, 0, "000.nnn"},
        {0, 4, 0, "000.mtd"},    {0, 5, 0, "lll"},         {0, 6, 0, "tex"},         {12, 1, 0, "d00012"},
        {7, 0, 0, "h00007"},     {7, 2, 0, "a00007"},      {3, 4, 1, "001.m00003"},  {7, 3, 2, "002.n00007"},
        {7, 5, 0, "l00007"},     {7, 6, 0, "t00007"},      {0, 7, 0, ""},            {0, -1, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CRecManager::SectionFileExt(c.section, c.kind, c.track), QString(c.ext))
            << c.section << " " << c.kind << " " << c.track;
}

// A header time is 64 bits that hold either a FILETIME or the bit pattern of a double day number.
// The size tells them apart: a FILETIME passes 200000000000000000 only in the year 2234, while the
// double 1.0 already has a bit pattern above 4600000000000000000. The limit itself, zero and
// negative values do not count as day numbers.
TEST(RecManagerNames, HeaderTimesTellDateValuesFromFileTimes)
{
    const auto bitsOf = [](double d) {
        std::int64_t b;
        // Copying the bytes keeps the bit pattern; a cast would convert the number 1.0 to the
        // integer 1.
        std::memcpy(&b, &d, sizeof b);
        return b;
    };
    struct Case {
        std::int64_t bits;
        bool local;
    };
    const Case cases[] = {
        {0, false},
        {200000000000000000LL, false},
        {200000000000000001LL, true},
        {130000000000000000LL, false}, // a FILETIME of 2012
        {bitsOf(1.0), true},           // 1899-12-31
        {bitsOf(41334.5), true},       // 2013-03-01 12:00
        {-5, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CRecManager::IsLocalDate(c.bits), c.local) << c.bits;
}

TEST(RecManagerNames, TheBaseEndsOnlyBeforeTheExtension)
{
    struct Case {
        const char* given;
        const char* base;
    };
    // The last case has ".dsc" inside a folder name. Cutting at the first match would turn it into
    // "/srv/a" and point the manager at another recording's files.
    const Case cases[] = {
        {"/srv/rec/cam1/rec0001.dsc", "/srv/rec/cam1/rec0001"},
        {"/srv/rec/cam1/rec0001.dat", "/srv/rec/cam1/rec0001"},
        {"/srv/rec/cam1/rec0001", "/srv/rec/cam1/rec0001"},
        {"/srv/a.dsc.d/rec0001.dsc", "/srv/a.dsc.d/rec0001"},
    };
    for (const Case& c : cases) {
        CRecManager m;
        m.setFileName(c.given);
        EXPECT_EQ(m.FileName(), QString(c.base)) << c.given;
    }
}

// The same start and end are stored once as day numbers and once as FILETIMEs, and the manager
// must report equal values. The duration packs hours, minutes and seconds into one byte each:
// 1:02:03 is 1 * 65536 + 2 * 256 + 3 = 66051.
TEST_F(RecManager, DurationIsTheSameForBothTimeEncodings)
{
    const double start = bt::toDayNumber(QDateTime(QDate(2013, 3, 1), QTime(10, 0)));
    const double end = bt::toDayNumber(QDateTime(QDate(2013, 3, 1), QTime(11, 2, 3)));
    const auto bitsOf = [](double d) {
        std::int64_t b;
        std::memcpy(&b, &d, sizeof b);
        return b;
    };
    struct Case {
        const char* name;
        std::int64_t start, end;
        std::int32_t duration;
    };
    const Case cases[] = {
        {"dates", bitsOf(start), bitsOf(end), 66051},
        {"filetimes", bt::modTimeFuncs::DateToFileTime(start, 0), bt::modTimeFuncs::DateToFileTime(end, 0), 66051},
        {"noEnd", bitsOf(start), 0, 0},
    };
    for (const Case& c : cases) {
        const QString base = home_.filePath(QString("rec/") + c.name);
        {
            bt::DscHeader h;
            h.start = c.start;
            h.end = c.end;
            h.timeBase = 2; // only 1 means UTC
            bt::CStennard f;
            f.FileOpen(QFile::encodeName(base + ".dsc").toStdString(), bt::kOpenWrite);
            // A header without any section items is enough for LoadInfo. The file is closed before
            // the manager reads it.
            f.FilePut(&h, bt::kDscHeaderBytes, bt::OT_DSCHEADER);
            f.FileClose();
        }
        const auto owned = manager(base);
        CRecManager& m = *owned;
        ASSERT_EQ(m.LoadInfo(), 0) << c.name;
        EXPECT_EQ(m.Duration(), c.duration) << c.name;
        EXPECT_EQ(m.StartTime(), bt::modTimeFuncs::DateToFileTime(start, 0)) << c.name;
        // A stored end of 0 stays 0 instead of becoming a date, and the duration is then 0 as
        // well.
        EXPECT_EQ(m.EndTime() == 0, c.end == 0) << c.name;
        EXPECT_FALSE(m.UTC());
    }
    // A recording without descriptor: no header, and none of the previous
    // recording's values either.
    const auto owned = manager(home_.filePath("rec/dates"));
        CRecManager& m = *owned;
    ASSERT_EQ(m.LoadInfo(), 0);
    m.setFileName(home_.filePath("rec/missing.dsc"));
    EXPECT_EQ(m.LoadInfo(), -1);
    EXPECT_EQ(m.StartTime(), 0);
    EXPECT_EQ(m.Duration(), 0);
}

TEST_F(RecManager, TheOldestSectionGoesWithItsAudioAndTextAndTheRestStaysPlayable)
{
    const QString base = record("three", 3, true);
    std::int64_t secondStart = 0;
    {
        bt::CRecording before; // closed again: a player that has it open keeps it whole
        ASSERT_EQ(before.LoadRecording(base.toStdString()), 0);
        ASSERT_EQ(before.sectionCount(), 3);
        // Taken before the cut, because the recording must afterwards start exactly where its
        // second section did.
        secondStart = before.section(1).start;
    }

    const auto owned = manager(base);
        CRecManager& m = *owned;
    // The result is the number of sections left, so three cuts return 2, 1 and 0. Negative results
    // mean that nothing was cut.
    EXPECT_EQ(m.DeleteFirstSection(), 2);
    for (const char* gone : {"hhh", "dat", "aud", "lll", "tex", "000.nnn", "000.mtd"})
        EXPECT_FALSE(QFileInfo::exists(base + "." + gone)) << gone;
    // The remaining files keep their names: after the cut the first section is still the one
    // numbered 00001, and no new "hhh" or "dat" appears.
    for (const char* kept : {"h00001", "d00001", "a00001", "l00001", "t00001", "000.n00001", "000.m00001", "h00002",
                             "d00002", "ads", "tes", "000.mds"})
        EXPECT_TRUE(QFileInfo::exists(base + "." + kept)) << kept;
    EXPECT_EQ(m.Sections(), 2);
    EXPECT_EQ(m.TotalFrames(), 2 * kFramesPerSection);
    EXPECT_EQ(m.StartTime(), secondStart);
    // The audio, text and level descriptors each listed three sections and must lose their entry
    // together with the main one.
    EXPECT_EQ(header<bt::AdsHeader>(base + ".ads", bt::OT_ADSHEADER, bt::kAdsHeaderBytes).itemCount, 2);
    EXPECT_EQ(header<bt::TextDscHeader>(base + ".tes", bt::OT_TEXTDSCHEADER, bt::kTextHeaderBytes).itemCount, 2);
    EXPECT_EQ(header<bt::MetaDataDscHeader>(base + ".000.mds", bt::OT_METADATADSCHEADER, bt::kMetaDataHeaderBytes)
                  .itemCount,
              2);
    // The log is read here, before the later cuts add lines of their own.
    const QString log = readAll(log_->currentFile());
    EXPECT_EQ(log.count("\tDeleting "), 4) << log.toStdString();
    EXPECT_FALSE(log.contains(".aud")) << log.toStdString();

    {
        bt::CRecording after;
        ASSERT_EQ(after.LoadRecording(base.toStdString()), 0);
        EXPECT_EQ(after.sectionCount(), 2);
        QByteArray image;
        std::int32_t size = 0;
        std::int64_t date = 0;
        ASSERT_EQ(after.GetImage(1, image, size, date), 0);
        // Images count from 1 within what is left, so image 1 is now frame 8, the first of the
        // former section 1.
        EXPECT_EQ(image, frame(kFramesPerSection));
    }

    // The last two: one more cut, then the whole set.
    EXPECT_EQ(m.DeleteFirstSection(), 1);
    // Cutting the last section removes the whole set, descriptors included, so no file with this
    // base name may remain.
    EXPECT_EQ(m.DeleteFirstSection(), 0);
    EXPECT_TRUE(QDir(home_.filePath("rec")).entryList({"three.*"}, QDir::Files).isEmpty());
}

// The descriptors a cut writes anew are made under names nobody can guess:
// a member's link at the name the new list took before (the descriptor's
// name and ".new") stays as it was, and what it points to is never written.
TEST_F(RecManager, ACutWritesNoneOfItsNewListsThroughAMembersLink)
{
    const QString base = record("planted", 3, true);
    const QString victim = home_.filePath("victim");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the member's own");
    }
    const QStringList lists{"dsc", "ads", "tes", "000.mds"};
    for (const QString& list : lists)
        ASSERT_TRUE(QFile::link(victim, base + "." + list + ".new")) << list.toStdString();

    EXPECT_EQ(manager(base)->DeleteFirstSection(), 2);
    EXPECT_EQ(readAll(victim), QStringLiteral("the member's own"));
    // isSymLink looks at the link itself, so this fails if a cut replaced the link with a file of
    // its own.
    for (const QString& list : lists)
        EXPECT_TRUE(QFileInfo(base + "." + list + ".new").isSymLink()) << list.toStdString();
    EXPECT_EQ(header<bt::AdsHeader>(base + ".ads", bt::OT_ADSHEADER, bt::kAdsHeaderBytes).itemCount, 2);
    bt::CRecording after;
    ASSERT_EQ(after.LoadRecording(base.toStdString()), 0);
    EXPECT_EQ(after.sectionCount(), 2);
    // The pattern looks for leftover partial files, whose names begin with a dot. Without
    // QDir::Hidden they would not be listed and the check would pass in any case.
    const QStringList parts = QDir(home_.filePath("rec")).entryList({".planted.*"}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(parts.isEmpty()) << parts.join(' ').toStdString();
}

TEST_F(RecManager, ACutTakesOnlyTheSectionsTheDescriptorHolds)
{
    const QString base = record("listed", 3, false);
    // The header lists two million sections over the three items the file
    // holds. Before, every listed item was read (beyond the file: zeros) and
    // written back: a list of two million sections.
    {
        QFile dsc(base + ".dsc");
        ASSERT_TRUE(dsc.open(QIODevice::ReadWrite));
        // The header keeps its section count as a 32-bit number at byte 150. Only that field is
        // changed; the three items behind the header stay as they were.
        ASSERT_TRUE(dsc.seek(150));
        const std::int32_t sections = 2000000;
        dsc.write(reinterpret_cast<const char*>(&sections), sizeof sections);
    }
    const auto owned = manager(base);
    EXPECT_GE(owned->DeleteFirstSection(), 0);
    // Three items were held and one was cut, so exactly the header and two items remain.
    EXPECT_EQ(QFileInfo(base + ".dsc").size(), bt::kDscHeaderBytes + 2 * bt::kDscItemBytes);
    EXPECT_FALSE(QFileInfo::exists(base + ".hhh")) << "the oldest section went";
    EXPECT_TRUE(QFileInfo::exists(base + ".h00002"));
}

TEST_F(RecManager, ATextTrackWithoutTheDeletedSectionStaysAndAnEmptiedOneGoes)
{
    // Text only in section 1: cutting section 0 leaves it alone.
    const QString base = home_.filePath("rec/late");
    {
        bt::CActiveRecording w;
        w.setFileName(base.toStdString());
        w.setSectionSizeLimit(kFramesPerSection * kFrameBytes);
        ASSERT_EQ(w.Initialize("Cam", bt::VF_JPEG, 25), 0);
        w.InitializeText(true);
        const std::int64_t start = bt::modTimeFuncs::LocalNowFileTime();
        for (int i = 0; i < 3 * kFramesPerSection; ++i) {
            w.AddVideo(frame(i), start + i * kFrameTicks);
            // Frame 9 is the second frame of section 1, so the text has a single entry and
            // sections 0 and 2 have none.
            if (i == kFramesPerSection + 1) {
                ASSERT_EQ(w.AddText("only", start + i * kFrameTicks), 0);
            }
        }
        ASSERT_EQ(w.finish(), 0);
    }
    const QByteArray tes = readAll(base + ".tes").toLatin1();
    // Without this check, a missing descriptor would read as empty both times and the comparison
    // after the cut would pass.
    ASSERT_FALSE(tes.isEmpty());
    const auto owned = manager(base);
        CRecManager& m = *owned;
    EXPECT_EQ(m.DeleteFirstSection(), 2);
    EXPECT_EQ(readAll(base + ".tes").toLatin1(), tes);
    EXPECT_TRUE(QFileInfo::exists(base + ".l00001"));
    // Now the text's only section goes: its files and its descriptor too.
    EXPECT_EQ(m.DeleteFirstSection(), 1);
    for (const char* gone : {"tes", "l00001", "t00001"})
        EXPECT_FALSE(QFileInfo::exists(base + "." + gone)) << gone;
}

// The two refusals differ: -2 means the recording is still being written or is open in a player,
// -1 that its lock could not be had. DeleteRecording answers -1 to both.
TEST_F(RecManager, ARecordingBeingWrittenOrLockedElsewhereIsNotCut)
{
    // Two sections written and the writer still at it: no end yet.
    const QString base = record("open", 2, false, true);
    const auto owned = manager(base);
        CRecManager& m = *owned;
    EXPECT_EQ(m.DeleteFirstSection(), -2);
    EXPECT_TRUE(QFileInfo::exists(base + ".hhh"));
    ASSERT_EQ(writer_->finish(), 0);
    // The writer is gone before the next part, so the player alone is what stops the cut there.
    writer_.reset();

    // Ended, but open in a player: neither cut nor deleted, and the log says why.
    {
        bt::CRecording player;
        ASSERT_EQ(player.LoadRecording(base.toStdString()), 0);
        QByteArray image;
        std::int32_t size = 0;
        std::int64_t date = 0;
        ASSERT_EQ(player.GetImage(1, image, size, date), 0);
        EXPECT_EQ(m.DeleteFirstSection(), -2);
        EXPECT_EQ(m.DeleteRecording(), -1);
        EXPECT_TRUE(QFileInfo::exists(base + ".hhh"));
        EXPECT_TRUE(readAll(log_->currentFile()).contains("is still being recorded or is open in a player"));
    }

    // Its lock held by another thread beyond the wait.
    std::promise<void> held, done;
    std::thread other([&] {
        bt::RecordingLock lock(base.toStdString());
        // EXPECT lets the thread go on after a failure. An ASSERT would leave the lambda before
        // held is set, and the test would wait forever.
        EXPECT_TRUE(lock.lock(std::chrono::milliseconds(30000)));
        held.set_value();
        done.get_future().wait();
        lock.unlock();
    });
    held.get_future().wait();
    EXPECT_EQ(m.DeleteFirstSection(), -1);
    EXPECT_EQ(m.DeleteRecording(), -1);
    // This has to come before join, since the other thread ends only once done is set.
    done.set_value();
    other.join();
    EXPECT_TRUE(readAll(log_->currentFile()).contains("\t! Unable to lock recording " + base));
    // Two sections less one leaves 1, which also shows that the refused attempts took nothing
    // away.
    EXPECT_EQ(m.DeleteFirstSection(), 1);
}

TEST(ConfigPath, PlaceholdersExpandFromTheGeneralSection)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("config.ini");
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // In the file the share has single backslashes as typed, and "two" holds a backslash and an n,
    // not a line break. The cases expect the share unchanged but that pair turned into CR LF.
    f.write("[General]\nrecpath=\\\\server\\share\na=1\nb=2\nkey=value\ntwo=first\\nsecond\npad=   x y   \n");
    f.close();
    struct Case {
        const char* path;
        const char* expanded;
    };
    // The text between two "##" is a key, looked up without regard to case. An unknown key gives
    // nothing, a last "##" without a partner still starts a key, and blanks around a value are
    // dropped while inner ones stay.
    const Case cases[] = {
        {"##recpath##\\cam1", "\\\\server\\share\\cam1"},
        {"##RECPATH##\\cam1", "\\\\server\\share\\cam1"},
        {"D:\\rec\\cam1", "D:\\rec\\cam1"},
        {"x##a##y##b##z", "x1y2z"},
        {"##missing##\\cam1", "\\cam1"},
        {"pre##key", "prevalue"},
        {"##two##", "first\r\nsecond"},
        {"##pad##", "x y"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mrv::brennix::ExpandConfigPath(c.path, ini), QString(c.expanded)) << c.path;
    // Without the file only paths without placeholders survive.
    const QString none = dir.filePath("none.ini");
    // Without the file the whole path comes back empty, not "\cam1" as for an unknown key, so a
    // folder is not mistaken for one at the root.
    EXPECT_EQ(mrv::brennix::ExpandConfigPath("##recpath##\\cam1", none), QString());
    EXPECT_EQ(mrv::brennix::ExpandConfigPath("/srv/rec", none), QString("/srv/rec"));
}

TEST(RetentionLogLines, LinesCarryTheStampTheMarkAndOneBlankPerPart)
{
    const QDateTime at(QDate(2013, 3, 1), QTime(14, 5, 9));
    struct Case {
        QString text;
        bool error;
        const char* line;
    };
    // Each TAB in the text ends a part, and each part gets one blank, so "a", TAB, "b" becomes "a
    // b ". An empty text has no part and no blank. In a share path the password is masked and the
    // user name stays.
    const Case cases[] = {
        {"a\tb", false, "2013/03/01 14:05:09\ta b \r\n"},
        {"Wrong command line", true, "2013/03/01 14:05:09\t! Wrong command line \r\n"},
        {"", false, "2013/03/01 14:05:09\t\r\n"},
        {"\\\\op:s3cret@nas\\rec", false, "2013/03/01 14:05:09\t\\\\op:***@nas\\rec \r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RetentionLog::FormatLine(c.text, c.error, at), QByteArray(c.line)) << c.text.toStdString();
}

TEST(RetentionLogLines, OpeningPurgesOldFilesAndAFullFileStartsAnew)
{
    QTemporaryDir dir;
    for (const char* name : {"Ketterly20130301.log", "Ketterly20130302.log", "Ketterly2013x302.log", "other.log"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    RetentionLog log(dir.path(), 200);
    log.WriteLog("before opening"); // nothing, no failure
    // Seen from 9 March, the file of 1 March is 8 days old and goes, while that of 2 March is 7
    // days old and stays. The day must be set before OpenLog, which purges and picks the file
    // name.
    log.setToday(QDate(2013, 3, 9));
    ASSERT_EQ(log.OpenLog(), 0);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("Ketterly20130301.log")));
    for (const char* kept : {"Ketterly20130302.log", "Ketterly2013x302.log", "other.log"})
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(kept))) << kept;
    EXPECT_EQ(log.currentFile(), dir.filePath("Ketterly20130309.log"));
    log.LogError("   ");
    EXPECT_EQ(QFileInfo(log.currentFile()).size(), 0);
    for (int i = 0; i < 6; ++i)
        log.WriteLog(QString("line %1 of some length").arg(i));
    EXPECT_LE(QFileInfo(log.currentFile()).size(), 200);
    EXPECT_TRUE(readAll(log.currentFile()).contains("line 5"));
    EXPECT_TRUE(readAll(log.currentFile() + ".old").contains("line 0"));
}

} // namespace recmanager_test
