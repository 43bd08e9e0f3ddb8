/*
 * Keeps a source's clients in slots with an atomic count beside them, which WaitClientsGone polls
 * without locking the list.
 */
#include "SourceClients.h"

#include "RelayCommon.h"

#include <chrono>
#include <thread>

namespace mrv::relay {

short SourceClients::AddClient(CCMConn* client)
{
    const short slot = clients_.Add(client);
    if (slot != -1)
        ++count_;
    return slot;
}

bool SourceClients::RemoveClient(short slot)
{
    // Only a call that really empties a slot lowers the count, so a repeated removal returns
    // false.
    if (slot == -1 || !clients_.Take(slot))
        return false;
    return --count_ == 0;
}

void SourceClients::WaitClientsGone(const char* kind, short sourceSlot)
{
    int sleeps = 0;
    for (; sleeps < 40; ++sleeps) {
        if (count_.load() == 0) {
            debugLine("Waited for %d iterations", sleeps);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }
    debugLine("Wait Expired!!!!!!!!!!!!!!!!!!!!!!!!!!! %s %d", kind, sourceSlot);
}

} // namespace mrv::relay
