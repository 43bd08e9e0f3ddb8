// The recording player on the site, used as an operator uses it: the
// recording the service (running as the suite's user) made of a camera's
// alarm is found in the player the operator starts, played, and a span of
// it exported as AVI from the navigator; the file decodes with the span's
// pictures. Only keys and clicks; every window and pop-up passes the site's
// checks.
#include "AlarmCamera.h"

#include "mrvdisplaytest/SiteChecks.h"
#include "mrvdisplaytest/TestInstallation.h"
#include "mrvdisplaytest/WindowPicture.h"

#include <gtest/gtest.h>
#include <mrv/test/TestPaths.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

using namespace mrv::displaytest;
using corrimartest::firstValue;
using corrimartest::waitFor;

namespace {

const QString kBin = QString(mrv::test::built("bin"));
constexpr QRgb kSelection = 0xFF8080FF; // the navigator's selected cell
constexpr int kCellWidth = 106, kCellHeight = 125;

std::string text(const QStringList& lines) { return lines.join(QLatin1Char('\n')).toStdString(); }

// The window's picture once `ready` holds of it; the last one after the wait.
template <class Ready>
QImage pictureWhen(const XDisplay& x, const QString& window, Ready ready)
{
    return waitFor([&] { return x.picture(window); }, [&](const QImage& p) { return !p.isNull() && ready(p); });
}

QRect selectionFrame(const QImage& picture)
{
    QRect found;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if ((picture.pixel(x, y) | 0xFF000000) == kSelection)
                found |= QRect(x, y, 1, 1);
    return found;
}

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

// The window's picture among the scenario's screenshots.
void screenshot(const XDisplay& x, const QString& window, const QString& name)
{
    EXPECT_TRUE(saveScreenshot(x.picture(window), name));
}

TEST(PlayerSite, TheAlarmsRecordingIsFoundPlayedAndExportedAsAviFromTheNavigator)
{
    if (!Site::possible())
        GTEST_SKIP() << "the site makes system users: it needs root";
    Site site(kBin);
    ASSERT_TRUE(site.error().isEmpty()) << site.error().toStdString();
    const XDisplay& x = site.display();
    corrimartest::AlarmCamera camera(site);
    ASSERT_TRUE(camera.error().isEmpty()) << camera.error().toStdString();
    // Long enough for the navigator's first level to step over frames.
    camera.alarm(20, 25, "Gate open");
    ASSERT_EQ(camera.waitForClosedRecordings(1), 1) << text(site.faults());

    // The player as the operator: the recording in its list.
    QProcess* tessaro = site.startDesktop(QStringLiteral("tessaro"));
    ASSERT_TRUE(tessaro) << site.error().toStdString();
    const qint64 pid = tessaro->processId();
    const QString main = x.waitForWindow(QStringLiteral("^Recording player"), pid);
    ASSERT_FALSE(main.isEmpty()) << text(site.faults());
    EXPECT_EQ(text(windowProblems(x, main)), "");
    ASSERT_TRUE(x.waitForStates(main, {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"}, {}));
    const QImage listed = x.pictureWithToolbar(main, 11);
    const ToolbarKeys keys = toolbarKeys(listed);
    ASSERT_EQ(keys.keys.size(), 11);
    screenshot(x, main, QStringLiteral("site-player-list"));

    // Its row (the first under the list's header) opens the playback
    // window, whose play key moves the frame time on.
    const int firstRow = keys.band.bottom() + 1 + 30;
    ASSERT_TRUE(x.doubleClick(main, 200, firstRow));
    const QString player = x.waitForWindow(QStringLiteral("^Player$"), pid);
    ASSERT_FALSE(player.isEmpty()) << "no playback window";
    EXPECT_EQ(text(windowProblems(x, player)), "");
    // The frame time in its black box at the top right, light on dark.
    const auto timeBox = [](const QImage& p) { return QRect(p.width() / 2, 46, p.width() / 2 - 8, 18); };
    const auto lit = [&](const QImage& p) {
        int n = 0;
        const QRect r = timeBox(p);
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int xx = r.left(); xx <= r.right(); ++xx)
                n += qGray(p.pixel(xx, y)) > 150;
        return n;
    };
    const QImage still = pictureWhen(x, player, [&](const QImage& p) { return lit(p) > 40; });
    ASSERT_GT(lit(still), 40) << "no frame time to read";
    ASSERT_TRUE(x.click(player, 18, still.height() - 16));
    const QImage playing =
        pictureWhen(x, player, [&](const QImage& now) { return now.copy(timeBox(now)) != still.copy(timeBox(still)); });
    EXPECT_NE(playing.copy(timeBox(playing)), still.copy(timeBox(still))) << "the frame time stays after a click on the play key";
    EXPECT_TRUE(saveScreenshot(playing, QStringLiteral("site-player-playing")));

    // A click on the picture opens the thumbnail strip beside the window,
    // on the screen.
    ASSERT_TRUE(x.click(player, still.width() / 2, still.height() / 2));
    const QString strip = x.waitForWindow(QStringLiteral("^Image List$"), pid);
    ASSERT_FALSE(strip.isEmpty()) << "no thumbnail strip";
    EXPECT_EQ(text(windowProblems(x, strip)), "");
    // Its cells show the recording's pictures: the ball, white on black.
    const auto light = [](const QImage& p, const QRect& r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); y += 2)
            for (int xx = r.left(); xx <= r.right(); xx += 2)
                n += qGray(p.pixel(xx, y)) > 200;
        return n;
    };
    const QImage thumbnails = pictureWhen(x, strip, [&](const QImage& p) { return light(p, p.rect()) > 200; });
    EXPECT_GT(light(thumbnails, thumbnails.rect()), 200) << "the strip shows no pictures";
    EXPECT_TRUE(saveScreenshot(thumbnails, QStringLiteral("site-player-strip")));

    // The play-mode bar's second key: the navigator.
    // (The first, pressed, shows as one block of ink.)
    const QList<QRect> modes = inkGroups(playing, QRect(0, 0, playing.width(), 40), 2);
    ASSERT_GE(modes.size(), 3);
    ASSERT_TRUE(x.click(player, modes[1].center().x(), modes[1].center().y()));
    const QString nav = x.waitForWindow(QStringLiteral("^Navigator$"), pid);
    ASSERT_FALSE(nav.isEmpty()) << "no navigator";
    EXPECT_EQ(text(windowProblems(x, nav)), "");
    QImage cells = pictureWhen(x, nav, [](const QImage& p) {
        const QRect f = selectionFrame(p);
        return !f.isNull() && showsPicture(p, f.adjusted(4, 4, -4, -4));
    });
    const QRect first = selectionFrame(cells).adjusted(1, 1, -1, -1);
    ASSERT_FALSE(first.isEmpty()) << "no selected cell";
    EXPECT_TRUE(saveScreenshot(cells, QStringLiteral("site-player-navigator")));

    // Into the first cell's span, one frame a cell: the cells with a
    // picture are the frames of the span.
    const auto cellAt = [&](int k, int cols) { return first.translated((k % cols) * kCellWidth, (k / cols) * kCellHeight); };
    int cols = 0;
    while (cellAt(cols, 1000).right() < cells.width())
        ++cols;
    ASSERT_GT(cols, 2);
    ASSERT_TRUE(x.doubleClick(nav, first.center().x(), first.center().y()));
    const auto shown = [&](const QImage& p) {
        int n = 0;
        while (cellAt(n, cols).bottom() < p.height() && showsPicture(p, cellAt(n, cols)))
            ++n;
        return n;
    };
    const int before = shown(cells);
    cells = pictureWhen(x, nav, [&](const QImage& p) { return shown(p) > 1 && shown(p) < before; });
    const int span = shown(cells);
    ASSERT_GT(span, 1);
    ASSERT_LT(span, before) << "the level did not change";
    screenshot(x, nav, QStringLiteral("site-player-navigator-zoomed"));

    // The span's marks from each end cell's menu, which opens at the pointer.
    const auto mark = [&](int k, int item) {
        const QPoint at = cellAt(k, cols).center();
        ASSERT_TRUE(x.tool(QStringLiteral("xdotool"), {"mousemove", "--window", nav, QString::number(at.x()),
                                                       QString::number(at.y()), "click", "3"})
                        .exitCode == 0);
        const QString menu = waitForPopupMenu(x, pid);
        ASSERT_FALSE(menu.isEmpty()) << "no marks menu";
        EXPECT_EQ(text(popupProblems(x, menu, x.pointer())), "");
        screenshot(x, menu, QStringLiteral("site-player-marks-menu-%1").arg(item));
        QStringList down(item, QStringLiteral("Down"));
        ASSERT_TRUE(x.keys(menu, down + QStringList{QStringLiteral("Return")}));
        ASSERT_TRUE(waitFor([&] { return x.windowsOf(pid).contains(menu); }, [](bool open) { return !open; }) == false);
    };
    mark(0, 1);
    mark(span - 1, 2);

    // The panel's export key (third of its bar, over the panel's player)
    // offers the two exports at the pointer; the one as recorded asks for
    // the file in the operator's own folder.
    const QImage withMarks = x.picture(nav);
    QList<QRect> panelKeys; // the keys' captions and pictures, not the frame's lines
    for (const QRect& r : inkGroups(withMarks, QRect(0, 44, first.left() - 8, 46)))
        if (r.width() >= 8)
            panelKeys << r;
    EXPECT_TRUE(saveScreenshot(withMarks, QStringLiteral("site-player-navigator-marked")));
    ASSERT_EQ(panelKeys.size(), 5);
    const QPoint exportKey = panelKeys[2].center();
    ASSERT_TRUE(x.tool(QStringLiteral("xdotool"), {"mousemove", "--window", nav, QString::number(exportKey.x()),
                                                   QString::number(exportKey.y()), "click", "1"})
                    .exitCode == 0);
    const QString exports = waitForPopupMenu(x, pid);
    ASSERT_FALSE(exports.isEmpty()) << "no export menu";
    EXPECT_EQ(text(popupProblems(x, exports, x.pointer())), "");
    screenshot(x, exports, QStringLiteral("site-player-export-menu"));
    const QStringList known = x.windowsOf(pid);
    ASSERT_TRUE(x.keys(exports, {"Down", "Down", "Return"}));
    const QString save = newWindow(x, pid, known);
    ASSERT_FALSE(save.isEmpty()) << "no save dialog";
    EXPECT_EQ(text(windowProblems(x, save)), "");
    screenshot(x, save, QStringLiteral("site-player-save-dialog"));
    ASSERT_TRUE(x.type(save, QStringLiteral("gate.avi")));
    ASSERT_TRUE(x.keys(save, {"Return"}));

    // Where the recording holds events (the alarm's text), the question
    // whether they go into the file as subtitles, answered with its default.
    const QString avi = site.folder() + QStringLiteral("/operator/gate.avi");
    const auto written = [&] { return QFileInfo::exists(avi) && !QFileInfo::exists(avi + QStringLiteral(".part")); };
    const QString asked = waitFor(
        [&] {
            for (const QString& w : x.windowsOf(pid))
                if (!known.contains(w) && w != save && x.windowTypes(w).contains(QLatin1String("DIALOG")) &&
                    x.title(w) == x.title(main))
                    return w;
            return written() ? QStringLiteral("written") : QString();
        },
        [](const QString& w) { return !w.isEmpty(); });
    if (asked != QLatin1String("written")) {
        ASSERT_FALSE(asked.isEmpty()) << "neither a question nor the file";
        EXPECT_EQ(text(windowProblems(x, asked)), "");
        screenshot(x, asked, QStringLiteral("site-player-subtitles-question"));
        ASSERT_TRUE(x.keys(asked, {"Return"}));
    }
    ASSERT_TRUE(waitFor(written, [](bool done) { return done; })) << text(site.faults());
    EXPECT_EQ(QFileInfo(avi).owner(), QString::fromLatin1(Site::kOperator));
    EXPECT_EQ(decodedFrames(avi), span);
    screenshot(x, nav, QStringLiteral("site-player-exported"));

    EXPECT_EQ(text(site.finish()), "");
}

} // namespace
