// The playback window's commands on a grey-ramp recording (80 frames, 10 a
// second): the fast keys and the speed menu on them, the jog dial's events
// through the program's joystick control, and the companion windows and
// hand-overs the keys open.
#include "PlaybackFixture.h"
#include "desktoptest/MenuChoice.h"

#include "playback/frmPlayerWindow.h"
#include "playback/frmSlider.h"

#include "MRVJoystickControl/MRVJoystickControl.h"
#include "CHawkridge.h"
#include "imageproc/frmImageProcCV.h"
#include "liveviewer/frmZoom.h"
#include "mrvclient/PopupMenu.h"

#include <QAction>
#include <QDataStream>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>


namespace mrv::player::test {
namespace {

using mrv::desktoptest::ScriptedBoxes;

// Playing at any speed: the pause key is free (the play key is free too
// while playing fast).
bool playing(const frmVideoPlayer& w)
{
    return w.key(QStringLiteral("pause"))->isEnabled();
}

class Commands : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!PlaybackHome::haveFfmpeg())
            GTEST_SKIP() << "ffmpeg is not installed";
        home = std::make_unique<PlaybackHome>();
        home->exec("update ref set imageproc='1#0.5#0#0#255#1' where cod=1");
        home->makeRecording(1, QStringLiteral("ramp"), home->greyRampClip(), {"--format", "h264", "--fps", "10"});
    }
    void TearDown() override
    {
        home.reset();
        session::hooks().jogDial = nullptr;
    }

    // Right-presses the key `name` of tlbPlayerButtons; when the speed menu
    // shows, notes its captions and chooses `choice` (none: closes it).
    static QStringList rightPress(frmVideoPlayer& w, const char* name, const QString& choice = {})
    {
        QWidget* button = w.tlbPlayerButtons->widgetForAction(w.key(QString::fromLatin1(name)));
        return mrv::desktoptest::ChooseFromMenu(
            &w, [&w] { return w.m_PUM->shownMenu(); },
            [&] { QTest::mousePress(button, Qt::RightButton, {}, button->rect().center()); },
            [&](QAction* a) { return a->text() == choice; });
    }

    std::unique_ptr<PlaybackHome> home;
};

TEST_F(Commands, FastKeysAndTheSpeedMenu)
{
    frmVideoPlayer* w = home->open(1);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(moveTo(w, 40));
    QAction* back = w->key(QStringLiteral("fback"));
    QAction* forward = w->key(QStringLiteral("fford"));
    const QStringList speeds{"X2", "X4", "X8", "X16", "X32", "-", "X1/2", "X1/4", "X1/8", "X1/16", "X1/32"};
    // Each step from the state the step before left.
    const struct {
        const char* what;
        std::function<void()> act;
        bool back, forward, playing;
        double speed; // of the running play
        const char* label;
    } steps[] = {
        {"fback plays backwards", [&] { back->trigger(); }, true, false, true, -2, "X2"},
        {"fford releases fback", [&] { forward->trigger(); }, false, true, true, 2, "X2"},
        {"fford again stops where it is", [&] { forward->trigger(); }, false, false, false, 2, "X2"},
        {"no menu over the play key", [&] { EXPECT_TRUE(rightPress(*w, "play", "X2").isEmpty()); }, false, false,
         false, 2, "X2"},
        {"no menu over the pause key", [&] { EXPECT_TRUE(rightPress(*w, "pause", "X2").isEmpty()); }, false,
         false, false, 2, "X2"},
        {"closing the menu without a choice", [&] { EXPECT_EQ(rightPress(*w, "fford"), speeds); }, false, false,
         false, 2, "X2"},
        {"X1/8 while stopped changes the label only",
         [&] { EXPECT_EQ(rightPress(*w, "fback", "X1/8"), speeds); }, false, false, false, 2, "X1/8"},
        {"fback at one eighth", [&] { back->trigger(); }, true, false, true, -0.125, "X1/8"},
        {"X4 from the menu on fford goes on backwards",
         [&] { EXPECT_EQ(rightPress(*w, "fford", "X4"), speeds); }, true, false, true, -4, "X4"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        const std::int32_t before = w->CurrentFrame();
        s.act();
        EXPECT_EQ(back->isChecked(), s.back);
        EXPECT_EQ(forward->isChecked(), s.forward);
        EXPECT_EQ(playing(*w), s.playing);
        if (s.playing) {
            EXPECT_DOUBLE_EQ(w->Speed(), s.speed);
        } else {
            EXPECT_GE(w->CurrentFrame(), before); // stopped, never sent back to frame 1
        }
        EXPECT_EQ(w->lblSpeed->text(), QString::fromLatin1(s.label));
    }
    // A fast play to the end lets both keys up and the pause key off.
    ASSERT_TRUE(spinUntil([&] { return !playing(*w); }, 120000));
    EXPECT_EQ(w->CurrentFrame(), 1);
    EXPECT_FALSE(back->isChecked());
}

TEST_F(Commands, TheJogDialOfTheProgram)
{
    frmVideoPlayer* w = home->open(1);
    ASSERT_NE(w, nullptr);
    mrv::controls::MRVJoystickControl dial;
    session::hooks().jogDial = [&dial]() -> QObject* { return &dial; };
    w->activateWindow();
    ASSERT_TRUE(spinUntil([&] { return w->JogDial() == &dial; }, 60000));

    // The shuttle: speed 2^(|position|-1), its direction's key down, except
    // backwards on frame 1 and forwards on the last frame; back at rest it
    // stops a fast play and does nothing else.
    QAction* back = w->key(QStringLiteral("fback"));
    QAction* forward = w->key(QStringLiteral("fford"));
    const struct {
        std::int32_t frame, shuttle;
        float speed;
        bool back, forward;
    } turns[] = {{1, -3, 4, false, false},  {80, 2, 2, false, false}, {40, -3, 4, true, false},
                 {40, 6, 32, false, true},  {40, 1, 1, false, true},  {40, 0, 8, false, false}};
    for (const auto& t : turns) {
        SCOPED_TRACE(testing::Message() << "frame " << t.frame << " shuttle " << t.shuttle);
        w->DoStop(false);
        w->FastSpeed = 8;
        ASSERT_TRUE(moveTo(w, t.frame));
        emit dial.JogShuttleMove(0, t.shuttle);
        EXPECT_FLOAT_EQ(w->FastSpeed, t.speed);
        EXPECT_EQ(back->isChecked(), t.back);
        EXPECT_EQ(forward->isChecked(), t.forward);
        EXPECT_EQ(playing(*w), t.back || t.forward);
        if (t.back || t.forward) {
            emit dial.JogShuttleMove(0, 0);
            EXPECT_FALSE(playing(*w));
            EXPECT_FALSE(back->isChecked() || forward->isChecked());
            EXPECT_EQ(w->CurrentFrame(), t.frame); // stopped where it was, not rewound
        }
    }

    // Button 4 plays, and pauses while playing.
    w->DoStop(false);
    ASSERT_TRUE(moveTo(w, 10));
    emit dial.JogButtonDown(0, 4);
    EXPECT_TRUE(w->Playing());
    emit dial.JogButtonDown(0, 4);
    EXPECT_FALSE(w->Playing());
}

TEST_F(Commands, CompanionWindowsAndHandOver)
{
    frmVideoPlayer* w = home->open(1);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(moveTo(w, 20));

    // The volume slider sits on the player keys above the volume key, inside
    // the window however narrow; it goes with its key.
    for (const int width : {489, 200}) {
        SCOPED_TRACE(width);
        w->resize(width, w->height());
        w->PlayerKeyClick(QStringLiteral("vol")); // key still up: closes nothing
        w->key(QStringLiteral("vol"))->setChecked(true);
        w->PlayerKeyClick(QStringLiteral("vol"));
        frmSlider* slider = w->VolumeSlider;
        ASSERT_NE(slider, nullptr);
        EXPECT_TRUE(slider->isVisible());
        EXPECT_EQ(slider->parentWidget(), w);
        EXPECT_EQ(slider->geometry().bottom() + 1, w->tlbPlayerButtons->y());
        QWidget* volKey = w->tlbPlayerButtons->widgetForAction(w->key(QStringLiteral("vol")));
        if (width == 489) {
            EXPECT_EQ(slider->x(), volKey->mapTo(w, QPoint(0, 0)).x());
        } else {
            EXPECT_EQ(slider->geometry().right() + 1, width);
        }
        w->key(QStringLiteral("vol"))->setChecked(false);
        w->PlayerKeyClick(QStringLiteral("vol"));
        EXPECT_TRUE(w->VolumeSlider.isNull());
    }

    // Image processing: the dialog beside the window, the frame shown again
    // on each change, the key released when the dialog closes.
    QAction* eq = w->key(QStringLiteral("eq"));
    ASSERT_TRUE(eq->isEnabled());
    eq->trigger();
    frmImageProcCV* dialog = w->ImageProcDialog;
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(eq->isChecked());
    EXPECT_EQ(dialog->pos(), QPoint(w->frameGeometry().right() + 1, w->frameGeometry().top()));
    QSignalSpy shown(w, &frmVideoPlayer::FrameShown);
    emit dialog->Equalize(0.5);
    emit dialog->AdjustLevels(10, 200, 1.5);
    EXPECT_EQ(shown.size(), 2);
    dialog->close();
    EXPECT_FALSE(eq->isChecked());
    EXPECT_TRUE(w->ImageProcDialog.isNull());
    eq->trigger();
    ASSERT_FALSE(w->ImageProcDialog.isNull());
    eq->trigger(); // up again: closed
    EXPECT_TRUE(w->ImageProcDialog.isNull());

    // The zoom window: opened with the window's caption, released by its own
    // closing, a new one on the next press.
    QAction* zoom = w->key(QStringLiteral("zoom"));
    for (const bool closeItself : {true, false}) {
        SCOPED_TRACE(closeItself);
        zoom->trigger();
        ASSERT_FALSE(w->ZoomWindow.isNull());
        EXPECT_TRUE(w->ZoomWindow->isVisible());
        EXPECT_EQ(w->ZoomWindow->windowTitle(), w->windowTitle());
        if (closeItself)
            w->ZoomWindow->close();
        else
            zoom->trigger();
        EXPECT_FALSE(zoom->isChecked());
        EXPECT_TRUE(w->ZoomWindow.isNull());
    }

    // Dewarping: the filter and its settings once, the filter alone after;
    // a camera without a model keeps the radius factor 0.93.
    QAction* dewarp = w->key(QStringLiteral("dewarp"));
    for (int press = 0; press < 2; ++press) {
        dewarp->trigger();
        // While it is down a click on the picture shows the frame again.
        QSignalSpy redrawn(w, &frmVideoPlayer::FrameShown);
        w->OnCImgMouseDown(1);
        w->OnCImgMouseUp(1);
        ASSERT_TRUE(spinUntil([&] { return !redrawn.isEmpty(); }, 60000));
        EXPECT_TRUE(w->CImg->wantedFilters() & 0x200u);
        const QByteArray props = w->CImg->keptProps(3);
        ASSERT_EQ(props.size(), 24);
        QDataStream in(props);
        in.setByteOrder(QDataStream::LittleEndian);
        in.setFloatingPointPrecision(QDataStream::SinglePrecision);
        qint32 head[2];
        float values[4];
        in >> head[0] >> head[1] >> values[0] >> values[1] >> values[2] >> values[3];
        EXPECT_EQ(head[0], 1);
        EXPECT_FLOAT_EQ(values[0], 45.0F);
        EXPECT_FLOAT_EQ(values[1], 60.0F);
        EXPECT_FLOAT_EQ(values[3], 0.93F);
        dewarp->trigger();
        EXPECT_FALSE(w->CImg->wantedFilters() & 0x200u);
    }

    // The fit key keeps where the window was.
    w->move(30, 40);
    w->key(QStringLiteral("stretch"))->trigger();
    EXPECT_EQ(w->SavedPosition, w->pos());

    // The navigator takes the recording over; this window goes without
    // closing it.
    QPointer<frmVideoPlayer> alive(w);
    w->key(QStringLiteral("navigator"))->trigger();
    frmPlayerWindow* mosaic = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<frmPlayerWindow*>(top); p && p->isVisible())
            mosaic = p;
    ASSERT_NE(mosaic, nullptr);
    EXPECT_EQ(mosaic->kind(), frmPlayerWindow::Kind::Mosaic);
    EXPECT_EQ(mosaic->RecID(), 1);
    EXPECT_FALSE(mosaic->picture().isNull());
    EXPECT_TRUE(mosaic->lblInfo->text().contains(QStringLiteral("frames=80")));
    ASSERT_TRUE(alive);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->HandingOver);
    EXPECT_EQ(w->recording(), nullptr);

    const QList<int> ids = home->userLogIds();
    for (const int id : {5019, 5021, 5017, 5014})
        EXPECT_TRUE(ids.contains(id)) << id;
}

// The dewarp filter's radius from the camera model's start-up items: an
// item "DEWARP=n" wherever it stands gives n / 100; a value that is no
// number adds the filter without settings, says so, and is tried again at
// the next press.
TEST_F(Commands, DewarpTakesTheRadiusOfTheCamerasModel)
{
    if (QStandardPaths::findExecutable(QStringLiteral("gcab")).isEmpty())
        GTEST_SKIP() << "gcab is not installed";
    // A model database of two fisheye models (fields 2 to 38, the 25th the
    // start-up items), packed as the suite ships it.
    const QString fields = QStringLiteral("1;4;CIF=352x288;CIF=352x240;25;30;3;/admin;1;0;1;1;0;1;0;0;1;4;5;17;1;0;"
                                          "500;%1;1;1;prog;427;3;8;6;9;10;2;2;0;-1");
    QFile text(home->path(QStringLiteral("models.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(("AXIS;Fish;" + fields.arg(QStringLiteral("X=1#DEWARP=85")) + "\r\nAXIS;Bad;" +
                fields.arg(QStringLiteral("DEWARP=wide")) + "\r\n")
                   .toLatin1());
    text.close();
    const QString cab = home->path(QStringLiteral("HAWKRIDGE.BIN"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("gcab"), {"-c", "-z", "-n", cab, text.fileName()}), 0);
    mrv::hawkridge::CHawkridge::setDatabaseFile(cab.toStdString());
    ScriptedBoxes boxes;

    home->exec("update ref set brnd='AXIS', mdl='Fish' where cod=1");
    frmVideoPlayer* fish = home->open(1);
    ASSERT_NE(fish, nullptr);
    fish->key(QStringLiteral("dewarp"))->trigger();
    EXPECT_TRUE(fish->DewarpSettingsSet());
    EXPECT_FLOAT_EQ(fish->DewarpFactor(), 0.85F);
    EXPECT_EQ(fish->CImg->keptProps(3).size(), 24);
    EXPECT_TRUE(boxes.shown.isEmpty());

    home->exec("update ref set brnd='AXIS', mdl='Bad' where cod=1");
    frmVideoPlayer* bad = home->open(1);
    ASSERT_NE(bad, nullptr);
    QAction* dewarp = bad->key(QStringLiteral("dewarp"));
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press);
        dewarp->trigger();
        EXPECT_TRUE(bad->CImg->wantedFilters() & 0x200u);
        EXPECT_FALSE(bad->DewarpSettingsSet());
        EXPECT_TRUE(bad->CImg->keptProps(3).isEmpty());
        EXPECT_EQ(boxes.messages.size(), press);
        dewarp->trigger();
        EXPECT_FALSE(bad->CImg->wantedFilters() & 0x200u);
    }
}

} // namespace
} // namespace mrv::player::test
