/*
 * Creates the widgets at the top of a camera window and lists the keys for its toolbar. The
 * constructor makes and sizes the parts but neither positions them nor puts keys on the toolbars;
 * that is left to the window using them. ViewerKeys reads one table shared by both viewers, so a
 * row added there reaches each viewer that has a text number for it.
 */
#include "mrvwindows/ToolbarStrip.h"

#include "mrvwindows/IconTable.h"

#include "mrvlang/mdl_ml.h"

#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

namespace mrv::windows {

namespace {

// The tooltips are text numbers; 0: the viewer has no such key.
struct KeyRow {
    const char* key;
    std::int32_t camera;
    std::int32_t device;
    bool checkable;
};
// Row order is the order of the returned keys.
constexpr KeyRow kViewerKeys[] = {
    {"rec", 282, 282, false},
    {"pause", 283, 283, false},
    {"stop", 284, 284, false},
    {"prepos", 285, 285, false},
    {"activations", 286, 286, false},
    {"control", 287, 287, false},
    {"resolution", 288, 288, false},
    {"stretch", 289, 289, false},
    {"fullscreen", 434, 434, false},
    {"audio", 290, 290, false},
    {"controlb", 436, 436, true},
    {"joystick", 435, 435, true},
    {"zoom", 20506, 20506, true},
    {"snapshot", 20520, 20520, false},
    {"irlighton", 20521, 20521, false},
    {"irlightoff", 20522, 20522, false},
    {"ircutfilteron", 20523, 20525, false},
    {"ircutfilteroff", 20524, 20526, false},
    {"backlighton", 20527, 20527, false},
    {"backlightoff", 20528, 20528, false},
    {"imageproc", 20529, 20529, false},
    {"rollback", 20116, 20116, false},
    {"eventtext", 20530, 20530, false},
    {"dewarp", 20531, 0, true},
};

} // namespace

std::vector<ViewerKey> ViewerKeys(ViewerToolbar which, int version)
{
    using mrv::lang::mdl_ml::GetTextOrEnglish;
    std::vector<ViewerKey> keys;
    for (const KeyRow& row : kViewerKeys) {
        // A zero in the chosen column drops the row: the camera viewer gets all 24 keys, the
        // device viewer 23, without "dewarp".
        const std::int32_t text = which == ViewerToolbar::Camera ? row.camera : row.device;
        if (text == 0)
            continue;
        const QString key = QString::fromLatin1(row.key);
        QString tip = GetTextOrEnglish(text);
        // Only the tooltip changes, for either viewer: version 39 keeps text 288, version 40 shows
        // 546.
        if (key == QLatin1String("resolution") && version >= 40)
            tip = GetTextOrEnglish(546);
        keys.push_back({key, tip, row.checkable});
    }
    return keys;
}

// The widgets belong to `owner` through Qt's parent link, so these pointers must not be used after
// it is destroyed.
ToolbarStrip::ToolbarStrip(QWidget* owner)
{
    Cmd = new QPushButton(owner);
    Cmd->setFixedHeight(kStripHeight);
    // The strip never takes the keys the window's picture handles.
    Cmd->setFocusPolicy(Qt::NoFocus);
    picToolbar = new QWidget(owner);
    picToolbar->setAutoFillBackground(true);
    picToolbar->setFixedHeight(kToolbarHeight);
    Tlb = new QToolBar(picToolbar);
    Tlb->setIconSize(QSize(16, 16));
    tlbex = new QToolBar(picToolbar);
    tlbex->setIconSize(QSize(16, 16));
    tlbex->setFixedWidth(kToolbarExWidth);
    // Hides both toolbars, its children, with it. An explicitly hidden child stays hidden when its
    // parent is shown, so the box needs its own show().
    picToolbar->hide();
}

QToolButton* CloseAlarmPicture(QWidget* owner, int size, std::function<void()> pressed)
{
    auto* b = new QToolButton(owner);
    b->setObjectName(QStringLiteral("imgCloseAlarm"));
    b->setIcon(IconTable::icon(QStringLiteral("closeall")));
    b->setFixedSize(size, size);
    b->hide();
    // With `owner` as context the connection ends when the owner is destroyed, so `pressed` may
    // use it.
    QObject::connect(b, &QToolButton::clicked, owner, std::move(pressed));
    return b;
}

} // namespace mrv::windows
