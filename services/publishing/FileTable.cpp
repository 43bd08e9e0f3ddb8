/*
 * Hands out numbered slots for open files and ties each to an owner. A caller takes a slot from
 * NewFileSlot, opens a file in it, reaches it through file() and ends it with close(). Whether a
 * slot is free is read from its file, so no separate mark has to be kept in step.
 */
#include "FileTable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace mrv::lindqvar {

std::int32_t FileTable::NewFileSlot(std::uint64_t owner)
{
    // A slot is taken only once its file opens: two calls with no open between them return the
    // same number.
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (!slots_[i]->file.isOpen()) {
            slots_[i]->owner = owner;
            return static_cast<std::int32_t>(i);
        }
    }
    if (slots_.size() >= static_cast<std::size_t>(kMaxFiles))
        return -1;
    // Each slot is allocated on its own, so pointers from file() stay valid when the vector grows.
    slots_.push_back(std::make_unique<Slot>());
    slots_.back()->owner = owner;
    return FileTableTop();
}

bool FileTable::open(std::int32_t slot, int folder, const std::string& name, std::int32_t mode)
{
    if (slot < 0 || slot > FileTableTop())
        return false;
    return slots_[static_cast<std::size_t>(slot)]->file.open(folder, name, mode);
}

ServiceFile* FileTable::file(std::int32_t slot, std::uint64_t owner)
{
    if (slot < 0 || slot > FileTableTop())
        return nullptr;
    Slot& s = *slots_[static_cast<std::size_t>(slot)];
    if (!s.file.isOpen() || s.owner != owner)
        return nullptr;
    return &s.file;
}

bool FileTable::close(std::int32_t slot, std::uint64_t owner)
{
    if (slot < 0 || slot > FileTableTop())
        return false;
    Slot& s = *slots_[static_cast<std::size_t>(slot)];
    if (s.file.isOpen() && s.owner != owner)
        return false;
    return s.file.commit();
}

void FileTable::closeOwnedBy(std::uint64_t owner)
{
    for (auto& s : slots_)
        if (s->owner == owner)
            s->file.close();
}

void FileTable::closeAll()
{
    for (auto& s : slots_)
        s->file.close();
}

std::int32_t FileTable::openCount() const
{
    std::int32_t n = 0;
    for (const auto& s : slots_)
        n += s->file.isOpen() ? 1 : 0;
    return n;
}

} // namespace mrv::lindqvar
