#pragma once
// A camera as the probes talk to it: its record and the driver made from it.
#include <QString>
#include <QtGlobal>

#include <memory>

namespace mrv::brennix {
class C_DBCam;
}
namespace mrv::quillon {
class C_Cam;
}

namespace mrv::monitor {

struct ProbeCamera {
    ProbeCamera();
    ~ProbeCamera();
    ProbeCamera(ProbeCamera&&) noexcept;
    ProbeCamera& operator=(ProbeCamera&&) noexcept;

    std::unique_ptr<mrv::brennix::C_DBCam> record;
    std::unique_ptr<mrv::quillon::C_Cam> driver;

    qint16 cod() const;
    // The name as summaries and code texts hold it.
    QString name() const;
    // "<cod>$<name>": the code text of the camera's reports.
    QString key() const;
};

} // namespace mrv::monitor
