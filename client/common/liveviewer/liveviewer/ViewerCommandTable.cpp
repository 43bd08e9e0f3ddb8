/*
 * Fills a viewer's two toolbars and routes their presses, clicked or made in code, through one
 * permission check to a command. An action's object name is its key, and that key finds the
 * button, the command and the pop-up opener. Commands belong to one table, while openers are
 * shared by all tables in the process. A click arrives with its check state already changed; run()
 * imitates that change before calling press(). Refusals and standard exceptions are handed to the
 * hooks.
 */
#include "liveviewer/ViewerCommandTable.h"

#include "liveviewer/frmCamViewerb.h"

#include "mrvlang/mdl_ml.h"
#include "mrvwindows/IconTable.h"
#include "mrvwindows/ToolbarStrip.h"

#include "Quillon/C_Cam.h"
#include "database/CGlobal.h"

#include <QAction>
#include <QToolBar>

#include <stdexcept>

namespace mrv::client {

namespace {

// A function-local static is built on first use, so an opener can be registered even during static
// initialisation of another source file.
QHash<QString, ViewerCommandTable::PopupOpener>& openers()
{
    static QHash<QString, ViewerCommandTable::PopupOpener> table;
    return table;
}

// User-log events of the switches.
constexpr std::int32_t kUlOn = 5077;
constexpr std::int32_t kUlOff = 5078;

// The on and off rows of a switch share the text number and differ in request and event.
constexpr ViewerCommandTable::FeatureSwitch kFeatureSwitches[] = {
    {"irlighton", &mrv::quillon::C_Cam::IrLightOn, 5087, kUlOn},
    {"irlightoff", &mrv::quillon::C_Cam::IrLightOff, 5087, kUlOff},
    {"ircutfilteron", &mrv::quillon::C_Cam::IrCutFilterOn, 5088, kUlOn},
    {"ircutfilteroff", &mrv::quillon::C_Cam::IrCutFilterOff, 5088, kUlOff},
    {"backlighton", &mrv::quillon::C_Cam::BackLightOn, 5089, kUlOn},
    {"backlightoff", &mrv::quillon::C_Cam::BackLightOff, 5089, kUlOff},
};

} // namespace

// Registering a key again replaces its earlier opener.
void ViewerCommandTable::setPopupOpener(const QString& key, PopupOpener opener)
{
    openers().insert(key, std::move(opener));
}

std::span<const ViewerCommandTable::FeatureSwitch> ViewerCommandTable::FeatureSwitches() { return kFeatureSwitches; }

ViewerCommandTable::ViewerCommandTable(frmCamViewerb& viewer, QToolBar& main, QToolBar& small, Hooks hooks)
    : viewer_(viewer), main_(main), small_(small), hooks_(std::move(hooks))
{
}

void ViewerCommandTable::build()
{
    const auto add = [](QToolBar& bar, const QString& key, const QString& tip, bool checkable) {
        QAction* a = bar.addAction(mrv::windows::IconTable::icon(key, QStringLiteral("viewer")), tip);
        a->setObjectName(key);
        a->setToolTip(tip);
        a->setCheckable(checkable);
        return a;
    };
    using mrv::lang::mdl_ml::GetTextOrEnglish;
    add(small_, QStringLiteral("tools"), GetTextOrEnglish(505), true);
    QAction* fix = add(small_, QStringLiteral("fix"), GetTextOrEnglish(506), true);
    fix->setChecked(true);
    for (QAction* a : small_.actions()) {
        const QString key = a->objectName();
        // The lambda holds this table's address, but the connection ends with the viewer, so the
        // table must stay alive and in place while keys can be pressed.
        QObject::connect(a, &QAction::triggered, &viewer_, [this, key] { press(key); });
    }
    for (const mrv::windows::ViewerKey& k :
         mrv::windows::ViewerKeys(mrv::windows::ViewerToolbar::Camera, mrv::brennix::CGlobal::version())) {
        const QString key = k.key;
        QAction* a = add(main_, key, k.tip, k.checkable);
        QObject::connect(a, &QAction::triggered, &viewer_, [this, key] { press(key); });
        // Event texts need the events table of schema 4 and later.
        if (key == QLatin1String("eventtext") && mrv::brennix::CGlobal::version() < 40)
            a->setVisible(false);
    }
}

void ViewerCommandTable::add(const QString& key, Command command) { commands_.insert(key, std::move(command)); }

QAction* ViewerCommandTable::button(const QString& key) const
{
    // The main toolbar is searched first, so it wins if both hold the same key.
    for (QToolBar* bar : {&main_, &small_})
        for (QAction* a : bar->actions())
            if (a->objectName() == key)
                return a;
    return nullptr;
}

void ViewerCommandTable::setEnabled(const QString& key, bool on)
{
    if (QAction* a = button(key))
        a->setEnabled(on);
}

QPoint ViewerCommandTable::below(const QString& key) const
{
    // Its left edge + 2, bottom edge + 2.
    QAction* a = button(key);
    // Only the main toolbar is asked for the widget; a key on the small one, or an unknown key,
    // gets the point near the main toolbar's top left corner.
    QWidget* w = a ? main_.widgetForAction(a) : nullptr;
    return w ? w->mapToGlobal(QPoint(w->rect().left() + 2, w->rect().bottom() + 2)) : main_.mapToGlobal(QPoint(2, 2));
}

bool ViewerCommandTable::run(const QString& key)
{
    QAction* a = button(key);
    if (!a)
        return false;
    // As a click would: a check key takes its new state first.
    if (a->isCheckable())
        a->setChecked(!a->isChecked());
    // setChecked does not emit triggered, so the command runs once, through this call.
    return press(key);
}

bool ViewerCommandTable::press(const QString& key)
{
    QAction* a = button(key);
    if (!a)
        return false;
    // The right is checked here, not only by the key's state: a key enabled
    // by mistake, or pressed through the keyboard or the joystick, does
    // nothing the user may not do.
    if (!hooks_.allowed(key)) {
        // Undoes the change that the click or run() made. "fix" starts checked: a refused click
        // has unchecked it, and this checks it again.
        if (a->isCheckable())
            a->setChecked(!a->isChecked());
        hooks_.refused(key);
        return false;
    }
    const bool down = a->isChecked();
    try {
        // A command added to this table takes precedence over an opener for the same key. With
        // neither, the press does nothing and still returns true.
        if (const auto command = commands_.constFind(key); command != commands_.constEnd()) {
            (*command)(down);
        } else if (const auto opener = openers().constFind(key); opener != openers().constEnd() && *opener) {
            (*opener)(viewer_);
        }
    } catch (const std::exception& e) {
        // What the command did before the failure stays done.
        hooks_.failed(key, e.what());
    }
    // True means the press was accepted, not that the command succeeded; a failure is reported
    // only through the hook.
    return true;
}

} // namespace mrv::client
