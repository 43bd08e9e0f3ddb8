#include "CInputMonitor.h"

#include "CRunProtocol.h"

#include "mrv/platform/NamedEvent.h"

#include <memory>

namespace mrv::ebberston {

CInputMonitor::~CInputMonitor() { Stop(); }

bool CInputMonitor::Stop()
{
    quit_ = true;
    const bool ended = CGenericWorker::Stop();
    runners_.StopAll();
    return ended;
}

std::vector<int> CInputMonitor::CompareInputs(const CVZEMBIPC::Block& now, const CVZEMBIPC::Block& before)
{
    std::vector<int> sensors;
    for (int n = 0; n < static_cast<int>(CVZEMBIPC::kInputCount); ++n) {
        if (now[static_cast<std::size_t>(n)] == before[static_cast<std::size_t>(n)])
            continue;
        const int sensor = now[static_cast<std::size_t>(n)] == 1 ? 768 + n : 256 + n;
        std::unique_ptr<CGenericWorker> runner = std::make_unique<CRunProtocol>(ctx_, sensor);
        CGenericWorker* r = runner.get();
        if (runners_.Add(runner) < 0)
            continue;
        r->Start();
        sensors.push_back(sensor);
    }
    return sensors;
}

int CInputMonitor::Run()
{
    CVZEMBIPC::Block& snapshot = snapshot_;
    platform::NamedEvent* inputs = ctx_.ipc.inputEvent();
    while (!quit_ && !stopRequested()) {
        // The event cannot be waited for together with the stop request, so
        // the wait is cut into 100 ms slices.
        if (inputs ? !inputs->wait(std::chrono::milliseconds(100))
                   : SleepUnlessStopped(std::chrono::milliseconds(100)))
            continue;
        if (quit_ || stopRequested())
            break;
        // Compare and take the new snapshot under the mutex, so no change of
        // another thread of this service falls between them.
        if (ctx_.ipc.Lock() != 0)
            continue;
        if (ctx_.ipc.Read() == 0) {
            CompareInputs(ctx_.ipc.local(), snapshot);
            snapshot = ctx_.ipc.local();
        }
        ctx_.ipc.Unlock();
    }
    return 0;
}

} // namespace mrv::ebberston
