// Binding a recording to the playback window: its first frame on the screen
// once the window shows, and a recording whose codec configuration is
// missing, which opens with its range but without a picture, at the window's
// designed size.
#include "PlaybackFixture.h"

#include "mrvlogin/MessageBoxes.h"

#include <QAction>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>

#include <QFile>
#include <QSlider>

namespace mrv::player::test {
namespace {

// `clip` without what comes before its first picture (the parameter sets):
// the recording written from it has an empty codec configuration.
QString withoutHeaders(const QString& clip, const QByteArray& firstPicture)
{
    QFile in(clip);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    const qsizetype at = bytes.indexOf(firstPicture);
    EXPECT_GT(at, 0) << clip.toStdString();
    const QString out = clip + QStringLiteral(".bare");
    QFile bare(out);
    EXPECT_TRUE(bare.open(QIODevice::WriteOnly) && bare.write(bytes.mid(at)) == bytes.size() - at);
    return out;
}

// Whether the picture area on the screen shows `picture`: 16 places, in the
// middle of the cells of a 4 x 4 grid, compared colour by colour; a place
// on an edge of the pattern may differ by the scaling.
bool showsOnScreen(frmVideoPlayer& w, const QImage& picture)
{
    const QImage screen = w.CImg->grab().toImage();
    if (picture.isNull() || screen.isNull())
        return false;
    const QImage scaled = picture.scaled(screen.size()).convertToFormat(QImage::Format_RGB32);
    int differ = 0;
    for (int gy = 0; gy < 4; ++gy)
        for (int gx = 0; gx < 4; ++gx) {
            const QPoint at(screen.width() * (2 * gx + 1) / 8 + 3, screen.height() * (2 * gy + 1) / 8 + 3);
            const QRgb a = screen.pixel(at), b = scaled.pixel(at);
            differ += std::abs(qRed(a) - qRed(b)) > 48 || std::abs(qGreen(a) - qGreen(b)) > 48 ||
                      std::abs(qBlue(a) - qBlue(b)) > 48;
        }
    return differ <= 2;
}

TEST(Binding, TheFirstFrameShowsOnScreenAndAMissingCodecConfigurationShowsNone)
{
    if (!PlaybackHome::haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    PlaybackHome home;
    const QString pattern = home.clip(QStringLiteral("pattern.h264"),
                                      {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=10", "-frames:v", "80",
                                       "-pix_fmt", "yuv420p", "-c:v", "libx264", "-bf", "0", "-g", "50", "-f", "h264"});
    const struct {
        const char* name;
        QString clip;
        bool picture;
    } cases[] = {
        {"with", pattern, true},
        {"without", withoutHeaders(pattern, QByteArray("\x00\x00\x01\x65", 4)), false},
    };
    int id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        home.makeRecording(++id, QString::fromLatin1(c.name), c.clip, {"--format", "h264", "--fps", "10"});
        auto* w = new frmVideoPlayer;
        const QSize designed = w->size();
        ASSERT_TRUE(w->LoadRecording(id));
        EXPECT_EQ(w->TotalFrames(), 80);
        // The range is set before the decoder: 7.9 s of frames.
        EXPECT_EQ(w->sldPos->maximum(), 9);
        EXPECT_EQ(w->CurrentFrame(), c.picture ? 1 : 0);
        EXPECT_EQ(w->FrameHasData(), c.picture);
        EXPECT_EQ(w->CurrentPicture().isNull(), !c.picture);
        w->show();
        if (c.picture) {
            EXPECT_NE(w->size(), designed);
            EXPECT_EQ(w->CurrentPicture().size(), QSize(320, 240));
            EXPECT_TRUE(spinUntil([&] { return showsOnScreen(*w, w->CurrentPicture()); }));
        } else {
            EXPECT_EQ(w->size(), designed);
            // The picture area stays black, and the window usable.
            QImage black(320, 240, QImage::Format_RGB32);
            black.fill(Qt::black);
            EXPECT_TRUE(showsOnScreen(*w, black));
            w->SetFrame(40, true, true, false);
            EXPECT_TRUE(w->isVisible());
        }
        delete w;
    }
}

// The window's first size from the picture's (doubled up to 320 wide, 240
// for a portrait one; a band wider than twice its height twice as high),
// kept inside 90 % of the desktop; the fit key gives the same size without
// that limit. The slider counts the recording's seconds, halves to even.
// A recording that does not open is told in a box over a window on the
// screen (the one it was opened from, or none), never over the player that
// never showed, which stands at the screen's corner.
TEST(Binding, AFailedOpenIsToldOverAWindowOnTheScreen)
{
    PlaybackHome home;
    home.exec(mrv::brennix::Sql("insert into recs (id,camid,rectype,inittime,file,nmx) values (9,1,0,45000,?,'Gone')")
              << home.path("rec/gone"));
    struct Owners : mrv::login::MessageBoxes {
        QList<QPointer<QWidget>> parents;
        QList<bool> shown;
        QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon, const QString&, const QString&,
                                         QMessageBox::StandardButtons) override
        {
            parents << parent;
            shown << (!parent || parent->isVisible());
            return QMessageBox::Ok;
        }
    } owners;
    mrv::login::setMessageBoxes(&owners);
    auto* w = new frmVideoPlayer;
    QPointer<frmVideoPlayer> alive(w);
    EXPECT_FALSE(w->LoadRecording(9));
    mrv::login::setMessageBoxes(nullptr);
    delete alive.data();
    EXPECT_EQ(owners.shown, QList<bool>{true});
}

TEST(Binding, TheWindowTakesThePicturesSizeAndTheSliderItsSeconds)
{
    if (!PlaybackHome::haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    PlaybackHome home;
    const struct {
        const char* name;
        int width, height, frames;
        int sliderMax;
        QSize first, fitted; // client sizes besides the bars' height
    } cases[] = {
        {"160x120, 3.5 s", 160, 120, 36, 5, {320, 240}, {320, 240}},
        {"portrait 120x160, 2.5 s", 120, 160, 26, 3, {240, 320}, {240, 320}},
        {"band 1440x160", 1440, 160, 20, 3, {0, 0}, {1440, 320}},
    };
    int id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString clip = home.clip(QStringLiteral("size%1.h264").arg(id + 1),
                                       {"-f", "lavfi", "-i",
                                        QStringLiteral("testsrc=size=%1x%2:rate=10").arg(c.width).arg(c.height),
                                        "-frames:v", QString::number(c.frames), "-pix_fmt", "yuv420p", "-c:v",
                                        "libx264", "-bf", "0", "-f", "h264"});
        home.makeRecording(++id, QString::fromLatin1(c.name).section(QLatin1Char(' '), 0, 0), clip,
                           {"--format", "h264", "--fps", "10"});
        frmVideoPlayer* w = home.open(id);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->sldPos->maximum(), c.sliderMax);
        const int bars = w->MinWndHeight();
        const QRect desk = w->screen()->geometry();
        if (c.first.isEmpty()) {
            // Twice the desktop's 90 %: the width is the limit, the height
            // divided by the same ratio.
            const double limit = std::round(desk.width() * 0.9);
            ASSERT_GT(c.width, limit);
            EXPECT_EQ(w->width(), static_cast<int>(limit));
            EXPECT_NEAR(w->height(), (2 * c.height + bars) * limit / c.width, 1);
        } else {
            EXPECT_EQ(w->size(), c.first + QSize(0, bars));
            EXPECT_NEAR(w->geometry().center().x(), desk.center().x(), 1);
        }
        w->resize(300, 300);
        w->key(QStringLiteral("stretch"))->trigger();
        EXPECT_EQ(w->size(), c.fitted + QSize(0, bars));
        delete w;
    }
}

} // namespace
} // namespace mrv::player::test
