#pragma once
// One slot of the paced frame buffer: a reusable heap block holding one
// compressed frame.
#include <cstdint>
#include <cstdlib>

namespace mrv::pellworth {

class CBufferedFrame {
public:
    CBufferedFrame() = default;
    CBufferedFrame(const CBufferedFrame&) = delete;
    CBufferedFrame& operator=(const CBufferedFrame&) = delete;
    virtual ~CBufferedFrame() { std::free(data); }

    // Makes room for at least `needed` bytes, growing in whole steps of
    // `step`; false when memory runs out (the block is then unchanged).
    bool Reserve(std::int64_t needed, int step)
    {
        if (needed <= capacity)
            return true;
        if (needed > (1 << 30))
            return false;
        const std::int64_t size = (needed / step + 1) * step;
        void* grown = std::realloc(data, static_cast<std::size_t>(size));
        if (!grown)
            return false;
        data = static_cast<std::uint8_t*>(grown);
        capacity = static_cast<int>(size);
        return true;
    }
    // Appends bytes, growing by `step`; false when memory runs out.
    bool Append(const void* bytes, int count, int step)
    {
        if (count <= 0)
            return true;
        if (!Reserve(static_cast<std::int64_t>(length) + count, step))
            return false;
        __builtin_memcpy(data + length, bytes, static_cast<std::size_t>(count));
        length += count;
        return true;
    }
    void Reset()
    {
        length = 0;
        timestamp = 0;
        type = -1;
    }

    std::uint8_t* data = nullptr;
    int length = 0;
    std::uint64_t timestamp = 0; // ticks of the stream clock
    int type = -1;               // the parser's frame-type code
    int capacity = 0;
};

} // namespace mrv::pellworth
