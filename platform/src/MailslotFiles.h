#pragma once
// What a mailslot's reader and its writers share: the reader's file beside
// the socket and how both report a failure. Internal to the platform
// library.
#include <sys/types.h>

#include <filesystem>
#include <optional>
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

// A mailslot that readers of any operator may read (the alarm console's)
// has a claim beside it, ".<name>.claim", that the installation's set-up
// makes (root's or the suite's user's, so no member removes or replaces
// it). A reader holds a lock on it from before it binds until it ends, at
// whichever name it reads; the lock's range says the reader's user. While
// one reader holds it, no later reader (at the name or at a name of its
// own user's) takes it, and writers send to the claiming user's reader
// alone: a member who binds the name once a console runs elsewhere is sent
// nothing.
inline std::filesystem::path claimFile(const std::filesystem::path& socketPath)
{
    return socketPath.parent_path() / ("." + socketPath.filename().string() + ".claim");
}

// Opens the claim of `socketPath` when the set-up made it (a regular file
// with one name, of root or the suite's user); -1 when there is none to
// trust. `flags`: O_RDONLY to look, O_RDWR to take it.
int openClaim(const std::filesystem::path& socketPath, int flags);

// Takes the claim for this process's user; false with *holder set when a
// reader of another process holds it.
bool takeClaim(int fd, std::optional<uid_t>* holder);

// The user whose reader holds the claim; none when nobody holds it.
std::optional<uid_t> claimHolder(int fd);

} // namespace mrv::platform::mailslot
