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

} // namespace mrv::platform::mailslot
