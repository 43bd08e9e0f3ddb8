#pragma once
// Running the alarm application: a CRunProtocol runs one sensor block (its
// action workers in parallel, then waits for all of them); the input
// monitor starts one for every input that changed, sensor 768 + n when input
// n went on and 256 + n when it went off.
#include "CGenericWorker.h"
#include "ModuleContext.h"

#include <atomic>
#include <functional>

namespace mrv::ebberston {

class CRunProtocol : public CGenericWorker {
public:
    static constexpr int kNoSensor = -1;
    CRunProtocol(ModuleContext& ctx, int sensor = kNoSensor) : ctx_(ctx), sensor_(sensor) {}
    ~CRunProtocol() override;
    void SetSensor(int sensor) { sensor_ = sensor; }
    // Stops every action, then the runner itself.
    bool Stop() override;
    // Actions started by the last run (tests).
    int startedActions() const { return started_; }

    // Whether the action may run now; tests give a fixed clock.
    static std::function<bool(std::string_view tt)> timeTable;

protected:
    int Run() override;

private:
    ModuleContext& ctx_;
    int sensor_;
    std::atomic<int> started_{0};
    CWorkerArray actions_;
};

class CInputMonitor : public CGenericWorker {
public:
    // The first snapshot is taken here, so that a change written right after
    // the service started is already a change.
    explicit CInputMonitor(ModuleContext& ctx) : ctx_(ctx) { ctx_.ipc.Snapshot(snapshot_); }
    ~CInputMonitor() override;
    bool Stop() override;
    // Starts a runner for each input whose byte differs between the two
    // blocks; the sensors started, in input order.
    std::vector<int> CompareInputs(const CVZEMBIPC::Block& now, const CVZEMBIPC::Block& before);

protected:
    int Run() override;

private:
    ModuleContext& ctx_;
    std::atomic<bool> quit_{false};
    CVZEMBIPC::Block snapshot_{};
    CWorkerArray runners_;
};

} // namespace mrv::ebberston
