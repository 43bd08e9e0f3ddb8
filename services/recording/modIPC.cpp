#include "modIPC.h"

namespace mrv::recording {

modIPC::~modIPC() { CloseShared(); }

modIPC& modIPC::shared()
{
    static modIPC link;
    return link;
}

int modIPC::OpenShared()
{
    CloseShared();
    return Create();
}

int modIPC::Lock()
{
    if (SharedBlock::Lock() != 0)
        return -1;
    ++lockDepth_;
    return 0;
}

int modIPC::WriteBlock()
{
    if (Write() != 0)
        return -1;
    SignalInputs();
    return 0;
}

int modIPC::Unlock()
{
    if (lockDepth_ > 0) {
        --lockDepth_;
        SharedBlock::Unlock();
    }
    return 0;
}

int modIPC::CloseShared()
{
    while (lockDepth_ > 0)
        Unlock();
    Close();
    return 0;
}

} // namespace mrv::recording
