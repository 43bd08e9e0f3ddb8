// The zoom window of the playback window: the region of the shown picture
// under the pointer, stopped at the picture's edges, refreshed with every
// shown frame.
#include "PlaybackFixture.h"

#include "liveviewer/frmZoom.h"
#include "mrvclient/PopupMenu.h"

#include <QCursor>
#include <QToolBar>

namespace mrv::player::test {
namespace {

using mrv::client::frmZoom;

// The zoom window's region as grey levels.
QImage regionOf(const frmZoom& zoom)
{
    const QImage* shown = zoom.region().hDC();
    return shown ? shown->convertToFormat(QImage::Format_Grayscale8) : QImage();
}

// Largest grey difference between two pictures of one size (-1 otherwise).
int difference(const QImage& a, const QImage& b)
{
    if (a.isNull() || a.size() != b.size())
        return -1;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            worst = std::max(worst, std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))));
    return worst;
}

TEST(ZoomWindow, ShowsTheRegionUnderThePointerAndFollowsTheShownFrame)
{
    if (!PlaybackHome::haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    PlaybackHome home;
    // Every pixel tells its place, every frame differs from the one before.
    const QString clip = home.clip(QStringLiteral("places.h264"),
                                   {"-f", "lavfi", "-i", "nullsrc=s=160x120:r=10,format=gray,geq=lum='mod(X+2*Y+9*N,256)'",
                                    "-frames:v", "20", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-bf", "0", "-g",
                                    "50", "-qp", "4", "-f", "h264"});
    home.makeRecording(1, QStringLiteral("places"), clip, {"--format", "h264", "--fps", "10"});
    frmVideoPlayer* w = home.open(1);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(QSize(w->ImageWidth(), w->ImageHeight()), QSize(160, 120));
    auto* zoom = new frmZoom(w);
    zoom->m_PUM_Click(zoom->m_PUM->FindItem(QStringLiteral("Zoom4X")));
    zoom->show();
    w->ZoomWindow = zoom;
    const int zw = zoom->ZoomAreaWidth(), zh = zoom->ZoomAreaHeight();
    ASSERT_EQ(QSize(zw, zh), QSize(64, 64));

    const QRect r = w->PictureRect();
    const auto pointAt = [&](double fx, double fy) {
        QCursor::setPos(w->mapToGlobal(QPoint(r.left() + static_cast<int>(fx * r.width()),
                                              r.top() + static_cast<int>(fy * r.height()))));
    };
    // Where the pointer is, as a share of the picture, and the region's
    // top-left corner in picture pixels (near an edge it stops at the edge).
    const struct {
        double fx, fy;
        QPoint corner;
    } places[] = {{0.01, 0.01, {0, 0}}, {0.99, 0.99, {160 - 64, 120 - 64}}, {0.01, 0.99, {0, 120 - 64}},
                  {0.5, 0.5, {80 - 32, 60 - 32}}};
    // The smallest grey difference between the region and the picture's
    // part at `corner`, moved up to `slack` pixels either way (rounding of
    // the pointer's place).
    const auto match = [&](QPoint corner, int slack) {
        const QImage picture = w->CurrentPicture().convertToFormat(QImage::Format_Grayscale8);
        const QImage region = regionOf(*zoom);
        int best = 256;
        for (int dy = -slack; dy <= slack; ++dy)
            for (int dx = -slack; dx <= slack; ++dx) {
                const int d = difference(region, picture.copy(corner.x() + dx, corner.y() + dy, zw, zh));
                if (d >= 0)
                    best = std::min(best, d);
            }
        return best;
    };
    for (const auto& p : places) {
        SCOPED_TRACE(testing::Message() << p.fx << "," << p.fy);
        pointAt(p.fx, p.fy);
        w->UpdateZoomWindow();
        const bool edge = p.corner.x() == 0 || p.corner.y() == 0 || p.corner.x() == 96;
        EXPECT_LE(match(p.corner, edge ? 0 : 1), 2);
    }

    // Each shown frame refreshes the region; off the picture it stays.
    pointAt(0.01, 0.01);
    for (int n : {2, 7, 15}) {
        SCOPED_TRACE(n);
        const QImage before = regionOf(*zoom);
        ASSERT_TRUE(moveTo(w, n));
        EXPECT_GT(difference(before, regionOf(*zoom)), 2);
        EXPECT_LE(match({0, 0}, 0), 2);
    }
    QCursor::setPos(w->mapToGlobal(QPoint(r.center().x(), w->tlbPlayerButtons->y() + 4)));
    const QImage kept = regionOf(*zoom);
    ASSERT_TRUE(moveTo(w, 3));
    EXPECT_EQ(difference(regionOf(*zoom), kept), 0);

    // Closed, it is no longer fed.
    delete zoom;
    pointAt(0.5, 0.5);
    ASSERT_TRUE(moveTo(w, 4));
    EXPECT_EQ(w->CurrentFrame(), 4);
}

} // namespace
} // namespace mrv::player::test
