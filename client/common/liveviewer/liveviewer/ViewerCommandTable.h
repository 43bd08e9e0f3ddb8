#pragma once
// The live viewer's command table: the keys of its two toolbars, the
// command each key runs, and the one dispatch that the keys, the "T" key,
// the joystick's buttons and the viewer's own calls all go through, so that
// every command asks the viewer whether the user may run it, at every
// press, whatever state its key is in. The keys of other libraries (the
// pads, pick lists, local recording) come in as pop-up openers; the
// commands themselves are the viewer's.
#include <QHash>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <span>

class QAction;
class QToolBar;
class QWidget;

namespace mrv::quillon {
class C_Cam;
}

namespace mrv::client {

class frmCamViewerb;

class ViewerCommandTable {
public:
    // A key's command; `down`: a check key's state after the press.
    using Command = std::function<void(bool down)>;
    // Opens the window of a key that a library other than the viewer's has
    // ("control", "prepos", "rec" ...); returns the window shown.
    using PopupOpener = std::function<QWidget*(frmCamViewerb&)>;
    static void setPopupOpener(const QString& key, PopupOpener opener);

    // `allowed`: may the user run the key now; `refused` and `failed` hear
    // of a press refused and of a command that failed (with the reason).
    struct Hooks {
        std::function<bool(const QString& key)> allowed;
        std::function<void(const QString& key)> refused;
        std::function<void(const QString& key, const char* what)> failed;
    };
    ViewerCommandTable(frmCamViewerb& viewer, QToolBar& main, QToolBar& small, Hooks hooks);

    // The keys of both toolbars, "tools" and "fix" on the small one, each
    // press going to press(); event texts only from schema version 4 on.
    void build();
    void add(const QString& key, Command command);

    // The key of either toolbar (null for an unknown key).
    QAction* button(const QString& key) const;
    void setEnabled(const QString& key, bool on);
    // Where a key's pop-up opens: below the key, in screen coordinates.
    QPoint below(const QString& key) const;

    // A press of the key as a click makes it (a check key changes its state
    // first); false for an unknown key or a refused press.
    bool run(const QString& key);
    // Runs the command of a key whose check state the click already set.
    bool press(const QString& key);

    // The camera's infrared and back-light switches: the driver's request,
    // the text naming the switch and the user-log event.
    struct FeatureSwitch {
        const char* key;
        QString (mrv::quillon::C_Cam::*request)();
        std::int32_t text;
        std::int32_t event;
    };
    static std::span<const FeatureSwitch> FeatureSwitches();

private:
    frmCamViewerb& viewer_;
    QToolBar& main_;
    QToolBar& small_;
    Hooks hooks_;
    QHash<QString, Command> commands_;
};

} // namespace mrv::client
