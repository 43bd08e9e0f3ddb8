/*
 * Stops the owned client connection, then deletes it with the entry.
 */
#include "CCMConn.h"

#include "CConnection.h"

namespace mrv::relay {

CCMConn::~CCMConn()
{
    conn->Stop();
    delete conn;
}

} // namespace mrv::relay
