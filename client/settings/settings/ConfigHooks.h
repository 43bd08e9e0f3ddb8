#pragma once
// What the settings dialog and its pages need of the client they run in.
#include "settings/PubService.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QWidget;

namespace mrv::controls {
class MRVJoystickControl;
}

namespace mrv::client::settings {

// What the dialog needs of the client it runs in (the opener fills them).
struct ConfigHooks {
    // The user log (the process's writer unless replaced).
    std::function<void(std::int32_t id, const QString& text)> writeUserLog;
    // The main window's joystick control and the client's joystick state.
    mrv::controls::MRVJoystickControl* joystick = nullptr;
    std::int32_t* joystickNumber = nullptr;
    bool* joystickEnabled = nullptr;
    // The game controllers' names (the client's list unless replaced).
    std::function<QStringList()> controllers;
    // The controller's own settings window (nothing when not set).
    std::function<void(QWidget* owner, int controller)> controllerSettings;
    // The relay address the client hands to the windows it opens.
    std::function<void(const QString& address)> setDispatcher;
    // The publishing service's control.
    PubService::Starter startTool;
    // Where the client's programs live (the service tool, the consoles).
    QString programFolder;
    // Where the XDG autostart entry of the alarm console goes (the user's
    // autostart folder unless set).
    QString autostartFolder;
};

} // namespace mrv::client::settings
