#pragma once
// File mappings shared between processes: POSIX shared memory (shm_open +
// mmap) under a name derived from the Windows name.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace mrv::platform {

class SharedMemory {
public:
    // Creates or opens the block of `size` bytes (zero-filled when new, mode
    // 0660). An existing block keeps its size; asking for more than it has
    // fails. A block another user made, or that another user may change, is
    // refused (create and open; the reason goes to *error and the system log).
    static std::unique_ptr<SharedMemory> create(std::string_view name, std::size_t size, bool* existed = nullptr,
                                                std::string* error = nullptr);
    // Opens an existing block; null when none exists.
    static std::unique_ptr<SharedMemory> open(std::string_view name, std::string* error = nullptr);
    static void unlink(std::string_view name);
    ~SharedMemory();
    void* data() const;
    std::size_t size() const;
    const std::string& name() const;

private:
    SharedMemory();
    bool map(int fd, std::size_t size, std::string* error);
    struct Impl;
    std::unique_ptr<Impl> d;
};

// POSIX object name ("/mrv.<escaped>") for a Windows kernel object name; the
// same mapping serves shared memory and semaphores. Includes a hash of the
// installation folder so two installations on one machine do not meet.
std::string posixObjectName(std::string_view windowsName);

} // namespace mrv::platform
