#pragma once
// How a camera is reached, read from its row of the shared database: the
// address (an ONVIF device's from its discovery), ports, login, channel,
// flags, make, model and the extra options of its driver.
#include <QString>

#include <cstdint>

namespace mrv::recording {

struct CameraRow {
    bool found = false;
    QString host;
    std::int32_t port = 80;
    std::int32_t rtspPort = 554;
    QString user, password;
    std::uint8_t num = 0;
    std::uint8_t flags = 0;
    QString make, model;
    QString extraOptions;
};

// The row of camera `camera` on the named connection; `found` false when
// there is none.
CameraRow ReadCameraRow(const QString& connection, std::int32_t camera);

} // namespace mrv::recording
