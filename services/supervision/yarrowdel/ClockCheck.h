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
//
// Judging: a request that failed (no connection, an error status) fails for
// every make; an empty answer passes only for the makes that answer a set
// with nothing (and for BOSCH, whose set goes over its binary protocol and
// whose request result is the answer); an HTML page's title is a failure;
// else the make's success token must stand in the upper-cased answer as a
// word of its own ("OK" inside "TOKEN" is not "OK").
#include "CameraProbe.h"

#include <QString>

#include <memory>

namespace mrv::falloway {
class CCamQuery;
}

namespace mrv::yarrowdel {

// How a make's answer to a set is judged.
struct MakeRule {
    enum class Judge { Token, BothTokens, SamsungToken, CrLf, AnyAnswer };
    const char* make;
    Judge judge;
    bool emptyAccepted;
    const char* token = nullptr;
    const char* secondToken = nullptr;
};
// The rule of an upper-cased driver make; nullptr when it has none.
const MakeRule* RuleOf(const QString& make);
// True when `token` stands in `upperAnswer` as a word of its own.
bool HasWord(const QString& upperAnswer, const QString& token);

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
