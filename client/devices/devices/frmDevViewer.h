#pragma once
// The I/O device viewer (fixed size, no full screen of its own): one device
// of the shared database. Its states and outputs come with the devices'
// own issue; the members here are the ones the programs call.
#include "mrvwindows/ShellWindow.h"

#include <cstdint>

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::client {

// The I/O device viewer (fixed size, no full screen of its own).
class frmDevViewer : public mrv::windows::ShellWindow {
    Q_OBJECT
public:
    explicit frmDevViewer(QWidget* parent = nullptr);
    void setDBConn(mrv::brennix::C_DBConnection* connection) { db_ = connection; }
    std::int16_t ShowDevice(std::int16_t id);
    void CropWnd();

private:
    mrv::brennix::C_DBConnection* db_ = nullptr;
};

} // namespace mrv::client
