// The navigator on a real X display (Xvfb with openbox), driven with
// xdotool as a person would: the player started on a recording with the
// navigator as its open mode shows the cells with pictures and the selected
// cell's blue frame, the arrow key moves the frame, a double click zooms
// into a cell's span; a log-off ends the program.
#include "mrvdisplaytest/TestInstallation.h"
#include "mrvdisplaytest/WindowPicture.h"
#include "mrvdisplaytest/XDisplay.h"

#include <QDeadlineTimer>
#include <QColor>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <mrv/test/TestPaths.h>

using namespace mrv::displaytest;

namespace {

const QString kBin = QString(mrv::test::built("bin"));
constexpr QRgb kSelection = 0xFF8080FF; // the selected cell's frame
constexpr int kCellWidth = 106, kCellHeight = 125;

// Where the picture shows the selection's colour; null when nowhere.
QRect selectionFrame(const QImage& picture) { return colourBox(picture, kSelection); }

// The distinct colours inside a rectangle, every third pixel.
int coloursIn(const QImage& picture, const QRect& r)
{
    QSet<QRgb> colours;
    for (int y = r.top(); y <= r.bottom(); y += 3)
        for (int x = r.left(); x <= r.right(); x += 3)
            colours.insert(picture.pixel(x, y));
    return static_cast<int>(colours.size());
}

// The window's picture once `ready` holds of it; the last one after the wait.
template <class Ready> QImage pictureWhen(XDisplay& x, const QString& window, Ready ready)
{
    QImage picture;
    const QDeadlineTimer deadline(kWindowWait);
    while (!deadline.hasExpired()) {
        picture = x.picture(window);
        if (!picture.isNull() && ready(picture))
            break;
        QThread::msleep(200);
    }
    return picture;
}

// The box of the strong colours in `r`: the test pattern's bars and its
// colour strip reach the picture's four edges, so the box is the picture.
QRect colourfulBox(const QImage& picture, const QRect& r)
{
    QRect box;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 150)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

} // namespace

TEST(NavigatorDisplay, CellsSelectionZoomAndClose)
{
    XDisplay x;
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    TestInstallation home(kBin, false);
    ASSERT_TRUE(home.error().isEmpty()) << home.error().toStdString();
    ASSERT_TRUE(home.addRecording(QStringLiteral("gate"), 30)) << home.error().toStdString();
    const ToolRun id = home.mrvtool({"db", "query", "select id from recs"});
    ASSERT_EQ(id.exitCode, 0) << id.err.toStdString();
    const QList<QByteArray> rows = id.out.trimmed().split('\n');
    ASSERT_EQ(rows.size(), 2) << id.out.toStdString();
    ASSERT_EQ(home.mrvtool({"db", "exec", "insert into prms (nm, val) values ('recopenmode', '1')"}).exitCode, 0);

    QProcess* tessaro =
        x.start(home.program(QStringLiteral("tessaro")), {QStringLiteral("OPEN#") + QString::fromLatin1(rows[1])},
                home.environment());
    const QString nav = x.waitForWindow(QStringLiteral("^Navigator$"), tessaro->processId());
    ASSERT_FALSE(nav.isEmpty()) << "no navigator window";

    // Cell 0 framed in blue, a picture in it and in its row's neighbours.
    QImage picture = pictureWhen(x, nav, [](const QImage& p) {
        const QRect f = selectionFrame(p);
        return !f.isNull() && coloursIn(p, f.adjusted(4, 4, -4, -4)) > 5;
    });
    const QRect first = selectionFrame(picture);
    ASSERT_FALSE(first.isNull()) << "no selected cell";
    EXPECT_NEAR(first.width(), 102, 2);
    EXPECT_NEAR(first.height(), 77, 2);
    const QRect image0 = first.adjusted(1, 1, -1, -1);
    for (int k : {0, 1, 5})
        EXPECT_GT(coloursIn(picture, image0.translated(k * kCellWidth, 0)), 5) << "cell " << k;
    EXPECT_TRUE(showsColourBars(picture)) << "the panel's player shows no picture";
    EXPECT_TRUE(saveScreenshot(picture, QStringLiteral("navigator")));
    // The panel's player shows the 4:3 picture as 4:3, whatever the shape
    // of the panel's column (below its information, left of the cells).
    const QRect shown = colourfulBox(picture, QRect(0, picture.height() / 3, first.left() - 4, picture.height() * 2 / 3));
    ASSERT_FALSE(shown.isEmpty()) << "no picture in the panel";
    EXPECT_NEAR(double(shown.width()) / shown.height(), 4.0 / 3.0, 0.05)
        << shown.width() << 'x' << shown.height();
    // Its stretch key (the third of the row over the picture) spreads it
    // over the navigator, a wider shape: the picture keeps its own, with
    // black bars at its sides.
    ASSERT_TRUE(x.click(nav, 72, shown.top() - 13));
    QRect spread;
    picture = pictureWhen(x, nav, [&](const QImage& p) {
        spread = colourfulBox(p, p.rect());
        return spread.width() > 2 * shown.width();
    });
    EXPECT_TRUE(saveScreenshot(picture, QStringLiteral("navigator-player-spread")));
    ASSERT_GT(spread.width(), 2 * shown.width()) << "the stretch key did not spread the player";
    EXPECT_NEAR(double(spread.width()) / spread.height(), 4.0 / 3.0, 0.05)
        << spread.width() << 'x' << spread.height();
    // Docked again by the same key, now over the spread picture.
    ASSERT_TRUE(x.click(nav, 72, spread.top() - 13));

    // Right moves the frame one cell on.
    ASSERT_TRUE(x.activate(nav));
    ASSERT_TRUE(x.keys(nav, {"Right"}));
    picture = pictureWhen(x, nav, [&](const QImage& p) { return selectionFrame(p).left() == first.left() + kCellWidth; });
    EXPECT_EQ(selectionFrame(picture).left(), first.left() + kCellWidth);

    // Zoomed into cell 1, the level holds the frames up to cell 2's: fewer
    // than two rows of cells, so the third row shows nothing.
    const QRect row2 = image0.translated(0, 2 * kCellHeight);
    ASSERT_GT(coloursIn(picture, row2), 5);
    const QPoint at = image0.translated(kCellWidth, 0).center();
    ASSERT_TRUE(x.doubleClick(nav, at.x(), at.y()));
    // The level is cleared before its cells are filled again: wait for the
    // filled one, not the first picture without a third row.
    picture = pictureWhen(x, nav, [&](const QImage& p) {
        return coloursIn(p, row2) == 1 && selectionFrame(p).left() == first.left() &&
               coloursIn(p, image0.translated(kCellWidth, 0)) > 5;
    });
    EXPECT_EQ(coloursIn(picture, row2), 1) << "the level did not change";
    EXPECT_EQ(selectionFrame(picture).left(), first.left());
    EXPECT_GT(coloursIn(picture, image0.translated(kCellWidth, 0)), 5);

    // Ended as a log-off ends it, the program closes the navigator.
    EXPECT_EQ(endProgram(tessaro), 0);
    EXPECT_TRUE(x.waitForNoWindow(QStringLiteral("^Navigator$")));
}
