#pragma once
// The live camera viewer: one camera of the shared database in a window the
// program docks, floats or shows full screen, with the joystick indicator.
// The camera's picture and controls come with the viewer's own issue; the
// members here are the ones the programs call.
#include "mrvwindows/ShellWindow.h"

#include <cstdint>
#include <functional>

class QLabel;

namespace mrv::brennix {
class C_DBConnection;
}
namespace mrv::controls {
class MRVJoystickControl;
}

namespace mrv::client {

// The live camera viewer.
class frmCamViewerb : public mrv::windows::ShellWindow {
    Q_OBJECT
public:
    // `joystick`: the program's one joystick control, which the viewer
    // steers while it holds it (none: the joystick calls only show it).
    explicit frmCamViewerb(mrv::controls::MRVJoystickControl* joystick = nullptr, QWidget* parent = nullptr);
    void setJoystick(mrv::controls::MRVJoystickControl* joystick) { joystick_ = joystick; }
    mrv::controls::MRVJoystickControl* joystick() const { return joystick_; }
    void setDBConn(mrv::brennix::C_DBConnection* connection) { db_ = connection; }
    void setCxProfile(std::int16_t profile) { CxProfile = profile; }
    std::int16_t CxProfile = -1;
    // Loads camera p_Id (a row of `ref`); negative when it cannot be shown.
    std::int16_t ShowCamera(std::int16_t p_Id, std::uint8_t p_Mode, std::uint8_t p_Res, std::int16_t p_ForceAudio);
    // Fits the window to the picture of the current resolution.
    void CropWnd();
    bool NoResize = false;
    std::intptr_t OldParent = 0;
    std::uint8_t Resolution = 255;
    std::uint8_t StreamType = 255;
    // The joystick indicator; visible while the viewer holds the joystick.
    bool picJoyVisible() const;
    void CaptureJoystick(bool dontChangeButton = false);
    void ReleaseJoystick(bool dontChangeButton);
    void ToggleJoystick();
    bool joystickButtonPressed() const { return joyButton_; }
    // Text events typed by the operator ("T").
    int textEventCommands = 0;
    // Set by the program: the main window's joystick hooks.
    std::function<void()> releaseMainJoystick;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    mrv::brennix::C_DBConnection* db_ = nullptr;
    QLabel* picture_ = nullptr;
    QLabel* picJoy_ = nullptr;
    bool joyButton_ = false;
    mrv::controls::MRVJoystickControl* joystick_ = nullptr;
};

} // namespace mrv::client
