#pragma once
// The virtual I/O module's shared block: 256 input bytes (0..255) and 256
// output bytes (256..511), 1 on and 0 off, in one shared-memory section that
// the module service, the camera event listener and the recording and
// publishing services all map. Every change is a read-modify-write of the
// whole block under the block's named mutex, so programs that switch
// different bytes at the same moment never undo each other's change; a
// writer of inputs then sets the input event, the module service the output
// event.
//
// One object may be shared by several threads of a process: its local copy
// is used only while the calling thread holds the mutex.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace mrv::platform {
class NamedEvent;
class NamedMutex;
class SharedMemory;
} // namespace mrv::platform

namespace mrv::vzemb {

class SharedBlock {
public:
    static constexpr std::size_t kBlockSize = 512;
    static constexpr std::size_t kInputCount = 256;
    static constexpr std::size_t kOutputOffset = 256;
    // Every program asks for the same section size: a shared-memory object
    // keeps the size of its first creator and cannot be mapped larger, and the
    // bytes after the state block are carried unchanged.
    static constexpr std::size_t kSectionSize = 2048;
    static constexpr const char* kBlockName = "Global\\_VZEMBFileMapping";
    static constexpr const char* kMutexName = "Global\\_VZEMBMutex";
    static constexpr const char* kInputEventName = "Global\\_VZEMBIEvent";
    static constexpr const char* kOutputEventName = "Global\\_VZEMBOEvent";

    using Block = std::array<std::uint8_t, kBlockSize>;

    SharedBlock();
    virtual ~SharedBlock();
    SharedBlock(const SharedBlock&) = delete;
    SharedBlock& operator=(const SharedBlock&) = delete;

    // Each returns 0 on success and -1 on failure.
    // Creates or opens the section, the mutex and the two events, in that
    // order; on a failure closes what it opened and says why in *error (an
    // object another user made first is never taken).
    int Create(std::string* error = nullptr);
    // Waits up to the lock time-out (1000 ms) for the mutex.
    int Lock();
    // Section -> local copy (only between Lock and Unlock).
    int Read();
    // Local copy -> section (only between Lock and Unlock); signals nothing.
    int Write();
    int Unlock();
    void Close();
    bool isOpen() const { return section_ != nullptr; }

    void SignalInputs();
    void SignalOutputs();
    platform::NamedEvent* inputEvent() const { return inputEvent_.get(); }
    platform::NamedEvent* outputEvent() const { return outputEvent_.get(); }

    Block& local() { return local_; }
    const Block& local() const { return local_; }

    // Whole steps. SetInput writes byte `input` (0..255) with `state`
    // (0..255) and sets the input event; -1, nothing written, for a number
    // out of range, a closed block or a mutex that stays taken.
    int SetInput(int input, int state);
    // Sets output `output` (0..255) to 1 or 0 and the output event, only when
    // the byte changes. 1 when it changed, 0 when it already held the state,
    // -1 as above.
    int SetOutput(int output, bool on);
    // A consistent copy of the 512 state bytes; false, `out` untouched, when
    // the mutex stays taken or the block is not open.
    bool Snapshot(Block& out);

    void setLockTimeout(std::chrono::milliseconds timeout) { lockTimeout_ = timeout; }

private:
    std::unique_ptr<platform::SharedMemory> section_;
    std::unique_ptr<platform::NamedMutex> mutex_;
    std::unique_ptr<platform::NamedEvent> inputEvent_;
    std::unique_ptr<platform::NamedEvent> outputEvent_;
    Block local_{};
    std::chrono::milliseconds lockTimeout_{1000};
};

} // namespace mrv::vzemb
