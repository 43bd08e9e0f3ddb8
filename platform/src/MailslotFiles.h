#pragma once
// What a mailslot's reader and its writers share: the reader's file beside
// the socket and how both report a failure. Internal to the platform
// library.
#include <filesystem>
#include <string>
#include <utility>

namespace mrv::platform::mailslot {

inline void setError(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
}

// Beside each socket, the reader holds a lock on ".<name>.reader" for its
// lifetime (the kernel drops it when the reader dies) and writes its maximum
// message size into it for the writers. Escaped names never start with '.',
// so this file cannot be another mailslot.
inline std::filesystem::path readerFile(const std::filesystem::path& socketPath)
{
    return socketPath.parent_path() / ("." + socketPath.filename().string() + ".reader");
}

// The reader's lock is its user's alone (a member who could open it could
// hold it and keep the reader out), so the maximum the writers read is in a
// file of its own beside it, written whole by the reader.
inline std::filesystem::path sizeFile(const std::filesystem::path& socketPath)
{
    return socketPath.parent_path() / ("." + socketPath.filename().string() + ".size");
}

// Where a reader that finds the mailslot's name held by another user's
// leftovers it may not remove (a socket nobody reads, a lock file) reads
// instead: a name of its own user's, which writers to readers of any
// operator look for when the mailslot's own name has no reader.
inline std::filesystem::path ownReaderSocket(const std::filesystem::path& socketPath, unsigned uid)
{
    return socketPath.parent_path() / (socketPath.filename().string() + "." + std::to_string(uid));
}

} // namespace mrv::platform::mailslot
