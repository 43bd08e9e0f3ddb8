#pragma once
// The camera manager: one per main window, lives as long as it. Views,
// groups, devices and drag and drop come with the camera manager's own
// issue; the members here are the ones the programs call.
#include "mrvwindows/ShellWindow.h"

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::client {

// The camera manager: one per main window, lives as long as it.
class frmcammng : public mrv::windows::ShellWindow {
    Q_OBJECT
public:
    explicit frmcammng(QWidget* parent = nullptr);
    // Shows the cameras of `ref` by name.
    void Refresh(mrv::brennix::C_DBConnection& connection);
};

} // namespace mrv::client
