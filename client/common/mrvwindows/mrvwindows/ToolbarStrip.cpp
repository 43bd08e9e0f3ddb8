#include "mrvwindows/ToolbarStrip.h"

#include "mrvwindows/IconTable.h"

#include "mrvlang/mdl_ml.h"

#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

namespace mrv::windows {

namespace {

// A tooltip is a text number, or the text itself where `text` is 0.
struct KeyRow {
    const char* key;
    std::int32_t text;
    const char* camera;
    const char* device;
    bool checkable;
};
constexpr KeyRow kViewerKeys[] = {
    {"rec", 282, nullptr, nullptr, false},
    {"pause", 283, nullptr, nullptr, false},
    {"stop", 284, nullptr, nullptr, false},
    {"prepos", 285, nullptr, nullptr, false},
    {"activations", 286, nullptr, nullptr, false},
    {"control", 287, nullptr, nullptr, false},
    {"resolution", 288, nullptr, nullptr, false},
    {"stretch", 289, nullptr, nullptr, false},
    {"fullscreen", 434, nullptr, nullptr, false},
    {"audio", 290, nullptr, nullptr, false},
    {"controlb", 436, nullptr, nullptr, true},
    {"joystick", 435, nullptr, nullptr, true},
    {"zoom", 0, "Zoom", "Zoom", true},
    {"snapshot", 0, "Snapshot", "Snapshot", false},
    {"irlighton", 0, "IR Light ON", "IR Light ON", false},
    {"irlightoff", 0, "IR Light OFF", "IR Light OFF", false},
    {"ircutfilteron", 0, "Day Mode", "IR Cut Filter ON", false},
    {"ircutfilteroff", 0, "Night Mode", "IR Cut Filter OFF", false},
    {"backlighton", 0, "Backlight Compensation ON", "Backlight Compensation ON", false},
    {"backlightoff", 0, "Backlight Compensation OFF", "Backlight Compensation OFF", false},
    {"imageproc", 0, "Image Processing", "Image Processing", false},
    {"rollback", 0, "Rollback", "Rollback", false},
    {"eventtext", 0, "Event Text", "Event Text", false},
    {"dewarp", 0, "DeWarp", nullptr, true},
};

} // namespace

std::vector<ViewerKey> ViewerKeys(ViewerToolbar which, int version)
{
    using mrv::lang::mdl_ml::GetTextOrEnglish;
    std::vector<ViewerKey> keys;
    for (const KeyRow& row : kViewerKeys) {
        const char* literal = which == ViewerToolbar::Camera ? row.camera : row.device;
        if (row.text == 0 && literal == nullptr)
            continue;
        const QString key = QString::fromLatin1(row.key);
        QString tip = literal ? QString::fromLatin1(literal) : GetTextOrEnglish(row.text);
        if (key == QLatin1String("resolution") && version >= 40)
            tip = GetTextOrEnglish(546);
        keys.push_back({key, tip, row.checkable});
    }
    return keys;
}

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
    picToolbar->hide();
}

QToolButton* CloseAlarmPicture(QWidget* owner, int size, std::function<void()> pressed)
{
    auto* b = new QToolButton(owner);
    b->setObjectName(QStringLiteral("imgCloseAlarm"));
    b->setIcon(IconTable::icon(QStringLiteral("closeall")));
    b->setFixedSize(size, size);
    b->hide();
    QObject::connect(b, &QToolButton::clicked, owner, std::move(pressed));
    return b;
}

} // namespace mrv::windows
