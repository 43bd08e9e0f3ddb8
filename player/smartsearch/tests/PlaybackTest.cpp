// The smart search window's playback and its result bar offscreen: play and
// fast play to the ends of the play range, moves to a time, the windows it
// leads, closing with and without the main window, a search cancelled at
// once, and the bar's handles and selection under the mouse.
#include "WindowHome.h"

#include "smartsearch/ResultBar.h"
#include "smartsearch/SearchPicture.h"
#include "smartsearch/SearchZone.h"

#include "mrvplayer/frmProgresBar.h"
#include "playback/CAudioPlayer.h"
#include "imageproc/frmImageProcCV.h"
#include "playback/frmSlider.h"
#include "playback/frmVideoPlayer.h"

#include "recording/TimeHelpers.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QSlider>
#include <QPushButton>
#include <QCursor>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

using namespace mrv::smartsearch::test;
using mrv::desktoptest::spinUntil;
using mrv::smartsearch::frmSmartSearch;

std::int64_t frameTime(frmSmartSearch& w, std::int32_t n)
{
    std::int32_t size = 0;
    std::int64_t t = 0;
    w.recording()->GetImageDataUTC(n, size, t);
    return t;
}

TEST(SmartSearchPlayback, PlaysToTheEndsOfItsRange)
{
    WindowHome home;
    if (!home.addRecording(1, "h264", false))
        GTEST_SKIP() << "ffmpeg is missing";
    frmSmartSearch* w = home.open(1);
    ASSERT_NE(w, nullptr);

    // Forward at normal speed: stopped on the last frame, not rewound.
    w->SetFrame(72, true, true, false);
    w->PlayerKeyClick("play");
    EXPECT_FALSE(w->key("play")->isEnabled());
    EXPECT_TRUE(w->ClockRunning());
    ASSERT_TRUE(spinUntil([&] { return !w->ClockRunning(); }, 120000));
    EXPECT_EQ(w->m_CurrentFrame, 80);
    EXPECT_TRUE(w->key("play")->isEnabled());

    // Backward fast at X32: down to frame 1.
    w->SetPlaySpeed("PlaySpeed#32");
    w->key("fastb")->setChecked(true);
    w->PlayerKeyClick("fastb");
    EXPECT_DOUBLE_EQ(w->m_Speed, -32);
    EXPECT_FALSE(w->lblSpeed->isHidden());
    ASSERT_TRUE(spinUntil([&] { return !w->ClockRunning(); }, 120000));
    EXPECT_EQ(w->m_CurrentFrame, 1);
    EXPECT_FALSE(w->key("fastb")->isChecked());
    EXPECT_TRUE(w->lblSpeed->isHidden());

    // A click on a pressed fast key stops where it stands.
    w->SetFrame(20, true, true, false);
    w->SetPlaySpeed("PlaySpeed#1/32");
    w->key("fastf")->setChecked(true);
    w->PlayerKeyClick("fastf");
    EXPECT_TRUE(w->ClockRunning());
    w->key("fastf")->setChecked(false);
    w->PlayerKeyClick("fastf");
    EXPECT_FALSE(w->ClockRunning());
    EXPECT_EQ(w->m_CurrentFrame, 20);

    // Inside a zoomed stretch playback stops at its last frame.
    w->m_View = {20, 40, mrv::smartsearch::SectionNav::PixelsPerIndex(w->picRec->area(), 20, 40)};
    w->m_PlayFirst = 21;
    w->m_PlayLast = 41;
    w->SetFrame(38, true, true, false);
    w->PlayerKeyClick("play");
    ASSERT_TRUE(spinUntil([&] { return !w->ClockRunning(); }, 120000));
    EXPECT_EQ(w->m_CurrentFrame, 41);
    w->PlayerKeyClick("stop");
    EXPECT_EQ(w->m_CurrentFrame, 21) << "stop rewinds to the view's first frame";
}

TEST(SmartSearchPlayback, GoesToTheFrameOfATime)
{
    WindowHome home;
    if (!home.addRecording(1, "jpeg", false))
        GTEST_SKIP() << "ffmpeg is missing";
    frmSmartSearch* w = home.open(1);
    ASSERT_NE(w, nullptr);
    const std::int64_t ms = 10000;
    struct Case {
        const char* what;
        std::int64_t utc;
        std::int32_t frame;
    } cases[] = {
        {"before the start", frameTime(*w, 1) - 60000 * ms, 1},
        {"after the end", frameTime(*w, 80) + 60000 * ms, 80},
        {"the last frame's time", frameTime(*w, 80), 80},
        {"a frame's own time", frameTime(*w, 20), 20},
        {"between two frames, the estimate before", frameTime(*w, 10) + 50 * ms, 10},
    };
    for (const Case& c : cases) {
        w->SetFrame(40, true, true, false);
        w->GoToDateUTC(c.utc);
        EXPECT_EQ(w->m_CurrentFrame, c.frame) << c.what;
        EXPECT_EQ(w->m_PlayTime.DateTime, frameTime(*w, c.frame)) << c.what << ": the clock follows";
    }
    w->GoToDate(mrv::brennix::fileTimeUtcToLocal(frameTime(*w, 33)));
    EXPECT_EQ(w->m_CurrentFrame, 33) << "local time";
}

TEST(SmartSearchPlayback, LeadsTheFollowersOfTheMainWindowsList)
{
    WindowHome home;
    if (!home.addRecording(1, "h264", false))
        GTEST_SKIP() << "ffmpeg is missing";
    QList<QWidget*> list;
    int exits = 0;
    session::hooks().hasMainWindow = [] { return true; };
    session::hooks().playerWindowOpened = [&](QWidget* w) { list << w; };
    session::hooks().playerWindowClosed = [&](QWidget* w) { list.removeAll(w); };
    session::hooks().playerWindows = [&] { return list; };
    session::hooks().exitApp = [&] { ++exits; };

    auto* follower = new mrv::player::frmVideoPlayer;
    ASSERT_TRUE(follower->LoadRecording(1));
    follower->setSynched(true);
    auto* other = home.open(1);
    ASSERT_NE(other, nullptr);
    frmSmartSearch* w = home.open(1);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(list.contains(w));
    EXPECT_TRUE(w->key("syncmaster")->isEnabled());

    // Pressing the key makes this window the only master.
    other->setSyncMaster(true);
    w->key("syncmaster")->setChecked(true);
    w->TbClick("syncmaster");
    EXPECT_TRUE(w->SyncMaster());
    EXPECT_FALSE(other->SyncMaster());
    // Every frame it shows goes to the follower, none to the other.
    w->SetFrame(40, true, true, false);
    EXPECT_EQ(follower->CurrentFrame(), 40);
    EXPECT_EQ(other->m_CurrentFrame, 1);
    w->PlayerKeyClick("nextsect"); // no search yet: the key does nothing
    EXPECT_EQ(follower->CurrentFrame(), 40);

    // With the main window, closing leaves the program running and the
    // window leaves the list; its recording is closed.
    QPointer<frmSmartSearch> alive(w);
    w->close();
    ASSERT_TRUE(spinUntil([&] { return alive.isNull(); }, 30000));
    EXPECT_FALSE(list.contains(w));
    EXPECT_EQ(exits, 0);

    // Without it, the window is the program.
    session::hooks().hasMainWindow = [] { return false; };
    other->close();
    EXPECT_EQ(exits, 1);
    delete follower;
}

TEST(SmartSearchPlayback, ACancelBeforeTheFirstFrameShowsAnEmptyGraph)
{
    WindowHome home;
    if (!home.addRecording(1, "jpeg", false))
        GTEST_SKIP() << "ffmpeg is missing";
    frmSmartSearch* w = home.open(1);
    ASSERT_NE(w, nullptr);
    w->m_Results.assign(80, 20.0F); // what a search before left
    QTimer::singleShot(0, w, [w] {
        if (w->m_Progress)
            w->m_Progress->cmdCancel->click();
    });
    w->TbClick("run");
    EXPECT_TRUE(w->m_SearchDone);
    EXPECT_TRUE(w->m_Search->Cancelled());
    EXPECT_EQ(w->m_Search->Analysed(), 0);
    EXPECT_TRUE(hitFrames(w->m_Results).empty());
    EXPECT_TRUE(w->picRec->graphShown);
    EXPECT_TRUE(w->key("zoom")->isEnabled());
    EXPECT_EQ(w->m_Progress, nullptr);
    EXPECT_TRUE(w->Pic->isEnabled());
    EXPECT_TRUE(w->Tb->isEnabled());

    // Closed while it searches, the window first ends the search, then
    // closes with its recording.
    QPointer<frmSmartSearch> alive(w);
    QTimer::singleShot(0, w, [w] { w->close(); });
    w->TbClick("run");
    EXPECT_TRUE(w->m_Search->Cancelled());
    EXPECT_TRUE(home.boxes.messages.isEmpty()) << home.boxes.messages.join('\n').toStdString();
    ASSERT_TRUE(spinUntil([&] { return alive.isNull(); }, 30000));
}

TEST(SmartSearchPlayback, TheBarsHandlesAndSelectionUnderTheMouse)
{
    WindowHome home;
    if (!home.addRecording(1, "jpeg", false))
        GTEST_SKIP() << "ffmpeg is missing";
    frmSmartSearch* w = home.open(1);
    ASSERT_NE(w, nullptr);
    auto* bar = w->picRec;
    const auto a = bar->area();
    const auto drag = [bar](QPoint from, QPoint to) {
        QTest::mousePress(bar, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), bar->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
    };
    // The start marker stops one pixel left of the end marker.
    drag(bar->handleGreen().center(), QPoint(bar->width() - 2, bar->handleGreen().center().y()));
    EXPECT_DOUBLE_EQ(bar->shIni, bar->shfin - 1);
    EXPECT_GE(w->m_SearchFirst, 78);
    drag(bar->handleGreen().center(), QPoint(0, bar->handleGreen().center().y()));
    EXPECT_EQ(w->m_SearchFirst, 0);
    // The threshold as high as it goes, just below 25; as low, 0.
    drag(bar->handleThreshold(0).center(), QPoint(bar->handleThreshold(0).center().x(), 0));
    EXPECT_FLOAT_EQ(w->m_Threshold, static_cast<float>(25 * (a.height - 3) / (a.height - 2)));
    drag(bar->handleThreshold(1).center(), QPoint(bar->handleThreshold(1).center().x(), bar->height()));
    EXPECT_FLOAT_EQ(w->m_Threshold, 0);
    // The position handle shows the frame under it.
    drag(bar->handleBlue().center(), QPoint(static_cast<int>(a.left + a.width / 2), 5));
    EXPECT_NEAR(w->m_CurrentFrame, 40, 1);
    // A press left of the area starts no selection; one in it does.
    drag(QPoint(5, 60), QPoint(60, 60));
    EXPECT_FALSE(bar->selectionShown);
    drag(QPoint(static_cast<int>(a.left) + 101, 60), QPoint(static_cast<int>(a.left) + 301, 60));
    EXPECT_TRUE(bar->selectionShown);
    EXPECT_DOUBLE_EQ(bar->selectionWidth, 200);

    // While selecting, the pointer is held right of the press, over the
    // graph and inside the bar; released with the button.
    const QPoint press(static_cast<int>(a.left) + 101, 60);
    QTest::mousePress(bar, Qt::LeftButton, {}, press);
    const QRect clip = bar->pointerClip();
    EXPECT_EQ(clip.topLeft(), bar->mapToGlobal(QPoint(press.x(), static_cast<int>(a.top))));
    EXPECT_EQ(clip.right(), bar->mapToGlobal(QPoint(static_cast<int>(a.left + a.width) - 1, 0)).x());
    EXPECT_EQ(clip.bottom(), bar->mapToGlobal(QPoint(0, bar->height() - 1)).y());
    struct Case {
        const char* what;
        QPoint to;       // in the bar
        QPoint held;     // where the pointer is held
    } cases[] = {
        {"left of the press", {press.x() - 50, 60}, {press.x(), 60}},
        {"above the area", {press.x() + 40, -30}, {press.x() + 40, static_cast<int>(a.top)}},
        {"below the bar", {press.x() + 40, bar->height() + 30}, {press.x() + 40, bar->height() - 1}},
        {"right of the area", {bar->width() + 80, 60}, {static_cast<int>(a.left + a.width) - 1, 60}},
        {"inside", {press.x() + 30, 70}, {press.x() + 30, 70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QCursor::setPos(bar->mapToGlobal(c.to));
        QMouseEvent move(QEvent::MouseMove, QPointF(c.to), bar->mapToGlobal(QPointF(c.to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
        EXPECT_EQ(QCursor::pos(), bar->mapToGlobal(c.held));
        EXPECT_DOUBLE_EQ(bar->selectionWidth, c.held.x() - press.x()) << "the selection never runs left of its start";
    }
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(press.x() + 30, 70));
    EXPECT_TRUE(bar->pointerClip().isEmpty());
    const QPoint outside(bar->width() + 80, 60);
    QCursor::setPos(bar->mapToGlobal(QPoint(press.x() + 30, 70)));
    QMouseEvent free(QEvent::MouseMove, QPointF(outside), bar->mapToGlobal(QPointF(outside)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &free);
    EXPECT_EQ(QCursor::pos(), bar->mapToGlobal(QPoint(press.x() + 30, 70))) << "a move after the release is not held";
}

} // namespace

namespace {

using namespace mrv::smartsearch::test;
using mrv::desktoptest::spinUntil;
using mrv::smartsearch::frmSmartSearch;

// With sound the audio player (on the null sink here) drives the clock at
// normal speed, its end stops playback, and the volume strip opens above
// its key inside the window; the image processing dialog opens and closes
// with its key.
TEST(SmartSearchPlayback, PlaysOnTheSoundClockWithItsVolumeAndImageProcessing)
{
    WindowHome home;
    const QString sound = home.path("sound.ul");
    {
        QFile f(sound);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8 * 8000, '\x55'));
    }
    if (!home.addRecording(1, "h264", true, {"--audio", sound, "--audio-word", "0"}))
        GTEST_SKIP() << "ffmpeg is missing";
    using mrv::player::CAudioPlayer;
    using mrv::player::setPlaybackAudioFactory;
    setPlaybackAudioFactory([](mrv::brennix::CRecording& rec, QObject* owner) { return CAudioPlayer::make(rec, owner, true); });
    struct Restore {
        ~Restore()
        {
            setPlaybackAudioFactory(
                [](mrv::brennix::CRecording& rec, QObject* owner) { return CAudioPlayer::make(rec, owner); });
        }
    } restore;
    frmSmartSearch* w = home.open(1);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->m_HasAudio);
    EXPECT_TRUE(w->key("vol")->isEnabled());

    w->SetFrame(70, true, true, false);
    w->PlayerKeyClick("play");
    EXPECT_TRUE(w->m_AudioPlaying);
    EXPECT_FALSE(w->ClockRunning()) << "the sound drives the clock, not the timer";
    ASSERT_TRUE(spinUntil([&] { return w->m_CurrentFrame >= 75; }, 120000));
    ASSERT_TRUE(spinUntil([&] { return w->key("play")->isEnabled(); }, 120000)) << "stopped at the end";
    EXPECT_FALSE(w->m_AudioPlaying);
    // Fast play runs on the timer, the sound stopped.
    w->key("fastf")->setChecked(true);
    w->SetFrame(10, true, true, false);
    w->PlayerKeyClick("fastf");
    EXPECT_TRUE(w->ClockRunning());
    EXPECT_FALSE(w->m_AudioPlaying);
    w->PlayerKeyClick("pause");

    // The volume strip: above the key, moved left to stay in a narrow window.
    for (const int width : {760, 300}) {
        SCOPED_TRACE(width);
        w->resize(width, w->height());
        w->key("vol")->setChecked(true);
        w->PlayerKeyClick("vol");
        ASSERT_NE(w->m_AudioVolume, nullptr);
        EXPECT_EQ(w->m_AudioVolume->parentWidget(), w);
        EXPECT_LE(w->m_AudioVolume->x() + w->m_AudioVolume->width(), w->width());
        EXPECT_EQ(w->m_AudioVolume->y() + w->m_AudioVolume->height(), w->tlbPlayerButtons->y());
        w->m_AudioVolume->Slider1->setValue(40);
        EXPECT_EQ(w->m_AudioPlayer->Volume(), 40);
        w->key("vol")->setChecked(false);
        w->PlayerKeyClick("vol");
        EXPECT_EQ(w->m_AudioVolume, nullptr);
    }

    // The camera row has image processing settings: "eq" opens, then closes.
    ASSERT_TRUE(w->key("eq")->isEnabled());
    w->PlayerKeyClick("eq");
    ASSERT_NE(w->m_ImageProc, nullptr);
    w->PlayerKeyClick("eq");
    EXPECT_EQ(w->m_ImageProc, nullptr);
    const auto ids = home.userLogIds();
    for (const int id : {5048, 5049, 5050, 5051, 5052, 5053})
        EXPECT_TRUE(ids.contains(id)) << id;
}

} // namespace

namespace {

using namespace mrv::smartsearch::test;

// A player working through a publishing service of a new enough version
// runs the window's search on the service, and shows the frames it reads
// from there.
TEST(SmartSearchPlayback, SearchesOnTheServerOfARemotePlayer)
{
    WindowHome home;
    if (!home.addRecording(1, "jpeg", false))
        GTEST_SKIP() << "ffmpeg is missing";
    Server server(home);
    ASSERT_TRUE(server.log().contains("Listening on port")) << server.log().toStdString();
    auto& st = session::State();
    const auto saved = st;
    st.RemoteMode = true;
    st.RemoteHost = QStringLiteral("127.0.0.1");
    st.RemotePort = server.port;
    st.RemotePassword = QString::fromLatin1(kPassword);
    st.NewServer = true;
    struct Restore {
        mrv::player::StartState& st;
        mrv::player::StartState saved;
        ~Restore() { st = saved; }
    } restore{st, saved};

    mrv::smartsearch::frmSmartSearch* w = home.open(1);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->recording()->Remote());
    ASSERT_TRUE(w->m_Search->IsRemote());
    EXPECT_EQ(w->m_FrameSizePx, QSize(320, 240)) << "frame 1 read from the server";
    w->AddZone();
    w->Rgn[0]->setGeometry(w->Pic->width() * 60 / 100, w->Pic->height() * 12 / 100, w->Pic->width() * 30 / 100,
                           w->Pic->height() * 43 / 100);
    w->TbClick("run");
    ASSERT_TRUE(w->m_SearchDone) << home.boxes.messages.join('\n').toStdString();
    const auto hits = hitFrames(w->m_Results);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front(), 31);
}

} // namespace
