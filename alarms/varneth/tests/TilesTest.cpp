// The alarm tile: colours by state and hover, the sensor picture, the
// texts it draws and the events it raises.
#include "ConsoleFixture.h"

#include "varneth/AlarmControl.h"

#include <QSignalSpy>
#include <QTest>

using mrv::varneth::AlarmControl;
using mrv::varneth::FrmMain;

namespace {

QColor pixel(AlarmControl& tile)
{
    // A corner the texts and pictures never reach.
    return tile.grab().toImage().pixelColor(tile.width() - 8, tile.height() - 6);
}

struct Tile {
    Tile()
    {
        tile.resize(FrmMain::kTileWidth, FrmMain::kTileHeight);
        tile.SetImages(FrmMain::ImgList());
        tile.CloseImgs(FrmMain::CloseList());
    }
    void hover(bool on)
    {
        if (on) {
            QEnterEvent e(QPointF(50, 30), QPointF(50, 30), QPointF(50, 30));
            QApplication::sendEvent(&tile, &e);
        } else {
            QEvent e(QEvent::Leave);
            QApplication::sendEvent(&tile, &e);
        }
    }
    bool app = (mrv::desktoptest::ensureApp(), true); // before the tile
    AlarmControl tile;
};

TEST(Tiles, ColoursFollowTheStateAndThePointer)
{
    const struct {
        std::vector<int> states; // written in order
        bool hovered;            // the pointer over the tile at the end
        QColor shown;
    } cases[] = {
        {{}, false, QColor(0, 0, 0)},
        {{1}, false, QColor(255, 128, 128)},
        {{1}, true, QColor(255, 64, 64)},
        {{2}, false, QColor(128, 128, 255)},
        {{2}, true, QColor(64, 64, 255)},
        {{3}, false, QColor(128, 255, 128)},
        {{4}, true, QColor(64, 255, 64)},
        // 0 and 5 keep the colours they found.
        {{1, 0}, false, QColor(255, 128, 128)},
        {{2, 5}, true, QColor(64, 64, 255)},
    };
    for (const auto& c : cases) {
        Tile t;
        for (int s : c.states)
            t.tile.setAlarmState(static_cast<std::uint8_t>(s));
        t.hover(c.hovered);
        EXPECT_EQ(pixel(t.tile), c.shown) << c.states.size() << " " << c.hovered;
    }
}

TEST(Tiles, ANewStateWhileThePointerIsOverKeepsTheHighlight)
{
    Tile t;
    t.tile.setAlarmState(1);
    t.hover(true);
    t.tile.setAlarmState(2);
    EXPECT_EQ(pixel(t.tile), QColor(64, 64, 255));
    t.hover(false);
    EXPECT_EQ(pixel(t.tile), QColor(128, 128, 255));
}

TEST(Tiles, SensorPictures)
{
    const struct {
        int sensor;
        int io;
        int image;
    } cases[] = {{0, 0, 1},   {1, 0, 4},   {8, 0, 4},    {9, 0, 5},    {10, 0, 6},  {11, 0, 7},
                 {12, 0, 3},  {50, 0, 13}, {69, 0, 13},  {70, 0, 3},   {79, 0, 3},  {90, 0, 12},
                 {99, 0, 12}, {100, 0, 14}, {101, 0, 15}, {102, 0, 11}, {13, 1, 16}, {0, 1, 16},
                 {13, 0, 0},  {49, 0, 0},  {80, 0, 0},   {103, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(AlarmControl::ImageForSensor(static_cast<std::uint8_t>(c.sensor), static_cast<std::uint8_t>(c.io)),
                  c.image)
            << c.sensor << " " << c.io;
    // A code that chooses nothing leaves the picture as it was; IOPopUp
    // counts only when the sensor is written after it.
    Tile t;
    t.tile.setSensor(9);
    t.tile.setSensor(80);
    EXPECT_EQ(t.tile.sensorImage(), 5);
    t.tile.IOPopUp = 1;
    EXPECT_EQ(t.tile.sensorImage(), 5);
    t.tile.setSensor(80);
    EXPECT_EQ(t.tile.sensorImage(), 16);
}

TEST(Tiles, TheLabelIsSetOnceForExtendedAlarms)
{
    Tile t;
    t.tile.RefreshPaint(QStringLiteral("Gate"));
    EXPECT_EQ(t.tile.CamNm, QString());
    t.tile.PopUpEx = 1;
    t.tile.RefreshPaint(QStringLiteral("Gate"));
    t.tile.RefreshPaint(QStringLiteral("Other"));
    EXPECT_EQ(t.tile.CamNm, QStringLiteral("Gate"));
}

TEST(Tiles, DrawsItsTextsAndDateStrip)
{
    Tile t;
    t.tile.setAlarmState(1);
    const QImage empty = t.tile.grab().toImage();
    t.tile.Description = QStringLiteral("Door open");
    t.tile.update();
    const QImage drawn = t.tile.grab().toImage();
    // The date strip is white across the top; the description is dark ink
    // right of the picture.
    EXPECT_EQ(drawn.pixelColor(t.tile.width() / 2, 6), QColor(255, 255, 255));
    int dark = 0;
    for (int y = 24; y < 40; ++y)
        for (int x = 44; x < 120; ++x)
            dark += drawn.pixelColor(x, y).lightness() < 100;
    EXPECT_GT(dark, 10);
    EXPECT_NE(empty, drawn);
}

TEST(Tiles, CloseImageRemovesAndDoubleClickOpens)
{
    Tile t;
    t.tile.show();
    QSignalSpy removed(&t.tile, &AlarmControl::Remove);
    QSignalSpy opened(&t.tile, &AlarmControl::OpenAlarm);
    QTest::mouseClick(&t.tile, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(removed.count(), 0);
    EXPECT_FALSE(t.tile.OkClick);
    QTest::mouseClick(&t.tile, Qt::LeftButton, {}, t.tile.okRect().center());
    EXPECT_EQ(removed.count(), 1);
    EXPECT_TRUE(t.tile.OkClick);
    QTest::mouseDClick(&t.tile, Qt::LeftButton, {}, QPoint(100, 40));
    EXPECT_EQ(opened.count(), 1);
}

} // namespace
