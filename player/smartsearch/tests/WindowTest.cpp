// The smart search window offscreen, on a recording of the box clip
// registered in a private installation: binding, layout, zones and their
// look, a search from the toolbar with its steps and zoom, a failed search,
// speeds, the jog dial (SDL's virtual joystick) and the hand-over to the
// playback window.
#include "VirtualPad.h"
#include "WindowHome.h"

#include "smartsearch/ResultBar.h"
#include "smartsearch/SearchPicture.h"
#include "smartsearch/SearchZone.h"
#include "smartsearch/frmSmartSearch.h"

#include "MRVJoystickControl/MRVJoystickControl.h"
#include "desktoptest/MenuChoice.h"
#include "mrvclient/PopupMenu.h"
#include "mrvplayer/PlayerSession.h"
#include "mrvuserlog/UserLogWriter.h"
#include "playback/frmVideoPlayer.h"

#include "database/CGlobal.h"

#include <QAction>
#include <QSignalSpy>
#include <QStatusBar>
#include <QToolBar>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace mrv::smartsearch::test;
using mrv::desktoptest::spinUntil;
using mrv::smartsearch::frmSmartSearch;
using mrv::smartsearch::SearchZone;

// The colour of a picture pixel seen through a zone: 150/255 of it over
// 105/255 of the zone's light blue.
QColor throughZone(QColor picture)
{
    const auto mix = [](int p, int z) { return (p * 150 + z * 105 + 127) / 255; };
    return {mix(picture.red(), 192), mix(picture.green(), 192), mix(picture.blue(), 255)};
}

TEST(SmartSearchWindow, BindsShowsFrameOneAndLaysItselfOut)
{
    WindowHome home;
    if (!home.addRecording(1, "h264", false))
        GTEST_SKIP() << "ffmpeg is missing";
    frmSmartSearch* w = home.open(1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->m_CurrentFrame, 1);
    EXPECT_EQ(w->m_SearchFirst, 0);
    EXPECT_EQ(w->m_SearchLast, 79);
    EXPECT_EQ(w->m_PlayFirst, 1);
    EXPECT_EQ(w->m_PlayLast, 80);
    EXPECT_EQ(w->m_Results.size(), 80u);
    EXPECT_EQ(w->m_CameraName, mrv::lang::mdl_ml::GetTextOrEnglish(219)) << "no camera row";
    EXPECT_EQ(w->m_CameraName, "Unknown");
    EXPECT_EQ(w->m_RecType, -1);
    EXPECT_FALSE(w->key("eq")->isEnabled());
    EXPECT_FALSE(w->key("vol")->isEnabled()) << "no sound";
    EXPECT_FALSE(w->key("syncmaster")->isEnabled()) << "no main window, nobody to lead";
    EXPECT_FALSE(w->Synched());
    w->setSynched(true);
    EXPECT_FALSE(w->Synched());
    EXPECT_FALSE(w->start->text().isEmpty());
    EXPECT_FALSE(w->end->text().isEmpty());
    EXPECT_EQ(w->m_FrameSizePx, QSize(320, 240));
    // The grey picture fills the picture box.
    const QColor grey = w->picture().pixelColor(w->picture().width() / 2, w->picture().height() - 3);
    EXPECT_NEAR(grey.red(), 0x60, 6);
    EXPECT_NEAR(grey.blue(), 0x60, 6);

    // Left column, information strip, picture, keys, bar, status bar; the
    // picture as large as its place lets a 4:3 frame be, in its middle.
    const int below = w->picInfo->y() + w->picInfo->height();
    const QRect place(w->picInfo->x(), below, w->picInfo->width(), w->tlbPlayerButtons->y() - below);
    EXPECT_TRUE(place.contains(w->Pic->geometry()));
    EXPECT_TRUE(w->Pic->width() == place.width() || w->Pic->height() == place.height());
    EXPECT_LE(std::abs(w->Pic->width() * 3 - w->Pic->height() * 4), 4);
    EXPECT_LE((w->Pic->geometry().center() - place.center()).manhattanLength(), 2);
    EXPECT_EQ(w->picRec->y(), w->tlbPlayerButtons->y() + w->tlbPlayerButtons->height());
    EXPECT_EQ(w->stbStatus->y() + w->stbStatus->height(), w->height());
    // Rows of three bytes a pixel padded to four.
    for (const auto& [inner, stride] : {std::pair{101, 304}, {100, 300}}) {
        w->resize(w->picInfo->x() + inner, w->height());
        EXPECT_EQ(w->Pic->width(), inner);
        EXPECT_EQ(w->m_BackBufferStride, stride);
        EXPECT_EQ(w->m_BackBuffer.bytesPerLine(), stride);
    }

    // Frames outside the recording change nothing; the last one shows.
    for (const int n : {0, 81})
        w->SetFrame(n, true, true, false);
    EXPECT_EQ(w->m_CurrentFrame, 1);
    w->SetFrame(80, true, true, false);
    EXPECT_EQ(w->m_CurrentFrame, 80);

    const QString file = w->m_FileName;
    EXPECT_EQ(file, "") << "the row's file name comes with the camera row";
    w->close();
    const auto ids = home.userLogIds();
    EXPECT_TRUE(ids.contains(5038));
    EXPECT_TRUE(ids.contains(5039));
}

// The box of the recording is square (80 by 80 of 320 x 240): in a wide
// window and in a tall one it shows square, and a zone laid over it stays
// over it. The status bar's times each follow the picture of their line's
// handle: the frame shown, the search range's start, its end.
TEST(SmartSearchWindow, ThePictureKeepsItsShape)
{
    WindowHome home;
    if (!home.addRecording(1, "jpeg", false))
        GTEST_SKIP() << "ffmpeg is missing";
    frmSmartSearch* w = home.open(1);
    ASSERT_NE(w, nullptr);
    w->SetFrame(40, true, true, false);
    for (const QSize size : {QSize(1000, 560), QSize(560, 900)}) {
        SCOPED_TRACE(size.width());
        w->resize(size);
        const QImage p = w->picture();
        QRect white;
        for (int y = 0; y < p.height(); ++y)
            for (int x = 0; x < p.width(); ++x)
                if (qGray(p.pixel(x, y)) > 200)
                    white |= QRect(x, y, 1, 1);
        ASSERT_GT(white.width(), 20);
        EXPECT_LE(std::abs(white.width() - white.height()), 2) << white.width() << " x " << white.height();
        EXPECT_NEAR(white.left(), p.width() * 200 / 320, 2);
        EXPECT_NEAR(white.top(), p.height() * 40 / 240, 2);
    }
    const QImage bar = w->stbStatus->grab().toImage();
    QList<QRgb> order;
    for (int x = 0; x < bar.width(); ++x) {
        const QRgb c = bar.pixel(x, bar.height() / 2) | 0xFF000000;
        for (const QRgb handle : {mrv::smartsearch::ResultBar::kPosition, mrv::smartsearch::ResultBar::kStart,
                                  mrv::smartsearch::ResultBar::kEnd})
            if (c == handle && (order.isEmpty() || order.last() != c))
                order << c;
    }
    EXPECT_EQ(order, (QList<QRgb>{mrv::smartsearch::ResultBar::kPosition, mrv::smartsearch::ResultBar::kStart,
                                  mrv::smartsearch::ResultBar::kEnd}));
}

TEST(SmartSearchWindow, ZonesShowThePictureTintedAndStayInIt)
{
    WindowHome home;
    if (!home.addRecording(1, "jpeg", true))
        GTEST_SKIP() << "ffmpeg is missing";
    frmSmartSearch* w = home.open(1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->m_CameraName, "Gate");
    EXPECT_TRUE(w->key("eq")->isEnabled()) << "the camera has image processing settings";
    EXPECT_TRUE(w->m_FileName.startsWith("rec1")) << w->m_FileName.toStdString();

    // The first zone is zone 0, centred; the next one a copy of its size.
    EXPECT_EQ(w->AddZone(), 0);
    SearchZone* z0 = w->Rgn[0];
    EXPECT_EQ(z0->x(), (w->Pic->width() - z0->width()) / 2);
    EXPECT_EQ(w->m_SelectedZone, 0);
    // Its place in the frame's pixels, so that a resize puts it back there.
    const QStringList tag = z0->Tag.split('#');
    ASSERT_EQ(tag.size(), 4);
    EXPECT_NEAR(QLocale().toDouble(tag[0]) + QLocale().toDouble(tag[2]) / 2, 160, 2) << z0->Tag.toStdString();
    z0->resize(90, 70);
    EXPECT_EQ(w->AddZone(), 1);
    EXPECT_EQ(w->Rgn[1]->size(), QSize(90, 70));
    EXPECT_EQ(w->AddZone(), 2);
    // Zone 0 deleted hides it; the next zone added is zone 0 again.
    w->DeleteZone(0);
    EXPECT_TRUE(z0->isHidden());
    EXPECT_EQ(w->ZoneRects().size(), 2u);
    EXPECT_EQ(w->AddZone(), 0);
    EXPECT_EQ(w->Rgn.size(), 3u);
    // "delzone" with no zone selected does nothing.
    w->SelectZone(255);
    w->TbClick("delzone");
    EXPECT_EQ(w->ZoneRects().size(), 3u);
    // The motion filter keeps 20 zones: the key goes off at 20.
    while (w->ZoneRects().size() < 20)
        ASSERT_GE(w->AddZone(), 0);
    EXPECT_FALSE(w->key("addzone")->isEnabled());
    EXPECT_EQ(w->AddZone(), -1);
    w->DeleteZone(5);
    EXPECT_TRUE(w->key("addzone")->isEnabled());

    // A zone shows the picture under it over its light blue.
    SearchZone* z = w->Rgn[1];
    z->move(10, 10);
    QApplication::processEvents();
    const QImage shot = z->grab().toImage();
    const QColor under = w->picture().pixelColor(z->x() + 20, z->y() + 20);
    const QColor seen = shot.pixelColor(20, 20);
    const QColor want = throughZone(under);
    EXPECT_NEAR(seen.red(), want.red(), 3);
    EXPECT_NEAR(seen.green(), want.green(), 3);
    EXPECT_NEAR(seen.blue(), want.blue(), 3);

    // Dragged past the right edge, it stops flush with it; a click on the
    // picture clears the selection.
    QTest::mousePress(z, Qt::LeftButton, {}, QPoint(5, 5));
    QMouseEvent move(QEvent::MouseMove, QPointF(5 + w->Pic->width(), 5), z->mapToGlobal(QPointF(5 + w->Pic->width(), 5)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(z, &move);
    QTest::mouseRelease(z, Qt::LeftButton, {}, QPoint(5 + w->Pic->width(), 5));
    EXPECT_EQ(z->x() + z->width(), w->Pic->width());
    EXPECT_EQ(w->m_SelectedZone, 1);
    // Its Tag keeps its place in the frame's pixels through a resize.
    const QRect before = z->geometry();
    w->resize(w->width() + 200, w->height() + 100);
    EXPECT_NEAR(z->x() + z->width(), w->Pic->width(), 2);
    EXPECT_GT(z->width(), before.width());
    QTest::mouseClick(w->Pic, Qt::LeftButton, {}, QPoint(2, w->Pic->height() - 2));
    EXPECT_EQ(w->m_SelectedZone, -1);
}

TEST(SmartSearchWindow, TheSelectedZonesBorderResizesItFromEveryEdge)
{
    WindowHome home;
    if (!home.addRecording(1, "jpeg", false))
        GTEST_SKIP() << "ffmpeg is missing";
    frmSmartSearch* w = home.open(1);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->AddZone(), 0);
    SearchZone* z = w->Rgn[0];
    const int W = w->Pic->width(), H = w->Pic->height();
    const auto drag = [z](QPoint from, QPoint by) {
        QTest::mousePress(z, Qt::LeftButton, {}, from);
        const QPoint to = from + by;
        QMouseEvent move(QEvent::MouseMove, QPointF(to), z->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(z, &move);
        QTest::mouseRelease(z, Qt::LeftButton, {}, to);
    };
    const int e = 2; // inside the border
    struct Case {
        const char* what;
        QPoint from; // in a zone at 50,40 sized 80 x 60
        QPoint by;
        QRect after;
    } cases[] = {
        {"left edge", {e, 30}, {-20, 0}, {30, 40, 100, 60}},
        {"top edge", {40, e}, {0, 10}, {50, 50, 80, 50}},
        {"bottom right corner", {80 - e, 60 - e}, {15, 5}, {50, 40, 95, 65}},
        {"top left corner past the picture", {e, e}, {-500, -500}, {0, 0, 130, 100}},
        {"right edge past the picture", {80 - e, 30}, {5000, 0}, {50, 40, W - 50, 60}},
        {"left edge over the right one", {e, 30}, {500, 0}, {130 - 3 * SearchZone::kBorder, 40, 3 * SearchZone::kBorder, 60}},
        {"the middle moves it", {40, 30}, {7, 9}, {57, 49, 80, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        z->setGeometry(50, 40, 80, 60);
        drag(c.from, c.by);
        EXPECT_EQ(z->geometry(), c.after);
        // Its Tag follows, in the frame's pixels (320 x 240).
        const QStringList tag = z->Tag.split('#');
        ASSERT_EQ(tag.size(), 4);
        EXPECT_NEAR(QLocale().toDouble(tag[0]), c.after.x() * 320.0 / W, 0.01);
        EXPECT_NEAR(QLocale().toDouble(tag[3]), c.after.height() * 240.0 / H, 0.01);
    }
    // Without the selection the border is no handle: a press on it moves the zone.
    w->SelectZone(255);
    z->setGeometry(50, 40, 80, 60);
    QTest::mousePress(z, Qt::LeftButton, {}, QPoint(e, 30));
    QMouseEvent move(QEvent::MouseMove, QPointF(e - 20, 30), z->mapToGlobal(QPointF(e - 20, 30)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(z, &move);
    QTest::mouseRelease(z, Qt::LeftButton, {}, QPoint(e - 20, 30));
    EXPECT_EQ(z->geometry(), QRect(30, 40, 80, 60));
}

TEST(SmartSearchWindow, SearchesFromTheToolbarAndStepsAlongTheResults)
{
    WindowHome home;
    if (!home.addRecording(1, "h264", false))
        GTEST_SKIP() << "ffmpeg is missing";
    frmSmartSearch* w = home.open(1);
    ASSERT_NE(w, nullptr);
    w->AddZone();
    SearchZone* z = w->Rgn[0];
    // Over the box: x 200..279, y 40..119 of 320 x 240.
    z->setGeometry(w->Pic->width() * 60 / 100, w->Pic->height() * 12 / 100, w->Pic->width() * 30 / 100,
                   w->Pic->height() * 43 / 100);
    for (const char* k : {"prevsect", "nextsect", "zoom", "zoomout"})
        EXPECT_FALSE(w->key(k)->isEnabled()) << k;
    w->TbClick("run");
    EXPECT_TRUE(w->m_SearchDone);
    EXPECT_TRUE(home.boxes.messages.isEmpty()) << home.boxes.messages.join('\n').toStdString();
    for (const char* k : {"prevsect", "nextsect", "zoom", "zoomout"})
        EXPECT_TRUE(w->key(k)->isEnabled()) << k;
    const auto hits = hitFrames(w->m_Results);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front(), 31);
    // The graph draws the hits red.
    QApplication::processEvents();
    const QImage bar = w->picRec->grab().toImage();
    int red = 0;
    for (int x = 0; x < bar.width(); ++x)
        red += bar.pixelColor(x, bar.height() - 3) == QColor(255, 0, 0) ? 1 : 0;
    EXPECT_GT(red, 0);

    // From frame 1 the next section starts at frame 31; from there the
    // previous one is none.
    w->SetFrame(1, true, true, false);
    w->PlayerKeyClick("nextsect");
    EXPECT_EQ(w->m_CurrentFrame, 31);
    w->PlayerKeyClick("prevsect");
    EXPECT_EQ(w->m_CurrentFrame, 31);

    // Zoomed onto frames 21 to 41 (indexes 20 to 40), playback and "stop"
    // keep to them; zooming out gives the whole recording back.
    const auto area = w->picRec->area();
    w->picRec->selectionShown = true;
    w->picRec->selectionLeft = area.left + 1 + 20 * w->m_View.pixelsPerIndex;
    w->picRec->selectionWidth = 20 * w->m_View.pixelsPerIndex;
    w->PlayerKeyClick("zoom");
    EXPECT_EQ(w->m_View.first, 20);
    EXPECT_EQ(w->m_View.last, 40);
    EXPECT_EQ(w->m_PlayFirst, 21);
    EXPECT_EQ(w->m_PlayLast, 41);
    w->SetFrame(35, true, true, false);
    w->PlayerKeyClick("stop");
    EXPECT_EQ(w->m_CurrentFrame, 21);
    w->PlayerKeyClick("zoomout");
    EXPECT_EQ(w->m_PlayFirst, 1);
    EXPECT_EQ(w->m_PlayLast, 80);
    EXPECT_EQ(w->m_View.last, 79);

    // A search that cannot read its frames says so and draws nothing.
    QStringList sets = QDir(home.path("store")).entryList({"rec1*"}, QDir::Files);
    for (const QString& f : sets)
        if (!f.endsWith(".dsc"))
            QFile(home.path("store/" + f)).resize(QFileInfo(home.path("store/" + f)).size() / 2);
    w->m_LastDecoded = 0;
    w->TbClick("run");
    EXPECT_FALSE(w->m_SearchDone);
    ASSERT_EQ(home.boxes.messages.size(), 1);
    EXPECT_TRUE(home.boxes.messages[0].contains("cannot be read")) << home.boxes.messages[0].toStdString();
    EXPECT_TRUE(w->Tb->isEnabled());
    EXPECT_TRUE(w->key("addzone")->isEnabled());
}

TEST(SmartSearchWindow, SpeedsShuttleAndTheJogDial)
{
    WindowHome home;
    if (!home.addRecording(1, "jpeg", false))
        GTEST_SKIP() << "ffmpeg is missing";
    frmSmartSearch* w = home.open(1);
    ASSERT_NE(w, nullptr);

    // The speed menu: X1/8 while playing fast backward.
    w->SetFrame(60, true, true, false);
    w->key("fastb")->setChecked(true);
    w->PlayerKeyClick("fastb");
    EXPECT_TRUE(w->ClockRunning());
    EXPECT_DOUBLE_EQ(w->m_Speed, -2);
    ASSERT_TRUE(w->m_PUM->LoadMenu("PLAYSPEED"));
    EXPECT_EQ(w->m_PUM->ItemCount(), 11);
    w->RunMenuItem(w->m_PUM->FindItem("PlaySpeed#1/8"));
    EXPECT_FLOAT_EQ(w->m_SpeedFactor, 0.125F);
    EXPECT_DOUBLE_EQ(w->m_Speed, -0.125);
    EXPECT_EQ(w->lblSpeed->text(), "X1/8");
    EXPECT_TRUE(w->ClockRunning());
    w->PlayerKeyClick("pause");
    EXPECT_FALSE(w->ClockRunning());

    // The shuttle turned back on frame 1 sets the factor and nothing else.
    w->SetFrame(1, true, true, false);
    w->lblSpeed->setText("X2");
    w->JogShuttleMove(0, -3);
    EXPECT_FLOAT_EQ(w->m_SpeedFactor, 4);
    EXPECT_FALSE(w->key("fastb")->isChecked());
    EXPECT_EQ(w->lblSpeed->text(), "X2");
    w->JogShuttleMove(0, 0);
    EXPECT_FALSE(w->ClockRunning());

    // The jog wheel of the program's dial, turned by SDL's virtual pad:
    // -3 on frame 1 waits, +5 then takes it to frame 3.
    mrv::controls::MRVJoystickControl dial;
    dial.Initialize();
    mrv::controls::test::VirtualPad pad(5, 6, 0);
    ASSERT_GE(pad.index, 0) << SDL_GetError();
    dial.Initialize();
    ASSERT_EQ(dial.UseJoystick(pad.index), 0);
    dial.Activate();
    session::hooks().jogDial = [&dial]() -> QObject* { return &dial; };
    w->activateWindow();
    ASSERT_TRUE(spinUntil([&] { return w->Jog == &dial; }, 60000));
    w->SetFrame(1, true, true, false);
    QSignalSpy jog(&dial, &mrv::controls::MRVJoystickControl::JogJogMove);
    SDL_JoystickSetVirtualAxis(pad.handle, 3, static_cast<Sint16>(-3 * 256));
    ASSERT_TRUE(jog.wait(30000));
    ASSERT_TRUE(spinUntil([&] { return w->m_JogSteps == -3; }, 30000));
    // The timer keeps the steps back while they point before frame 1.
    QTest::qWait(250);
    EXPECT_EQ(w->m_CurrentFrame, 1);
    SDL_JoystickSetVirtualAxis(pad.handle, 3, static_cast<Sint16>(2 * 256));
    ASSERT_TRUE(spinUntil([&] { return w->m_CurrentFrame == 3; }, 30000));
    EXPECT_EQ(w->m_JogSteps, 0);

    // A second window in front takes the dial; the first lets it go.
    frmSmartSearch* second = home.open(1);
    ASSERT_NE(second, nullptr);
    second->activateWindow();
    ASSERT_TRUE(spinUntil([&] { return second->Jog == &dial && w->Jog.isNull(); }, 60000));
    SDL_JoystickSetVirtualAxis(pad.handle, 3, static_cast<Sint16>(6 * 256));
    ASSERT_TRUE(spinUntil([&] { return second->m_CurrentFrame == 5; }, 30000));
    EXPECT_EQ(w->m_CurrentFrame, 3);
    dial.DeActivate();
}

TEST(SmartSearchWindow, HandsItsRecordingToThePlayer)
{
    WindowHome home;
    if (!home.addRecording(1, "h264", false))
        GTEST_SKIP() << "ffmpeg is missing";
    QPointer<frmSmartSearch> w = home.open(1);
    ASSERT_NE(w, nullptr);
    w->SetFrame(40, true, true, false);
    mrv::brennix::CRecording* rec = w->recording();
    // A right click on a fast key shows the speed menu, on another key none.
    for (const auto& [name, shows] : {std::pair{"fastb", true}, {"fastf", true}, {"play", false}}) {
        QWidget* b = w->tlbPlayerButtons->widgetForAction(w->key(name));
        const QStringList shown = mrv::desktoptest::ChooseFromMenu(
            w, [&] { return w->m_PUM->shownMenu(); },
            [&] {
                w->PlayerButtonsMouseDown(Qt::RightButton, b->geometry().center());
                QApplication::processEvents();
            },
            [](QAction*) { return false; });
        EXPECT_EQ(shown.size() == 11, shows) << name;
    }
    // Its own mode changes nothing.
    w->PlayModeKeyClick("smartsearch");
    EXPECT_EQ(w->recording(), rec);
    w->PlayModeKeyClick("player");
    ASSERT_TRUE(spinUntil([&] { return w.isNull(); }, 30000));
    mrv::player::frmVideoPlayer* player = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<mrv::player::frmVideoPlayer*>(t))
            player = p;
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->recording(), rec) << "the same open recording";
    EXPECT_EQ(player->CurrentFrame(), 1) << "the new window starts on its first frame";
    EXPECT_EQ(rec->TotalFrames(), 80);

    // And back: the player's smart search key gives it to a new window of
    // this kind, which starts on frame 1.
    mrv::smartsearch::RegisterSmartSearchWindow();
    player->PlayModeKeyClick("smartsearch");
    frmSmartSearch* again = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            for (QWidget* t : QApplication::topLevelWidgets())
                if (auto* s = qobject_cast<frmSmartSearch*>(t); s && s->isVisible())
                    again = s;
            return again != nullptr;
        },
        30000));
    EXPECT_EQ(again->recording(), rec);
    EXPECT_EQ(again->m_CurrentFrame, 1);
    EXPECT_EQ(again->RecID, 1);
    mrv::player::setPlaybackWindowMaker(mrv::player::frmPlayerWindow::Kind::SmartSearch, nullptr);
}

} // namespace
