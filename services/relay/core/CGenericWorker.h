#pragma once
// The relay's thread-owning objects: a thread per client connection and per
// source, each on a small stack, and a Stop that waits until the thread has
// ended. A subclass's destructor calls Stop itself, so that its Run never
// outlives the members it uses.
#include "RelayCommon.h"

#include "mrv/platform/GenericWorker.h"

namespace mrv::relay {

class CGenericWorker : public platform::CGenericWorker {
public:
    CGenericWorker() : platform::CGenericWorker(relayThreadStack()) {}
};

} // namespace mrv::relay
