#pragma once
// The registry stand-in: one INI file per hive in <installation>/registry/
// (HKLM.ini; HKCU.<uid>.ini, each user's own). A key is a section named by its Windows key path
// (matched without regard to case, e.g. "SOFTWARE\MORVANE\CaldrixPro"); a value
// is stored with a type prefix so that types survive a round trip:
//   name=sz:<text>        string (UTF-8)
//   name=dword:<decimal>  32-bit number
//   name=hex:<hex bytes>  binary
// Writes are atomic and serialised across processes with a lock file beside
// the hive ("HKLM.ini.lock"); each write re-reads the hive under that lock, so
// processes writing different values never lose one another's.
//
// Text after the type prefix is escaped so that any value survives the INI
// form: '%', line breaks and blanks at the ends are written as %XX. Value
// names are escaped the same way ('=' too); the default value of a key (the
// empty name) is written "@". A value with no type prefix (edited by hand)
// reads as a string; readDword also takes a string of decimal digits.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mrv::platform {

class IniFile;

enum class Hive { LocalMachine, CurrentUser };

class Registry {
public:
    // The machine hive, or the user hive of the process's (effective) user.
    explicit Registry(Hive hive = Hive::LocalMachine);
    // A hive file at an explicit path (tests).
    explicit Registry(std::filesystem::path hiveFile);
    // The user hive of `uid`. Only that user and root write it (0644 when
    // made): a hive file that another member of the suite's group made, or
    // that more than its owner may write, is read as empty and not written.
    static Registry userHive(uid_t uid);

    std::optional<std::string> readString(std::string_view key, std::string_view name) const;
    std::optional<std::uint32_t> readDword(std::string_view key, std::string_view name) const;
    std::optional<std::vector<std::uint8_t>> readBinary(std::string_view key, std::string_view name) const;

    std::string readString(std::string_view key, std::string_view name, std::string_view fallback) const;
    std::uint32_t readDword(std::string_view key, std::string_view name, std::uint32_t fallback) const;

    bool writeString(std::string_view key, std::string_view name, std::string_view value);
    bool writeDword(std::string_view key, std::string_view name, std::uint32_t value);
    bool writeBinary(std::string_view key, std::string_view name, const std::vector<std::uint8_t>& value);
    // Both return false when there was nothing to delete or the hive could
    // not be written. deleteKey removes the key's sub-keys too.
    bool deleteValue(std::string_view key, std::string_view name);
    bool deleteKey(std::string_view key);
    // True when the hive holds the key or one of its sub-keys.
    bool keyExists(std::string_view key) const;
    std::vector<std::string> valueNames(std::string_view key) const;
    // Names of the direct sub-keys, in file order.
    std::vector<std::string> subKeys(std::string_view key) const;

    const std::filesystem::path& file() const { return file_; }
    // Why the last write failed (empty after a successful one).
    const std::string& lastError() const { return lastError_; }

private:
    std::optional<std::string> raw(std::string_view key, std::string_view name) const;
    bool write(std::string_view key, std::string_view name, std::string valueText);
    // The hive's text (empty for a user hive that is not its user's own).
    bool load(IniFile& ini) const;
    bool trusted() const;
    bool writable(); // trusted(), or false with lastError_ set
    mode_t newFileMode() const;

    std::filesystem::path file_;
    std::optional<uid_t> user_; // a user hive's user
    std::string lastError_;
};

// Well-known keys of the suite.
inline constexpr std::string_view kSuiteKey = "SOFTWARE\\MORVANE\\CaldrixPro";
inline constexpr std::string_view kMediaKey = "software\\morvane\\MRVCamControl";

} // namespace mrv::platform
