#pragma once
// The connection manager's entry of a shared camera source and its clients.
#include "SourceClients.h"

namespace mrv::relay {

class CCamConnection;

class CCMCamConn {
public:
    explicit CCMCamConn(CCamConnection* source) : source(source) {}
    ~CCMCamConn();
    CCMCamConn(const CCMCamConn&) = delete;
    CCMCamConn& operator=(const CCMCamConn&) = delete;
    CCamConnection* source;
    SourceClients clients;
    short slot = -1;
};

} // namespace mrv::relay
