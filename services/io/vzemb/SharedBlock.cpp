#include "mrv/vzemb/SharedBlock.h"

#include "mrv/platform/NamedEvent.h"
#include "mrv/platform/NamedMutex.h"
#include "mrv/platform/SharedMemory.h"

#include <cstring>
#include <string>

namespace mrv::vzemb {

using platform::NamedEvent;
using platform::NamedMutex;
using platform::SharedMemory;

SharedBlock::SharedBlock() = default;

SharedBlock::~SharedBlock() { Close(); }

int SharedBlock::Create(std::string* error)
{
    Close();
    std::string why;
    section_ = SharedMemory::create(kBlockName, kSectionSize, nullptr, &why);
    if (section_ && section_->size() < kBlockSize) {
        why = "the shared block is smaller than " + std::to_string(kBlockSize) + " bytes";
        section_.reset();
    }
    if (section_)
        mutex_ = std::make_unique<NamedMutex>(kMutexName);
    if (mutex_)
        inputEvent_ = NamedEvent::create(kInputEventName, NamedEvent::Reset::Auto, false, nullptr, &why);
    if (inputEvent_)
        outputEvent_ = NamedEvent::create(kOutputEventName, NamedEvent::Reset::Auto, false, nullptr, &why);
    if (!outputEvent_) {
        Close();
        if (error)
            *error = why;
        return -1;
    }
    return 0;
}

int SharedBlock::Lock() { return mutex_ && mutex_->lock(lockTimeout_) ? 0 : -1; }

int SharedBlock::Read()
{
    if (!section_ || !section_->data())
        return -1;
    std::memcpy(local_.data(), section_->data(), kBlockSize);
    return 0;
}

int SharedBlock::Write()
{
    if (!section_ || !section_->data())
        return -1;
    std::memcpy(section_->data(), local_.data(), kBlockSize);
    return 0;
}

int SharedBlock::Unlock()
{
    if (mutex_)
        mutex_->unlock();
    return 0;
}

void SharedBlock::Close()
{
    outputEvent_.reset();
    inputEvent_.reset();
    mutex_.reset();
    section_.reset();
}

void SharedBlock::SignalInputs()
{
    if (inputEvent_)
        inputEvent_->set();
}

void SharedBlock::SignalOutputs()
{
    if (outputEvent_)
        outputEvent_->set();
}

int SharedBlock::SetInput(int input, int state)
{
    if (input < 0 || input >= static_cast<int>(kInputCount) || state < 0 || state > 255)
        return -1;
    if (Lock() != 0)
        return -1;
    int rc = Read();
    if (rc == 0) {
        local_[static_cast<std::size_t>(input)] = static_cast<std::uint8_t>(state);
        rc = Write();
        if (rc == 0)
            SignalInputs();
    }
    Unlock();
    return rc;
}

int SharedBlock::SetOutput(int output, bool on)
{
    if (output < 0 || output >= static_cast<int>(kInputCount))
        return -1;
    if (Lock() != 0)
        return -1;
    int rc = Read();
    if (rc == 0) {
        std::uint8_t& byte = local_[kOutputOffset + static_cast<std::size_t>(output)];
        const std::uint8_t wanted = on ? 1 : 0;
        if (byte == wanted) {
            rc = 0;
        } else {
            byte = wanted;
            rc = Write() == 0 ? 1 : -1;
            if (rc == 1)
                SignalOutputs();
        }
    }
    Unlock();
    return rc;
}

bool SharedBlock::Snapshot(Block& out)
{
    if (Lock() != 0)
        return false;
    const bool read = Read() == 0;
    if (read)
        out = local_;
    Unlock();
    return read;
}

} // namespace mrv::vzemb
