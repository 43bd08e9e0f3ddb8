#pragma once
// The service's table of open files: up to 32000 numbered slots, the lowest
// free one handed out first. A slot belongs to the connection that opened
// it: only that connection may use it, and its files are closed when it
// ends.
#include "ServiceFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mrv::lindqvar {

class FileTable {
public:
    static constexpr std::int32_t kMaxFiles = 32000;

    // A free slot (its file closed), or -1 when all 32000 hold open files.
    std::int32_t NewFileSlot(std::uint64_t owner);
    // Opens a file in a slot that NewFileSlot handed out (ServiceFile::open).
    bool open(std::int32_t slot, int folder, const std::string& name, std::int32_t mode);
    // The open file of a slot when `owner` may use it, else null.
    ServiceFile* file(std::int32_t slot, std::uint64_t owner);
    // Closes a slot's file as its client asks, a new file taking its name
    // (ServiceFile::commit); false when the slot is unknown or another
    // connection's, or the new file could not take its name.
    bool close(std::int32_t slot, std::uint64_t owner);
    // Closes every file that the connection opened; a new file that its
    // client never closed is removed.
    void closeOwnedBy(std::uint64_t owner);
    // At the service's stop; new files not yet closed are removed.
    void closeAll();
    // The highest slot made so far, -1 before the first.
    std::int32_t FileTableTop() const { return static_cast<std::int32_t>(slots_.size()) - 1; }
    std::int32_t openCount() const;

private:
    struct Slot {
        ServiceFile file;
        std::uint64_t owner = 0;
    };
    std::vector<std::unique_ptr<Slot>> slots_;
};

} // namespace mrv::lindqvar
