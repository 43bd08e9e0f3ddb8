/*
 * Holds the running connections in a fixed table and lets admission_ decide who gets in. Add()
 * first tells it which connections still live, then asks for a place, interrupts those it evicts
 * and stores the newcomer. m_ guards the table.
 */
#include "CConnectionArray.h"

#include <vector>

namespace mrv::ebberston {

int CConnectionArray::Add(std::unique_ptr<CConnection>& connection, int perSource)
{
    std::lock_guard lock(m_);
    std::vector<mrv::platform::ConnectionAdmission::Id> live;
    for (const auto& c : slots_)
        if (c && !c->IsFinished())
            live.push_back(c->admission());
    admission_.retainOnly(live);
    admission_.setLimits({.connections = kSlots,
                          .perSource = perSource,
                          .reserved = kSlots / 4,
                          .authenticateWithin = std::chrono::milliseconds(10000),
                          .shareAuthenticated = true});
    const std::uint64_t id = nextAdmission_++;
    const auto admitted = admission_.admit(id, connection->peer());
    if (!admitted.admitted)
        return -1;
    // Interrupted connections keep their slots until their threads end, which is why the table has
    // kEnding places more than may run.
    for (const auto gone : admitted.evicted)
        for (auto& c : slots_)
            if (c && c->admission() == gone)
                c->Interrupt();
    int free = -1;
    for (int i = 0; i < kSlots + kEnding && free < 0; ++i)
        if (!slots_[i] || slots_[i]->IsFinished())
            free = i;
    if (free < 0) {
        // Gives the admitted place back, or it would count against the address.
        admission_.closed(id);
        return -1;
    }
    connection->setAdmission(id, [this, id] { admission_.authenticated(id); });
    slots_[free] = std::move(connection);
    return free;
}

int CConnectionArray::running() const
{
    std::lock_guard lock(m_);
    int n = 0;
    for (const auto& c : slots_)
        n += c && !c->IsFinished() ? 1 : 0;
    return n;
}

void CConnectionArray::CloseAll()
{
    // The connections are moved out first so that the slow Close() calls run without m_.
    std::unique_ptr<CConnection> closing[kSlots + kEnding];
    {
        std::lock_guard lock(m_);
        for (int i = 0; i < kSlots + kEnding; ++i)
            closing[i] = std::move(slots_[i]);
    }
    for (auto& c : closing)
        if (c) {
            c->Close();
            c.reset();
        }
}

} // namespace mrv::ebberston
