#pragma once
// The command channel's view of the service's recording controls: the live
// process list and the control array handed in as functions, the schedule's
// launch, next-stop and rebuild routines as hooks. Processes are found again
// by window handle for every action, so a control unloaded meanwhile is
// simply not acted on.
#include "CommandTarget.h"

#include <QDateTime>

#include <functional>
#include <vector>

namespace mrv::recording {
class ctrlRecording;
}

namespace mrv::corrimar {

class ControlArrayTarget : public CommandTarget {
public:
    using Controls = std::function<std::vector<recording::ctrlRecording*>()>;
    struct Hooks {
        Controls procList;  // ProcList, first to last
        Controls controls;  // every loaded control, in index order
        std::function<std::int16_t(std::int16_t prog, std::int32_t camera)> launchProc;
        std::function<double(int position)> nextStopTime; // 1-based position in procList
        std::function<void()> getTaskForToday;
        // Restart of a process by hwnd; without it a restart launches a new
        // process for the program camera and stops the old one.
        std::function<void(std::int32_t hwnd)> restartProc;
        // Start time of a process in the configured zone; invalid (reported
        // as 0) when not given.
        std::function<QDateTime(const recording::ctrlRecording&)> startTime;
    };

    explicit ControlArrayTarget(Hooks hooks) : h_(std::move(hooks)) {}

    std::vector<CmdProcess> procList() override;
    std::vector<CmdProcess> controls() override;
    double nextStopTime(int position) override;
    void pause(std::int32_t hwnd) override;
    void stopProc(std::int32_t hwnd) override;
    std::int16_t launchProc(std::int16_t prog, std::int32_t camera) override;
    void refreshMovDet(std::int32_t hwnd) override;
    void restartProc(const CmdProcess& p) override;
    void getTaskForToday() override;

private:
    CmdProcess view(const recording::ctrlRecording& c) const;
    recording::ctrlRecording* find(std::int32_t hwnd, const Controls& in) const;

    Hooks h_;
};

} // namespace mrv::corrimar
