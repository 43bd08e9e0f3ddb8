// The CRC-32 table registry. Tables live in a fixed array of 100 slots, so a
// table never needs an allocation and a leaking caller can hold at most 100.
//
// A handle is (generation << 7) | (slot + 1): never 0, and a handle that was
// closed stays unknown even after its slot is reused, because every table
// built gets a new generation.
#include "wyq11.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace {

constexpr int kSlots = 100;
constexpr std::uint32_t kSlotBits = 7;
constexpr std::uint32_t kSlotMask = (1u << kSlotBits) - 1;

struct Slot {
    std::atomic<std::uint32_t> handle{0}; // 0 while the slot is empty
    std::array<std::uint32_t, 256> table{};
};

std::array<Slot, kSlots> g_slots;
std::mutex g_lock;
std::uint32_t g_generation = 0; // guarded by g_lock

const std::uint32_t* findTable(std::uint32_t handle)
{
    const std::uint32_t index = (handle & kSlotMask);
    if (handle == 0 || index == 0 || index > kSlots)
        return nullptr;
    Slot& slot = g_slots[index - 1];
    if (slot.handle.load(std::memory_order_acquire) != handle)
        return nullptr;
    return slot.table.data();
}

} // namespace

extern "C" int32_t InitCRCTable(int32_t polynomial)
{
    const auto poly = static_cast<std::uint32_t>(polynomial);
    Slot* slot = nullptr;
    std::uint32_t handle = 0;
    {
        std::lock_guard lock(g_lock);
        for (int i = 0; i < kSlots && !slot; ++i) {
            if (g_slots[i].handle.load(std::memory_order_relaxed) == 0) {
                slot = &g_slots[i];
                g_generation = (g_generation + 1) & (0xFFFFFFFFu >> kSlotBits);
                handle = (g_generation << kSlotBits) | static_cast<std::uint32_t>(i + 1);
                // Claim the slot with a value no lookup can match until the
                // table is filled and the real handle is published.
                slot->handle.store(0xFFFFFFFFu & ~kSlotMask, std::memory_order_relaxed);
            }
        }
    }
    if (!slot)
        return 0;
    for (std::uint32_t j = 0; j < 256; ++j) {
        std::uint32_t c = j << 24;
        for (int k = 0; k < 8; ++k)
            c = (c & 0x80000000u) ? (c << 1) ^ poly : (c << 1);
        slot->table[j] = c;
    }
    slot->handle.store(handle, std::memory_order_release);
    return static_cast<int32_t>(handle);
}

extern "C" int32_t GetCRC(const void* data, int32_t length, int32_t table)
{
    const std::uint32_t* t = findTable(static_cast<std::uint32_t>(table));
    if (!t || length < 1 || !data)
        return 0;
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint32_t c = 0;
    for (int32_t i = 0; i < length; ++i)
        c = (c << 8) ^ t[(c >> 24) ^ p[i]];
    return static_cast<int32_t>(c);
}

extern "C" void CloseCRCTable(int32_t table)
{
    const auto handle = static_cast<std::uint32_t>(table);
    std::lock_guard lock(g_lock);
    if (findTable(handle))
        g_slots[(handle & kSlotMask) - 1].handle.store(0, std::memory_order_release);
}
