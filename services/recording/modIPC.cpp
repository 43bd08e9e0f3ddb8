#include "modIPC.h"

#include "mrv/platform/NamedEvent.h"
#include "mrv/platform/NamedMutex.h"
#include "mrv/platform/SharedMemory.h"

#include <cstring>

namespace mrv::recording {

using platform::NamedEvent;
using platform::NamedMutex;
using platform::SharedMemory;

modIPC::modIPC() = default;

modIPC::~modIPC() { CloseShared(); }

modIPC& modIPC::shared()
{
    static modIPC link;
    return link;
}

int modIPC::OpenShared()
{
    CloseShared();
    block_ = SharedMemory::create(kBlockName, kBlockSize);
    if (block_ && block_->size() >= kBlockSize)
        mutex_ = std::make_unique<NamedMutex>(kMutexName);
    if (mutex_)
        inputEvent_ = NamedEvent::create(kInputEventName, NamedEvent::Reset::Auto);
    if (inputEvent_)
        outputEvent_ = NamedEvent::create(kOutputEventName, NamedEvent::Reset::Auto);
    if (!outputEvent_) {
        CloseShared();
        return -1;
    }
    return 0;
}

int modIPC::Lock()
{
    if (!mutex_ || !mutex_->lock(lockTimeout_))
        return -1;
    ++lockDepth_;
    return 0;
}

int modIPC::ReadBlock()
{
    if (!block_ || !block_->data())
        return -1;
    std::memcpy(local_.data(), block_->data(), kBlockSize);
    return 0;
}

int modIPC::WriteBlock()
{
    if (!block_ || !block_->data())
        return -1;
    std::memcpy(block_->data(), local_.data(), kBlockSize);
    if (inputEvent_)
        inputEvent_->set();
    return 0;
}

int modIPC::Unlock()
{
    if (mutex_ && lockDepth_ > 0) {
        --lockDepth_;
        mutex_->unlock();
    }
    return 0;
}

int modIPC::CloseShared()
{
    while (lockDepth_ > 0)
        Unlock();
    outputEvent_.reset();
    inputEvent_.reset();
    mutex_.reset();
    block_.reset();
    return 0;
}

bool modIPC::isOpen() const { return block_ != nullptr; }

int modIPC::SetInputFlag(std::int32_t input, bool on)
{
    if (input < 0 || input >= static_cast<std::int32_t>(kInputCount))
        return -1;
    if (Lock() != 0)
        return -1;
    int rc = ReadBlock();
    if (rc == 0) {
        local_[static_cast<std::size_t>(input)] = on ? 1 : 0;
        rc = WriteBlock();
    }
    Unlock();
    return rc;
}

} // namespace mrv::recording
