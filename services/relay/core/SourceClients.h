#pragma once
// A source's list of its clients, the connection manager's entries of the
// client connections it feeds.
#include "CCMConn.h"

#include <atomic>

namespace mrv::relay {

// A source's list of its clients (not owned) and their count.
class SourceClients {
public:
    short AddClient(CCMConn* client);
    // Empties the slot; true when that was the last client.
    bool RemoveClient(short slot);
    // Checks the count up to 40 times a second apart.
    void WaitClientsGone(const char* kind, short sourceSlot);
    short Count() const { return count_.load(); }
    ClientList& List() { return clients_; }

private:
    ClientList clients_;
    std::atomic<short> count_{0};
};

} // namespace mrv::relay
