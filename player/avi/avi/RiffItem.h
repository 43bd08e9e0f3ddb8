#pragma once
// What a RIFF list asks of each child, chunk or list alike.
#include <cstdint>

namespace mrv::avi {

class RiffFile;

class RiffItem {
public:
    virtual ~RiffItem() = default;
    // Writes the item (first time) or what changed in it (later times).
    virtual void Flush(RiffFile& file) = 0;
    // Dropped by its parent list once written.
    virtual bool FreeMem() const = 0;
    // Bytes it takes after its 8-byte header, pad byte included.
    virtual std::int64_t Length() const = 0;
};

} // namespace mrv::avi
