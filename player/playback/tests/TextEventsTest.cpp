// Text events of the playback window, in a zone an hour east of UTC with
// daylight saving time: rows of table events and the recording's text track
// along the time line, their marks, the text of the moment, the moves to the
// previous and next text, and the operator's entry stored as a row.
#include "PlaybackFixture.h"

#include "database/CGlobal.h"
#include "recording/TimeHelpers.h"

#include "mrv/platform/Registry.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>

#include <ctime>

namespace mrv::player::test {
namespace {

constexpr std::int64_t kTicksASecond = 10000000;

// A UTC FILETIME as a day number, to the millisecond.
double dayOf(std::int64_t t)
{
    const auto d = mrv::brennix::modTimeFuncs::FileTimeToDate(t);
    return d.date + d.ms / 86400000.0;
}

// The same moment as a wall-clock day number in Paris.
double parisDayOf(std::int64_t t)
{
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch((t - 116444736000000000LL) / 10000, Qt::UTC);
    return dayOf(t) + QTimeZone("Europe/Paris").offsetFromUtc(utc) / 86400.0;
}

class TextEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!PlaybackHome::haveFfmpeg())
            GTEST_SKIP() << "ffmpeg is not installed";
        oldTz_ = qgetenv("TZ");
        hadTz_ = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "Europe/Paris");
        ::tzset();
        home = std::make_unique<PlaybackHome>();
    }
    void TearDown() override
    {
        home.reset();
        if (hadTz_)
            qputenv("TZ", oldTz_);
        else
            qunsetenv("TZ");
        ::tzset();
    }
    // The 8 s grey ramp as recs row `id`, its times UTC or local; `extra`
    // are further "rec write" options.
    frmVideoPlayer* openRamp(int id, bool utc, const QStringList& extra = {})
    {
        mrv::platform::Registry().writeDword(mrv::platform::kSuiteKey, "UTC", utc ? 1 : 0);
        home->makeRecording(id, QStringLiteral("ramp%1").arg(id), home->greyRampClip(),
                            QStringList{"--format", "h264", "--fps", "10"} + extra);
        frmVideoPlayer* w = home->open(id);
        if (w) {
            EXPECT_EQ(w->recording()->UTC(), utc);
        }
        return w;
    }
    std::int64_t frameTime(frmVideoPlayer* w, int n)
    {
        std::int32_t size = 0;
        std::int64_t t = 0;
        w->recording()->GetImageDataUTC(n, size, t);
        return t;
    }
    std::unique_ptr<PlaybackHome> home;

private:
    QByteArray oldTz_;
    bool hadTz_ = false;
};

TEST_F(TextEvents, RowsOfTheRecordingsCameraAndSpanAreShownMarkedAndVisited)
{
    frmVideoPlayer* w = openRamp(1, true);
    ASSERT_NE(w, nullptr);
    // Nothing stored yet: no keys, no strip.
    EXPECT_FALSE(w->key(QStringLiteral("prevtxt"))->isEnabled());
    EXPECT_FALSE(w->key(QStringLiteral("nexttxt"))->isEnabled());
    EXPECT_TRUE(w->picMarkers->isHidden());

    const std::int64_t start = frameTime(w, 1), end = frameTime(w, 80);
    const std::int64_t s0 = start - start % kTicksASecond; // whole seconds from here
    auto at = [&](int seconds) { return s0 + seconds * kTicksASecond; };
    home->exec(mrv::brennix::Sql("update recs set inittime=?,endtime=? where id=1") << -dayOf(start) << -dayOf(end));
    const struct {
        int camid;
        double eventdate;
        const char* text;
    } rows[] = {
        {-1, -dayOf(at(2)), "every camera"},
        {2, -dayOf(at(3)), "another camera"},
        {1, parisDayOf(at(1)), "local time"},
        {1, -dayOf(at(5)), "O'Brien's gate"},
        {1, parisDayOf(at(5)), "same second"},
        // Local rows are matched from an hour after the start to two hours
        // after the end (the zone's offsets, standard and daylight).
        {1, dayOf(start) + 1.0 / 24 - 10.0 / 86400, "before the span"},
        {1, dayOf(end) + 2.0 / 24 + 10.0 / 86400, "after the span"},
    };
    for (const auto& r : rows)
        home->exec(mrv::brennix::Sql("insert into events (camid,eventdate,txt) values (?,?,?)")
                   << r.camid << r.eventdate << QString::fromUtf8(r.text));
    w->LoadTextEvents();

    QStringList texts;
    QList<std::int64_t> times;
    for (const auto& e : w->TextEvents()) {
        texts << e.text;
        times << e.utc;
    }
    EXPECT_EQ(texts, (QStringList{"local time", "every camera", "O'Brien's gate", "same second"}));
    EXPECT_EQ(times, (QList<std::int64_t>{at(1), at(2), at(5), at(5)}));
    EXPECT_TRUE(w->key(QStringLiteral("prevtxt"))->isEnabled());
    EXPECT_TRUE(w->key(QStringLiteral("nexttxt"))->isEnabled());
    EXPECT_FALSE(w->picMarkers->isHidden());

    // A text shows from its time to two seconds after it; of two the later.
    const struct {
        std::int64_t t;
        const char* text;
    } moments[] = {
        {at(0), ""}, {at(1) + kTicksASecond / 2, "local time"}, {at(2) + kTicksASecond * 3 / 2, "every camera"},
        {at(4) + kTicksASecond / 2, ""}, {at(6), "same second"},
    };
    for (const auto& m : moments)
        EXPECT_EQ(w->GetTextAt(m.t), QString::fromUtf8(m.text)) << (m.t - s0) / 10000 << " ms";
    // The frame shown carries its text under the picture.
    ASSERT_TRUE(moveTo(w, 55));
    EXPECT_EQ(w->lblEvent->text(), QStringLiteral("same second"));

    // One mark a text, at its second on the slider's scale (8 s wide).
    const int width = w->picMarkers->width() - 5;
    const QList<int> xs = w->TextMarkPositions();
    const int seconds[] = {1, 2, 5, 5};
    ASSERT_EQ(xs.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(xs[i], seconds[i] * width / 8) << i;
    const QImage strip = w->picMarkers->grab().toImage();
    for (int x : xs)
        EXPECT_EQ(QColor(strip.pixel(x + 1, strip.height() / 2)), QColor(255, 0, 0)) << x;

    // The moves: to the next text after a time, to the last frame after the
    // last; back to a text at least two seconds old, else to frame 1.
    const struct {
        bool next;
        std::int64_t from;
        std::int64_t to; // 0: frame `frame`
        int frame;
    } moves[] = {
        {true, at(0), at(1), 0},           {true, at(2), at(5), 0},
        {true, at(5), 0, 80},              {false, at(5) + kTicksASecond / 2, at(2), 0},
        {false, at(1) + kTicksASecond * 3 / 2, 0, 1},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE((m.from - s0) / 10000);
        w->SetFrame(40, true, true, false);
        if (m.next)
            w->GoToNextText(m.from);
        else
            w->GoToPreviousText(m.from);
        ASSERT_TRUE(pictureCame(w));
        if (m.to == 0) {
            EXPECT_EQ(w->CurrentFrame(), m.frame);
        } else {
            EXPECT_LE(std::llabs(w->ShownFrameTimeUTC() - m.to), 1000000); // frames are 100 ms apart
        }
        EXPECT_EQ(rampFrameOf(w->CurrentPicture()), w->CurrentFrame());
    }
}

TEST_F(TextEvents, TheTextTrackIsReadInTheRecordingsTimeBase)
{
    for (bool utc : {true, false}) {
        SCOPED_TRACE(utc ? "UTC" : "local time");
        frmVideoPlayer* w = openRamp(utc ? 1 : 2, utc, {"--text", "1500=Hello", "--text", "4000=  World  "});
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->recording()->HasText());
        // A row of table events is not read for a recording with its own texts.
        home->exec(mrv::brennix::Sql("insert into events (camid,eventdate,txt) values (-1,?,'row')")
                   << -dayOf(frameTime(w, 30)));
        w->LoadTextEvents();
        ASSERT_EQ(w->TextEvents().size(), 2);
        const struct {
            int frame;
            const char* text;
        } frames[] = {{15, ""}, {16, "Hello"}, {30, "Hello"}, {38, ""}, {41, "World"}, {60, "World"}, {62, ""}};
        for (const auto& f : frames) {
            ASSERT_TRUE(moveTo(w, f.frame));
            EXPECT_EQ(w->lblEvent->text(), QString::fromUtf8(f.text)) << f.frame;
        }
        EXPECT_TRUE(w->key(QStringLiteral("nexttxt"))->isEnabled());
        home->exec("delete from events");
    }
}

TEST_F(TextEvents, AnEntryIsStoredAtThePlayTimeAndShownThereAgain)
{
    const QString typed = QStringLiteral("Gate's \"north\" door; --");
    for (bool utc : {true, false}) {
        SCOPED_TRACE(utc ? "UTC" : "local time");
        const int id = utc ? 1 : 2;
        frmVideoPlayer* w = openRamp(id, utc);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(moveTo(w, 35));
        const std::int64_t second = frameTime(w, 35) - frameTime(w, 35) % kTicksASecond;

        // Enter on an empty entry keeps it open; Esc closes it; neither stores.
        w->StartText();
        ASSERT_TRUE(w->TextEntryOpen());
        EXPECT_TRUE(w->lblEvent->isHidden());
        EXPECT_EQ(w->txtText->selectedText(), QStringLiteral("Marker"));
        w->txtText->clear();
        QTest::keyClick(w->txtText, Qt::Key_Return);
        EXPECT_TRUE(w->TextEntryOpen());
        QTest::keyClick(w->txtText, Qt::Key_Escape);
        EXPECT_FALSE(w->TextEntryOpen());
        EXPECT_FALSE(w->lblEvent->isHidden());
        EXPECT_TRUE(home->rows("select txt from events").isEmpty());

        // Typed over the proposed text, stored with Enter as typed.
        w->StartText();
        QTest::keyClicks(w->txtText, typed);
        QTest::keyClick(w->txtText, Qt::Key_Return);
        EXPECT_FALSE(w->TextEntryOpen());
        const QStringList rows = home->rows(QStringLiteral("select camid,eventdate,txt from events"));
        ASSERT_EQ(rows.size(), 1);
        const QStringList f = rows[0].split('|');
        EXPECT_EQ(f[0], QStringLiteral("1"));
        // UTC recordings store the negated UTC time, others Paris time.
        EXPECT_NEAR(f[1].toDouble(), utc ? -dayOf(second) : parisDayOf(second), 1e-8);
        EXPECT_EQ(f.mid(2).join('|'), typed);
        EXPECT_EQ(w->lblEvent->text(), typed);

        // A window opened on the recording again shows it at that frame.
        frmVideoPlayer* again = home->open(id);
        ASSERT_NE(again, nullptr);
        ASSERT_TRUE(moveTo(again, 35));
        EXPECT_EQ(again->lblEvent->text(), typed);
        ASSERT_TRUE(moveTo(again, 5));
        EXPECT_EQ(again->lblEvent->text(), QString());
        home->exec("delete from events");
    }
}

// Databases older than generation 40 keep no text events: the keys stay
// off and nothing is stored.
TEST_F(TextEvents, AnOldDatabaseHasNone)
{
    mrv::brennix::CGlobal::setGlobalVersion(39);
    frmVideoPlayer* w = openRamp(1, true);
    ASSERT_NE(w, nullptr);
    home->exec(mrv::brennix::Sql("insert into events (camid,eventdate,txt) values (-1,?,'row')")
               << -dayOf(frameTime(w, 30)));
    w->LoadTextEvents();
    EXPECT_TRUE(w->TextEvents().isEmpty());
    EXPECT_FALSE(w->key(QStringLiteral("nexttxt"))->isEnabled());
    w->StartText();
    QTest::keyClick(w->txtText, Qt::Key_Return);
    EXPECT_TRUE(w->TextEntryOpen());
    EXPECT_EQ(home->rows("select txt from events"), QStringList{"row"});
}

TEST_F(TextEvents, AFailedStoreShowsWhyAndKeepsTheEntry)
{
    frmVideoPlayer* w = openRamp(1, true);
    ASSERT_NE(w, nullptr);
    home->exec("drop table events");
    w->StartText();
    QTest::keyClicks(w->txtText, QStringLiteral("kept"));
    w->imgTextOK->click();
    ASSERT_EQ(home->boxes.messages.size(), 1);
    EXPECT_TRUE(home->boxes.messages[0].contains(QStringLiteral("could not be stored")));
    EXPECT_TRUE(w->TextEntryOpen());
    EXPECT_EQ(w->txtText->text(), QStringLiteral("kept"));
    w->imgTextCancel->click();
    EXPECT_FALSE(w->TextEntryOpen());
}

} // namespace
} // namespace mrv::player::test
