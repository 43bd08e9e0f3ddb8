// The playback window's language texts and key pictures: every key of the
// three toolbars shows its picture from the suite's icon table and carries a
// tooltip by language text number, translated with the rest of the window.
#include "playback/frmVideoPlayer.h"

#include "mrvlang/TranslateForm.h"
#include "mrvwindows/IconTable.h"

#include <QAction>
#include <QToolBar>

namespace mrv::player {
namespace {

struct KeyTip {
    const char* key;
    int text;
};

// The play-mode keys take their captions (426 to 428) as their tooltips.
constexpr KeyTip kKeyTips[] = {
    {"print", 20501},   {"save", 20502},  {"stretch", 20503}, {"syncmaster", 20504}, {"synched", 20505},
    {"zoom", 20506},    {"dewarp", 20507}, {"play", 20508},    {"fback", 20509},      {"fford", 20510},
    {"pause", 283},     {"stop", 20512},  {"eq", 2039},       {"vol", 20514},        {"prevtxt", 20515},
    {"nexttxt", 20516},
};

} // namespace

void frmVideoPlayer::TranslateTexts()
{
    // Numbers first, so that one pass of the language texts gives every
    // caption and tooltip the active language.
    setWindowTitle(QStringLiteral("426"));
    for (const KeyTip& k : kKeyTips) {
        if (QAction* a = key(QString::fromLatin1(k.key))) {
            a->setText(QString::number(k.text));
            a->setToolTip(QString::number(k.text));
        }
    }
    mrv::lang::mdl_ml::TranslateForm(this);
}

void frmVideoPlayer::SetKeyPictures()
{
    using mrv::windows::IconTable::icon;
    const QString family = QStringLiteral("player");
    for (QToolBar* bar : {tlbPlayMode, tlbFrameView, tlbPlayerButtons}) {
        for (QAction* a : bar->actions())
            if (!a->isSeparator() && !a->objectName().isEmpty())
                a->setIcon(icon(a->objectName(), family));
    }
    // The play modes keep their captions beside the picture.
    tlbPlayMode->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

} // namespace mrv::player
