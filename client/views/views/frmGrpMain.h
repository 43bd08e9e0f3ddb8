#pragma once
// The salvo window. Salvos come with the views' own issue; the members here
// are the ones the programs call.
#include "mrvwindows/ShellWindow.h"

#include <cstdint>

namespace mrv::client {

// Salvo window.
class frmGrpMain : public mrv::windows::ShellWindow {
    Q_OBJECT
public:
    explicit frmGrpMain(QWidget* parent = nullptr);
    std::int16_t CodGrp = 0;
};

} // namespace mrv::client
