#pragma once
// What the local command channel acts on: the recording processes as the
// channel sees them (CmdProcess) and the interface the service implements
// over its recording controls.
#include <QDateTime>

#include <cstdint>
#include <vector>

namespace mrv::corrimar {

// One recording control as the channel sees it.
struct CmdProcess {
    std::int32_t hwnd = 0;
    std::int16_t prog = -1;
    std::int32_t camera = -1;
    std::uint8_t state = 3;
    QDateTime startTime; // wall clock of the configured time zone
    std::int16_t camId = -1;
    std::int32_t recordingMode = 0;
};

// What the channel acts on: the list of live processes (ProcList) and the
// service's recording controls. The service implements it over its control
// array and day task list.
class CommandTarget {
public:
    virtual ~CommandTarget() = default;
    // The live processes, first to last.
    virtual std::vector<CmdProcess> procList() = 0;
    // Every loaded recording control, in index order.
    virtual std::vector<CmdProcess> controls() = 0;
    // Next stop time of the process at 1-based `position` of procList() as
    // a day number, 0 when there is none.
    virtual double nextStopTime(int position) = 0;
    virtual void pause(std::int32_t hwnd) = 0;
    virtual void stopProc(std::int32_t hwnd) = 0;
    // Starts a new process for the program camera (0, or -1 on failure).
    virtual std::int16_t launchProc(std::int16_t prog, std::int32_t camera) = 0;
    virtual void refreshMovDet(std::int32_t hwnd) = 0;
    // Restarts a process: a new one for its program camera, then the old
    // one stops.
    virtual void restartProc(const CmdProcess& p)
    {
        launchProc(p.prog, p.camera);
        stopProc(p.hwnd);
    }
    // Rebuilds today's task list.
    virtual void getTaskForToday() = 0;
};

} // namespace mrv::corrimar
