#pragma once
// The connection manager's entry of one client connection, and the tables
// of such entries.
#include "CGenericArray.h"

namespace mrv::relay {

class CConnection;
class CCMCamConn;
class CCMRecConn;

// The manager's entry of one client connection.
struct CCMConn {
    explicit CCMConn(CConnection* c) : conn(c) {}
    ~CCMConn();
    CCMConn(const CCMConn&) = delete;
    CCMConn& operator=(const CCMConn&) = delete;
    CConnection* conn;
    CCMCamConn* cam = nullptr;
    short camSlot = -1;
    CCMRecConn* rec = nullptr;
    short recSlot = -1;
};

// The most client connections the relay serves at once (the `clients`
// limit is held to it). Their table has room for as many more on their way
// out: one closed to make room for a newcomer keeps its slot until its
// stream has ended, and the newcomer must not be refused for that.
constexpr short kClientConnections = 1024;
using ClientTable = CGenericArray<CCMConn, true, 2 * kClientConnections>;
using ClientList = CGenericArray<CCMConn, false, 2 * kClientConnections>;

} // namespace mrv::relay
