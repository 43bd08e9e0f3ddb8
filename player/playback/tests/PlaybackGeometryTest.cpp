// Where a playback window and its thumbnail strip stand, without windows.
#include "playback/PlaybackGeometry.h"

#include <gtest/gtest.h>

using mrv::player::PlaybackGeometry;

namespace {

TEST(PlaybackGeometry, APictureIsShownDoubledUntilItIsWideEnough)
{
    const QSize frame(4, 30);
    const struct {
        QSize image;
        bool upright;
        QSize outer;
    } cases[] = {
        {{160, 120}, false, {324, 240 + 150 + 30}}, // doubled once
        {{80, 60}, false, {324, 240 + 150 + 30}},   // doubled twice
        {{640, 480}, false, {644, 480 + 150 + 30}}, // as it is
        {{120, 160}, true, {244, 320 + 150 + 30}},  // upright: 240 wide is enough
        {{700, 100}, false, {704, 200 + 150 + 30}}, // very wide: twice as high
        {{240, 1700}, true, {484, 1700 + 150 + 30}}, // very high: twice as wide
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaybackGeometry::windowSize(c.image, c.upright, 150, frame), c.outer)
            << c.image.width() << 'x' << c.image.height();
}

TEST(PlaybackGeometry, APictureKeepsItsShapeInAnAreaOfAnotherShape)
{
    const struct {
        QSize image;
        QRect area;
        QRect shown;
    } cases[] = {
        {{640, 480}, {0, 100, 320, 300}, {0, 130, 320, 240}},   // 4:3 in a taller area: bars above and below
        {{1280, 720}, {0, 100, 320, 240}, {0, 130, 320, 180}},  // 16:9 in a 4:3 area
        {{640, 480}, {10, 0, 400, 150}, {110, 0, 200, 150}},    // 4:3 in a wide area: bars at the sides
        {{480, 640}, {0, 0, 300, 300}, {37, 0, 225, 300}},      // upright
        {{640, 480}, {0, 0, 320, 240}, {0, 0, 320, 240}},       // the same shape fills it
        {{0, 0}, {0, 100, 320, 300}, {0, 100, 320, 300}},       // not known yet: the whole area
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaybackGeometry::letterbox(c.image, c.area), c.shown) << c.image.width() << 'x' << c.image.height();
}

TEST(PlaybackGeometry, TheFirstPlaceIsCentredWithinNinetyPercentOfTheScreen)
{
    const QRect desk(100, 0, 1000, 800);
    const QSize frame(4, 30);
    // Fits: centred as it is, without its frame.
    EXPECT_EQ(PlaybackGeometry::firstPlace({400, 300}, desk, frame), QRect(400, 250, 396, 270));
    // Too high: 720 high, its width shrunk with it.
    EXPECT_EQ(PlaybackGeometry::firstPlace({600, 1440}, desk, frame), QRect(450, 40, 296, 690));
    // Too wide: 900 wide.
    EXPECT_EQ(PlaybackGeometry::firstPlace({1800, 600}, desk, frame), QRect(150, 250, 896, 270));
}

TEST(PlaybackGeometry, TheStripGoesUnderTheWindowElseOverItElseAsLowAsTheAreaLets)
{
    const QRect strip(0, 0, 200, 100);
    const QRect area(0, 0, 1000, 700);
    // Under, centred.
    EXPECT_EQ(PlaybackGeometry::stripPlace(QRect(300, 100, 300, 400), strip, area), QPoint(350, 500));
    // No room under: over.
    EXPECT_EQ(PlaybackGeometry::stripPlace(QRect(300, 300, 300, 350), strip, area), QPoint(350, 200));
    // Room neither under nor over: as low as the area lets it go.
    EXPECT_EQ(PlaybackGeometry::stripPlace(QRect(300, 50, 300, 600), strip, area), QPoint(350, 600));
    // Kept inside the area's sides.
    EXPECT_EQ(PlaybackGeometry::stripPlace(QRect(-40, 100, 100, 200), strip, area), QPoint(0, 300));
    EXPECT_EQ(PlaybackGeometry::stripPlace(QRect(900, 100, 100, 200), strip, area), QPoint(800, 300));
    // Without an area: under the window, wherever that is.
    EXPECT_EQ(PlaybackGeometry::stripPlace(QRect(900, 650, 100, 200), strip, std::nullopt), QPoint(850, 850));
}

TEST(PlaybackGeometry, TheZoomCentresOnThePixelUnderThePointerAndStopsAtTheEdges)
{
    // A 320 x 240 picture shown twice as big from (10, 50): the rectangle
    // counts both edges.
    const QRect shown(QPoint(10, 50), QPoint(649, 529));
    const QSize image(320, 240), area(80, 60);
    const struct {
        QPoint at;
        std::optional<QPoint> centre;
    } cases[] = {
        {{330, 290}, QPoint(160, 120)}, // the middle
        {{11, 51}, QPoint(40, 30)},     // the top left corner: half the region in
        {{649, 529}, QPoint(280, 210)}, // the bottom right corner
        {{400, 60}, QPoint(195, 30)},   // near the top edge only
        {{9, 290}, std::nullopt},       // off the picture
        {{330, 530}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaybackGeometry::zoomCentre(c.at, shown, image, area), c.centre) << c.at.x() << ',' << c.at.y();
}

} // namespace
