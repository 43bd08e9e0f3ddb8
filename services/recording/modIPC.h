#pragma once
// The virtual I/O module's shared block as the recording service and its
// recording controls use it (the block itself: mrv/vzemb/SharedBlock.h).
// Every program that touches the block holds its mutex for the whole
// read-change-write (Lock, ReadBlock, change the local copy, WriteBlock,
// Unlock). A write sets the input event, which releases one waiting reader
// in the module service.
#include "mrv/vzemb/SharedBlock.h"

#include <cstdint>

namespace mrv::recording {

class modIPC : public vzemb::SharedBlock {
public:
    modIPC() = default;
    ~modIPC() override;

    // The process's own link: what the service opens at start and closes at
    // shutdown, and what its recording controls switch their inputs through.
    static modIPC& shared();

    // Each returns 0 on success and -1 on failure.
    int OpenShared();
    int Lock();
    int ReadBlock() { return Read(); }
    // Local copy -> shared block, then sets the input event.
    int WriteBlock();
    int Unlock();
    int CloseShared();

    // Lock, ReadBlock, set byte `input` (0..255) to 1 or 0, WriteBlock,
    // Unlock. -1 (block untouched) for an input out of range, a closed link
    // or a mutex that stays taken.
    int SetInputFlag(std::int32_t input, bool on) { return SetInput(input, on ? 1 : 0); }

private:
    int lockDepth_ = 0; // CloseShared releases what this thread still holds
};

} // namespace mrv::recording
