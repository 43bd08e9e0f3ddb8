#pragma once
// Files and folders that a program or service writes for the site (records,
// logs, recordings, snapshots, exports, sockets): the suite's modes whatever
// the process's umask (files 0660, folders 0770, files holding passwords
// 0600) and the suite's group where the system has it, so that the services
// (the suite's user) and the operators (members of its group) share them and
// nobody else reads them.
#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mrv::platform {

inline constexpr mode_t kSiteFileMode = 0660;
inline constexpr mode_t kSiteFolderMode = 0770;
inline constexpr mode_t kSecretFileMode = 0600;
// Folders where each process keeps files of its own that others rely on
// (sockets, locks, pid files, logs, temporaries, the database's side files):
// sticky, so that a member of the group may add files but rename or delete
// only its own; the folder's owner (the suite's user) and root still may.
inline constexpr mode_t kSharedFolderMode = 01770;
// What only the administrator (or the suite's user) writes and every
// program reads: the catalogues, the registry's machine hive, config.ini;
// and what only its user (or root) writes: that user's hive.
inline constexpr mode_t kAdminFileMode = 0644;
inline constexpr mode_t kAdminFolderMode = 0755;

// The suite's user and group (both named kServiceUser) when the system has
// them; -install makes them.
std::optional<uid_t> suiteUser();
std::optional<gid_t> suiteGroup();

// Gives the file open on `fd` exactly `mode` and, where the system has the
// suite's group and this process may give it (root, or the file's owner in
// that group), that group. False when the mode could not be set.
bool setSiteMode(int fd, mode_t mode = kSiteFileMode);
// The same for an entry that is not open (a socket, a folder): the entry
// itself, never what a link points to (a link is refused). The entry is
// opened once (without following a link) and changed through that
// descriptor, so a link swapped in meanwhile is never followed.
bool setSiteMode(const std::filesystem::path& path, mode_t mode);

// Who may own an existing file that openSiteFile uses.
enum class SiteFileOwners {
    // This process's user, root or the suite's user: what a member put
    // under the name is never written by a service or another operator.
    Suite,
    // Also any member of the suite's group, for a file every operator
    // writes (a console's daily log, a request the consoles take turns at):
    // its group must be the suite's and nobody outside it may write it.
    Group,
};

// open(2) of `file` with `flags` (O_CREAT added), for every file in a
// folder others may write (the run folder and all under it, log/, tmp/,
// registry/, the recording and archive folders). Never through a link: the
// folder is reached once from the root (a link on the way is followed only
// where nobody but its trusted owner could have put it) and the name opened
// from it without following a link. A file this call creates gets `mode`
// and the group as above. An existing one is used only when it is a
// regular file with one name, owned as `owners` allows and writable by the
// group or others only where `mode` means it to be; anything else under the
// name is refused (-1, errno EPERM) or, with `replace` (a service's own
// logs and records, which a name planted for tomorrow must not stop), removed
// and the file made anew where this user may remove it. O_EXCL in `flags`: an existing name is
// refused (EEXIST). What was found and why it was not used goes to *why
// (set also when the file was made anew) and to standard error. -1 with
// errno on failure.
int openSiteFile(const std::filesystem::path& file, int flags, mode_t mode = kSiteFileMode,
                 std::string* why = nullptr, SiteFileOwners owners = SiteFileOwners::Suite,
                 bool replace = false);

// The same for a file that must exist already (nothing is made; a
// missing name, or a missing folder, is -1 with errno ENOENT and nothing
// told), for a program that only writes into or reads what another made
// (the alarm console's acknowledgements), or what it made itself earlier
// (the alarm console's journal).
int openExistingSiteFile(const std::filesystem::path& file, int flags, mode_t mode = kSiteFileMode,
                         std::string* why = nullptr, SiteFileOwners owners = SiteFileOwners::Suite);

// A whole file put under its name in a folder others may write (a copy, an
// upload, a record that readers must never see half written): written to a
// new file of a name nobody can guess beside it (made with O_EXCL, never
// through a link, in the folder opened once), then renamed over the name
// when complete; discarded when not committed. The file has `mode` and the
// suite's group from its first byte; a person's file (an export where they
// chose, Kind::Person) has `mode` less their umask and their own group, as
// the files a person saves. The new file is "." + NAME + "." + 16
// hexadecimal digits + `suffix` (NAME cut to 200 bytes); its writer holds a
// lock on it from its first byte until it is renamed or removed, so that
// removeLeftoverParts tells a part that a writer still fills from one that a
// killed process left.
class AtomicSiteFile {
public:
    enum class Kind { Site, Person };
    // The folder of `file` is opened from the root. Either way the parts of
    // the name that this user's killed writers left beside it go first
    // (removeLeftoverParts).
    explicit AtomicSiteFile(const std::filesystem::path& file, mode_t mode = kSiteFileMode, Kind kind = Kind::Site);
    // The entry `name` of an open folder (any descriptor of it; kept apart
    // from the caller's).
    AtomicSiteFile(int folder, const std::string& name, mode_t mode, std::string_view suffix = {});
    ~AtomicSiteFile();
    AtomicSiteFile(const AtomicSiteFile&) = delete;
    AtomicSiteFile& operator=(const AtomicSiteFile&) = delete;

    // The new file's descriptor (write to it; do not close it), -1 when it
    // could not be made (error() says why).
    int fd() const { return fd_; }
    // Synced, then renamed over the name (a link or a file there is
    // replaced, never followed); with `overExisting` false, only while the
    // name is free (a name made meanwhile is kept). False with error() when
    // it failed; the new file is then removed.
    bool commit(bool overExisting = true);
    // Removes the new file; the name keeps what it held.
    void discard();
    const std::string& error() const { return error_; }
    const std::filesystem::path& path() const { return file_; }
    // The new file's name in the folder while it is being written.
    const std::string& partName() const { return temporary_; }

private:
    void make(const std::string& name, mode_t mode, std::string_view suffix, Kind kind);

    std::filesystem::path file_;
    std::string temporary_;
    std::string error_;
    int folder_ = -1;
    int fd_ = -1;
};

// Removes from `folder` the new files of AtomicSiteFile that this process's
// user made and whose writer died before it renamed or removed them (a kill
// -9, a power cut): names "." + NAME + "." + 16 hexadecimal digits +
// `suffix`, NAME being `name` (cut as AtomicSiteFile cuts it; any name when
// empty), regular files with one name, owned by this user, with their mode
// set, and held by no writer's lock. A file of a like name that another user
// made, or that a live writer still fills, stays. With `recursive` the
// folders below are swept too, never through a link. The number removed.
std::size_t removeLeftoverParts(const std::filesystem::path& folder, std::string_view name = {},
                                std::string_view suffix = {}, bool recursive = false);

// AtomicSiteFile for content at hand. False with *error.
bool writeSiteFileAtomically(const std::filesystem::path& file, std::string_view content,
                             mode_t mode = kSiteFileMode, std::string* error = nullptr);

// Makes `file` with `mode` and the group as above when it is missing, for
// callers that open it by name afterwards (QFile): an existing file stays
// as it is. False when it is not there afterwards.
bool ensureSiteFile(const std::filesystem::path& file, mode_t mode = kSiteFileMode);

// A lock file that only this process's user may open (0600, never a link):
// a member of the group who could open it could hold its lock and keep the
// owner out. One left by another user, or open to others (an older set-up's
// 0660), is replaced by a fresh one where the folder lets this user replace
// it (its owner, the folder's owner, root); otherwise -1 with *error. The
// lock is not taken. Made by root, it is given to `owner` (by default the
// suite's user), so that the user who writes beside root opens it too.
int openPrivateLock(const std::filesystem::path& lock, std::string* error = nullptr,
                    std::optional<uid_t> owner = std::nullopt);

// A user as a log line or a box names them: "ana (1001)", or "user 1001"
// when the system knows no name for the number.
std::string userName(uid_t uid);
// What an entry found under a name is, and whose, as a message names it:
// "a plain file of ana (1001)", "a socket of …", "a link of …".
std::string entryText(const struct stat& st);

// Whether a process of `uid` is one this process may trust with what the
// suite's own programs exchange: root, the suite's user, or this process's
// own user.
bool isSuiteProcessUser(uid_t uid);

// Opens `file` for appending (a log made for a program that another process
// starts), in a folder where others may make files: never through a link,
// and only a regular file of this process's user, root or the suite's user
// with one name; anything else under the name is removed (where allowed)
// and the file made anew with `mode`. -1 with errno on failure.
int openOwnLogFile(const std::filesystem::path& file, mode_t mode);

// Makes `folder` and its missing parents; each folder made gets `mode`
// (kSiteFolderMode or kSharedFolderMode) and the suite's group. False (with
// *error) when the folder is not there afterwards.
bool makeSiteFolders(const std::filesystem::path& folder, std::string* error = nullptr,
                     mode_t mode = kSiteFolderMode);

} // namespace mrv::platform
