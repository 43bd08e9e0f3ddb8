#include "CGenericWorker.h"

#include "LogMessage.h"

namespace mrv::pnpclient {

bool CGenericWorker::Stop()
{
    if (onOwnThread())
        return platform::CGenericWorker::Stop();
    RequestStop();
    if (!WaitFor(std::chrono::milliseconds(60000))) {
        DebugMessage("TIMEOUT WAITING FOR THREAD!\n");
        Wait();
    }
    return true;
}

} // namespace mrv::pnpclient
