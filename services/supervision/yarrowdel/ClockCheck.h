#pragma once
// The camera clock probe's pass (monitor 1): every camera of a make in the
// make table gets its driver's set-clock command once, carrying this
// server's date and time, and its answer is judged by make. A camera that
// does not take the command is reported and counts as a failure.
//
// Cameras: rows of ref with cod > -1, in cod order, leaving out further
// channels of a device (num > 1), the suite's virtual cameras (make
// "MORVANE", exact), makes outside the table and drivers without a
// set-clock command.
#include "CameraProbe.h"
#include "ClockAnswer.h"

#include <QString>

#include <memory>

namespace mrv::falloway {
class CCamQuery;
}

namespace mrv::yarrowdel {

class ClockCheck {
public:
    ClockCheck(mrv::monitor::MonitorFrame& frame, QString dispatcher);
    ~ClockCheck();

    // SetTimeCameras: the whole pass.
    void Run();
    QString Summary() const { return results_.summary(frame_.log().failureCount()); }

    // Sets one camera's clock; true when the camera failed (reported).
    bool SetTimeCamera(const QString& command, const mrv::monitor::ProbeCamera& camera, const MakeRule& rule,
                       int httpApiVersion);

private:
    void failed(const QString& text, const mrv::monitor::ProbeCamera& camera, const QString& argText);

    mrv::monitor::MonitorFrame& frame_;
    QString dispatcher_;
    std::unique_ptr<mrv::falloway::CCamQuery> query_;
    mrv::monitor::ProbeResults results_;
};

} // namespace mrv::yarrowdel
