// The camera control's events in the playback window and the window's
// layout around the picture; no recording needed.
#include "PlaybackFixture.h"

#include <QAction>
#include <QSlider>
#include <QTimer>
#include <QToolBar>

namespace mrv::player::test {
namespace {

TEST(CamEvents, InformationGivesThePictureSizeAndClicksNeedOneButton)
{
    ensureApp();
    frmVideoPlayer w;
    // One window takes the rows in order, so a row can rest on the one before: type 1 leaves the
    // size alone and still expects the first row's 704x576. Malformed text clears both sides, even
    // where one half is a number, as in "ax576".
    const struct {
        short type;
        const char* info;
        int width, height;
    } infos[] = {{0, "704x576", 704, 576}, {1, "320x240", 704, 576}, {0, "704X576", 0, 0},
                 {0, "352x288", 352, 288}, {0, "704", 0, 0},         {0, "ax576", 0, 0}};
    for (const auto& c : infos) {
        w.OnCImgInfo(c.type, QVariant(QString::fromLatin1(c.info)));
        EXPECT_EQ(QSize(w.ImageWidth(), w.ImageHeight()), QSize(c.width, c.height)) << c.type << " " << c.info;
    }

    int listShown = 0;
    w.hooks.ShowImageList = [&] { ++listShown; };
    // Button 1 down and up opens the list, or starts tmrRefresh instead while the dewarp key is
    // down.
    const struct {
        int down, up;
        bool dewarp;
        int list;
        bool refresh;
    } clicks[] = {{1, 2, false, 0, false}, {1, 1, false, 1, false}, {1, 1, true, 0, true}, {2, 2, false, 0, false}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(testing::Message() << c.down << c.up << c.dewarp);
        listShown = 0;
        // A timer left running by an earlier row would pass for this row's refresh.
        w.tmrRefresh->stop();
        w.key(QStringLiteral("dewarp"))->setChecked(c.dewarp);
        w.OnCImgMouseDown(c.down);
        w.OnCImgMouseUp(c.up);
        EXPECT_EQ(listShown, c.list);
        EXPECT_EQ(w.tmrRefresh->isActive(), c.refresh);
        // The press is used up: a lone release does nothing.
        w.OnCImgMouseUp(c.up);
        // listShown is not reset before the lone release, so a second opening would make it 2 in
        // the second row.
        EXPECT_EQ(listShown, c.list);
    }
}

TEST(CamEvents, TheLayoutGivesThePictureWhatTheBarsLeave)
{
    ensureApp();
    frmVideoPlayer w;
    w.resize(489, 400);
    // Qt holds back a hidden widget's resize event until it is shown, so the positions are read
    // after this.
    w.show();
    const int min = w.MinWndHeight();
    EXPECT_EQ(min, 42 + 26 + 22 + 11 + 18 + 32); // counted also while the marks are hidden
    const QRect r = w.PictureRect();
    EXPECT_EQ(r.top(), 42 + 26);
    // The bars take 151, which leaves 249 here: r is 250 high and CImg 251.
    EXPECT_EQ(r.height() - 1, 400 - min); // QRect counts both edges
    EXPECT_EQ(w.CImg->geometry(), QRect(r.left(), r.top(), r.width() + 1, r.height() + 1));
    EXPECT_EQ(w.picMarkers->geometry(), QRect(7, w.picEvent->y() + 22, 489 - 14, 11));
    EXPECT_EQ(w.sldPos->y(), w.picMarkers->y() + 11);
    EXPECT_EQ(w.tlbPlayerButtons->y() + 32, 400);
}

} // namespace
} // namespace mrv::player::test
