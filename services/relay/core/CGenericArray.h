#pragma once
// The relay's fixed tables of object slots (1024 unless the table says
// otherwise) with their own lock. Slots are signed 16-bit numbers, -1 for
// none. An owning table deletes what it stores; a source's client list
// (Owns false) only refers to its clients.
#include "RelayCommon.h"

#include <array>
#include <atomic>
#include <mutex>

namespace mrv::relay {

template <class T, bool Owns = true, short Slots = 1024>
class CGenericArray {
public:
    static constexpr short kSlots = Slots;

    CGenericArray() { for (auto& s : slots_) s.store(nullptr); }
    CGenericArray(const CGenericArray&) = delete;
    CGenericArray& operator=(const CGenericArray&) = delete;
    ~CGenericArray()
    {
        for (short i = 0; i < kSlots; ++i)
            if (T* item = slots_[i].exchange(nullptr); item && Owns) {
                debugLine("Delete from array destructor %d", i);
                delete item;
            }
    }

    // First empty slot, or -1 (the object is then not stored).
    short Add(T* item)
    {
        std::lock_guard<std::recursive_mutex> g(lock_);
        for (short i = 0; i < kSlots; ++i)
            if (!slots_[i].load()) {
                slots_[i].store(item);
                return i;
            }
        return -1;
    }
    // A new default-made object in the first empty slot; -1 (and nothing
    // kept) when the table is full.
    short AddNew()
    {
        T* item = new T;
        const short slot = Add(item);
        if (slot == -1)
            delete item;
        return slot;
    }
    T* Get(int slot) const { return slot < 0 || slot >= kSlots ? nullptr : slots_[slot].load(); }
    void DeleteItem(int slot)
    {
        T* item = Take(slot);
        if (item && Owns) {
            debugLine("DeleteItem %d", slot);
            delete item;
        }
    }
    // Empties the slot and hands its object to the caller.
    T* Take(int slot)
    {
        if (slot < 0 || slot >= kSlots)
            return nullptr;
        std::lock_guard<std::recursive_mutex> g(lock_);
        return slots_[slot].exchange(nullptr);
    }
    void Set(T* item, int slot)
    {
        if (slot < 0 || slot >= kSlots)
            return;
        std::lock_guard<std::recursive_mutex> g(lock_);
        slots_[slot].store(item);
    }
    short Find(const T* item) const
    {
        std::lock_guard<std::recursive_mutex> g(lock_);
        for (short i = 0; i < kSlots; ++i)
            if (slots_[i].load() == item)
                return i;
        return -1;
    }
    void Lock() const { lock_.lock(); }
    void Unlock() const { lock_.unlock(); }
    std::recursive_mutex& Mutex() const { return lock_; }

private:
    std::array<std::atomic<T*>, kSlots> slots_;
    mutable std::recursive_mutex lock_;
};

} // namespace mrv::relay
