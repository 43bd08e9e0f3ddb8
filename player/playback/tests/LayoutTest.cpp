// The playback window's keys: a picture on every key of its three toolbars
// (greyed while disabled) and tooltips in the loaded language.
#include "PlaybackFixture.h"

#include "desktoptest/ToolbarPictures.h"
#include "mrvlang/mdl_ml.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QToolBar>

namespace mrv::player::test {
namespace {

TEST(Layout, EveryKeyShowsItsPictureAndATooltipInTheLoadedLanguage)
{
    PlaybackHome home;
    // Marked texts show that each tooltip comes from the loaded language.
    const struct {
        const char* key;
        std::int32_t text;
    } tips[] = {{"print", 20501},   {"save", 20502},    {"stretch", 20503}, {"syncmaster", 20504},
                {"synched", 20505}, {"zoom", 20506},    {"dewarp", 20507},  {"play", 20508},
                {"fback", 20509},   {"fford", 20510},   {"pause", 283},     {"stop", 20512},
                {"eq", 2039},       {"vol", 20514},     {"prevtxt", 20515}, {"nexttxt", 20516}};
    const auto marked = [](std::int32_t n) { return QStringLiteral("<%1>").arg(n); };
    QHash<std::int32_t, QString> texts{{426, marked(426)}, {427, marked(427)}};
    for (const auto& t : tips)
        texts.insert(t.text, marked(t.text));
    home.changeTexts(texts);
    QString error;
    ASSERT_EQ(mrv::lang::mdl_ml::LoadLanguage(session::Db(), &error), 0) << error.toStdString();

    frmVideoPlayer w;
    w.resize(700, 400);
    w.show();
    EXPECT_EQ(w.windowTitle(), marked(426));
    EXPECT_EQ(w.key(QStringLiteral("navigator"))->text(), marked(427));
    for (const auto& t : tips)
        EXPECT_EQ(w.key(QString::fromLatin1(t.key))->toolTip(), marked(t.text)) << t.key;
    for (QToolBar* bar : {w.tlbPlayMode, w.tlbFrameView, w.tlbPlayerButtons}) {
        SCOPED_TRACE(bar->objectName().toStdString());
        mrv::desktoptest::expectKeysShowPictures(bar);
    }
}

// The bars show on the window's own background, and the frame time with
// the speed's place beside it stands centred in the black box that takes
// the frame-view bar's width after its keys.
TEST(Layout, TheBarsHaveTheirBackgroundAndTheTimeLabelItsPlace)
{
    if (!PlaybackHome::haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    PlaybackHome home;
    home.makeRecording(1, QStringLiteral("ramp"), home.greyRampClip(), {"--format", "h264", "--fps", "10"});
    frmVideoPlayer* w = home.open(1);
    ASSERT_NE(w, nullptr);
    w->resize(640, 420);
    QApplication::processEvents();
    const QImage shot = w->grab().toImage();
    const QColor background = w->palette().color(QPalette::Window);
    for (QToolBar* bar : {w->tlbPlayMode, w->tlbPlayerButtons}) {
        const QPoint free = bar->mapTo(w, QPoint(bar->width() - 4, bar->height() / 2));
        EXPECT_EQ(shot.pixelColor(free), background) << bar->objectName().toStdString();
    }
    const QRect box(w->Picture1->mapTo(w, QPoint(0, 0)), w->Picture1->size());
    QAction* last = w->key(QStringLiteral("dewarp"));
    const QWidget* lastKey = w->tlbFrameView->widgetForAction(last);
    EXPECT_GT(box.left(), lastKey->mapTo(w, QPoint(lastKey->width(), 0)).x());
    EXPECT_GE(box.right(), w->width() - 12);
    const QRect label(w->lblframe->mapTo(w, QPoint(0, 0)), w->lblframe->size());
    EXPECT_TRUE(box.contains(label.center()));
    const int pair = w->lblframe->width() + 5 + w->lblSpeed->width();
    EXPECT_NEAR(label.left() - box.left(), (box.width() - pair) / 2, 1);
    EXPECT_FALSE(w->lblframe->text().startsWith(QLatin1String("99/")));
    EXPECT_LE(w->lblframe->fontMetrics().horizontalAdvance(w->lblframe->text()), w->lblframe->width());
    // Showing the speed moves nothing.
    w->key(QStringLiteral("fford"))->trigger();
    QApplication::processEvents();
    EXPECT_EQ(w->lblframe->mapTo(w, QPoint(0, 0)).x(), label.left());
    EXPECT_EQ(w->lblSpeed->mapTo(w, QPoint(0, 0)).x(), label.left() + w->lblframe->width() + 5);
    w->DoPause();
}

} // namespace
} // namespace mrv::player::test
