#pragma once
// The module service's worker threads: every runner of a sensor block and
// every alarm action is one worker that runs its body once on a thread of its
// own. Stop asks the body to end (bodies that loop or sleep test
// stopRequested()) and waits up to 20 s for it.
#include "mrv/platform/GenericWorker.h"

#include <chrono>
#include <memory>

namespace mrv::ebberston {

class CGenericWorker : public platform::CGenericWorker {
public:
    static constexpr std::chrono::milliseconds kStopWait{20000};

    CGenericWorker() : platform::CGenericWorker(0, kStopWait) {}
};

// A table of at most 100 workers; a finished worker's slot is reused.
class CWorkerArray {
public:
    static constexpr int kSlots = 100;
    ~CWorkerArray();
    // Stores the worker in the first empty slot or in the slot of the first
    // finished worker (deleted first); the slot, or -1 when all slots hold
    // running workers (the worker is then not stored).
    int Add(std::unique_ptr<CGenericWorker>& worker);
    // Stops every stored worker.
    void StopAll();
    // Waits until every stored worker has ended.
    void WaitAll();
    int count() const;

private:
    std::unique_ptr<CGenericWorker> slots_[kSlots];
};

} // namespace mrv::ebberston
