// The navigator's description panel on a recording written by "mrvtool rec
// write": what it shows, the events of its keys, and its docked player, which
// follows no master, stays out of the main window's list, leaves the host's
// recording open and never ends the program. Also: every stand-alone player
// gets the thumbnail strip, the one opened from the command line too, whose
// cells show its coded frames in their colours.
#include "BrowserFixture.h"

#include "browser/frmImageList.h"
#include "browser/frmMosaicPlayer.h"
#include "browser/frmRecInfo.h"
#include "browser/frmrecdesc.h"
#include "browser/frmrecording.h"

#include "playback/frmVideoPlayer.h"

#include "recording/CRecording.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QToolBar>
#include <QTreeWidget>

#include <cmath>

namespace mrv::player::test {
namespace {

// The shell's hooks as a test sets them: counted, restored at the end.
struct CountedSession {
    session::Hooks saved = session::hooks();
    QList<QWidget*> opened;
    int closed = 0;
    int exits = 0;
    explicit CountedSession(bool mainWindow)
    {
        auto& h = session::hooks();
        h.hasMainWindow = [mainWindow] { return mainWindow; };
        h.playerWindowOpened = [this](QWidget* w) { opened << w; };
        h.playerWindowClosed = [this](QWidget*) { ++closed; };
        h.exitApp = [this] { ++exits; };
        h.playerWindows = [this] { return opened; };
    }
    ~CountedSession() { session::hooks() = saved; }
};

// A 2 s recording at 10 fps as row 1 of camera 2, opened as a host holds it.
struct PanelHost {
    BrowserHome home;
    mrv::brennix::CRecording rec;
    QWidget host;
    frmrecdesc* desc = nullptr;
    bool ready = false;
    PanelHost()
    {
        const QString dsc = home.makeRecording(QStringLiteral("desc"), 2);
        if (dsc.isEmpty())
            return;
        home.exec(mrv::brennix::Sql("insert into recs (id,camid,rectype,inittime,\"file\",whenexpired) values "
                                    "(1,2,1,46000,?,-1)")
                  << dsc);
        EXPECT_EQ(rec.LoadRecording(dsc.toStdString()), 0);
        host.resize(1000, 760);
        desc = new frmrecdesc(&host);
        desc->setId(1);
        ready = rec.TotalFrames() > 0;
    }
};

TEST(DescriptionPanel, ShowsTheRecordingAndRaisesItsKeys)
{
    CountedSession hooks(true);
    PanelHost p;
    if (!p.ready)
        GTEST_SKIP() << "no ffmpeg";
    frmrecdesc& d = *p.desc;
    for (const char* k : {"ini", "end", "export"})
        EXPECT_FALSE(d.button(QString::fromLatin1(k))->isEnabled()) << k << " before a recording";
    EXPECT_TRUE(d.button(QStringLiteral("home"))->isEnabled());
    d.setCameraName(QString());
    EXPECT_EQ(d.CameraName(), text(219));
    d.setCameraName(QStringLiteral("Camera 2"));
    d.setCameraBrand(QStringLiteral("Axis"));
    d.setCameraModel(QStringLiteral("M3045"));
    d.setRectype(2);
    EXPECT_EQ(d.lblRecType->text(), session::RecTypeName(2));
    d.setRectype(7);
    EXPECT_EQ(d.lblRecType->text(), session::RecTypeName(2)) << "an unknown type keeps the name shown";
    d.setCadTime(QStringLiteral("1/1/2027"));
    d.setWm(false);
    EXPECT_EQ(d.lblWM->text(), text(227));
    EXPECT_FALSE(d.Cmd_CheckWm->isEnabled());
    d.setWm(true);
    EXPECT_EQ(d.lblWM->text(), text(226));
    EXPECT_TRUE(d.Cmd_CheckWm->isEnabled());
    d.setRecDSC(p.rec);
    d.setFrames(p.rec.TotalFrames());
    EXPECT_EQ(d.lblFrames->text(), QStringLiteral("20"));
    EXPECT_EQ(d.lblDuration->text(), frmRecInfo::DurationText(p.rec.StartTime(), p.rec.EndTime()));
    EXPECT_FALSE(d.lblInitTime->text().isEmpty());
    EXPECT_NE(d.lblInitTime->text(), d.lblEndTime->text());
    for (const char* k : {"ini", "end", "export"})
        EXPECT_TRUE(d.button(QString::fromLatin1(k))->isEnabled()) << k << " with a recording";
    EXPECT_EQ(d.fraInfo->title(), text(28120)) << "numeric captions translated";

    // Each key raises its own event, nothing else.
    QSignalSpy back(&d, &frmrecdesc::Back), ini(&d, &frmrecdesc::AviIni), fin(&d, &frmrecdesc::AviFin),
        exp(&d, &frmrecdesc::ExportToAvi), home(&d, &frmrecdesc::Home), check(&d, &frmrecdesc::CheckWm);
    const struct {
        const char* key;
        QSignalSpy* spy;
    } keys[] = {{"back", &back}, {"ini", &ini}, {"end", &fin}, {"export", &exp}, {"home", &home}};
    for (const auto& k : keys) {
        d.button(QString::fromLatin1(k.key))->trigger();
        EXPECT_EQ(k.spy->size(), 1) << k.key;
    }
    d.Cmd_CheckWm->click();
    EXPECT_EQ(check.size(), 1);
    EXPECT_EQ(back.size() + ini.size() + fin.size() + exp.size() + home.size(), 5);
}

TEST(DescriptionPanel, FramesAndDurationTexts)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(frmrecdesc::FramesText(5), QStringLiteral("05"));
    EXPECT_EQ(frmrecdesc::FramesText(0), QStringLiteral("00"));
    EXPECT_EQ(frmrecdesc::FramesText(1234), QStringLiteral("1,234"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(frmrecdesc::FramesText(1234), QStringLiteral("1.234")) << "the system's separator";
    QLocale::setDefault(QLocale::c());
    constexpr std::int64_t s = 10000000; // a second of FILETIME
    const struct {
        std::int64_t start, end;
        const char* text;
    } cases[] = {{5 * s, 5 * s, "00:00:00"},          {9 * s, 5 * s, "00:00:00"},
                 {0, 100LL * 3600 * s, "100:00:00"}, {0, 5 * s / 2, "00:00:02"},
                 {0, 7 * s / 2, "00:00:04"},         {0, (3723 * s) + s / 2 + 1, "01:02:04"}};
    for (const auto& c : cases)
        EXPECT_EQ(frmRecInfo::DurationText(c.start, c.end), QLatin1String(c.text)) << c.start << ".." << c.end;
}

// One recording, one duration: the panel shows the row's start, end and
// duration as the list does, however the files' span rounds (the recorder
// stores the whole seconds it counted).
TEST(DescriptionPanel, TimesAreTheListsTimes)
{
    const struct {
        double seconds; // between the files' first and last frame
        int stored;     // the row's duration
        const char* shown;
    } cases[] = {{39.4, 39, "00:00:39"}, {39.6, 39, "00:00:39"}, {59.5, 59, "00:00:59"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        BrowserHome home;
        const QString base =
            writeRecording(home.path(QStringLiteral("rec")), 0, 2, static_cast<std::int64_t>(std::llround(c.seconds * 1e7)));
        // 46000.5 is 12:00:00.
        home.exec(mrv::brennix::Sql("insert into recs (id,camid,rectype,inittime,endtime,duration,frames,\"file\",wm,"
                                    "\"lock\",whenexpired) values (1,2,1,46000.5,?,?,2,?,0,0,-1)")
                  << 46000.5 + c.seconds / 86400 << c.stored << base + ".dsc");
        frmrecording list;
        list.RefreshRecordings();
        ASSERT_EQ(list.lvw->topLevelItemCount(), 1);
        const QTreeWidgetItem* row = list.lvw->topLevelItem(0);
        mrv::brennix::CRecording rec;
        ASSERT_EQ(rec.LoadRecording((base + ".dsc").toStdString()), 0);
        QWidget host;
        auto* desc = new frmrecdesc(&host);
        desc->setId(1);
        desc->setRecDSC(rec);
        EXPECT_EQ(desc->lblInitTime->text(), row->text(frmrecording::ColInit));
        EXPECT_EQ(desc->lblEndTime->text(), row->text(frmrecording::ColEnd));
        EXPECT_EQ(desc->lblDuration->text(), row->text(frmrecording::ColDuration));
        EXPECT_EQ(desc->lblDuration->text(), QLatin1String(c.shown));
        delete desc; // before the recording it shows
    }
}

TEST(DescriptionPanel, DockedPlayerFollowsTheFramesAndLaysOutByAspect)
{
    CountedSession hooks(true);
    PanelHost p;
    if (!p.ready)
        GTEST_SKIP() << "no ffmpeg";
    frmrecdesc& d = *p.desc;
    frmMosaicPlayer* player = d.m_RecVideoPlayer;
    EXPECT_TRUE(hooks.opened.isEmpty()) << "the docked player is none of the main window's windows";
    d.setRecDSC(p.rec);
    p.host.show();
    d.resize(d.width(), 700);
    ASSERT_EQ(player->recording(), &p.rec);
    ASSERT_EQ(player->parentWidget(), &d);
    EXPECT_EQ(player->MaxParent(), &p.host);
    d.GotoFrame(7);
    EXPECT_EQ(player->CurrentFrame(), 7);
    EXPECT_FALSE(player->CurrentPicture().isNull());
    // Narrow as it is, the column shows every key and the frame's time.
    EXPECT_TRUE(player->lblframe->isVisible());
    EXPECT_TRUE(d.tlbToolBar->widgetForAction(d.button(QStringLiteral("home")))->isVisible());

    // Landscape: 3/4 of the width; portrait: 4/3.
    const int w = d.width();
    EXPECT_EQ(player->geometry(), QRect(0, d.fraInfo->geometry().bottom() + 1 + 5, w,
                                         player->MinWndHeight() + static_cast<int>(std::nearbyint(w * 0.75))));
    d.setInvertAspectRatio(true);
    EXPECT_EQ(player->height(), player->MinWndHeight() + static_cast<int>(std::nearbyint(w * 4.0 / 3.0)));
    // The picture keeps its own shape in the taller area, between bars.
    const QRect shown = player->PictureRect();
    EXPECT_NEAR(double(shown.width() + 1) / (shown.height() + 1),
                double(player->ImageWidth()) / player->ImageHeight(), 0.02);
    EXPECT_GT(player->height() - player->MinWndHeight(), shown.height() + 1);

    // Following no master, whatever it is told.
    player->setSynched(true);
    EXPECT_FALSE(player->Synched());
    EXPECT_FALSE(player->property("Synched").toBool());
    EXPECT_FALSE(player->key(QStringLiteral("synched"))->isVisible());
    EXPECT_TRUE(player->tlbPlayMode->isHidden()) << "the host has the play modes";

    // Undocked it fills the host, and follows its size; docked again it is
    // laid out in the panel.
    player->key(QStringLiteral("stretch"))->trigger();
    EXPECT_FALSE(player->Docked());
    EXPECT_EQ(player->parentWidget(), &p.host);
    EXPECT_EQ(player->geometry(), p.host.rect());
    d.resize(d.width(), 650);
    EXPECT_EQ(player->geometry(), p.host.rect()) << "the panel leaves an undocked player alone";
    p.host.resize(900, 700);
    EXPECT_EQ(player->geometry(), p.host.rect());
    player->key(QStringLiteral("stretch"))->trigger();
    EXPECT_TRUE(player->Docked());
    EXPECT_EQ(player->parentWidget(), &d);
    EXPECT_EQ(player->width(), d.width());
}

TEST(DescriptionPanel, GoingLeavesTheRecordingOpenAndTheProgramRunning)
{
    for (bool mainWindow : {true, false}) {
        SCOPED_TRACE(mainWindow);
        CountedSession hooks(mainWindow);
        PanelHost p;
        if (!p.ready)
            GTEST_SKIP() << "no ffmpeg";
        p.desc->setRecDSC(p.rec);
        p.host.show();
        const std::int32_t frames = p.rec.TotalFrames();
        p.desc->m_RecVideoPlayer->close();
        delete p.desc;
        EXPECT_EQ(hooks.exits, 0);
        EXPECT_EQ(hooks.closed, 0);
        EXPECT_EQ(p.rec.TotalFrames(), frames) << "the host's recording stays open";
        std::int32_t size = 0;
        std::int64_t date = 0;
        p.rec.GetImageDataUTC(frames, size, date);
        EXPECT_GT(size, 0);
    }
}

TEST(DescriptionPanel, EveryStandalonePlayerGetsTheStrip)
{
    CountedSession hooks(false);
    BrowserHome home;
    const QString dsc = home.makeRecording(QStringLiteral("strip"), 2);
    if (dsc.isEmpty())
        GTEST_SKIP() << "no ffmpeg";
    home.exec(mrv::brennix::Sql("insert into recs (id,camid,rectype,inittime,\"file\",whenexpired) values "
                                "(1,1,1,46000,?,-1)")
              << dsc);
    // Opened as the command line opens it.
    ASSERT_TRUE(OpenPlayerWindow(1, true));
    frmVideoPlayer* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<frmVideoPlayer*>(w); p && p->isVisible())
            window = p;
    ASSERT_NE(window, nullptr);
    // Low on the screen, as a person may have dragged it.
    const QRect area = window->screen()->availableGeometry();
    window->move(window->x(), area.bottom() - window->frameGeometry().height() - 60);
    window->OnCImgMouseDown(1);
    window->OnCImgMouseUp(1);
    auto* strip = qobject_cast<frmImageList*>(window->ImageListWindow.data());
    ASSERT_NE(strip, nullptr) << "a left click opens the strip";
    EXPECT_EQ(strip->ActiveFrame(), window->CurrentFrame());
    // No room under the player: the strip goes where the work area still
    // shows it whole from top to bottom.
    EXPECT_GE(strip->frameGeometry().top(), area.top());
    EXPECT_LE(strip->frameGeometry().bottom(), area.bottom())
        << "strip bottom " << strip->frameGeometry().bottom() << ", screen bottom " << area.bottom();
    // Its cells show the frames (the pattern's colours), the date over the
    // time.
    const QImage cell = strip->Img[0]->pixmap().toImage();
    int coloured = 0;
    for (int y = 0; y < cell.height(); y += 4)
        for (int x = 0; x < cell.width(); x += 4)
            coloured += qGray(cell.pixel(x, y)) > 60;
    EXPECT_GT(coloured, cell.width() * cell.height() / 64) << "a black thumbnail";
    // Left of the middle the pattern is cyan, not yellow: red and blue in place.
    const QColor bar = cell.pixelColor(cell.width() * 3 / 16, cell.height() / 2);
    EXPECT_LT(bar.red(), 100) << bar.name().toStdString();
    EXPECT_GT(bar.blue(), 150) << bar.name().toStdString();
    EXPECT_EQ(strip->cellText(0).count(QLatin1Char('\n')), 1) << strip->cellText(0).toStdString();
    delete window;
    EXPECT_EQ(hooks.exits, 0) << "deleted, not closed";
    // The docked player has none.
    frmMosaicPlayer docked;
    EXPECT_FALSE(docked.hooks.ShowImageList);
}

} // namespace
} // namespace mrv::player::test
