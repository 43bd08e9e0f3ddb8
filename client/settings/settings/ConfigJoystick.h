#pragma once
// The joystick tab of the settings dialog (section "joystick"): use of a
// game controller, which one, and the action of each button (table
// joystick), stored at OK. A button is chosen by pressing it on the
// controller; the page listens to the client's joystick control from a
// controller's choice until the box is cleared or the window closes.
#include "settings/ConfigPage.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;

namespace mrv::controls {
class MRVJoystickControl;
}

namespace mrv::client::settings {

class JoystickPage : public ConfigPage {
    Q_OBJECT
public:
    explicit JoystickPage(frmConfig& window);

    // The box offered when a controller is there, the actions and the
    // stored button map.
    void LoadJoystick();
    // The controllers and the client's choice among them.
    void LoadJoystickDevices();
    void AddJoystickRow();
    void SaveJoystickRow();
    void DeleteJoystickRow();
    void JoystickButtonUp(std::int32_t joystickId, std::int32_t buttonIndex);
    void statements(ConfigSteps& steps) const;
    // After OK stored everything: the client's joystick follows the choice.
    void ApplyJoystick();
    void stopListening();

    QCheckBox* chkJoystick = nullptr;
    QComboBox* cboJoystick = nullptr;
    QLineEdit* txtButton = nullptr;
    QComboBox* cboActions = nullptr;
    QTreeWidget* lvwJoystick = nullptr;

private:
    void LoadJoystickActions();
    void LoadJoystickButtons();
    void chkJoystickClick();
    void cboJoystickClick();
    void lvwJoystickClick();
    QString actionCaption(int code) const;

    QPushButton* cmdJoystickConf = nullptr;
    QToolButton* imgAddJoy = nullptr;
    QToolButton* imgSaveJoy = nullptr;
    QToolButton* imgDelJoy = nullptr;

    QPointer<mrv::controls::MRVJoystickControl> listening_;
};

} // namespace mrv::client::settings
