// The play clock and play loop, the slider and the synchronisation of
// windows, on grey-ramp recordings (10 frames a second, 80 frames).
#include "PlaybackFixture.h"

#include "playback/frmPlayerWindow.h"

#include "MRVJoystickControl/MRVJoystickControl.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <vector>

#include "VirtualPad.h"

namespace mrv::player::test {
namespace {

class PlayClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!PlaybackHome::haveFfmpeg())
            GTEST_SKIP() << "ffmpeg is not installed";
        home = std::make_unique<PlaybackHome>();
        home->makeRecording(1, QStringLiteral("ramp"), home->greyRampClip(), {"--format", "h264", "--fps", "10"});
    }
    void TearDown() override
    {
        home.reset();
        session::hooks().hasMainWindow = nullptr;
        session::hooks().playerWindows = nullptr;
    }
    // The windows of a main window's list (the ones given, in order).
    template <class Window>
    void pretendMainWindow(const QList<QPointer<Window>>* list)
    {
        session::hooks().hasMainWindow = [] { return true; };
        session::hooks().playerWindows = [list] {
            QList<QWidget*> out;
            for (const auto& w : *list)
                if (w)
                    out << w.data();
            return out;
        };
    }
    std::unique_ptr<PlaybackHome> home;
};

TEST_F(PlayClock, PlayingRunsToTheEndInEitherDirectionAndStopsThere)
{
    frmVideoPlayer* w = home->open(1);
    ASSERT_NE(w, nullptr);
    // From frame 60: forward X8 stops at the last frame, backward X4 at the
    // first, with the fast keys released and the play key free again.
    const struct {
        const char* key;
        float speed;
        int end;
    } cases[] = {{"fford", 8, 80}, {"fback", 4, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        w->SetFrame(60, true, true, false);
        w->FastSpeed = c.speed;
        w->key(QString::fromLatin1(c.key))->setChecked(true);
        w->DoPlay(false);
        EXPECT_EQ(w->Speed(), c.end == 1 ? -c.speed : c.speed);
        EXPECT_FALSE(w->lblSpeed->isHidden());
        ASSERT_TRUE(spinUntil([&] { return !w->key(QStringLiteral("pause"))->isEnabled(); }, 120000));
        EXPECT_EQ(w->CurrentFrame(), c.end);
        EXPECT_EQ(rampFrameOf(w->CurrentPicture()), c.end);
        EXPECT_FALSE(w->key(QString::fromLatin1(c.key))->isChecked());
        EXPECT_TRUE(w->key(QStringLiteral("play"))->isEnabled());
        EXPECT_TRUE(w->lblSpeed->isHidden());
    }
    // At normal speed the frames follow one another and Playing is true.
    w->SetFrame(1, true, true, false);
    w->DoPlay(true);
    EXPECT_TRUE(w->Playing());
    ASSERT_TRUE(spinUntil([&] { return w->CurrentFrame() >= 12; }, 120000));
    w->DoPause();
    EXPECT_FALSE(w->Playing());
    EXPECT_EQ(rampFrameOf(w->CurrentPicture()), w->CurrentFrame());
    EXPECT_EQ(w->HiddenDecodes(), 0); // sequential frames: one request each
}

// What a play shows: each frame with its picture, read as it is shown.
struct ShownFrames {
    explicit ShownFrames(frmVideoPlayer* w)
    {
        QObject::connect(w, &frmVideoPlayer::FrameShown, w,
                         [this, w](std::int32_t n) { shown.push_back({n, rampFrameOf(w->CurrentPicture())}); });
    }
    struct Shown {
        int frame, picture;
    };
    std::vector<Shown> shown;
};

TEST_F(PlayClock, BackwardPlayShowsEachGroupBackToFrontThroughItsKeyFrame)
{
    home->makeRecording(2, QStringLiteral("jramp"), home->greyRampJpegClip(), {"--format", "jpeg", "--fps", "10"});
    // From frame 70 back to 1 at X4: through the key frame at 51 into the
    // group before it (JPEG frames are decoded in groups too); a JPEG
    // recording also from 1 to its end at X8. Every picture its own frame's,
    // the frames in the play's direction, the last one at the end.
    const struct {
        int id;
        const char* key;
        int from, to;
    } plays[] = {{1, "fback", 70, 1}, {2, "fback", 70, 1}, {2, "fford", 1, 80}};
    for (const auto& p : plays) {
        SCOPED_TRACE(testing::Message() << "recording " << p.id << " " << p.key);
        frmVideoPlayer* w = home->open(p.id);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(moveTo(w, p.from));
        ShownFrames log(w);
        w->FastSpeed = p.to < p.from ? 4 : 8;
        w->key(QString::fromLatin1(p.key))->setChecked(true);
        w->DoPlay(false);
        ASSERT_TRUE(spinUntil([&] { return !w->key(QStringLiteral("pause"))->isEnabled(); }, 120000));
        ASSERT_GE(log.shown.size(), 2U);
        EXPECT_EQ(log.shown.back().frame, p.to);
        for (std::size_t i = 0; i < log.shown.size(); ++i) {
            SCOPED_TRACE(log.shown[i].frame);
            EXPECT_EQ(log.shown[i].picture, log.shown[i].frame);
            if (i > 0) {
                EXPECT_EQ(log.shown[i].frame < log.shown[i - 1].frame, p.to < p.from);
            }
        }
        delete w;
    }
}

TEST_F(PlayClock, AMoveWhilePlayingShowsItsFrameAndPlaysOnFromThere)
{
    frmVideoPlayer* w = home->open(1);
    ASSERT_NE(w, nullptr);
    // Playing forward from 30, a move to 5 (as the jog dial or the slider
    // makes) shows 5, and no picture of the frames before the move comes
    // after it: the play goes on from 5 with every picture its own frame's.
    // At half speed the end lies 15 s of play away.
    w->SetFrame(30, true, true, false);
    ShownFrames log(w);
    w->FastSpeed = 0.5F;
    w->key(QStringLiteral("fford"))->setChecked(true);
    w->DoPlay(false);
    ASSERT_TRUE(spinUntil([&] { return !log.shown.empty() && log.shown.back().frame > 31; }, 120000));
    const std::size_t moved = log.shown.size();
    // A call queued just before the move is answered before the move's
    // picture comes: its chain is decoded off the window's thread.
    bool answeredBeforeThePicture = false;
    QMetaObject::invokeMethod(
        w, [&] { answeredBeforeThePicture = log.shown.size() == moved; }, Qt::QueuedConnection);
    w->SetFrame(5, true, true, false);
    ASSERT_TRUE(spinUntil([&] { return log.shown.size() >= moved + 4 || !w->key(QStringLiteral("pause"))->isEnabled(); },
                          120000));
    w->DoPause();
    EXPECT_TRUE(answeredBeforeThePicture);
    ASSERT_GE(log.shown.size(), moved + 4) << "the play went on from the move";
    EXPECT_EQ(log.shown[moved].frame, 5);
    for (std::size_t i = moved; i < log.shown.size(); ++i) {
        SCOPED_TRACE(log.shown[i].frame);
        EXPECT_EQ(log.shown[i].picture, log.shown[i].frame);
        if (i > moved) {
            EXPECT_GE(log.shown[i].frame, log.shown[i - 1].frame);
        }
    }
    EXPECT_EQ(rampFrameOf(w->CurrentPicture()), w->CurrentFrame());
}

TEST_F(PlayClock, AWindowClosedWhileItsFramesAreDecodedGoesCleanly)
{
    // Pictures big enough that a group takes its time to decode.
    const QString clip = home->clip(QStringLiteral("big.h264"),
                                    {"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25", "-frames:v", "150",
                                     "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "ultrafast", "-bf", "0", "-g",
                                     "50", "-keyint_min", "50", "-sc_threshold", "0", "-f", "h264"});
    home->makeRecording(2, QStringLiteral("big"), clip, {"--format", "h264", "--fps", "25"});
    for (const char* direction : {"fback", "fford"}) {
        SCOPED_TRACE(direction);
        QPointer<frmVideoPlayer> w = home->open(2);
        ASSERT_FALSE(w.isNull());
        const bool back = std::strcmp(direction, "fback") == 0;
        w->SetFrame(back ? w->TotalFrames() : 1, true, true, false);
        int shown = 0;
        QObject::connect(w, &frmVideoPlayer::FrameShown, w, [&] { ++shown; });
        w->FastSpeed = 8;
        w->key(QString::fromLatin1(direction))->setChecked(true);
        w->DoPlay(false);
        // Going backward the group before the one shown is read ahead.
        ASSERT_TRUE(spinUntil([&] { return shown >= 1; }, 120000));
        delete w.data();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
}

TEST_F(PlayClock, AShortHoleIsPlayedThroughAndALongOneSkipped)
{
    // Frames 1-20 every 100 ms, a hole of 3 s before frame 21 and one of
    // 10 s before frame 41.
    QFile times(home->path(QStringLiteral("holes.txt")));
    ASSERT_TRUE(times.open(QIODevice::WriteOnly));
    for (int i = 0; i < 80; ++i)
        times.write(QByteArray::number(i * 100 + (i >= 20 ? 3000 : 0) + (i >= 40 ? 10000 : 0)) + '\n');
    times.close();
    home->makeRecording(2, QStringLiteral("holes"), home->greyRampClip(),
                        {"--format", "h264", "--fps", "10", "--times", times.fileName()});
    frmVideoPlayer* w = home->open(2);
    ASSERT_NE(w, nullptr);
    auto at = [&](int n) {
        std::int32_t size = 0;
        std::int64_t t = 0;
        w->recording()->GetImageDataUTC(n, size, t);
        return t;
    };
    constexpr std::int64_t ms = 10000;
    const struct {
        std::int64_t clock;
        int shown;
        std::int64_t clockAfter; // the clock after the step
    } steps[] = {
        {at(20) + 1500 * ms, 21, at(20) + 1500 * ms}, // inside the 3 s hole: the clock runs on
        {at(40) + 1000 * ms, 41, at(41)},             // inside the 10 s hole: it jumps over
        {at(5) + 50 * ms, 6, at(5) + 50 * ms},
    };
    for (const auto& s : steps) {
        w->PlayTime.DateTime = s.clock;
        w->PlayStep();
        ASSERT_TRUE(pictureCame(w));
        EXPECT_EQ(w->CurrentFrame(), s.shown);
        EXPECT_EQ(rampFrameOf(w->CurrentPicture()), s.shown);
        EXPECT_EQ(w->PlayTime.DateTime, s.clockAfter) << s.shown;
    }
}

TEST_F(PlayClock, TheSliderCountsSecondsFromFrameOne)
{
    frmVideoPlayer* w = home->open(1);
    ASSERT_NE(w, nullptr);
    // 80 frames at 10 a second: 7.9 s rounds to 8, so 9 whole seconds.
    EXPECT_EQ(w->sldPos->maximum(), 9);
    EXPECT_EQ(w->sldPos->minimum(), 1);
    // The value counts the clock's whole seconds, so frames 0.1 s apart
    // change it where a second begins.
    auto second = [&](int n) {
        std::int32_t size = 0;
        std::int64_t t = 0;
        w->recording()->GetImageDataUTC(n, size, t);
        return t / 10000000;
    };
    for (int n : {1, 10, 11, 60, 80}) {
        w->SetFrame(n, true, true, false);
        EXPECT_EQ(w->sldPos->value(), second(n) - second(1) + 1) << n;
    }
    EXPECT_GE(w->sldPos->value(), 8);
    // A user's move to 4 shows the first frame 3 s after frame 1; a value set
    // by code moves nothing.
    w->sldPos->setSliderDown(true);
    w->sldPos->setSliderPosition(4);
    w->sldPos->setSliderDown(false);
    ASSERT_TRUE(pictureCame(w));
    EXPECT_EQ(w->CurrentFrame(), 31);
    EXPECT_EQ(rampFrameOf(w->CurrentPicture()), 31);
    w->sldPos->setValue(7);
    EXPECT_EQ(w->CurrentFrame(), 31);
}

TEST_F(PlayClock, FollowersMoveWithTheMasterAndAClosingWindowPausesIt)
{
    QList<QPointer<frmVideoPlayer>> list;
    pretendMainWindow(&list);
    for (int i = 0; i < 3; ++i) {
        list << home->open(1);
        ASSERT_NE(list.back(), nullptr);
    }
    frmVideoPlayer* master = list[0];
    frmVideoPlayer* follower = list[1];
    frmVideoPlayer* other = list[2];
    master->key(QStringLiteral("syncmaster"))->trigger();
    follower->setSynched(true);
    EXPECT_FALSE(master->key(QStringLiteral("synched"))->isEnabled());
    master->SetFrame(40, true, true, false);
    ASSERT_TRUE(pictureCame(follower));
    EXPECT_EQ(follower->CurrentFrame(), 40);
    EXPECT_EQ(rampFrameOf(follower->CurrentPicture()), 40);
    EXPECT_EQ(other->CurrentFrame(), 1);

    // A follower put down as master takes over; the old master lets go.
    follower->key(QStringLiteral("syncmaster"))->trigger();
    EXPECT_FALSE(master->SyncMaster());
    EXPECT_FALSE(follower->Synched());
    follower->key(QStringLiteral("syncmaster"))->trigger();
    master->key(QStringLiteral("syncmaster"))->trigger();
    follower->setSynched(true);

    // Closing a window by its close box while the master plays: it hides,
    // the master pauses, and when the window has gone the master plays on.
    master->SetFrame(1, true, true, false);
    master->DoPlay(true);
    ASSERT_TRUE(master->Playing());
    other->close();
    EXPECT_FALSE(other->isVisible());
    EXPECT_FALSE(master->Playing());
    ASSERT_TRUE(spinUntil([&] { return master->Playing(); }, 60000));
    EXPECT_TRUE(master->Playing());
    master->DoPause();
    delete other;
}

// The list holds windows of other kinds too: a smart-search window may be
// the master but has no play state and answers no pause request, and a
// playback window put down as master takes the flag from it.
TEST_F(PlayClock, OtherWindowKindsOfTheListAreAskedWhatTheyOffer)
{
    QList<QPointer<QWidget>> list;
    pretendMainWindow(&list);
    auto* search = new frmPlayerWindow(frmPlayerWindow::Kind::SmartSearch);
    list << search;
    frmVideoPlayer* a = home->open(1);
    frmVideoPlayer* b = home->open(1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    list << a << b;

    search->setSyncMaster(true);
    a->DoPlay(true);
    QPointer<frmVideoPlayer> closing(b);
    b->setAttribute(Qt::WA_DeleteOnClose);
    b->close();
    // No master plays: the window goes at once and nobody is paused.
    EXPECT_TRUE(spinUntil([&] { return closing.isNull(); }, 30000));
    EXPECT_TRUE(a->Playing());

    a->key(QStringLiteral("syncmaster"))->trigger();
    EXPECT_FALSE(search->SyncMaster());
    EXPECT_TRUE(a->SyncMaster());
    EXPECT_FALSE(search->property("Synched").toBool());
    a->DoPause();
    delete search;
}

// The jog dial is SDL's virtual joystick (its axis 3 the jog wheel's count,
// a step each 256): the window in front takes it; steps past frame 1 or the
// last frame wait, and later steps the other way are counted against them.
TEST_F(PlayClock, JogStepsStopAtTheEndsAndButtonTwoOpensTheText)
{
    mrv::controls::MRVJoystickControl dial;
    dial.Initialize();
    mrv::controls::test::VirtualPad pad(5, 6, 0);
    ASSERT_GE(pad.index, 0) << SDL_GetError();
    ASSERT_NE(pad.handle, nullptr) << SDL_GetError();
    dial.Initialize();
    ASSERT_EQ(dial.UseJoystick(pad.index), 0);
    dial.Activate();
    session::hooks().jogDial = [&dial]() -> QObject* { return &dial; };
    struct Restore {
        ~Restore() { session::hooks().jogDial = nullptr; }
    } restore;

    frmVideoPlayer* w = home->open(1);
    ASSERT_NE(w, nullptr);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    ASSERT_TRUE(spinUntil([&] { return w->JogDial() == &dial; }, 60000));

    QSignalSpy jogTicks(w->tmrJog, &QTimer::timeout);
    int count = 0;
    const struct {
        int from;     // 0: where the last step left it
        int steps;    // turned by this many
        int frame;    // shown afterwards
        int pending;  // steps still waiting
    } turns[] = {
        {1, -3, 1, -3}, {0, 5, 3, 0}, // back past frame 1 waits; forward takes the rest
        {80, 5, 80, 5}, {0, -6, 79, 0},  // forward past the end waits; back takes the rest
        {40, 2, 42, 0}, {0, -4, 38, 0},
    };
    for (const auto& t : turns) {
        SCOPED_TRACE(t.steps);
        if (t.from > 0)
            w->SetFrame(t.from, true, true, false);
        count += t.steps;
        const std::int32_t before = w->PendingJogSteps;
        SDL_JoystickSetVirtualAxis(pad.handle, 3, static_cast<Sint16>(count * 256));
        // The dial's event, then two rounds of the jog timer.
        ASSERT_TRUE(spinUntil([&] { return w->PendingJogSteps != before || w->CurrentFrame() == t.frame; }, 60000));
        jogTicks.clear();
        ASSERT_TRUE(spinUntil([&] { return jogTicks.size() >= 2; }, 60000));
        EXPECT_EQ(w->CurrentFrame(), t.frame);
        EXPECT_EQ(w->PendingJogSteps, t.pending);
        EXPECT_EQ(rampFrameOf(w->CurrentPicture()), t.frame);
    }

    // Ctrl+T and the dial's button 2 open the text entry at the play time.
    QTest::keyClick(w, Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(w->TextEntryOpen());
    QTest::keyClick(w->txtText, Qt::Key_Escape);
    ASSERT_FALSE(w->TextEntryOpen());
    SDL_JoystickSetVirtualButton(pad.handle, 2, 1);
    ASSERT_TRUE(spinUntil([&] { return w->TextEntryOpen(); }, 60000));
    EXPECT_EQ(w->txtText->text(), QStringLiteral("Marker"));
    SDL_JoystickSetVirtualButton(pad.handle, 2, 0);
}

} // namespace
} // namespace mrv::player::test
