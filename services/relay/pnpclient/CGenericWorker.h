#pragma once
// The tunnel client's thread-owning objects (the controller and the tunnels):
// Stop waits for the thread, says so on the debugger output after 60 s, then
// waits on until it has ended, so that an object is never freed while its
// thread still runs.
#include "mrv/platform/GenericWorker.h"

namespace mrv::pnpclient {

class CGenericWorker : public platform::CGenericWorker {
public:
    bool Stop() override;
};

} // namespace mrv::pnpclient
