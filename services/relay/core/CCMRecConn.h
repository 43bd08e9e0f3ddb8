#pragma once
// The connection manager's entry of a recording source and its clients.
#include "SourceClients.h"

namespace mrv::relay {

class CRecConnection;

// The manager's entry of a recording source; its client list's lock is
// what a delivery holds (a bulk client's full queue waits under it, never
// under a lock other sources need).
class CCMRecConn {
public:
    explicit CCMRecConn(CRecConnection* source) : source(source) {}
    ~CCMRecConn();
    CCMRecConn(const CCMRecConn&) = delete;
    CCMRecConn& operator=(const CCMRecConn&) = delete;
    CRecConnection* source;
    SourceClients clients;
    short slot = -1;
};

} // namespace mrv::relay
