// The navigator's levels, ring and grid, on recordings written by mrvtool,
// and the picture "mrvtool navigator" grabs of them.
#include "AviTestHome.h"

#include "navigator/LevelHistory.h"
#include "navigator/NavigatorModel.h"
#include "navigator/ThumbnailLevels.h"
#include "navigator/ThumbnailReader.h"

#include "desktoptest/PublishingPeer.h"

#include "recording/CRecording.h"

#include <QFile>
#include <QImage>
#include <QSet>

namespace mrv::navigator::test {
namespace {

using mrv::avi::test::AviHome;

TEST(NavigatorLevels, FramesOfTheCells)
{
    struct Case {
        std::int32_t first, last;
        int cells;
        std::int32_t step;
        std::size_t count;
        std::int32_t lastShown;
    } cases[] = {
        {1, 301, 150, 2, 150, 299}, // the last frames of the level are not shown
        {1, 150, 150, 1, 150, 150}, {1, 40, 150, 1, 40, 40}, {11, 11, 150, 1, 1, 11}, {5, 1000, 90, 11, 90, 984},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        const LevelPlan p = PlanLevel(c.first, c.last, c.cells);
        EXPECT_EQ(p.step, c.step);
        ASSERT_EQ(p.frames.size(), c.count);
        EXPECT_EQ(p.frames.front(), c.first);
        EXPECT_EQ(p.frames.back(), c.lastShown);
    }
    // A cell stands up to the next visible cell, the last one to the
    // level's end; a span of one frame is not zoomed into.
    const std::vector<std::int32_t> frames{299, 300, 301};
    EXPECT_EQ(CellSpan(frames, 0, 301).last, 300);
    EXPECT_FALSE(CellSpan(frames, 0, 301).zoomable());
    EXPECT_EQ(CellSpan(frames, 2, 320).last, 320);
    EXPECT_TRUE(CellSpan(frames, 2, 320).zoomable());
}

TEST(NavigatorLevels, BackAfterTwelveZoomsReachesTenLevels)
{
    LevelHistory h;
    h.Push(1, 1000);
    for (int i = 1; i <= 12; ++i)
        h.Push(i + 1, 1000 - i);
    int steps = 0;
    bool enabled = true;
    while (enabled && steps < 20) {
        h.Back();
        ++steps;
        enabled = h.BackEnabledAfterBack();
    }
    EXPECT_EQ(steps, 10);
    // Right after the binding there is nothing to go back to.
    LevelHistory fresh;
    fresh.Push(1, 50);
    fresh.Push(3, 9);
    fresh.Back();
    EXPECT_EQ(fresh.Entry(fresh.Pos()), (LevelHistory::Level{1, 50}));
    EXPECT_FALSE(fresh.BackEnabledAfterBack());
}

TEST(NavigatorGrid, CellsOfAScreen)
{
    const CellGrid landscape = LayoutCells(QSize(1920, 1080), QSize(16, 16), 40, 220, false);
    EXPECT_EQ(landscape.cell, QSize(106, 125));
    EXPECT_EQ(landscape.cols, 15);
    EXPECT_EQ(landscape.rows, 7);
    const CellGrid portrait = LayoutCells(QSize(1920, 1080), QSize(16, 16), 40, 220, true);
    EXPECT_EQ(portrait.cell, QSize(81, 150));
    EXPECT_EQ(portrait.thumb, QSize(75, 100));
    EXPECT_EQ(portrait.rows, 6);
    // A big screen still holds at most 15 x 10 cells, centred right of the panel.
    const CellGrid big = LayoutCells(QSize(4000, 3000), QSize(0, 0), 0, 300, false);
    EXPECT_EQ(big.count(), 150);
    EXPECT_EQ(big.left, (4000 - 300 - 15 * 106) / 2 + 300);
    EXPECT_EQ(big.image(16).topLeft(), QPoint(big.left + 3 + 106, big.top + 3 + 125));
}

class NavigatorOnRecording : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mrv::avi::test::haveReaders())
            GTEST_SKIP() << "ffmpeg is not installed";
        home = std::make_unique<AviHome>();
    }
    std::unique_ptr<AviHome> home;
};

// 301 frames of a 10 fps H.264 recording in 150 cells.
TEST_F(NavigatorOnRecording, ToolShowsLevelsAndGrabsTheSelectedCell)
{
    const QString base = home->record("n", home->clip("c.h264", "h264", 10, 30.1), "h264", 10);
    home->exec(mrv::brennix::Sql("insert into recs (id, camid, rectype, inittime, endtime, frames, \"file\", nmx) "
                                 "values (7, 1, 0, 46000, 46001, 301, ?, 'P')")
               << base + ".dsc");
    const QString png = home->path("n.png");
    const auto run = home->tool({"navigator", "--db", home->dbPath(), "--rec", "7", "--png", png});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "level=1-301\ncells=105\nstep=2\n");
    // Zooming into the grid's last visible cell reaches the end of the level.
    const auto zoomed = home->tool({"navigator", "--db", home->dbPath(), "--rec", "7", "--zoom", "104", "--zoom", "0"});
    EXPECT_NE(zoomed.code, 0);
    // ... where two neighbouring frames are a single frame's span.
    EXPECT_EQ(zoomed.out, "level=1-301\ncells=105\nstep=2\nlevel=209-301\ncells=93\nstep=1\n");
    EXPECT_TRUE(zoomed.err.contains("single frame")) << zoomed.err.toStdString();

    QImage picture(png);
    ASSERT_FALSE(picture.isNull());
    const CellGrid grid = LayoutCells(QSize(1920, 1080), QSize(16, 16), 40, 220, false);
    const QRect first = grid.image(0);
    // The selected cell's blue frame, and a picture inside every cell.
    EXPECT_EQ(picture.pixel(first.left() - 1, first.center().y()), NavigatorModel::kSelectionColour);
    EXPECT_EQ(picture.pixel(first.center().x(), first.top() - 1), NavigatorModel::kSelectionColour);
    for (int i : {0, 50, 104}) {
        const QRect r = grid.image(i);
        QSet<QRgb> colours;
        for (int y = r.top() + 4; y < r.bottom() - 4; y += 5)
            for (int x = r.left() + 4; x < r.right() - 4; x += 5)
                colours.insert(picture.pixel(x, y));
        EXPECT_GT(colours.size(), 5) << "cell " << i;
    }
    // The cell after the last one shows nothing.
    EXPECT_EQ(picture.pixel(grid.image(105).center()), qRgb(255, 255, 255));
}

TEST_F(NavigatorOnRecording, MarksAndAHiddenCellsOldFrame)
{
    const QString base = home->record("m", home->clip("c.mjpg", "mjpeg", 10, 4), "jpeg", 10);
    mrv::brennix::CRecording rec;
    ASSERT_EQ(rec.LoadRecording(base.toStdString()), 0);
    NavigatorModel m(rec);
    CellGrid grid = LayoutCells(QSize(800, 600), QSize(0, 0), 0, 0, false);
    grid.cols = 5;
    grid.rows = 2;
    m.setGrid(grid);
    ASSERT_TRUE(m.Bind());
    EXPECT_EQ(m.Plan().step, 4); // 40 frames in 10 cells
    // Cell 1 stands for frames 5 to 9: zoomed, five cells show, the other
    // five keep the frames of the top level hidden.
    ASSERT_TRUE(m.Zoom(1));
    EXPECT_EQ(m.Level(), (LevelHistory::Level{5, 9}));
    ASSERT_FALSE(m.Cells()[5].visible);
    // The last visible cell (frame 9) is the end of the level: one frame.
    EXPECT_FALSE(m.Zoom(4));
    // Marks set in the wrong order become one frame at the start mark.
    m.SelectCell(3);
    m.AviIni();
    m.SelectCell(1);
    m.AviFin();
    EXPECT_EQ(m.AviIniFrame(), 8);
    EXPECT_EQ(m.AviFinFrame(), 8);
    m.CancelAviMarks();
    EXPECT_EQ(m.AviIniFrame(), 0);
    // Arrow keys stop at the grid's edges and at hidden cells.
    m.SelectCell(0);
    EXPECT_FALSE(m.MoveSelection(-1));
    EXPECT_FALSE(m.MoveSelection(5));
    EXPECT_TRUE(m.MoveSelection(4));
    EXPECT_EQ(m.SelectedCell(), 4);
    m.Back();
    EXPECT_EQ(m.Level(), (LevelHistory::Level{1, 40}));
    EXPECT_FALSE(m.BackEnabled());
}

// The thumbnails read through a publishing service that re-encodes them at
// the window's scale and quality, and a set-up the service does not answer.
TEST_F(NavigatorOnRecording, ThumbnailsFromAServiceThatReencodes)
{
    constexpr const char* kPassword = "Secret1";
    home->exec(mrv::brennix::Sql("insert into prms (nm,val) values ('PUB',?)") << QString::fromLatin1(kPassword));
    {
        QFile config(home->path("config.ini"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral("[Publishing]\r\nFolder1=%1\r\n").arg(home->path("rec")).toUtf8());
    }
    const QString jpeg = home->record("j", home->clip("j.mjpg", "mjpeg", 10, 2), "jpeg", 10);
    const QString h264 = home->record("h", home->clip("h.h264", "h264", 10, 2), "h264", 10);
    auto server = std::make_unique<mrv::desktoptest::PublishingPeer>(*home);
    ASSERT_TRUE(server->log().contains("Listening on port")) << server->log().toStdString();
    const auto remote = [&](mrv::brennix::CRecording& rec, const QString& base) {
        rec.setRemote(true);
        rec.setRemoteHost("127.0.0.1");
        rec.setRemotePort(server->port);
        rec.setRemotePassword(kPassword);
        return rec.LoadRecording(base.toStdString()) == 0;
    };
    // Half size, middling quality: every cell a picture of the pattern.
    for (const QString& base : {jpeg, h264}) {
        SCOPED_TRACE(base.toStdString());
        mrv::brennix::CRecording rec;
        ASSERT_TRUE(remote(rec, base));
        ThumbnailReader reader(rec);
        reader.InitThumbDecoder(2, 50, true);
        EXPECT_EQ(reader.DecodeMode(), ThumbnailReader::kReencodeMode);
        for (std::int32_t frame : {1, 2, 7, 15, 3}) {
            std::int64_t utc = 0;
            bool ok = false;
            const QImage cell = reader.Thumbnail(frame, QSize(100, 75), utc, ok);
            EXPECT_TRUE(ok) << frame;
            ASSERT_FALSE(cell.isNull()) << "frame " << frame;
            QSet<QRgb> colours;
            for (int y = 5; y < 70; y += 6)
                for (int x = 5; x < 95; x += 6)
                    colours.insert(cell.pixel(x, y));
            EXPECT_GT(colours.size(), 5) << "frame " << frame;
            EXPECT_GT(utc, 0);
        }
    }
    // The service gone, a new set-up finds no data: the reader keeps the
    // decoder and the mode it had.
    mrv::brennix::CRecording rec;
    ASSERT_TRUE(remote(rec, jpeg));
    ThumbnailReader reader(rec);
    reader.InitThumbDecoder();
    ASSERT_EQ(reader.DecodeMode(), 0);
    server.reset();
    reader.InitThumbDecoder(2, 50, true);
    EXPECT_EQ(reader.DecodeMode(), 0) << "the set-up read failed: nothing changed";
    EXPECT_EQ(reader.LastDecoded(), 1);
}

} // namespace
} // namespace mrv::navigator::test
