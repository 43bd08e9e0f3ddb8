#pragma once
// The virtual I/O module's shared block as the recording service and its
// recording controls use it: 512 bytes, bytes 0..255 the flags of the virtual
// inputs 0..255 and bytes 256..511 those of the outputs, one byte each (1 on,
// 0 off). Every program that touches the block holds its mutex for the whole
// read-change-write (Lock, ReadBlock, change the local copy, WriteBlock,
// Unlock), so programs that switch different inputs at the same moment never
// undo each other's change. A write sets the input event, which releases one
// waiting reader in the module service.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace mrv::platform {
class NamedEvent;
class NamedMutex;
class SharedMemory;
} // namespace mrv::platform

namespace mrv::recording {

class modIPC {
public:
    static constexpr std::size_t kBlockSize = 512;
    static constexpr std::size_t kInputCount = 256;
    static constexpr std::size_t kOutputOffset = 256;
    static constexpr const char* kBlockName = "Global\\_VZEMBFileMapping";
    static constexpr const char* kMutexName = "Global\\_VZEMBMutex";
    static constexpr const char* kInputEventName = "Global\\_VZEMBIEvent";
    static constexpr const char* kOutputEventName = "Global\\_VZEMBOEvent";

    modIPC();
    ~modIPC();
    modIPC(const modIPC&) = delete;
    modIPC& operator=(const modIPC&) = delete;

    // The process's own link: what the service opens at start and closes at
    // shutdown, and what its recording controls switch their inputs through.
    static modIPC& shared();

    // Each returns 0 on success and -1 on failure.
    // Creates or opens the block, the mutex and the two events (in that
    // order); on any failure closes what it opened.
    int OpenShared();
    // Waits up to 1000 ms for the mutex.
    int Lock();
    // Shared block -> local copy; only between Lock and Unlock.
    int ReadBlock();
    // Local copy -> shared block, then sets the input event; only between
    // Lock and Unlock.
    int WriteBlock();
    int Unlock();
    int CloseShared();

    bool isOpen() const;
    std::array<std::uint8_t, kBlockSize>& local() { return local_; }
    const std::array<std::uint8_t, kBlockSize>& local() const { return local_; }

    // One whole step for a recording control: Lock, ReadBlock, set byte
    // `input` (0..255) of the local copy to 1 or 0, WriteBlock, Unlock.
    // -1 (block untouched) for an input out of range, a closed link or a
    // mutex that stays taken.
    int SetInputFlag(std::int32_t input, bool on);

    // Time Lock waits for the mutex (tests shorten it).
    void setLockTimeout(std::chrono::milliseconds timeout) { lockTimeout_ = timeout; }

private:
    std::unique_ptr<platform::SharedMemory> block_;
    std::unique_ptr<platform::NamedMutex> mutex_;
    std::unique_ptr<platform::NamedEvent> inputEvent_;
    std::unique_ptr<platform::NamedEvent> outputEvent_;
    std::array<std::uint8_t, kBlockSize> local_{};
    std::chrono::milliseconds lockTimeout_{1000};
    int lockDepth_ = 0; // the named mutex is recursive within a thread
};

} // namespace mrv::recording
