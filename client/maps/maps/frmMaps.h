#pragma once
// The maps window. Maps and their objects come with the maps' own issue;
// the members here are the ones the programs call.
#include "mrvwindows/ShellWindow.h"

#include <cstdint>

namespace mrv::client {

// Maps window.
class frmMaps : public mrv::windows::ShellWindow {
    Q_OBJECT
public:
    explicit frmMaps(QWidget* parent = nullptr);
    void LoadMap(std::int16_t map);
};

} // namespace mrv::client
