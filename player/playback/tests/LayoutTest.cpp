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

// The frame time stays in sight at every width the window takes: the size
// the fit key gives a 320 x 240 picture, the opened size, and wider ones.
// Its box starts right of the last key and runs to the window's edge.
TEST(Layout, TheFrameTimeShowsAtTheFittedSize)
{
    if (!PlaybackHome::haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    PlaybackHome home;
    home.makeRecording(1, QStringLiteral("ramp"), home.greyRampClip(), {"--format", "h264", "--fps", "10"});
    frmVideoPlayer* w = home.open(1);
    ASSERT_NE(w, nullptr);
    w->key(QStringLiteral("stretch"))->trigger();
    QApplication::processEvents();
    const int fitted = w->width();
    ASSERT_GT(fitted, 0);
    for (const int width : {fitted, 420, 760}) {
        SCOPED_TRACE(width);
        w->resize(width, w->height());
        QApplication::processEvents();
        ASSERT_EQ(w->width(), width);
        EXPECT_TRUE(w->Picture1->isVisible()) << "the time's box went into the bar's overflow";
        EXPECT_TRUE(w->lblframe->isVisible());
        // After the last key shown, or after the overflow button of the
        // keys that found no room.
        int lastKey = 0;
        int hidden = 0;
        for (QAction* a : w->tlbFrameView->actions())
            if (const QWidget* k = w->tlbFrameView->widgetForAction(a); k && k->isVisible())
                lastKey = std::max(lastKey, k->mapTo(w, QPoint(k->width(), 0)).x());
            else if (!a->isSeparator())
                ++hidden;
        if (hidden > 0)
            lastKey = w->tlbFrameView->mapTo(w, QPoint(w->tlbFrameView->width(), 0)).x();
        EXPECT_EQ(hidden > 0, w->tlbFrameView->width() < w->width()) << "keys go to the overflow only for the time";
        const QRect box(w->Picture1->mapTo(w, QPoint(0, 0)), w->Picture1->size());
        EXPECT_EQ(box.left(), lastKey + 5);
        EXPECT_EQ(box.right(), w->width() - 1);
        // The time's text lies inside the box, none of it cut off.
        const QRect label(w->lblframe->mapTo(w, QPoint(0, 0)), w->lblframe->size());
        const int text = w->lblframe->fontMetrics().horizontalAdvance(w->lblframe->text());
        const QRect shown(label.center().x() - text / 2, label.top(), text, label.height());
        EXPECT_GE(shown.left(), box.left()) << w->lblframe->text().toStdString();
        EXPECT_LE(shown.right(), box.right()) << "box " << box.left() << ".." << box.right() << " label " << label.left()
                                              << ".." << label.right() << " text " << text;
    }
    w->DoPause();
}

} // namespace
} // namespace mrv::player::test
