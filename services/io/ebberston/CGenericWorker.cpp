/*
 * Keeps workers in a fixed table that has no lock of its own, so calls from several threads have
 * to be serialized by the owner.
 */
#include "CGenericWorker.h"

namespace mrv::ebberston {

CWorkerArray::~CWorkerArray()
{
    StopAll();
}

int CWorkerArray::Add(std::unique_ptr<CGenericWorker>& worker)
{
    for (int i = 0; i < kSlots; ++i) {
        if (!slots_[i] || slots_[i]->IsFinished()) {
            slots_[i].reset();
            slots_[i] = std::move(worker);
            return i;
        }
    }
    return -1;
}

void CWorkerArray::StopAll()
{
    // Workers are stopped one after another, so their waits can add up.
    for (auto& w : slots_)
        if (w)
            w->Stop();
}

void CWorkerArray::WaitAll()
{
    for (auto& w : slots_)
        if (w)
            w->Wait();
}

int CWorkerArray::count() const
{
    int n = 0;
    for (const auto& w : slots_)
        n += w ? 1 : 0;
    return n;
}

} // namespace mrv::ebberston
