#pragma once
// An on-demand recording of a camera of a web session: the helper server
// starts it, each keep-alive passes on, and a stop (or 90 s without a
// keep-alive) ends it.
#include "CGenericWorker.h"
#include "Event.h"
#include "RelayCommon.h"
#include "RequestRecords.h"

#include <mutex>

namespace mrv::relay {

class COnDemandRec : public CGenericWorker {
public:
    static constexpr long kKeepAliveMs = 90000;
    COnDemandRec();
    ~COnDemandRec() override;
    int Run() override;
    bool Stop() override;
    void KeepAlive() { keepAlive_.set(); }
    void SetSlot(short slot) { slot_ = slot; }
    void SetRequest(const OnDemandRequestRecord& request);
    OnDemandRequestRecord Request() const;
    // True once the worker ended by itself (refused start or no keep-alive).
    bool EndedByItself() const { return ended_.load(); }

private:
    mutable std::mutex lock_;
    OnDemandRequestRecord request_;
    Event keepAlive_;
    Event stop_;
    short slot_ = -1;
    std::int32_t token_;
    std::atomic<bool> ended_{false};
};

} // namespace mrv::relay
