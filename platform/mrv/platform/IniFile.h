#pragma once
// INI files with the Windows profile-string semantics: sections and keys match
// without regard to case, values are kept verbatim (commas, quotes and inner
// blanks included; surrounding blanks trimmed), lines keep their order, and a
// write changes only the line concerned. Files are read and written as bytes;
// texts stay in whatever encoding the file has (callers convert at the
// boundary). Writes are atomic (temporary file + rename). A file made (and
// its lock) gets the site's mode and group (SiteFiles.h) whatever the umask;
// a file replaced keeps its mode.
//
// Matching without case covers accented letters too; bytes that are not UTF-8
// are taken as Windows-1252 for that purpose. Lines starting with ';' or '#'
// are comments. When a key or section appears twice the first one counts.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mrv::platform {

class IniFile {
public:
    IniFile() = default;
    explicit IniFile(std::filesystem::path file);

    // Reloads from disk; a missing file is an empty document. Returns false
    // only when an existing file cannot be read.
    bool load();
    // The same for a settings file a service obeys: a file that anyone but
    // root or this process's user could have written (TrustedFile.h) reads
    // as empty, and false comes back with *refusal ("<file> refused: ...").
    bool loadTrusted(std::string* refusal = nullptr);
    // Writes atomically; returns false with errno-based text in *error. The
    // file replaced keeps its mode (and, written by root, its owner and
    // group); a new one gets `newFileMode` and the suite's group.
    // `newFileOwner`: the owner root gives a new file (a user's own file).
    bool save(std::string* error = nullptr, mode_t newFileMode = 0660,
              std::optional<uid_t> newFileOwner = std::nullopt) const;

    const std::filesystem::path& file() const { return file_; }

    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    std::string value(std::string_view section, std::string_view key, std::string_view fallback) const;
    // GetPrivateProfileInt semantics: leading decimal digits (with sign), else fallback.
    long long intValue(std::string_view section, std::string_view key, long long fallback) const;
    // Returns false (and changes nothing) when the section or key is empty or
    // would not read back as itself (line breaks, '=' in a key, a key opening
    // with ';', '#' or '[', ']' in a section), or the value holds a line break.
    bool setValue(std::string_view section, std::string_view key, std::string_view value);
    void removeKey(std::string_view section, std::string_view key);
    void removeSection(std::string_view section);
    std::vector<std::string> sections() const;
    std::vector<std::string> keys(std::string_view section) const;
    bool hasSection(std::string_view section) const;

    // One-shot profile-string helpers that load, act and (for writes) save.
    static std::string getProfileString(const std::filesystem::path& file, std::string_view section,
                                        std::string_view key, std::string_view fallback);
    static long long getProfileInt(const std::filesystem::path& file, std::string_view section,
                                   std::string_view key, long long fallback);
    static bool writeProfileString(const std::filesystem::path& file, std::string_view section,
                                   std::string_view key, std::string_view value);

    // Read-modify-write under an exclusive lock shared by every process
    // (flock on "<file>.lock" beside the file): the file is re-read after
    // the lock is taken, so concurrent writers of different keys lose
    // nothing. `change` returns false to abandon the write (nothing saved,
    // result true). Returns false with a message in *error when the file
    // cannot be read, locked or written. A lock another process holds for
    // longer than kLockWait fails the write. A file nobody but its owner
    // writes (no group write bit) has a lock only its owner and root open;
    // `owner` is the user root makes a new file and its lock for.
    static bool modify(const std::filesystem::path& file, const std::function<bool(IniFile&)>& change,
                       std::string* error = nullptr, mode_t newFileMode = 0660,
                       std::optional<uid_t> owner = std::nullopt);
    static constexpr std::chrono::milliseconds kLockWait{10000};

private:
    struct Line {
        std::string text;    // the raw line as read (without line end)
        std::string section; // section it belongs to ("" before the first header)
    };
    std::filesystem::path file_;
    std::vector<Line> lines_;
    bool crlf_ = false; // line ends of the file as read
    bool bom_ = false;  // the file opened with a UTF-8 byte order mark
};

} // namespace mrv::platform
