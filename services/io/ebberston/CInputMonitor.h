#pragma once
// The input monitor: it watches the shared block's inputs and starts a
// CRunProtocol for every input that changed, sensor 768 + n when input n
// went on and 256 + n when it went off.
#include "CGenericWorker.h"
#include "ModuleContext.h"

#include <atomic>
#include <vector>

namespace mrv::ebberston {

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
