#pragma once
// Running the alarm application: a CRunProtocol runs one sensor block (its
// action workers in parallel, then waits for all of them).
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

} // namespace mrv::ebberston
