#pragma once
// The folders a program keeps recordings in, as far as deleting them goes: a
// recording's set is deleted only when its folder lies in one of them. Each
// program gives the folders its own configuration names (the recording
// folders of config.ini, the folders the publishing service serves), never
// folders read from the database, which remote clients may change; nothing a
// caller passes with the base widens them.
//
// Paths are compared resolved (links followed) and part by part, never as
// text prefixes: "/rec2" does not lie in "/rec". A share path
// ("\\server\share\...") stands for its mount point ([Shares] of config.ini).
#include <filesystem>
#include <string>
#include <vector>

namespace mrv::brennix {

// Whether `path` is `root` or lies below it, comparing their parts (both
// resolved by the caller).
bool IsPathUnder(const std::filesystem::path& path, const std::filesystem::path& root);

class RecordingRoots {
public:
    RecordingRoots() = default;
    // Folders that do not exist (or whose share has no mount point) are left
    // out.
    explicit RecordingRoots(const std::vector<std::string>& folders);

    // The recording folders of the installation: every key of section
    // [Recording] of config.ini whose name begins with "Folder", its
    // "##name##" placeholders expanded (a share folder's login behind a TAB
    // is left out).
    static RecordingRoots Configured();
    // Adds `folder` to those keys (as the next free FolderN) unless one of
    // them already names it; false with *error when config.ini cannot be
    // written.
    static bool AddConfigured(const std::string& folder, std::string* error = nullptr);

    void add(const std::string& folder);
    bool empty() const { return roots_.empty(); }
    const std::vector<std::filesystem::path>& folders() const { return roots_; }

    // The folder of a recording's `base` (absolute, see IsRecordingBase),
    // opened as an O_PATH descriptor when it lies in one of the roots; the
    // opened folder is checked again through its descriptor, so a link put in
    // its place after the check is refused. -1 otherwise.
    int openFolderOf(const std::string& base) const;
    bool contains(const std::string& base) const;
    // Whether `folder` (a share path through its mount point; links
    // followed) is one of the roots or lies below one, the folders compared
    // by their device and inode too (a bind mount of a root is that root): no
    // place to copy recordings to, as an archive, where they would land on
    // recordings. The archive dialogs and the retention tool ask it alike.
    bool holdsFolder(const std::string& folder) const;

private:
    std::vector<std::filesystem::path> roots_;
};

} // namespace mrv::brennix
