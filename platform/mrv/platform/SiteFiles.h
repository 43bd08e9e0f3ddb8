#pragma once
// Files and folders that a program or service writes for the site (records,
// logs, recordings, snapshots, exports, sockets): the suite's modes whatever
// the process's umask (files 0660, folders 0770, files holding passwords
// 0600) and the suite's group where the system has it, so that the services
// (the suite's user) and the operators (members of its group) share them and
// nobody else reads them.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace mrv::platform {

inline constexpr mode_t kSiteFileMode = 0660;
inline constexpr mode_t kSiteFolderMode = 0770;
inline constexpr mode_t kSecretFileMode = 0600;

// The suite's user and group (both named kServiceUser) when the system has
// them; -install makes them.
std::optional<uid_t> suiteUser();
std::optional<gid_t> suiteGroup();

// Gives the file open on `fd` exactly `mode` and, where the system has the
// suite's group and this process may give it (root, or the file's owner in
// that group), that group. False when the mode could not be set.
bool setSiteMode(int fd, mode_t mode = kSiteFileMode);
// The same for an entry that is not open (a socket, a folder): the entry
// itself, never what a link points to (a link is refused).
bool setSiteMode(const std::filesystem::path& path, mode_t mode);

// open(2) of `file` with `flags` (O_CREAT added): a file this call creates
// gets `mode` and the group as above; an existing one is opened as it is
// (O_EXCL in `flags`: refused). -1 with errno on failure.
int openSiteFile(const std::filesystem::path& file, int flags, mode_t mode = kSiteFileMode);

// Makes `folder` and its missing parents; each folder made gets
// kSiteFolderMode and the suite's group. False (with *error) when the folder
// is not there afterwards.
bool makeSiteFolders(const std::filesystem::path& folder, std::string* error = nullptr);

} // namespace mrv::platform
