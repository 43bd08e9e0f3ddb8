#pragma once
// The view window (a layout of cameras; frmVrSalvo is the same window).
// Layouts come with the views' own issue; the members here are the ones the
// programs call.
#include "mrvwindows/ShellWindow.h"

namespace mrv::client {

// View window (frmVrSalvo is the same window).
class frmVr : public mrv::windows::ShellWindow {
    Q_OBJECT
public:
    explicit frmVr(QWidget* parent = nullptr);
    void Start();
    bool started = false;
};
using frmVrSalvo = frmVr;

} // namespace mrv::client
