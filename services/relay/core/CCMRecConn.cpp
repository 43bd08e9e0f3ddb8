/*
 * Stops the owned recording source, then deletes it with the entry.
 */
#include "CCMRecConn.h"

#include "CRecConnection.h"

namespace mrv::relay {

CCMRecConn::~CCMRecConn()
{
    source->Stop();
    delete source;
}

} // namespace mrv::relay
