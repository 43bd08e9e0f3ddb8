/*
 * Stops the owned camera source, then deletes it with the entry.
 */
#include "CCMCamConn.h"

#include "CCamConnection.h"

namespace mrv::relay {

CCMCamConn::~CCMCamConn()
{
    source->Stop();
    delete source;
}

} // namespace mrv::relay
