// The recording player on the site, used as an operator uses it, on the
// recording the service (running as the suite's user) made of a camera's
// alarm: found in the list of the player the operator starts, played,
// protected, and spans of it exported as AVI from the navigator, as
// recorded and re-encoded; the files decode with the span's pictures. And a
// recording with sound of a second camera, found by its camera and interval
// in the search pane and heard through the operator's sound server. Only
// keys and clicks; every window and pop-up passes the site's checks.
#include "AlarmCamera.h"

#include "mrvdisplaytest/SiteChecks.h"
#include "mrvdisplaytest/TestInstallation.h"
#include "mrvdisplaytest/WindowPicture.h"

#include <gtest/gtest.h>
#include <mrv/test/TestPaths.h>

#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QThread>
#include <QTime>
#include <QTransform>

#include <cmath>
#include <memory>

using namespace mrv::displaytest;
using corrimartest::firstValue;
using corrimartest::waitFor;

namespace {

const QString kBin = QString(mrv::test::built("bin"));
constexpr QRgb kSelection = 0xFF8080FF; // the navigator's selected cell
constexpr QRgb kHighlight = 0xFF308CC6; // the style's selected item
constexpr double kToneHz = 1000;
constexpr int kCellWidth = 106, kCellHeight = 125;

std::string text(const QStringList& lines) { return lines.join(QLatin1Char('\n')).toStdString(); }

// The window's picture once `ready` holds of it; the last one after the wait.
template <class Ready>
QImage pictureWhen(const XDisplay& x, const QString& window, Ready ready)
{
    return waitFor([&] { return x.picture(window); }, [&](const QImage& p) { return !p.isNull() && ready(p); });
}

QRect selectionFrame(const QImage& picture) { return colourBox(picture, kSelection); }

// Whether a navigator cell shows a picture: the camera's are mostly black,
// an empty cell shows the window's light background.
bool showsPicture(const QImage& picture, const QRect& r)
{
    int dark = 0, all = 0;
    for (int y = r.top(); y <= r.bottom(); y += 3)
        for (int x = r.left(); x <= r.right(); x += 3, ++all)
            dark += qGray(picture.pixel(x, y)) < 60;
    return all > 0 && dark * 2 > all;
}

// A window of `pid` that shows now and is none of `known`; empty after the
// wait.
QString newWindow(const XDisplay& x, qint64 pid, const QStringList& known)
{
    return waitFor(
        [&] {
            for (const QString& w : x.windowsOf(pid))
                if (!known.contains(w))
                    return w;
            return QString();
        },
        [](const QString& w) { return !w.isEmpty(); });
}

// Whether a playback window shows the camera peer's ball: light on black.
bool showsBall(const QImage& p)
{
    const QRect picture(8, 70, p.width() - 16, p.height() - 140);
    int light = 0;
    for (int y = picture.top(); y <= picture.bottom(); y += 2)
        for (int xx = picture.left(); xx <= picture.right(); xx += 2)
            light += qGray(p.pixel(xx, y)) > 200;
    return showsPicture(p, picture) && light > 30;
}

// The time line's bars of a recording type, in the type's own pure colour
// (on demand green, scheduled blue, alarm red, imported yellow): where they
// lie in the time area, right of the cameras' names and below the toolbar
// (whose type keys show the same colours) and the scale.
QRect typeBar(const QImage& p, QRgb colour)
{
    QRect r;
    for (int y = 72; y < p.height(); ++y)
        for (int xx = 230; xx < p.width(); ++xx)
            if ((p.pixel(xx, y) | 0xFF000000) == colour)
                r |= QRect(xx, y, 1, 1);
    return r;
}

// The frames ffprobe decodes of the file's first video stream; -1 when it
// cannot read it.
int decodedFrames(const QString& file)
{
    QProcess p;
    const ToolRun r = runToEnd(p, QStringLiteral("ffprobe"),
                               {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                                "stream=nb_read_frames", "-of", "csv=p=0", file});
    bool ok = false;
    const int n = QString::fromLatin1(r.out).trimmed().toInt(&ok);
    return r.exitCode == 0 && ok && r.err.trimmed().isEmpty() ? n : -1;
}

// The rows of `area` with ink, in groups apart by at least `gap` rows
// without: the lines of a list, from the top down.
QList<QRect> inkRows(const QImage& picture, const QRect& area, int gap)
{
    const QTransform swap(0, 1, 1, 0, 0, 0);
    QList<QRect> rows;
    for (const QRect& r : inkGroups(picture.transformed(swap), swap.mapRect(area), gap))
        rows << swap.mapRect(r);
    return rows;
}

// Whether 8 kHz 16-bit samples hold the tone: a quarter of a second of
// them, at least one whose energy is mostly at the tone's frequency
// (Goertzel) and not near silence.
bool holdsTone(const QByteArray& pcm)
{
    const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
    const qsizetype n = pcm.size() / 2, block = 2000;
    const double k = 2 * std::cos(2 * M_PI * kToneHz / 8000);
    for (qsizetype at = 0; at + block <= n; at += block) {
        double p1 = 0, p2 = 0, energy = 0;
        for (qsizetype i = at; i < at + block; ++i) {
            const double v = s[i], p0 = v + k * p1 - p2;
            p2 = p1;
            p1 = p0;
            energy += v * v;
        }
        const double tone = (p1 * p1 + p2 * p2 - k * p1 * p2) * 2 / block;
        if (energy / block > 100 * 100 && tone > energy / 2)
            return true;
    }
    return false;
}

// The window's picture among the scenario's screenshots.
void screenshot(const XDisplay& x, const QString& window, const QString& name)
{
    EXPECT_TRUE(saveScreenshot(x.picture(window), name));
}

// The site with the alarm's recording and the player the operator started
// on it, showing its list; the steps an operator takes in it.
class PlayerSite : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Site::possible())
            GTEST_SKIP() << "the site makes system users: it needs root";
        site_ = std::make_unique<Site>(kBin, screen_);
        ASSERT_TRUE(site_->error().isEmpty()) << site_->error().toStdString();
        camera_ = std::make_unique<corrimartest::AlarmCamera>(*site_);
        ASSERT_TRUE(camera_->error().isEmpty()) << camera_->error().toStdString();
        // Long enough for the navigator's first level to step over frames.
        camera_->alarm(20, 25, "Gate open");
        ASSERT_EQ(camera_->waitForClosedRecordings(1), 1) << text(site_->faults());
        // The operator's session has its sound server before the player.
        ASSERT_TRUE(site_->startSoundServer()) << site_->error().toStdString();
        beforePlayer();
        if (HasFatalFailure())
            return;

        QProcess* tessaro = site_->startDesktop(QStringLiteral("tessaro"));
        ASSERT_TRUE(tessaro) << site_->error().toStdString();
        pid_ = tessaro->processId();
        if (!user_.isEmpty()) {
            const QString login = x().waitForWindow(QStringLiteral("^Login$"), pid_);
            ASSERT_FALSE(login.isEmpty()) << "user login is on, and no login box asks; " << text(site_->faults());
            EXPECT_EQ(text(windowProblems(x(), login)), "");
            ASSERT_TRUE(logIn(x(), login, user_, userPassword_));
        }
        main_ = x().waitForWindow(QStringLiteral("^Recording player"), pid_);
        ASSERT_FALSE(main_.isEmpty()) << text(site_->faults());
        EXPECT_EQ(text(windowProblems(x(), main_)), "");
        ASSERT_TRUE(x().waitForStates(main_, {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"}, {}));
        const ToolbarKeys keys = toolbarKeys(x().pictureWithToolbar(main_, 11));
        ASSERT_EQ(keys.keys.size(), 11);
        // The list's first row, under its header.
        firstRow_ = QPoint(200, keys.band.bottom() + 1 + 30);
    }

    void TearDown() override
    {
        if (site_) {
            EXPECT_EQ(text(site_->finish()), "");
        }
    }

    const XDisplay& x() const { return site_->display(); }

    // What the administrator does once the alarm's recording is made and
    // before the operator starts the player; with user login on, the suite
    // user and password the operator then logs in with.
    virtual void beforePlayer() {}
    QString user_, userPassword_;

    // A mouse button clicked at `at` of the window, the pointer left there.
    void clickIn(const QString& window, QPoint at, int button = 1) const
    {
        ASSERT_EQ(x().tool(QStringLiteral("xdotool"), {"mousemove", "--window", window, QString::number(at.x()),
                                                       QString::number(at.y()), "click", QString::number(button)})
                      .exitCode,
                  0);
    }

    // The pop-up menu a click opened, checked, its `item`th entry chosen
    // with the arrow keys; `shot` names its screenshot.
    void choose(int item, const QString& shot) const
    {
        const QString menu = waitForPopupMenu(x(), pid_);
        ASSERT_FALSE(menu.isEmpty()) << "no menu for " << shot.toStdString();
        EXPECT_EQ(text(popupProblems(x(), menu, x().pointer())), "");
        screenshot(x(), menu, shot);
        ASSERT_TRUE(x().keys(menu, QStringList(item, QStringLiteral("Down")) + QStringList{QStringLiteral("Return")}));
        EXPECT_FALSE(waitFor([&] { return x().windowsOf(pid_).contains(menu); }, [](bool open) { return !open; }));
    }

    // The list's first row opened (of the main window `list`, the
    // player's own unless given): the playback window once it shows the
    // frame time; its picture in `shown`.
    QString openPlayer(QImage* shown, const QString& list = {}) const
    {
        if (!x().doubleClick(list.isEmpty() ? main_ : list, firstRow_.x(), firstRow_.y()))
            return {};
        const QString player = x().waitForWindow(QStringLiteral("^Player$"), list.isEmpty() ? pid_ : 0);
        if (player.isEmpty())
            return {};
        EXPECT_EQ(text(windowProblems(x(), player)), "");
        *shown = pictureWhen(x(), player, [](const QImage& p) { return lit(p) > 40; });
        EXPECT_GT(lit(*shown), 40) << "no frame time to read";
        return player;
    }

    // The window titled `title` (a pattern) that the toolbar's key `key`
    // opens, checked; empty, with the failure added, when none shows.
    QString openFromToolbar(int key, const QString& title) const
    {
        const ToolbarKeys keys = toolbarKeys(x().picture(main_));
        if (keys.keys.size() != 11) {
            ADD_FAILURE() << keys.keys.size() << " toolbar keys";
            return {};
        }
        if (!x().click(main_, keys.keys[key].center().x(), keys.keys[key].center().y()))
            return {};
        const QString window = x().waitForWindow(title, pid_);
        if (window.isEmpty()) {
            ADD_FAILURE() << "no window " << title.toStdString() << " from key " << key << ": " << text(site_->faults());
            return {};
        }
        EXPECT_EQ(text(windowProblems(x(), window)), "");
        return window;
    }

    // The list's row at firstRow_ opened (openPlayer) and its play key
    // clicked: the playback window, its first picture in `still` and, once
    // its frame time moved on, its picture in `playing`; empty after a
    // failure.
    QString openAndPlay(QImage* still, QImage* playing) const
    {
        const QString player = openPlayer(still);
        if (player.isEmpty()) {
            ADD_FAILURE() << "no playback window";
            return {};
        }
        EXPECT_TRUE(x().click(player, 18, still->height() - 16));
        const QRect time = timeBox(*still);
        *playing = pictureWhen(x(), player, [&](const QImage& now) { return now.copy(timeBox(now)) != still->copy(time); });
        EXPECT_NE(playing->copy(timeBox(*playing)), still->copy(time)) << "the frame time stays after a click on the play key";
        return player;
    }

    // The frame time in its black box at the top right, light on dark.
    static QRect timeBox(const QImage& p) { return QRect(p.width() / 2, 46, p.width() / 2 - 8, 18); }
    static int lit(const QImage& p)
    {
        int n = 0;
        const QRect r = timeBox(p);
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int xx = r.left(); xx <= r.right(); ++xx)
                n += qGray(p.pixel(xx, y)) > 150;
        return n;
    }

    // The navigator from the playback window's play-mode bar (its second
    // key; the first, pressed, shows as one block of ink), zoomed into the
    // first cell's span, one frame a cell, the span marked from its end
    // cells' menus. The number of frames marked, 0 on a failure.
    int markSpanInTheNavigator(const QString& player, const QImage& shown)
    {
        const QList<QRect> modes = inkGroups(shown, QRect(0, 0, shown.width(), 40), 2);
        if (modes.size() < 3) {
            ADD_FAILURE() << "no play-mode keys";
            return 0;
        }
        x().click(player, modes[1].center().x(), modes[1].center().y());
        nav_ = x().waitForWindow(QStringLiteral("^Navigator$"), pid_);
        if (nav_.isEmpty()) {
            ADD_FAILURE() << "no navigator";
            return 0;
        }
        EXPECT_EQ(text(windowProblems(x(), nav_)), "");
        QImage cells = pictureWhen(x(), nav_, [](const QImage& p) {
            const QRect f = selectionFrame(p);
            return !f.isNull() && showsPicture(p, f.adjusted(4, 4, -4, -4));
        });
        first_ = selectionFrame(cells).adjusted(1, 1, -1, -1);
        if (first_.isEmpty()) {
            ADD_FAILURE() << "no selected cell";
            return 0;
        }
        EXPECT_TRUE(saveScreenshot(cells, QStringLiteral("site-player-navigator")));
        cols_ = 0;
        while (first_.translated(cols_ * kCellWidth, 0).right() < cells.width())
            ++cols_;
        // The cells with a picture are the frames of the level.
        const auto shownCells = [&](const QImage& p) {
            int n = 0;
            while (cell(n).bottom() < p.height() && showsPicture(p, cell(n)))
                ++n;
            return n;
        };
        const int before = shownCells(cells);
        x().doubleClick(nav_, first_.center().x(), first_.center().y());
        cells = pictureWhen(x(), nav_, [&](const QImage& p) { return shownCells(p) > 1 && shownCells(p) < before; });
        const int span = shownCells(cells);
        if (span <= 1 || span >= before) {
            ADD_FAILURE() << "the level did not change: " << before << " cells, then " << span;
            return 0;
        }
        clickIn(nav_, cell(0).center(), 3);
        choose(1, QStringLiteral("site-player-marks-menu"));
        clickIn(nav_, cell(span - 1).center(), 3);
        choose(2, QStringLiteral("site-player-marks-menu-end"));
        EXPECT_TRUE(saveScreenshot(x().picture(nav_), QStringLiteral("site-player-navigator-marked")));
        return span;
    }

    QRect cell(int k) const
    {
        return first_.translated((k % cols_) * kCellWidth, (k / cols_) * kCellHeight);
    }

    // The marked span exported from the panel's export key (third of its
    // bar), whose menu offers the two exports at the pointer (`item`: 1
    // re-encoded, 2 as recorded), into `name` of the folder the save dialog
    // opens in: the operator's own, written as `saved` (the name typed unless
    // given). The file's path once it is complete; empty on a failure.
    QString exportSpan(int item, const QString& name, const QString& saved = {})
    {
        const QImage panel = x().picture(nav_);
        QList<QRect> keys; // the keys' captions and pictures, not the frame's lines
        for (const QRect& r : inkGroups(panel, QRect(0, 44, first_.left() - 8, 46)))
            if (r.width() >= 8)
                keys << r;
        if (keys.size() != 5) {
            ADD_FAILURE() << keys.size() << " keys over the panel";
            return {};
        }
        clickIn(nav_, keys[2].center());
        const QStringList known = x().windowsOf(pid_);
        choose(item, QStringLiteral("site-player-export-menu"));
        const QString save = newWindow(x(), pid_, known);
        if (save.isEmpty()) {
            ADD_FAILURE() << "no save dialog";
            return {};
        }
        EXPECT_EQ(text(windowProblems(x(), save)), "");
        screenshot(x(), save, QStringLiteral("site-player-save-dialog"));
        x().type(save, name);
        x().keys(save, {"Return"});

        // What it asks next: the compression of a re-encoded file; whether
        // a recording's events (the alarm's text) go into the file as
        // subtitles. Each taken as proposed.
        const QString avi = site_->folder() + QStringLiteral("/operator/") + (saved.isEmpty() ? name : saved);
        // The export takes its name only when whole.
        const auto written = [&] { return QFileInfo::exists(avi); };
        QStringList answered = known + QStringList{save};
        for (;;) {
            const QString asked = waitFor(
                [&] {
                    for (const QString& w : x().windowsOf(pid_))
                        if (!answered.contains(w) && x().windowTypes(w).contains(QLatin1String("DIALOG")))
                            return w;
                    return written() ? QStringLiteral("written") : QString();
                },
                [](const QString& w) { return !w.isEmpty(); });
            if (asked.isEmpty() || asked == QLatin1String("written"))
                break;
            answered << asked;
            // The progress window comes and goes by itself: the questions
            // bear the program's name (the events) or their own.
            const QString title = x().title(asked);
            if (title != x().title(main_) && title != QLatin1String("Compression options"))
                continue;
            EXPECT_EQ(text(windowProblems(x(), asked)), "");
            screenshot(x(), asked, QStringLiteral("site-player-asked-%1").arg(answered.size() - known.size()));
            x().keys(asked, {"Return"});
        }
        if (!waitFor(written, [](bool done) { return done; })) {
            ADD_FAILURE() << "no " << avi.toStdString() << ": " << text(site_->faults());
            return {};
        }
        EXPECT_EQ(QFileInfo(avi).owner(), QString::fromLatin1(Site::kOperator));
        return avi;
    }

    // A second camera (Yard unless `name` says otherwise), with a
    // recording imported onto it as the administrator imports one:
    // `seconds` of colour bars (or of the ffmpeg source graph `picture`,
    // 320 x 240) at `rate` a second from now on, with a tone under them
    // when `sound`. The camera's code; empty on a failure.
    QString importOnASecondCamera(int seconds, int rate, bool sound, const QString& picture = {},
                                  const QString& name = QStringLiteral("Yard"))
    {
        const auto added = site_->mrvtool({"cam", "add", "--brand", "AXIS", "--model", "AXIS M1065-L Network Camera",
                                           "--ip", "127.0.0.2", "--name", name});
        const QString yard = QString::fromLocal8Bit(added.out).section(QStringLiteral("code="), 1).section('\n', 0, 0);
        if (yard.isEmpty()) {
            ADD_FAILURE() << added.err.toStdString();
            return {};
        }
        const QString dir = camera_->recordings(), base = dir + QLatin1Char('/') + name.toLower();
        QProcess ff;
        const ToolRun video =
            runToEnd(ff, QStringLiteral("ffmpeg"),
                     {"-v", "error", "-y", "-f", "lavfi", "-i",
                      picture.isEmpty() ? QStringLiteral("testsrc=size=320x240:rate=%1").arg(rate) : picture,
                      "-t", QString::number(seconds), "-pix_fmt", "yuv420p", "-c:v", "libx264", "-g",
                      QString::number(rate), "-bf", "0", "-f", "h264", base + ".h264"});
        QStringList write{"rec", "write", base, "--from", base + ".h264", "--format", "h264", "--fps", QString::number(rate)};
        ToolRun tone;
        if (sound) {
            tone = runToEnd(ff, QStringLiteral("ffmpeg"),
                            {"-v", "error", "-y", "-f", "lavfi", "-i",
                             QStringLiteral("sine=frequency=%1:sample_rate=8000:duration=%2").arg(kToneHz).arg(seconds),
                             "-f", "mulaw", base + ".ul"});
            write << "--audio" << base + ".ul" << "--audio-word" << "0";
        }
        const ToolRun written = site_->mrvtool(write);
        if (video.exitCode != 0 || (sound && tone.exitCode != 0) || written.exitCode != 0) {
            ADD_FAILURE() << (video.err + tone.err + written.err).toStdString();
            return {};
        }
        // The set's files as the suite's recordings are: the suite's, open
        // to its group (the player opens them to take their lock).
        QStringList set;
        for (const QFileInfo& f : QDir(dir).entryInfoList({name.toLower() + QStringLiteral(".*")}, QDir::Files))
            set << f.filePath();
        const ToolRun imported = site_->mrvtool({"import", base + ".dsc", "--camera", yard});
        if (runToEnd(ff, QStringLiteral("chown"), QStringList{"morvane:morvane"} + set).exitCode != 0 ||
            runToEnd(ff, QStringLiteral("chmod"), QStringList{"0660"} + set).exitCode != 0 || imported.exitCode != 0) {
            ADD_FAILURE() << "the import failed: " << imported.err.toStdString();
            return {};
        }
        return yard;
    }

    // The lines the list shows (a row's texts, or its selection band), from
    // the top down.
    QList<QRect> listLines(const QImage& p) const
    {
        QList<QRect> lines;
        for (const QRect& r : inkRows(p, QRect(320, firstRow_.y() - 12, 480, p.height() - 130 - firstRow_.y()), 2))
            if (r.height() >= 6)
                lines << r;
        return lines;
    }
    int listRows(const QImage& p) const { return listLines(p).size(); }

    // The search pane the toolbar's first key opens beside the list: its
    // box, the white rows of its camera tree (at the pane's top), its Find
    // key and its picture once it shows. False, with the failure added, when
    // it does not show so.
    struct SearchPane {
        QRect box;
        int treeTop = -1, treeBottom = -1;
        QPoint find;
        QImage shown;
    };
    bool openSearchPane(SearchPane* pane) const
    {
        const ToolbarKeys keys = toolbarKeys(x().picture(main_));
        if (keys.keys.size() != 11) {
            ADD_FAILURE() << keys.keys.size() << " toolbar keys";
            return false;
        }
        const QImage before = x().picture(main_);
        const QRect paneArea(0, keys.band.bottom() + 1, 200, before.height() - keys.band.bottom() - 1);
        if (!x().click(main_, keys.keys[0].center().x(), keys.keys[0].center().y()))
            return false;
        const QImage shown = pictureWhen(x(), main_, [&](const QImage& p) { return p.copy(paneArea) != before.copy(paneArea); });
        int treeTop = -1, treeBottom = -1;
        for (int y = paneArea.top(), run = 0; y <= paneArea.bottom(); ++y) {
            run = (shown.pixel(60, y) | 0xFF000000) == 0xFFFFFFFF ? run + 1 : 0;
            if (run > treeBottom - treeTop) {
                treeBottom = y;
                treeTop = y - run;
            }
        }
        if (treeBottom - treeTop <= 80) {
            ADD_FAILURE() << "no camera tree in the pane";
            return false;
        }
        // The pane ends where the list's frame begins, right of the tree's.
        const int middle = (treeTop + treeBottom) / 2;
        int treeRight = 60;
        while (treeRight + 1 < shown.width() && (shown.pixel(treeRight + 1, middle) | 0xFF000000) == 0xFFFFFFFF)
            ++treeRight;
        int paneRight = treeRight + 3;
        while (paneRight + 1 < shown.width() &&
               inkGroups(shown, QRect(treeRight + 3, middle, paneRight + 2 - treeRight - 3, 1), 1).isEmpty())
            ++paneRight;
        const QRect box(0, paneArea.top(), paneRight, paneArea.height());
        // The pane's Find key: its lowest ink, at the right.
        int bottom = box.bottom();
        while (bottom > box.top() && inkGroups(shown, QRect(4, bottom, box.width() - 6, 1), 1).isEmpty())
            --bottom;
        const QList<QRect> findKey = inkGroups(shown, QRect(4, bottom - 20, box.width() - 6, 21), 12);
        if (findKey.isEmpty()) {
            ADD_FAILURE() << "no Find key";
            return false;
        }
        *pane = {box, treeTop, treeBottom, QPoint(findKey.last().center().x(), bottom - 10), shown};
        return true;
    }

    // The pane's Find key pressed: the list once it shows `rows` rows (and
    // no longer what it showed), saved as `shot`.
    void findInPane(const SearchPane& pane, int rows, const QString& shot) const
    {
        const QRect list(pane.box.right() + 1, firstRow_.y() - 12, 700, 200);
        const QImage old = x().picture(main_);
        ASSERT_TRUE(x().click(main_, pane.find.x(), pane.find.y()));
        const QImage listed =
            pictureWhen(x(), main_, [&](const QImage& p) { return listRows(p) == rows && p.copy(list) != old.copy(list); });
        EXPECT_EQ(listRows(listed), rows) << shot.toStdString();
        EXPECT_TRUE(saveScreenshot(listed, shot));
    }
    // The time line's span and scale keys from the left: the previous and
    // the next span, six hours, day, week, month (the arrows some 6 pixels
    // wide, the separators 2); empty when the picture shows other keys.
    static QList<QRect> timeLineKeys(const QImage& line)
    {
        QList<QRect> keys;
        for (const QRect& r : inkGroups(line, QRect(0, 4, 165, 22), 3))
            if (r.width() >= 4)
                keys << r;
        return keys.size() == 6 ? keys : QList<QRect>();
    }

    // The time line `line` (its keys as timeLineKeys finds them) on six
    // hours from midnight on, then stepped by its next key to the quarter of
    // the day that holds the gate's alarm's start.
    void sixHoursOfTheAlarm(const QString& line, const QList<QRect>& keys) const
    {
        const double start = std::fabs(
            firstValue(site_->mrvtool({"db", "query", QStringLiteral("select inittime from recs where camid=%1").arg(camera_->camera())}))
                .toDouble());
        const auto key = [&](int k) { ASSERT_TRUE(x().click(line, keys[k].center().x(), keys[k].center().y())); };
        key(2);
        for (int quarter = static_cast<int>((start - std::floor(start)) * 4); quarter > 0; --quarter)
            key(1);
    }

    QSize screen_{1280, 800};
    std::unique_ptr<Site> site_;
    std::unique_ptr<corrimartest::AlarmCamera> camera_;
    qint64 pid_ = 0;
    QString main_;
    QPoint firstRow_;
    QString nav_;
    QRect first_;
    int cols_ = 0;
};

TEST_F(PlayerSite, TheAlarmsRecordingIsFoundPlayedAndExportedAsRecordedFromTheNavigator)
{
    EXPECT_TRUE(saveScreenshot(x().picture(main_), QStringLiteral("site-player-list")));
    // Its row opens the playback window, whose play key moves the frame
    // time on.
    QImage still, playing;
    const QString player = openAndPlay(&still, &playing);
    ASSERT_FALSE(player.isEmpty());
    EXPECT_TRUE(saveScreenshot(playing, QStringLiteral("site-player-playing")));

    // A click on the picture opens the thumbnail strip beside the window,
    // on the screen; its cells show the recording's pictures (the ball,
    // white on black).
    ASSERT_TRUE(x().click(player, still.width() / 2, still.height() / 2));
    const QString strip = x().waitForWindow(QStringLiteral("^Image List$"), pid_);
    ASSERT_FALSE(strip.isEmpty()) << "no thumbnail strip";
    EXPECT_EQ(text(windowProblems(x(), strip)), "");
    const auto light = [](const QImage& p) {
        int n = 0;
        for (int y = 0; y < p.height(); y += 2)
            for (int xx = 0; xx < p.width(); xx += 2)
                n += qGray(p.pixel(xx, y)) > 200;
        return n;
    };
    const QImage thumbnails = pictureWhen(x(), strip, [&](const QImage& p) { return light(p) > 200; });
    EXPECT_GT(light(thumbnails), 200) << "the strip shows no pictures";
    EXPECT_TRUE(saveScreenshot(thumbnails, QStringLiteral("site-player-strip")));

    const int span = markSpanInTheNavigator(player, playing);
    ASSERT_GT(span, 0);
    const QString avi = exportSpan(2, QStringLiteral("gate.avi"));
    ASSERT_FALSE(avi.isEmpty());
    EXPECT_EQ(decodedFrames(avi), span);
}

// Protected from the list's menu, the recording shows its lock in the list
// and is kept so in the database; a marked span of it exported re-encoded
// decodes with the span's pictures.
TEST_F(PlayerSite, TheAlarmsRecordingIsProtectedAndExportedReencoded)
{
    const QString locked = QStringLiteral("select count(*) from recs where camid = %1 and \"lock\" = 1").arg(camera_->camera());
    ASSERT_EQ(firstValue(site_->mrvtool({"db", "query", locked})), QStringLiteral("0"));
    const QImage before = x().picture(main_);
    ASSERT_TRUE(x().click(main_, firstRow_.x(), firstRow_.y()));
    clickIn(main_, firstRow_, 3);
    choose(1, QStringLiteral("site-player-list-menu"));
    EXPECT_EQ(waitFor([&] { return firstValue(site_->mrvtool({"db", "query", locked})); },
                      [](const QString& n) { return n == QLatin1String("1"); }),
              QStringLiteral("1"));
    // The row's protection column now says so.
    const QRect row(0, firstRow_.y() - 8, before.width(), 16);
    const QImage after = pictureWhen(x(), main_, [&](const QImage& p) { return p.copy(row) != before.copy(row); });
    EXPECT_NE(after.copy(row), before.copy(row)) << "the row shows no lock";
    EXPECT_TRUE(saveScreenshot(after, QStringLiteral("site-player-list-locked")));

    QImage shown;
    const QString player = openPlayer(&shown);
    ASSERT_FALSE(player.isEmpty()) << "no playback window";
    const int span = markSpanInTheNavigator(player, shown);
    ASSERT_GT(span, 0);
    const QString avi = exportSpan(1, QStringLiteral("gate-recoded.avi"));
    ASSERT_FALSE(avi.isEmpty());
    // The frames by the recording's clock from the start mark up to the end
    // mark's moment, as the tool re-encodes the same span.
    const QString file = firstValue(
        site_->mrvtool({"db", "query", QStringLiteral("select file from recs where camid = %1").arg(camera_->camera())}));
    const ToolRun same = site_->mrvtool({"avi", "recode", "--file", file, "--from", "1", "--to", QString::number(span),
                                         "--codec", "mjpeg", "--out", site_->folder() + QStringLiteral("/same.avi")});
    ASSERT_EQ(same.exitCode, 0) << same.err.toStdString();
    const int frames = QString::fromLatin1(same.out).section(QStringLiteral("frames="), 1).trimmed().toInt();
    EXPECT_GE(frames, span - 1);
    EXPECT_EQ(decodedFrames(avi), frames);
}

// A second camera's recording with sound, made yesterday, is found in the
// search pane by its camera and an interval that holds yesterday, not by
// today's; opened from the list it shows its pictures and, played, the
// operator's sound server sounds its tone.
TEST_F(PlayerSite, ARecordingFoundByItsCameraAndIntervalPlaysItsSound)
{
    // Ten seconds of colour bars with a tone under them.
    const QString yard = importOnASecondCamera(10, 10, true);
    ASSERT_FALSE(yard.isEmpty());
    // The list and the search go by the row's times: a day earlier.
    ASSERT_EQ(site_->mrvtool({"db", "exec", QStringLiteral("update recs set inittime = inittime - 1, endtime = endtime - 1 "
                                                           "where camid = %1").arg(yard)})
                  .exitCode,
              0);
    ASSERT_EQ(firstValue(site_->mrvtool({"db", "query", "select count(*) from recs"})), QStringLiteral("2"));

    // The search pane from the toolbar's first key, beside the list. A
    // click into its tree's empty part gives the tree the keys; Down goes
    // to the root, then the cameras by name (Gate, Yard), and Space ticks
    // Yard.
    SearchPane pane;
    ASSERT_TRUE(openSearchPane(&pane));
    EXPECT_TRUE(saveScreenshot(pane.shown, QStringLiteral("site-player-search")));
    const int treeBottom = pane.treeBottom;
    ASSERT_TRUE(x().click(main_, 60, treeBottom - 10));
    ASSERT_TRUE(x().keys(main_, {"Down", "Down", "Down", "space"}));
    const QRect paneBox = pane.box;
    const auto search = [&](int rows, const QString& shot) { findInPane(pane, rows, shot); };
    // Yard's one recording, not Gate's.
    search(1, QStringLiteral("site-player-search-camera"));
    // Today has none of Yard's: the interval ticked (the fifth stop after
    // the tree) proposes today.
    ASSERT_TRUE(x().click(main_, 60, treeBottom - 10));
    ASSERT_TRUE(x().keys(main_, {"Tab", "Tab", "Tab", "Tab", "Tab", "space"}));
    search(0, QStringLiteral("site-player-search-today"));
    // From yesterday on: the start's date box (the next stop) drops its
    // calendar down, Left selects the day before, a click on it takes it.
    ASSERT_TRUE(x().click(main_, 60, treeBottom - 10));
    ASSERT_TRUE(x().keys(main_, {"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "F4", "Left"}));
    const auto dayCell = [&](const QImage& p) {
        // The selected day in the highlight colour; the calendar's title
        // bar, as wide as the calendar, has it too.
        QRect cell;
        for (int y = paneBox.top(); y <= paneBox.bottom(); ++y) {
            QRect row;
            for (int xx = 0; xx < paneBox.right(); ++xx)
                if ((p.pixel(xx, y) | 0xFF000000) == kHighlight)
                    row |= QRect(xx, y, 1, 1);
            if (!row.isNull() && row.width() < 60)
                cell |= row;
        }
        return cell;
    };
    const QImage calendar = pictureWhen(x(), main_, [&](const QImage& p) { return dayCell(p).width() > 10; });
    EXPECT_TRUE(saveScreenshot(calendar, QStringLiteral("site-player-search-calendar")));
    const QRect day = dayCell(calendar);
    ASSERT_GT(day.width(), 10) << "no selected day in the calendar";
    ASSERT_TRUE(x().click(main_, day.center().x(), day.center().y()));
    search(1, QStringLiteral("site-player-search-yesterday"));

    // Its row opens the player on its pictures (colour bars, not the
    // gate's ball); nothing sounds until the play key.
    firstRow_.setX(600);
    QImage still;
    const QString player = openPlayer(&still);
    ASSERT_FALSE(player.isEmpty()) << "no playback window";
    EXPECT_TRUE(showsColourBars(still, 500)) << "not Yard's recording";
    std::unique_ptr<QProcess> ear(site_->listen());
    ASSERT_TRUE(ear) << site_->error().toStdString();
    QByteArray heard;
    while (heard.size() < 16000 && ear->waitForReadyRead(30000))
        heard += ear->readAll();
    ASSERT_GE(heard.size(), 16000) << "the sound server's monitor gives nothing";
    EXPECT_FALSE(holdsTone(heard)) << "a tone before the play key";
    ASSERT_TRUE(x().click(player, 18, still.height() - 16));
    const QDeadlineTimer deadline(kWindowWait);
    heard.clear();
    while (!holdsTone(heard.right(8000)) && !deadline.hasExpired())
        if (ear->waitForReadyRead(1000))
            heard += ear->readAll();
    EXPECT_TRUE(holdsTone(heard.right(8000))) << "the operator hears no tone";
    EXPECT_TRUE(saveScreenshot(x().picture(player), QStringLiteral("site-player-sound")));
    ear->kill();
    ear->waitForFinished(30000);
}

// The time line's bars stand for the recordings: a click on one selects its
// row in the list, a double click opens it in the player at the moment
// under the pointer, here the middle of a recording of ten minutes.
TEST_F(PlayerSite, TheTimeLineSelectsARecordingAndOpensItWhereItIsDoubleClicked)
{
    // The day's scale gives ten minutes some seven pixels.
    if (QTime::currentTime() > QTime(23, 45))
        GTEST_SKIP() << "the recording would run into tomorrow's time line";
    ASSERT_FALSE(importOnASecondCamera(600, 1, false).isEmpty());
    ASSERT_TRUE(x().click(main_, 600, firstRow_.y() + 200));
    const ToolbarKeys keys = toolbarKeys(x().picture(main_));
    ASSERT_EQ(keys.keys.size(), 11);
    ASSERT_TRUE(x().click(main_, keys.keys[1].center().x(), keys.keys[1].center().y()));
    const QImage listed = pictureWhen(x(), main_, [&](const QImage& p) { return listRows(p) == 2; });
    ASSERT_EQ(listRows(listed), 2) << "the refreshed list does not show both recordings";
    EXPECT_TRUE(saveScreenshot(listed, QStringLiteral("site-player-timeline-list")));

    ASSERT_TRUE(x().click(main_, keys.keys[5].center().x(), keys.keys[5].center().y()));
    const QString line = x().waitForWindow(QStringLiteral("^Time line$"), pid_);
    ASSERT_FALSE(line.isEmpty()) << "no time line";
    EXPECT_EQ(text(windowProblems(x(), line)), "");
    // The gate's alarm red, the imported recording yellow.
    const auto bar = typeBar;
    const QImage bars = pictureWhen(x(), line, [&](const QImage& p) {
        return !bar(p, 0xFFFF0000).isNull() && !bar(p, 0xFFFFFF00).isNull();
    });
    EXPECT_TRUE(saveScreenshot(bars, QStringLiteral("site-player-timeline")));
    const QRect alarm = bar(bars, 0xFFFF0000), imported = bar(bars, 0xFFFFFF00);
    ASSERT_FALSE(alarm.isNull()) << "no bar of the gate's alarm";
    ASSERT_FALSE(imported.isNull()) << "no bar of the imported recording";
    EXPECT_GE(imported.width(), 5) << "ten minutes on the day's scale";

    // Each bar selects its own row of the list.
    // The middle of the list's selection band; -1 when none shows.
    const auto selectedRow = [&](const QImage& p) {
        int top = -1, y = firstRow_.y() - 20;
        for (; y < firstRow_.y() + 100; ++y) {
            int n = 0;
            for (int xx = 0; xx < p.width(); xx += 2)
                n += (p.pixel(xx, y) | 0xFF000000) == kHighlight;
            const bool band = n * 2 * 3 > p.width();
            if (band && top < 0)
                top = y;
            else if (!band && top >= 0)
                break;
        }
        return top < 0 ? -1 : (top + y) / 2;
    };
    // The list is behind the maximized time line: the operator brings the
    // main window up to look, then the time line again.
    // The list keeps its first row selected: each click moves the selection.
    int shown = selectedRow(listed);
    const auto select = [&](const QRect& b) {
        EXPECT_TRUE(x().activate(line));
        EXPECT_TRUE(x().click(line, b.center().x(), b.center().y()));
        EXPECT_TRUE(x().activate(main_));
        const int row = selectedRow(pictureWhen(x(), main_, [&](const QImage& p) {
            return selectedRow(p) >= 0 && selectedRow(p) != shown;
        }));
        shown = row;
        return row;
    };
    const int importedRow = select(imported), alarmRow = select(alarm);
    EXPECT_GE(alarmRow, 0) << "a click on the alarm's bar selects no row";
    EXPECT_GE(importedRow, 0) << "a click on the imported bar selects no row";
    EXPECT_NE(alarmRow, importedRow);
    EXPECT_TRUE(saveScreenshot(x().picture(main_), QStringLiteral("site-player-timeline-selected")));

    // A double click in the middle of the imported bar opens that recording
    // about halfway: the position bar filled to about its middle.
    ASSERT_TRUE(x().activate(line));
    ASSERT_TRUE(x().doubleClick(line, imported.center().x(), imported.center().y()));
    const QString player = x().waitForWindow(QStringLiteral("^Player$"), pid_);
    QStringList titles;
    for (const QString& w : x().windowsOf(pid_))
        titles << x().title(w);
    ASSERT_FALSE(player.isEmpty()) << "no playback window; windows: " << text(titles) << text(site_->faults());
    EXPECT_EQ(text(windowProblems(x(), player)), "");
    // The position bar, between the picture and the play keys, is filled
    // in the style's blue up to the position.
    const auto filled = [](const QImage& p) {
        int most = 0;
        for (int y = p.height() - 58; y < p.height() - 28; ++y) {
            int n = 0;
            for (int xx = 0; xx < p.width(); ++xx) {
                const QColor c = p.pixelColor(xx, y);
                n += c.blue() > 150 && c.blue() > c.red() + 60 && c.blue() > c.green() + 20;
            }
            most = std::max(most, n);
        }
        return double(most) / p.width();
    };
    const QImage opened = pictureWhen(x(), player, [&](const QImage& p) { return showsColourBars(p, 500) && filled(p) > 0.2; });
    EXPECT_TRUE(saveScreenshot(opened, QStringLiteral("site-player-timeline-opened")));
    EXPECT_TRUE(showsColourBars(opened, 500)) << "not the imported recording";
    EXPECT_GT(filled(opened), 0.2);
    EXPECT_LT(filled(opened), 0.8);
}

// A camera keeps two recordings on its own storage: pictures at 10 a second
// and H.264 at 25. The operator lists them in the edge storage window and
// fetches both; each comes into the list as a recording of the camera,
// stored at its own rate with its frames one period apart, in files the
// suite's service may keep, and the picture one plays. On the default and
// on the smallest screen.
struct PlayerScreen {
    const char* name;
    QSize size;
};
void PrintTo(const PlayerScreen& s, std::ostream* os) { *os << s.name; }

class PlayerSiteOnScreens : public PlayerSite, public ::testing::WithParamInterface<PlayerScreen> {
protected:
    void SetUp() override
    {
        screen_ = GetParam().size;
        PlayerSite::SetUp();
    }
    // The screenshot's name, with the screen's.
    static QString shot(const char* name) { return QStringLiteral("%1-%2").arg(QLatin1String(name), QLatin1String(GetParam().name)); }
};

TEST_P(PlayerSiteOnScreens, RecordingsFetchedFromACamerasOwnStorageAreListedAtTheirRatesAndPlay)
{
    const QString storage = site_->folder() + QStringLiteral("/door-storage");
    const QDateTime start = QDateTime::currentDateTime().addSecs(-600);
    const auto local = [](const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.000000+01:00")); };
    const struct {
        const char* id;
        const char* kind;
        const char* mime;
        int rate, seconds;
        int rectype, frames; // as stored
    } kept[] = {
        {"20261228_jpeg", "continuous", "image/jpeg", 10, 3, 1, 30},
        // The camera plays a second past the stop; the fetch ends with the
        // range.
        {"20261228_h264", "triggered", "video/x-h264", 25, 2, 2, 51},
    };
    QString list = QStringLiteral("<?xml version=\"1.0\"?><root><recordings>");
    for (const auto& k : kept)
        list += QStringLiteral("<recording diskid=\"SD_DISK\" recordingid=\"%1\" starttimelocal=\"%2\" stoptimelocal=\"%3\" "
                               "recordingtype=\"%4\" recordingstatus=\"completed\"><video mimetype=\"%5\" "
                               "framerate=\"%6:1\"/></recording>")
                    .arg(k.id, local(start), local(start.addSecs(k.seconds)), k.kind, k.mime)
                    .arg(k.rate);
    list += QStringLiteral("</recordings></root>");
    QDir().mkpath(storage);
    QFile listFile(storage + QStringLiteral("/list.xml"));
    ASSERT_TRUE(listFile.open(QIODevice::WriteOnly) && listFile.write(list.toUtf8()) > 0);
    listFile.close();
    mrv::test::PeerProcess peer;
    const int port = peer.start({"/usr/bin/python3", mrv::test::source("services/recording/camera/tests/rtsp_camera.py"),
                                 "--storage", storage.toStdString(), "--login", "viewer:Kept-0n-card"},
                                120000);
    ASSERT_GT(port, 0) << "the camera did not start";
    // The administrator adds the camera with its login and its recordings'
    // folder.
    const QString folder = site_->folder() + QStringLiteral("/door");
    ASSERT_TRUE(site_->makeServiceFolder(folder));
    const QString door = site_->addCamera(QStringLiteral("Door"), port, QStringLiteral("viewer"),
                                          QStringLiteral("Kept-0n-card"), {"--folder", folder});
    ASSERT_FALSE(door.isEmpty()) << site_->error().toStdString();

    // The wizard from its toolbar key.
    const QString wizard = openFromToolbar(7, QStringLiteral("^Edge storage$"));
    ASSERT_FALSE(wizard.isEmpty());
    // Its Back, Next and Cancel keys, right in the bottom row.
    const auto wizardKey = [&](int k) {
        const QImage p = x().picture(wizard);
        const QList<QRect> row = inkGroups(p, QRect(p.width() / 2, p.height() - 44, p.width() / 2 - 2, 40), 4);
        EXPECT_GE(row.size(), 3) << "no Back, Next and Cancel keys";
        return row.size() >= 3 ? QPoint(row[row.size() - 3 + k].center().x(), p.height() - 22) : QPoint();
    };
    // A list's first rows: a click into its empty part gives it the keys,
    // Home goes to the first row, Space ticks a row, Down goes on.
    const auto tickRows = [&](int rows) {
        const QImage p = x().picture(wizard);
        ASSERT_TRUE(x().click(wizard, p.width() / 2, 200));
        QStringList typed{QStringLiteral("Home"), QStringLiteral("space")};
        for (int i = 1; i < rows; ++i)
            typed << QStringLiteral("Down") << QStringLiteral("space");
        ASSERT_TRUE(x().keys(wizard, typed));
    };
    // The cameras by name: Door before Gate.
    tickRows(1);
    EXPECT_TRUE(saveScreenshot(x().picture(wizard), shot("site-player-edge-cameras")));
    // Next, once it can be pressed; the page it turns to in `shown`, once
    // `turned` holds of it.
    const auto next = [&](auto turned, QImage* shown) {
        const QPoint at = wizardKey(1);
        ASSERT_TRUE(x().click(wizard, at.x(), at.y()));
        *shown = pictureWhen(x(), wizard, turned);
    };
    // The camera's recordings under a header of their own, once it answered.
    const QImage cameras = x().picture(wizard);
    const QRect header(20, 20, 600, 18), recordingRows(30, 40, 300, 120);
    QImage recordings;
    next([&](const QImage& p) { return p.copy(header) != cameras.copy(header) && inkRows(p, recordingRows, 2).size() == 2; },
         &recordings);
    EXPECT_TRUE(saveScreenshot(recordings, shot("site-player-edge-recordings")));
    ASSERT_EQ(inkRows(recordings, recordingRows, 2).size(), 2) << "the camera's two recordings are not listed";
    tickRows(2);
    const QImage ticked = x().picture(wizard);
    QImage interval;
    next([&](const QImage& p) { return p.copy(header) != ticked.copy(header); }, &interval);
    EXPECT_TRUE(saveScreenshot(interval, shot("site-player-edge-interval")));
    const QStringList known = x().windowsOf(pid_);
    const QPoint download = wizardKey(1);
    ASSERT_TRUE(x().click(wizard, download.x(), download.y()));
    // The message that the downloads ended, over the wizard.
    const QString ended = waitFor(
        [&] {
            for (const QString& w : x().windowsOf(pid_))
                if (!known.contains(w) && x().title(w) == x().title(wizard))
                    return w;
            return QString();
        },
        [](const QString& w) { return !w.isEmpty(); });
    ASSERT_FALSE(ended.isEmpty()) << "no message at the end of the downloads: " << text(site_->faults());
    EXPECT_EQ(text(windowProblems(x(), ended)), "");
    screenshot(x(), ended, shot("site-player-edge-ended"));
    ASSERT_TRUE(x().keys(ended, {"Return"}));
    EXPECT_FALSE(waitFor([&] { return x().windowsOf(pid_).contains(ended); }, [](bool open) { return !open; }));
    // The log of the run, the Cancel key now the one that finishes.
    // (drawn again where the message was: light, as the rest of it)
    const QImage log = pictureWhen(x(), wizard, [](const QImage& p) {
        return qGray(p.pixel(p.width() / 2, p.height() / 2)) > 100 && qGray(p.pixel(p.width() / 2, p.height() - 4)) > 100;
    });
    EXPECT_TRUE(saveScreenshot(log, shot("site-player-edge-log")));
    const QPoint finish = wizardKey(2);
    ASSERT_TRUE(x().click(wizard, finish.x(), finish.y()));
    ASSERT_TRUE(x().waitForNoWindow(QStringLiteral("^Edge storage$"), pid_)) << "the window stays";

    // The list, reloaded, holds both beside the gate's alarm.
    const QImage listed = pictureWhen(x(), main_, [&](const QImage& p) { return listRows(p) == 3; });
    EXPECT_TRUE(saveScreenshot(listed, shot("site-player-edge-list")));
    ASSERT_EQ(listRows(listed), 3) << "the fetched recordings are not in the list";

    // Each stored as the camera kept it, at its own rate.
    const QStringList rows =
        QString::fromUtf8(site_->mrvtool({"db", "query", QStringLiteral("select rectype, frames, fr, nmx, whenexpired, "
                                                                        "endtime is not null, file from recs where "
                                                                        "camid = %1 order by id").arg(door)})
                              .out)
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
            .mid(1);
    ASSERT_EQ(rows.size(), 2) << text(rows);
    const QDateTime epoch(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC);
    const qint64 startTicks = epoch.msecsTo(QDateTime(start.date(), QTime(start.time().hour(), start.time().minute(),
                                                                            start.time().second()), Qt::UTC)) * 10000;
    for (int i = 0; i < 2; ++i) {
        const auto& k = kept[i];
        SCOPED_TRACE(k.id);
        const QStringList f = rows[i].split(QLatin1Char('\t'));
        EXPECT_EQ(f.mid(0, 6), (QStringList{QString::number(k.rectype), QString::number(k.frames),
                                            QStringLiteral("%1s").arg(k.rate), QStringLiteral("Edge Storage"),
                                            QStringLiteral("-1"), QStringLiteral("1")}));
        const QString file = f.value(6);
        EXPECT_TRUE(file.startsWith(folder + QLatin1Char('/'))) << file.toStdString();
        QMap<QString, QString> info;
        for (const QString& line : QString::fromUtf8(site_->mrvtool({"rec", "info", file}).out).split(QLatin1Char('\n')))
            info[line.section(QLatin1Char('='), 0, 0)] = line.section(QLatin1Char('='), 1);
        EXPECT_EQ(info.value(QStringLiteral("fps")), QString::number(k.rate));
        EXPECT_EQ(info.value(QStringLiteral("fps_unit")), QStringLiteral("s"));
        // The frames one period apart from the recording's start: the rate
        // as the frame times measure it.
        EXPECT_EQ(info.value(QStringLiteral("start")).toLongLong(), startTicks);
        EXPECT_EQ(info.value(QStringLiteral("end")).toLongLong() - info.value(QStringLiteral("start")).toLongLong(),
                  qint64(k.frames - 1) * 10000000 / k.rate);
    }
    // The operator's files, of the suite's group and open to it, so that
    // the service keeps and expires them.
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
    EXPECT_GE(files.size(), 6);
    for (const QFileInfo& f : files) {
        SCOPED_TRACE(f.fileName().toStdString());
        EXPECT_EQ(f.owner(), QString::fromLatin1(Site::kOperator));
        EXPECT_EQ(f.group(), QString::fromLatin1(Site::kOperatorGroup));
        const auto mode = f.permissions() & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                             QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                             QFile::WriteOther | QFile::ExeOther);
        EXPECT_EQ(mode, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    }

    // The pictures' recording, opened from its row (the list goes by id),
    // shows the camera's ball (light on black) and plays on.
    const int row = firstValue(site_->mrvtool({"db", "query", QStringLiteral("select count(*) from recs where id < "
                                                                             "(select min(id) from recs where camid = %1)")
                                                                  .arg(door)}))
                        .toInt();
    const QList<QRect> lines = listLines(listed);
    ASSERT_EQ(lines.size(), 3);
    firstRow_ = QPoint(600, lines.value(row).center().y());
    QImage still, playing;
    ASSERT_FALSE(openAndPlay(&still, &playing).isEmpty());
    EXPECT_TRUE(showsBall(still)) << "not the camera's pictures";
    EXPECT_TRUE(saveScreenshot(playing, shot("site-player-edge-playing")));
}

// A camera's alarm application keeps a clip of an alarm on the camera. The
// operator opens the camera alarm clips window from the toolbar, ticks the
// camera and downloads: the clip comes into the list as an alarm recording
// of the camera, its files in the installation's clip folder, the camera's
// store cleared; opened from its row it shows the camera's ball and plays.
// On the default and on the smallest screen.
TEST_P(PlayerSiteOnScreens, ACamerasAlarmClipIsDownloadedInTheAlarmClipsWindowAndPlays)
{
    const QString storage = site_->folder() + QStringLiteral("/porch-storage");
    QDir().mkpath(storage);
    mrv::test::PeerProcess peer;
    const int port = peer.start({"/usr/bin/python3", mrv::test::source("services/recording/camera/tests/rtsp_camera.py"),
                                 "--storage", storage.toStdString(), "--alarm-clip", "porch1", "--login",
                                 "viewer:Kept-0n-card"},
                                120000);
    ASSERT_GT(port, 0) << "the camera did not start";
    ASSERT_TRUE(QFileInfo::exists(storage + QStringLiteral("/stored/porch1.dat"))) << "the camera keeps no clip";
    const QString porch = site_->addCamera(QStringLiteral("Porch"), port, QStringLiteral("viewer"),
                                           QStringLiteral("Kept-0n-card"));
    ASSERT_FALSE(porch.isEmpty()) << site_->error().toStdString();

    // The alarm clips key opens the window, over the player and inside the
    // work area; it lists the cameras in the database's order, Gate (the
    // site's camera) first.
    const QString alarms = openFromToolbar(6, QStringLiteral("^Camera alarm clips$"));
    ASSERT_FALSE(alarms.isEmpty());
    const QRect outer = x().outerRect(alarms), owner = x().outerRect(main_);
    EXPECT_LE((outer.center() - owner.center()).manhattanLength(), 40) << "the window does not open over the player";
    const QImage opened = x().picture(alarms);
    EXPECT_TRUE(saveScreenshot(opened, shot("site-player-alarm-clips")));
    // A click into the list's empty part gives it the keys; Home goes to
    // Gate, Down to Porch, Space ticks it.
    ASSERT_TRUE(x().click(alarms, opened.width() / 2, opened.height() * 2 / 3));
    ASSERT_TRUE(x().keys(alarms, {"Home", "Down", "space"}));
    const QImage ticked = pictureWhen(x(), alarms, [&](const QImage& p) { return p != opened; });
    EXPECT_TRUE(saveScreenshot(ticked, shot("site-player-alarm-clips-ticked")));
    // Download and Cancel, right in the bottom row.
    const QList<QRect> bottom = inkGroups(ticked, QRect(ticked.width() / 2, ticked.height() - 34, ticked.width() / 2 - 2, 30), 4);
    ASSERT_GE(bottom.size(), 2) << "no Download and Cancel keys";
    const QPoint download = bottom[bottom.size() - 2].center();
    ASSERT_TRUE(x().click(alarms, download.x(), download.y()));

    // The clip becomes a recording of Porch; the window closes by itself
    // a moment after the download.
    const QString entered = QStringLiteral("select count(*) from recs where camid = %1").arg(porch);
    EXPECT_EQ(waitFor([&] { return firstValue(site_->mrvtool({"db", "query", entered})); },
                      [](const QString& n) { return n == QLatin1String("1"); }),
              QStringLiteral("1"))
        << "the clip was not entered: " << text(site_->faults());
    EXPECT_TRUE(x().waitForNoWindow(QStringLiteral("^Camera alarm clips$"), pid_)) << "the window stays";
    const QStringList row = QString::fromUtf8(site_->mrvtool({"db", "query", QStringLiteral("select rectype, frames, file "
                                                                                             "from recs where camid = %1")
                                                                                  .arg(porch)})
                                                  .out)
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                .value(1)
                                .split(QLatin1Char('\t'));
    ASSERT_EQ(row.size(), 3);
    EXPECT_EQ(row.mid(0, 2), (QStringList{"2", "25"})) << "not the camera's alarm clip of 25 pictures";
    const QString dat = row[2];
    EXPECT_EQ(dat, QDir(site_->home()).filePath(QStringLiteral("CamAlarms/%1/porch1.dat").arg(porch)));
    for (const QString& file : {dat, QString(dat).replace(QStringLiteral(".dat"), QStringLiteral(".hhh"))}) {
        SCOPED_TRACE(file.toStdString());
        const QString kept = file.endsWith(QLatin1String(".dat")) ? QStringLiteral("/stored/porch1.dat")
                                                                   : QStringLiteral("/stored/porch1.hhh");
        EXPECT_TRUE(QFileInfo::exists(file));
        EXPECT_EQ(QFileInfo(file).owner(), QString::fromLatin1(Site::kOperator));
        EXPECT_EQ(QFileInfo(file).group(), QString::fromLatin1(Site::kOperatorGroup));
        // The camera forgot the clip once it was a recording here.
        EXPECT_FALSE(QFileInfo::exists(storage + kept)) << "the camera's store was not cleared";
    }
    QFile listed(storage + QStringLiteral("/recordings.txt"));
    ASSERT_TRUE(listed.open(QIODevice::ReadOnly));
    EXPECT_EQ(listed.readAll(), QByteArray()) << "the camera still lists the clip";

    // The list shows it beside the gate's alarm (by start: the clip is the
    // later one).
    const QImage list = pictureWhen(x(), main_, [&](const QImage& p) { return listRows(p) == 2; });
    EXPECT_TRUE(saveScreenshot(list, shot("site-player-alarm-clips-list")));
    const QList<QRect> lines = listLines(list);
    ASSERT_EQ(lines.size(), 2) << "the clip is not in the list";
    const int before = firstValue(site_->mrvtool({"db", "query", QStringLiteral("select count(*) from recs where inittime < "
                                                                                "(select inittime from recs where camid = %1)")
                                                                     .arg(porch)}))
                           .toInt();
    firstRow_ = QPoint(600, lines.value(before).center().y());
    QImage still, playing;
    ASSERT_FALSE(openAndPlay(&still, &playing).isEmpty());
    EXPECT_TRUE(showsBall(still)) << "not the camera's pictures";
    EXPECT_TRUE(saveScreenshot(playing, shot("site-player-alarm-clips-playing")));
}

// The smart search's recording: grey, with a white block at the top right
// in frames 11 to 20 and 51 to 60 and one at the bottom left in frames 31
// to 40 (places in pixels of its 320 x 240 frames).
const QRect kZoneBlock(200, 40, 80, 80), kOtherBlock(20, 150, 80, 80);

// The smallest rectangle of the pixels of `area` that `is` takes.
template <class Is>
QRect pixelsWhere(const QImage& p, const QRect& area, Is is)
{
    QRect r;
    const QRect in = area.intersected(p.rect());
    for (int y = in.top(); y <= in.bottom(); ++y)
        for (int xx = in.left(); xx <= in.right(); ++xx)
            if (is(p.pixelColor(xx, y)))
                r |= QRect(xx, y, 1, 1);
    return r;
}

// The rows and columns of a window's picture that are mostly of what `is`
// takes (a key's edge may be too): where a picture of that ground lies;
// null where none is.
template <class Is>
QRect areaWhere(const QImage& p, Is is)
{
    QRect r;
    for (int y = 0; y < p.height(); y += 2)
        for (int xx = 0; xx < p.width(); xx += 2)
            if (is(p.pixelColor(xx, y)))
                r |= QRect(xx, y, 1, 1);
    int left = r.left(), right = r.right(), top = r.top(), bottom = r.bottom();
    const auto count = [&](const QRect& line) {
        int n = 0;
        for (int y = line.top(); y <= line.bottom(); ++y)
            for (int xx = line.left(); xx <= line.right(); ++xx)
                n += is(p.pixelColor(xx, y));
        return n;
    };
    const auto column = [&](int xx) { return count(QRect(xx, r.top(), 1, r.height())) * 2 > r.height(); };
    const auto row = [&](int y) { return count(QRect(r.left(), y, r.width(), 1)) * 2 > r.width(); };
    while (left < right && !column(left))
        ++left;
    while (right > left && !column(right))
        --right;
    while (top < bottom && !row(top))
        ++top;
    while (bottom > top && !row(bottom))
        --bottom;
    return r.isNull() ? r : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The smart search window's tool column left of the information strip
// (black, the 29 rows over the picture `pic`, which lies in the middle of
// its place): its keys from the top, the zone key first, the search key
// second (the delete key's dash is thin); `column` gets the strip's left,
// where the playback keys begin too.
QList<QRect> smartSearchTools(const QImage& p, const QRect& pic, int* column)
{
    // The strip's first black run long enough not to be a key's ink.
    const int strip = pic.top() - 15;
    const auto black = [&](int xx) {
        for (int k = xx; k < xx + 16; ++k)
            if (k >= p.width() || qGray(p.pixel(k, strip)) > 20)
                return false;
        return true;
    };
    int left = 0;
    while (left < pic.left() && !black(left))
        ++left;
    *column = left;
    QList<QRect> tools;
    for (const QRect& r : inkRows(p, QRect(0, pic.top() - 29, left, pic.height()), 4))
        if (r.height() >= 8)
            tools << r;
    return tools;
}

// A press of the left button at `from` of the window, moved to `to` and let
// go there: a drag, the pointer left at its end.
void drag(const XDisplay& x, const QString& window, QPoint from, QPoint to)
{
    const QPoint half = (from + to) / 2;
    const auto at = [&](QPoint p) { return QStringList{"mousemove", "--window", window, QString::number(p.x()), QString::number(p.y())}; };
    EXPECT_EQ(x.tool(QStringLiteral("xdotool"),
                     at(from) + QStringList{"mousedown", "1"} + at(half) + at(to) + QStringList{"mouseup", "1"})
                  .exitCode,
              0);
}

// Over the recording where a block shows twice at the top right and once
// at the bottom left, the operator lays a zone over the top right with the
// mouse (the zone key, then a drag of the zone and of its corner) and runs
// the search: the result bar shows the block's two appearances as hits and
// not the other block's; the next-hit key shows the first, then the
// second, each with the block in the picture, and the previous-hit key goes
// back to the end of the first. On the default and on the smallest screen.
TEST_P(PlayerSiteOnScreens, ASmartSearchZoneLaidOverABlockFindsItsAppearancesAndStepsToThem)
{
    const QString source = QStringLiteral(
        "color=c=0x606060:size=320x240:rate=10,"
        "drawbox=x=%1:y=%2:w=%3:h=%4:color=white:t=fill:enable='between(n,10,19)+between(n,50,59)',"
        "drawbox=x=%5:y=%6:w=%7:h=%8:color=white:t=fill:enable='between(n,30,39)'")
                                .arg(kZoneBlock.x()).arg(kZoneBlock.y()).arg(kZoneBlock.width()).arg(kZoneBlock.height())
                                .arg(kOtherBlock.x()).arg(kOtherBlock.y()).arg(kOtherBlock.width()).arg(kOtherBlock.height());
    ASSERT_FALSE(importOnASecondCamera(8, 10, false, source).isEmpty());
    const ToolbarKeys keys = toolbarKeys(x().picture(main_));
    ASSERT_EQ(keys.keys.size(), 11);
    ASSERT_TRUE(x().click(main_, keys.keys[1].center().x(), keys.keys[1].center().y()));
    const QImage listed = pictureWhen(x(), main_, [&](const QImage& p) { return listRows(p) == 2; });
    ASSERT_EQ(listRows(listed), 2) << "the refreshed list does not show both recordings";
    // The list goes by the rows' order: the imported recording second.
    QList<QRect> rows;
    for (const QRect& r : inkRows(listed, QRect(320, firstRow_.y() - 12, 480, 200), 2))
        if (r.height() >= 6)
            rows << r;
    ASSERT_GE(rows.size(), 2);
    firstRow_.setY(rows[1].center().y());
    QImage still;
    const QString player = openPlayer(&still);
    ASSERT_FALSE(player.isEmpty()) << "no playback window";

    // The play-mode bar's last key (its caption's end) hands the recording
    // to the smart search.
    const QList<QRect> modes = inkGroups(still, QRect(0, 0, still.width(), 40), 2);
    ASSERT_GE(modes.size(), 3) << "no play-mode keys";
    ASSERT_TRUE(x().click(player, modes.last().center().x(), modes.last().center().y()));
    const QString search = x().waitForWindow(QStringLiteral("^Smart search$"), pid_);
    ASSERT_FALSE(search.isEmpty()) << "no smart search window" << text(site_->faults());
    EXPECT_EQ(text(windowProblems(x(), search)), "");
    // The picture: the recording's grey (no block in its first frame).
    const auto grey = [](const QColor& c) {
        return std::abs(c.red() - 96) <= 8 && std::abs(c.green() - 96) <= 8 && std::abs(c.blue() - 96) <= 8;
    };
    const auto pictureIn = [&](const QImage& p) { return areaWhere(p, grey); };
    const QImage first = pictureWhen(x(), search, [&](const QImage& p) { return pictureIn(p).width() > p.width() / 2; });
    const QRect pic = pictureIn(first);
    ASSERT_GT(pic.width(), first.width() / 2) << "the smart search window shows no picture";
    const auto inWindow = [&](const QRect& r) {
        return QRect(pic.x() + r.x() * pic.width() / 320, pic.y() + r.y() * pic.height() / 240,
                     r.width() * pic.width() / 320, r.height() * pic.height() / 240);
    };
    const QRect block = inWindow(kZoneBlock);
    // White shows through a zone too (150/255 of it over the zone's blue).
    const auto blockShown = [&](const QImage& p) {
        const QRect white = pixelsWhere(p, block, [](const QColor& c) { return qGray(c.rgb()) > 200; });
        return white.width() * 2 > block.width() && white.height() * 2 > block.height();
    };
    EXPECT_FALSE(blockShown(first)) << "the first frame shows the block";

    // The zone key heads the tool column left of the picture, the search
    // key second after it; the zone comes up in the middle of the picture,
    // tinted blue over the grey.
    int keysLeft = 0;
    const QList<QRect> tools = smartSearchTools(first, pic, &keysLeft);
    ASSERT_GE(tools.size(), 2) << "no zone and search keys";
    const auto tinted = [](const QColor& c) {
        return std::abs(c.red() - (96 * 150 + 192 * 105) / 255) <= 12 &&
               std::abs(c.blue() - (96 * 150 + 255 * 105) / 255) <= 12 && c.blue() > c.red() + 12;
    };
    const auto zoneIn = [&](const QImage& p) { return pixelsWhere(p, pic, tinted); };
    ASSERT_TRUE(x().click(search, tools[0].center().x(), tools[0].center().y()));
    QImage shown = pictureWhen(x(), search, [&](const QImage& p) { return !zoneIn(p).isNull(); });
    const QRect added = zoneIn(shown);
    EXPECT_TRUE(saveScreenshot(shown, shot("site-player-zone-added")));
    ASSERT_FALSE(added.isNull()) << "no zone after a click on the zone key";
    EXPECT_LE((added.center() - pic.center()).manhattanLength(), 8) << "the zone is not in the middle";
    // Dragged by its middle to the block's corner, then by its lower right
    // corner (inside the sizing border) to the block's: the zone is the
    // block's.
    drag(x(), search, added.center(), added.center() + block.topLeft() - added.topLeft());
    shown = pictureWhen(x(), search, [&](const QImage& p) { return zoneIn(p).topLeft() != added.topLeft(); });
    const QRect moved = zoneIn(shown);
    EXPECT_LE((moved.topLeft() - block.topLeft()).manhattanLength(), 4) << "the zone did not go where it was dragged";
    drag(x(), search, moved.bottomRight() - QPoint(3, 3), block.bottomRight() - QPoint(3, 3));
    shown = pictureWhen(x(), search, [&](const QImage& p) { return zoneIn(p).size() != moved.size(); });
    const QRect zone = zoneIn(shown);
    EXPECT_LE((zone.topLeft() - block.topLeft()).manhattanLength(), 4);
    EXPECT_LE((zone.bottomRight() - block.bottomRight()).manhattanLength(), 6) << "the zone was not sized to the block";
    EXPECT_TRUE(saveScreenshot(shown, shot("site-player-zone-laid")));

    // The search key: the result bar at the foot
    // shows the hits in red, one column a frame.
    const int barTop = first.height() - 23 - 129;
    const double perFrame = (first.width() - 32 - 2) / 80.0;
    const auto frameAt = [&](int xx) { return int(std::lround((xx - 17) / perFrame)); };
    const auto columns = [&](const QImage& p, QRgb colour, int least) {
        QList<int> found;
        for (int xx = 17; xx < p.width() - 17; ++xx) {
            int n = 0;
            for (int y = barTop + 17; y < barTop + 127; ++y)
                n += (p.pixel(xx, y) | 0xFF000000) == colour;
            if (n >= least)
                found << xx;
        }
        return found;
    };
    // The runs of hits as first and last frame (counted from 0).
    const auto hits = [&](const QImage& p) {
        QList<QPair<int, int>> runs;
        for (int xx : columns(p, 0xFFFF0000, 1)) {
            const int f = frameAt(xx);
            if (runs.isEmpty() || f > runs.last().second + 1)
                runs.append({f, f});
            else
                runs.last().second = f;
        }
        return runs;
    };
    const QStringList before = x().windowsOf(pid_);
    ASSERT_TRUE(x().click(search, tools[1].center().x(), tools[1].center().y()));
    // Its progress window, when it shows long enough to be seen.
    const QString progress = waitFor(
        [&] {
            for (const QString& w : x().windowsOf(pid_))
                if (!before.contains(w))
                    return w;
            return hits(x().picture(search)).isEmpty() ? QString() : QStringLiteral("done");
        },
        [](const QString& w) { return !w.isEmpty(); });
    if (!progress.isEmpty() && progress != QLatin1String("done")) {
        const QRect outer = x().outerRect(progress);
        if (!outer.isNull()) {
            EXPECT_TRUE(x().workArea().contains(outer)) << "the progress window runs out of the work area";
        }
        // It may be gone by now.
        if (const QImage seen = x().picture(progress); !seen.isNull()) {
            EXPECT_TRUE(saveScreenshot(seen, shot("site-player-zone-progress")));
        }
    }
    const QImage found = pictureWhen(x(), search, [&](const QImage& p) { return hits(p).size() >= 2; });
    EXPECT_TRUE(saveScreenshot(found, shot("site-player-zone-hits")));
    const QList<QPair<int, int>> runs = hits(found);
    std::string listedRuns;
    for (const auto& r : runs)
        listedRuns += " " + std::to_string(r.first) + "-" + std::to_string(r.second);
    ASSERT_EQ(runs.size(), 2) << "hits at frames" << listedRuns;
    EXPECT_NEAR(runs[0].first, 10, 1) << listedRuns;
    EXPECT_LT(runs[0].second, 30) << "the other block counts:" << listedRuns;
    EXPECT_NEAR(runs[1].first, 50, 1) << listedRuns;

    // The previous-hit and next-hit keys, the first narrow pictures (arrows)
    // after the play keys: each moves the position line (blue) and shows its frame.
    // (Right of the tool column: the picture, keeping its shape, may stand
    // further right.)
    QList<QRect> playKeys;
    for (const QRect& r : inkGroups(found, QRect(keysLeft, barTop - 32, found.width() - keysLeft, 32), 4))
        if (r.width() >= 8 && r.width() <= 12) // not the pause key's bars
            playKeys << r;
    ASSERT_GE(playKeys.size(), 2) << "no previous-hit and next-hit keys";
    const auto position = [&](const QImage& p) {
        const QList<int> line = columns(p, 0xFF0000FF, 60);
        return line.isEmpty() ? -1 : frameAt(line.first());
    };
    int at = position(found);
    const auto step = [&](int key, const QString& name) {
        EXPECT_TRUE(x().click(search, playKeys[key].center().x(), playKeys[key].center().y()));
        const QImage p = pictureWhen(x(), search, [&](const QImage& now) { return position(now) != at; });
        EXPECT_TRUE(saveScreenshot(p, name));
        at = position(p);
        return p;
    };
    const QImage firstHit = step(1, shot("site-player-zone-first-hit"));
    EXPECT_NEAR(at, runs[0].first, 1);
    EXPECT_TRUE(blockShown(firstHit)) << "the first hit's frame shows no block";
    const QImage secondHit = step(1, shot("site-player-zone-second-hit"));
    EXPECT_NEAR(at, runs[1].first, 1);
    EXPECT_TRUE(blockShown(secondHit)) << "the second hit's frame shows no block";
    EXPECT_NE(secondHit.copy(QRect(keysLeft, pic.top() - 29, secondHit.width() - keysLeft, 29)),
              firstHit.copy(QRect(keysLeft, pic.top() - 29, firstHit.width() - keysLeft, 29)))
        << "the frame time stays";
    step(0, shot("site-player-zone-back"));
    EXPECT_NEAR(at, runs[0].second, 1) << "the previous-hit key does not go back to the first run's end";
}

// On the smallest screen, the files the operator saves and the pictures of
// the gate's alarm (the camera's ball, recorded now): a frame saved from the
// playback window and a span exported from the navigator, each named
// without an extension, are written in her home with their type's; the
// smart search shows the ball round and its search over a zone laid on the
// ball finds it moving; the time line shows the alarm on each of its
// scales, the day numbers of the month over their columns.
class PlayerSiteSmallScreen : public PlayerSite {
protected:
    void SetUp() override
    {
        screen_ = QSize(1024, 768);
        PlayerSite::SetUp();
    }
};

TEST_F(PlayerSiteSmallScreen, SavedFilesTakeTheirTypeTheBallStaysRoundAndTheTimeLineShowsNowOnEachScale)
{
    const QString home = site_->folder() + QStringLiteral("/operator");
    QImage still;
    const QString player = openPlayer(&still);
    ASSERT_FALSE(player.isEmpty()) << "no playback window";

    // Save frame, the second key of the bar under the play modes.
    QList<QRect> frameKeys;
    for (const QRect& r : inkGroups(still, QRect(0, 42, timeBox(still).left() - 8, 22), 3))
        if (r.width() >= 8)
            frameKeys << r;
    ASSERT_GE(frameKeys.size(), 2) << "no print and save keys";
    const QStringList known = x().windowsOf(pid_);
    ASSERT_TRUE(x().click(player, frameKeys[1].center().x(), frameKeys[1].center().y()));
    const QString save = newWindow(x(), pid_, known);
    ASSERT_FALSE(save.isEmpty()) << "no save dialog";
    EXPECT_EQ(text(windowProblems(x(), save)), "");
    screenshot(x(), save, QStringLiteral("site-player-save-frame"));
    ASSERT_TRUE(x().keys(save, {"ctrl+a"}));
    ASSERT_TRUE(x().type(save, QStringLiteral("frame1")));
    ASSERT_TRUE(x().keys(save, {"Return"}));
    const QStringList frames = waitFor([&] { return QDir(home).entryList({QStringLiteral("frame1*")}, QDir::Files); },
                                       [](const QStringList& names) { return !names.isEmpty(); });
    ASSERT_EQ(frames.size(), 1) << text(frames) << text(site_->faults());
    EXPECT_TRUE(frames[0] == QLatin1String("frame1.bmp") || frames[0] == QLatin1String("frame1.jpg")) << text(frames);
    EXPECT_EQ(QFileInfo(home + QLatin1Char('/') + frames[0]).owner(), QString::fromLatin1(Site::kOperator));

    const int span = markSpanInTheNavigator(player, still);
    ASSERT_GT(span, 0);
    const QString avi = exportSpan(2, QStringLiteral("exp1"), QStringLiteral("exp1.AVI"));
    ASSERT_FALSE(avi.isEmpty());
    EXPECT_EQ(decodedFrames(avi), span);
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/exp1")));

    // The navigator's play-mode bar's last key hands the recording to the
    // smart search: the ball, light on the camera's black, as round there.
    const QImage navigator = x().picture(nav_);
    const QList<QRect> modes = inkGroups(navigator, QRect(0, 0, navigator.width(), 40), 2);
    ASSERT_GE(modes.size(), 3) << "no play-mode keys";
    ASSERT_TRUE(x().click(nav_, modes.last().center().x(), modes.last().center().y()));
    const QString search = x().waitForWindow(QStringLiteral("^Smart search$"), pid_);
    ASSERT_FALSE(search.isEmpty()) << "no smart search window" << text(site_->faults());
    EXPECT_EQ(text(windowProblems(x(), search)), "");
    // The picture: the black between the information strip (29 rows,
    // black too, under the play modes' 42) and the playback keys (32 rows
    // over the result bar's 129 and the status bar's 23).
    const auto black = [](const QColor& c) { return qGray(c.rgb()) < 40; };
    const auto light = [](const QColor& c) { return qGray(c.rgb()) > 160; };
    const auto pictureIn = [&](const QImage& p) {
        return areaWhere(p, black) & QRect(0, 42 + 29, p.width(), p.height() - 42 - 29 - 32 - 129 - 23);
    };
    const QImage first = pictureWhen(x(), search, [&](const QImage& p) {
        const QRect pic = pictureIn(p);
        return pic.width() > p.width() / 3 && pixelsWhere(p, pic, light).width() > 10;
    });
    EXPECT_TRUE(saveScreenshot(first, QStringLiteral("site-player-round-ball")));
    const QRect pic = pictureIn(first);
    ASSERT_GT(pic.width(), first.width() / 3) << "the smart search window shows no picture";
    const QRect ball = pixelsWhere(first, pic, light);
    ASSERT_GT(ball.width(), 10) << "no ball";
    EXPECT_LE(std::abs(ball.width() - ball.height()), std::max(3, ball.width() / 10))
        << "the ball is " << ball.width() << " x " << ball.height();

    // A zone from the zone key, dragged by its middle onto the ball; the
    // search key: the ball's moves give results on the bar, which turn red
    // (hits) once the threshold's handle is dragged down to the bar's foot.
    int keysLeft = 0;
    const QList<QRect> tools = smartSearchTools(first, pic, &keysLeft);
    ASSERT_GE(tools.size(), 2) << "no zone and search keys";
    const auto tinted = [](const QColor& c) { return c.blue() > c.red() + 12 && c.blue() > 60; };
    ASSERT_TRUE(x().click(search, tools[0].center().x(), tools[0].center().y()));
    QImage shown = pictureWhen(x(), search, [&](const QImage& p) { return !pixelsWhere(p, pic, tinted).isNull(); });
    const QRect added = pixelsWhere(shown, pic, tinted);
    ASSERT_FALSE(added.isNull()) << "no zone after a click on the zone key";
    drag(x(), search, added.center(), ball.center());
    shown = pictureWhen(x(), search, [&](const QImage& p) { return pixelsWhere(p, pic, tinted).center() != added.center(); });
    const int barTop = first.height() - 23 - 129;
    const QRect graph(17, barTop + 17, first.width() - 34, 110);
    const auto red = [](const QColor& c) { return (c.rgb() | 0xFF000000) == 0xFFFF0000; };
    // Done once the bar shows again, its threshold line (orange) over the
    // results (black columns); the window shows black while it searches.
    const auto ink = [](const QColor& c) { return qGray(c.rgb()) < 40; };
    const auto orange = [](const QColor& c) { return (c.rgb() | 0xFF000000) == 0xFFFF8000; };
    ASSERT_TRUE(x().click(search, tools[1].center().x(), tools[1].center().y()));
    const QImage results = pictureWhen(x(), search, [&](const QImage& p) {
        return !pixelsWhere(p, graph, orange).isNull() && pixelsWhere(p, graph, ink).width() > 20;
    });
    EXPECT_TRUE(saveScreenshot(results, QStringLiteral("site-player-round-ball-results")));
    const QRect threshold = pixelsWhere(results, graph, orange);
    ASSERT_FALSE(threshold.isNull()) << "no threshold line";
    drag(x(), search, QPoint(8, threshold.center().y()), QPoint(8, barTop + 129 - 10));
    const QImage found = pictureWhen(x(), search, [&](const QImage& p) { return !pixelsWhere(p, graph, red).isNull(); });
    EXPECT_TRUE(saveScreenshot(found, QStringLiteral("site-player-round-ball-hits")));
    EXPECT_FALSE(pixelsWhere(found, graph, red).isNull()) << "the search finds no hit";

    // The time line on each scale: the alarm's red bar on the day it opens
    // on, on the quarter of the day that holds it (six hours from midnight
    // on, then the next key), the day again, the week and the month.
    ASSERT_TRUE(x().activate(main_));
    const QString line = openFromToolbar(5, QStringLiteral("^Time line$"));
    ASSERT_FALSE(line.isEmpty());
    QImage bars;
    const auto alarmShown = [&](const QString& name) {
        const QImage before = bars;
        bars = pictureWhen(x(), line, [&](const QImage& p) { return p != before && !typeBar(p, 0xFFFF0000).isNull(); });
        EXPECT_TRUE(saveScreenshot(bars, name));
        EXPECT_FALSE(typeBar(bars, 0xFFFF0000).isNull()) << "no bar of the gate's alarm: " << name.toStdString();
    };
    alarmShown(QStringLiteral("site-player-timeline-day"));
    const QList<QRect> lineKeys = timeLineKeys(bars);
    ASSERT_EQ(lineKeys.size(), 6) << "the time line's span and scale keys";
    const auto lineKey = [&](int k) { ASSERT_TRUE(x().click(line, lineKeys[k].center().x(), lineKeys[k].center().y())); };
    sixHoursOfTheAlarm(line, lineKeys);
    alarmShown(QStringLiteral("site-player-timeline-6hours"));
    lineKey(3);
    alarmShown(QStringLiteral("site-player-timeline-day-again"));
    lineKey(4);
    alarmShown(QStringLiteral("site-player-timeline-week"));
    lineKey(5);
    alarmShown(QStringLiteral("site-player-timeline-month"));

    // The month's day numbers, each in the middle of its column of the
    // graph (grid lines below the rows), the last beside the scroll bar.
    int rowLine = 0; // the first camera row's line, 9 rows below the graph's top
    while (rowLine < bars.height() && (bars.pixel(225, rowLine) | 0xFF000000) != 0xFFC0C0C0)
        ++rowLine;
    ASSERT_LT(rowLine, bars.height()) << "no camera row";
    QList<int> columns;
    for (int xx = 225; xx < bars.width(); ++xx)
        if ((bars.pixel(xx, bars.height() - 4) | 0xFF000000) == 0xFFF0F0F0)
            columns << xx;
    ASSERT_GE(columns.size(), 28) << "no grid of the month's days";
    const double step = double(columns.last() - columns.first()) / (columns.size() - 1);
    columns << int(std::lround(columns.last() + step));
    QList<QRect> days;
    for (const QRect& r : inkGroups(bars, QRect(225, rowLine - 9 - 20, columns.last() - 225, 16), 6))
        days << r;
    ASSERT_EQ(days.size(), columns.size() - 1) << "day numbers over the month's columns";
    for (int k = 0; k < days.size(); ++k)
        EXPECT_NEAR(days[k].center().x(), (columns[k] + columns[k + 1]) / 2.0, 3) << "day " << k + 1;
}

// The publishing service of the site, installed and started as the
// administrator sets one up for remote players, serving the recording
// folder on the site's publishing port with the channel password `password`.
// Empty, or what failed.
QString publish(Site& site, const QString& folder, const QString& password)
{
    const int port = site.port("PUBPORT");
    const QString home = site.home();
    QFile config(home + QStringLiteral("/config.ini"));
    if (!config.open(QIODevice::Append))
        return QStringLiteral("config.ini: ") + config.errorString();
    config.write(QStringLiteral("\n[Publishing]\nFolder1=%1\n").arg(folder).toUtf8());
    config.close();
    const ToolRun pub = site.mrvtool({"pubpwd", "--db", home + QStringLiteral("/vureda.ddd"), "-"}, password.toUtf8() + '\n');
    if (pub.exitCode != 0)
        return QString::fromLocal8Bit(pub.err);
    if (!site.installService(QStringLiteral("lindqvar")) || !site.startService(QStringLiteral("lindqvar")))
        return site.error();
    const bool listening = waitFor(
        [&] {
            QTcpSocket s;
            s.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
            return s.waitForConnected(2000);
        },
        [](bool up) { return up; });
    return listening ? QString() : QStringLiteral("the publishing service does not listen: ") + site.faults().join('\n');
}

// The operator adds the site's publishing service in the remote-server
// window (its name, address, port and password typed, saved with its
// password); the player that opens on it lists the site's recordings
// through the service, and the alarm's recording opened there shows the
// same frame at the same time as the player here shows it. On the default
// and on the smallest screen.
TEST_P(PlayerSiteOnScreens, ARemoteServerAddedInItsWindowListsAndPlaysTheSitesRecordings)
{
    const int port = site_->port("PUBPORT");
    const QString password = QStringLiteral("Gate-7x");
    const QString published = publish(*site_, camera_->recordings(), password);
    ASSERT_TRUE(published.isEmpty()) << published.toStdString();

    // The recording's first frame as the player here shows it.
    QImage here;
    const QString local = openPlayer(&here);
    ASSERT_FALSE(local.isEmpty()) << "no playback window";
    const QRect frame(0, 40, here.width(), here.height() - 40 - 62); // the frame time and the picture
    ASSERT_TRUE(x().clickCloseBox(local));
    ASSERT_TRUE(x().waitForNoWindow(QStringLiteral("^Player$"), pid_));

    // The server key opens the remote-server window.
    const ToolbarKeys keys = toolbarKeys(x().picture(main_));
    ASSERT_EQ(keys.keys.size(), 11);
    ASSERT_TRUE(x().click(main_, keys.keys[8].center().x(), keys.keys[8].center().y()));
    const QString servers = x().waitForWindow(QStringLiteral("^Remote servers$"), pid_);
    ASSERT_FALSE(servers.isEmpty()) << "no remote-server window";
    EXPECT_EQ(text(windowProblems(x(), servers)), "");
    const QImage empty = x().picture(servers);
    EXPECT_TRUE(saveScreenshot(empty, shot("site-player-servers")));
    // Its white boxes, from the top: the list of saved servers, then the
    // name, address, port and password fields, which Tab goes through.
    QList<QPair<int, int>> boxes;
    for (int y = 0, run = 0; y < empty.height(); ++y) {
        run = (empty.pixel(empty.width() * 3 / 4, y) | 0xFF000000) == 0xFFFFFFFF ? run + 1 : 0;
        if (run == 1)
            boxes.append({y, y});
        else if (run > 1)
            boxes.last().second = y;
    }
    ASSERT_GE(boxes.size(), 5) << "no list and fields";
    ASSERT_TRUE(x().click(servers, empty.width() * 3 / 4, (boxes[1].first + boxes[1].second) / 2));
    ASSERT_TRUE(x().type(servers, QStringLiteral("Site")));
    ASSERT_TRUE(x().keys(servers, {"Tab"}));
    ASSERT_TRUE(x().type(servers, QStringLiteral("127.0.0.1")));
    ASSERT_TRUE(x().keys(servers, {"Tab", "ctrl+a"}));
    ASSERT_TRUE(x().type(servers, QString::number(port)));
    ASSERT_TRUE(x().keys(servers, {"Tab"}));
    ASSERT_TRUE(x().type(servers, password));
    EXPECT_TRUE(saveScreenshot(x().picture(servers), shot("site-player-servers-typed")));
    // Return accepts; the window asks whether to keep the server, then its
    // password: Return takes Yes to both.
    QStringList answered = x().windowsOf(pid_);
    ASSERT_TRUE(x().keys(servers, {"Return"}));
    for (int question = 1; question <= 2; ++question) {
        const QString asked = newWindow(x(), pid_, answered);
        ASSERT_FALSE(asked.isEmpty()) << "no question " << question;
        answered << asked;
        EXPECT_EQ(text(windowProblems(x(), asked)), "");
        screenshot(x(), asked, shot("site-player-servers-asked-%1").arg(question));
        ASSERT_TRUE(x().keys(asked, {"Return"}));
    }
    // Kept with its password protected, not as typed.
    const ToolRun kept = site_->mrvtool({"db", "query", "select server, url, port, pwd from rmtsrvrs"});
    const QStringList row = QString::fromUtf8(kept.out).split('\n', Qt::SkipEmptyParts).value(1).split('\t');
    ASSERT_EQ(row.size(), 4) << kept.out.toStdString();
    EXPECT_EQ(row.mid(0, 3), (QStringList{"Site", "127.0.0.1", QString::number(port)}));
    EXPECT_FALSE(row[3].isEmpty()) << "no password kept";
    EXPECT_FALSE(row[3].contains(password)) << "the password is kept as typed";

    // The player on the server: its list shows the site's recording; opened,
    // it shows the frame the player here showed.
    const QString remote = x().waitForWindow(QStringLiteral("^Recording player - 127\\.0\\.0\\.1$"));
    ASSERT_FALSE(remote.isEmpty()) << "no player on the remote server" << text(site_->faults());
    EXPECT_EQ(text(windowProblems(x(), remote)), "");
    const QImage listed = pictureWhen(x(), remote, [&](const QImage& p) { return listRows(p) == 1; });
    EXPECT_EQ(listRows(listed), 1) << "the remote list does not show the alarm's recording";
    EXPECT_TRUE(saveScreenshot(listed, shot("site-player-remote-list")));
    QImage there;
    const QString player = openPlayer(&there, remote);
    ASSERT_FALSE(player.isEmpty()) << "no playback window on the remote server" << text(site_->faults());
    const QImage same = pictureWhen(x(), player, [&](const QImage& p) { return p.copy(frame) == here.copy(frame); });
    EXPECT_TRUE(saveScreenshot(same, shot("site-player-remote-player")));
    EXPECT_EQ(same.copy(frame), here.copy(frame)) << "the remote frame differs from the frame here";
    ASSERT_TRUE(x().clickCloseBox(remote));
    EXPECT_TRUE(x().waitForNoWindow(QStringLiteral("^Recording player - 127\\.0\\.0\\.1$")));
}

INSTANTIATE_TEST_SUITE_P(Screens, PlayerSiteOnScreens,
                         ::testing::Values(PlayerScreen{"1280", QSize(1280, 800)}, PlayerScreen{"1024", QSize(1024, 768)}),
                         [](const ::testing::TestParamInfo<PlayerScreen>& info) { return std::string(info.param.name); });

// A second operator on the site: user login is on, and the administrator
// made the suite user "anna" with the player's rights (recordings of every
// type listed and opened, import, the alarm clips), the camera Dock kept
// from her by its own privilege row. Dock holds a recording of each type
// (on demand, scheduled, alarm, imported), Gate its alarm's; an event of
// each camera, "Door ...", lies within each of their recordings.
class PlayerSiteSecondOperator : public PlayerSiteOnScreens {
protected:
    void beforePlayer() override
    {
        dock_ = importOnASecondCamera(10, 10, false, {}, QStringLiteral("Dock"));
        ASSERT_FALSE(dock_.isEmpty());
        const auto admin = [&](const QStringList& arguments, const QByteArray& input = {}) {
            const ToolRun r = site_->mrvtool(arguments, input);
            EXPECT_EQ(r.exitCode, 0) << arguments.join(' ').toStdString() << ": " << r.err.toStdString();
            return r.exitCode == 0;
        };
        for (int type : {0, 1, 2})
            ASSERT_TRUE(admin({"db", "exec",
                               QStringLiteral("insert into recs (id,camid,rectype,inittime,endtime,duration,cadtime,fr,"
                                              "frames,file,wm,rs,nmx,lock,alarmid,whenexpired) select (select max(id) "
                                              "from recs)+1,camid,%1,inittime,endtime,duration,cadtime,fr,frames,file,"
                                              "wm,rs,nmx,lock,alarmid,whenexpired from recs where camid=%2 and rectype=3")
                                   .arg(type)
                                   .arg(dock_)}));
        ASSERT_EQ(firstValue(site_->mrvtool({"db", "query", "select count(*) from recs"})), QStringLiteral("5"));
        for (const auto& [camera, type] : {std::pair{camera_->camera(), 2}, std::pair{dock_, 3}})
            ASSERT_TRUE(admin({"db", "exec",
                               QStringLiteral("insert into events (camid,eventdate,txt) select camid,(inittime+endtime)/2,"
                                              "'Door of '||camid from recs where camid=%1 and rectype=%2")
                                   .arg(camera)
                                   .arg(type)}));
        user_ = QStringLiteral("anna");
        userPassword_ = QStringLiteral("Anna-passw0rd!!");
        // Listed (bits 6 and 22), every type (7 to 10), import (11), the
        // alarm clips (13), opened (29).
        const int rights = (1 << 6) | (1 << 7) | (1 << 8) | (1 << 9) | (1 << 10) | (1 << 11) | (1 << 13) | (1 << 22) |
                           (1 << 29);
        ASSERT_TRUE(admin({"user", "passwd", "root", "-"}, QByteArray(TestInstallation::kRootPassword) + '\n'));
        ASSERT_TRUE(admin({"user", "passwd", user_, "-"}, userPassword_.toUtf8() + '\n'));
        ASSERT_TRUE(admin({"user", "login", "on"}));
        ASSERT_TRUE(admin({"user", "rights", user_, QString::number(rights)}));
        ASSERT_TRUE(admin({"db", "exec", QStringLiteral("insert into objpriv (idObj,ObjType,usr,priv) values (%1,1,'%2',0)")
                                             .arg(dock_, user_)}));
    }
    QString dock_;
};

// Logged in as anna, the operator finds none of Dock's recordings: not in
// the list, not on the time line (no row, no bar) at any of its scales, not
// in what the search pane finds for every camera she may see, by type
// (scheduled, every type), with today's interval or by event text; Gate's
// alarm shows in each and plays. On the default and on the smallest screen.
TEST_P(PlayerSiteSecondOperator, ACameraKeptFromTheOperatorIsInNoListTimeLineOrSearch)
{
    // The list: Gate's alarm alone.
    const QImage list = pictureWhen(x(), main_, [&](const QImage& p) { return listRows(p) > 0; });
    EXPECT_TRUE(saveScreenshot(list, shot("site-player-rights-list")));
    EXPECT_EQ(listRows(list), 1) << "recordings of the camera kept from her are listed";

    // The time line, at each of its scales: Gate's row alone (its name left
    // of the time area), its alarm's red bar and no bar of another type. It
    // opens on today's day; its toolbar's keys from the left: the previous
    // and the next span, then the scales (six hours, day, week, month).
    const QString line = openFromToolbar(5, QStringLiteral("^Time line$"));
    ASSERT_FALSE(line.isEmpty());
    QImage bars;
    const auto onlyGatesRow = [&](const char* name) {
        const QImage before = bars;
        bars = pictureWhen(x(), line, [&](const QImage& p) { return p != before && !typeBar(p, 0xFFFF0000).isNull(); });
        EXPECT_TRUE(saveScreenshot(bars, shot(name)));
        const QRect alarm = typeBar(bars, 0xFFFF0000);
        ASSERT_FALSE(alarm.isNull()) << "no bar of the gate's alarm: " << name;
        for (const QRgb other : {0xFF00FF00, 0xFF0000FF, 0xFFFFFF00})
            EXPECT_TRUE(typeBar(bars, other).isNull()) << "a bar of Dock's: " << std::hex << other << " " << name;
        QList<QRect> names;
        for (const QRect& r : inkRows(bars, QRect(36, alarm.top() - 12, 180, bars.height() - alarm.top() - 24), 3))
            if (r.height() >= 6)
                names << r;
        EXPECT_EQ(names.size(), 1) << "rows of the time line: " << name;
    };
    onlyGatesRow("site-player-rights-timeline");
    const QList<QRect> lineKeys = timeLineKeys(bars);
    ASSERT_EQ(lineKeys.size(), 6) << "the time line's span and scale keys";
    const auto lineKey = [&](int k) { ASSERT_TRUE(x().click(line, lineKeys[k].center().x(), lineKeys[k].center().y())); };
    sixHoursOfTheAlarm(line, lineKeys);
    onlyGatesRow("site-player-rights-timeline-6hours");
    lineKey(4);
    onlyGatesRow("site-player-rights-timeline-week");
    lineKey(5);
    onlyGatesRow("site-player-rights-timeline-month");
    ASSERT_TRUE(x().clickCloseBox(line));
    ASSERT_TRUE(x().waitForNoWindow(QStringLiteral("^Time line$"), pid_));
    ASSERT_TRUE(x().activate(main_));

    // The search pane (its tree lists the root and Gate: see its picture).
    SearchPane pane;
    ASSERT_TRUE(openSearchPane(&pane));
    EXPECT_TRUE(saveScreenshot(pane.shown, shot("site-player-rights-search")));
    const QPoint inTree(60, pane.treeBottom - 10);
    // What it finds for every camera she may see: with no camera ticked,
    // each search changes the list. The types' boxes follow the tree (on
    // demand, scheduled, alarm, imported), then the interval's, then (the
    // interval's boxes left out while it is clear) the event text's box and
    // field. Scheduled alone finds nothing (Dock's is kept from her), every
    // type Gate's alarm, scheduled today nothing, the alarms of today Gate's,
    // the imported by the events' text nothing (Dock's, with its event, is
    // kept from her), every type by the events' text Gate's alarm with its
    // event.
    const auto keysInPane = [&](const QStringList& keys) {
        ASSERT_TRUE(x().click(main_, inTree.x(), inTree.y()));
        ASSERT_TRUE(x().keys(main_, keys));
    };
    const QStringList otherTypes{"Tab", "space", "Tab", "Tab", "space", "Tab", "space"};
    keysInPane(otherTypes);
    findInPane(pane, 0, shot("site-player-rights-search-scheduled"));
    keysInPane(otherTypes);
    findInPane(pane, 1, shot("site-player-rights-search-all"));
    keysInPane(otherTypes + QStringList{"Tab", "space"});
    findInPane(pane, 0, shot("site-player-rights-search-scheduled-today"));
    keysInPane({"Tab", "Tab", "space", "Tab", "space"});
    findInPane(pane, 1, shot("site-player-rights-search-alarms-today"));
    keysInPane({"Tab", "Tab", "Tab", "space", "Tab", "space", "Tab", "space", "Tab", "space", "Tab"});
    ASSERT_TRUE(x().type(main_, QStringLiteral("Door*")));
    findInPane(pane, 0, shot("site-player-rights-search-imported-events"));
    keysInPane({"Tab", "space", "Tab", "space", "Tab", "space"});
    findInPane(pane, 1, shot("site-player-rights-search-events"));

    // Gate's alarm opens from its row and plays.
    firstRow_.setX(600);
    QImage still, playing;
    ASSERT_FALSE(openAndPlay(&still, &playing).isEmpty());
    EXPECT_TRUE(saveScreenshot(playing, shot("site-player-rights-playing")));
}

INSTANTIATE_TEST_SUITE_P(Screens, PlayerSiteSecondOperator,
                         ::testing::Values(PlayerScreen{"1280", QSize(1280, 800)}, PlayerScreen{"1024", QSize(1024, 768)}),
                         [](const ::testing::TestParamInfo<PlayerScreen>& info) { return std::string(info.param.name); });

} // namespace
