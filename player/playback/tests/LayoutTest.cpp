// The playback window's keys: a picture on every key of its three toolbars
// (greyed while disabled) and tooltips in the loaded language.
#include "PlaybackFixture.h"

#include "desktoptest/ToolbarPictures.h"
#include "mrvlang/mdl_ml.h"

#include <QAction>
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

} // namespace
} // namespace mrv::player::test
