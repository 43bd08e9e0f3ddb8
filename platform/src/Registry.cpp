/*
 * Keeps registry-style keys and typed values in INI files: a key path becomes a section, a value
 * name becomes an entry, and the type is a prefix on the entry's text. Each read loads the file
 * afresh into a local IniFile, so the object holds no values of its own. Changes pass writable()
 * and are then made inside a callback given to IniFile::modify. Both directions ask trusted()
 * first: a user hive that fails it reads as if it were empty, and takes a write only when root can
 * unlink the refused file. Names and strings are escaped on the way in and unescaped on the way
 * out.
 */
#include "mrv/platform/Registry.h"

#include "mrv/platform/IniFile.h"
#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/SiteFiles.h"
#include "mrv/platform/Text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <mutex>
#include <set>

namespace fs = std::filesystem;

namespace mrv::platform {

namespace {

// The type tags must not change, as they stand in stored files. An entry with none of them, such
// as one typed by hand, still reads as a string, and as a number when it is plain decimal.
constexpr std::string_view kSz = "sz:";
constexpr std::string_view kDword = "dword:";
constexpr std::string_view kHex = "hex:";
constexpr char kHexDigits[] = "0123456789abcdef";

// Splits on backslashes and drops empty parts, so leading, trailing and doubled separators make no
// difference. The parts are views into `key`, whose text must outlive them.
std::vector<std::string_view> components(std::string_view key)
{
    std::vector<std::string_view> out;
    while (!key.empty()) {
        const auto sep = key.find('\\');
        const std::string_view part = key.substr(0, sep);
        if (!part.empty())
            out.push_back(part);
        key.remove_prefix(sep == std::string_view::npos ? key.size() : sep + 1);
    }
    return out;
}

// "\SOFTWARE\\MORVANE\" -> "SOFTWARE\MORVANE"; empty when the key cannot be a
// section name.
std::string normalizeKey(std::string_view key)
{
    std::string out;
    for (std::string_view part : components(key)) {
        if (!out.empty())
            out += '\\';
        out += part;
    }
    // A ']' or a line break would end the section header early, so such a key is refused. Callers
    // take the empty result as an invalid key, which is also what a key of nothing but backslashes
    // gives.
    if (out.empty() || out.find_first_of("]\r\n") != std::string::npos || out.front() == ' ' ||
        out.back() == ' ')
        return {};
    return out;
}

// Does `section` name `key` itself (depth 0) or a key below it (depth > 0)?
// Returns -1 when it is outside.
int depthBelow(std::string_view section, const std::vector<std::string_view>& key)
{
    const auto parts = components(section);
    if (parts.size() < key.size())
        return -1;
    // Whole components are compared, not text, so "SOFTWARE\MORVANE2" is not taken to lie below
    // "SOFTWARE\MORVANE". An empty key is above everything, and the depth is then the section's
    // own component count.
    for (std::size_t i = 0; i < key.size(); ++i)
        if (!equalsNoCase(parts[i], key[i]))
            return -1;
    return static_cast<int>(parts.size() - key.size());
}

// Writes two digits in all cases, because unescape() takes exactly two: a line feed becomes "%0A".
void appendEscaped(std::string& out, unsigned char c)
{
    out += '%';
    constexpr char kUpper[] = "0123456789ABCDEF";
    out += kUpper[c >> 4];
    out += kUpper[c & 15];
}

// Escapes what an INI line cannot carry as itself.
std::string escape(std::string_view s, bool isName)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Blanks matter only at the ends, where reading an INI line may trim them; inside the text
        // they stay readable. For example " 50%" becomes "%2050%25". The '%' itself has to be
        // escaped, or text that happens to look like an escape would come back changed.
        const bool atEdge = i == 0 || i + 1 == s.size();
        const bool special = c == '%' || c == '\r' || c == '\n' || c == '\0' ||
                             (atEdge && (c == ' ' || c == '\t')) ||
                             (isName && (c == '=' || (i == 0 && (c == ';' || c == '#' || c == '[' || c == '@'))));
        if (special)
            appendEscaped(out, c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A '%' not followed by two hex digits stays as it is (hand-edited files).
std::string unescape(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Both digits must lie inside the text, hence i + 2 < size: "%41" gives "A", while "%4"
        // and "%zz" are copied as they are. Decoded characters are not scanned again, so "%2541"
        // gives "%41" and not "A".
        if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The unnamed default value is stored as "@". A value really named "@" cannot clash with it, since
// escape() turns a leading '@' into "%40".
std::string nameKey(std::string_view name)
{
    return name.empty() ? std::string("@") : escape(name, true);
}

// The whole text must be one number that fits 32 bits: "12x", "-1", "4294967296" and a bare "0x"
// all give nullopt. With allowHex, "0x1F" gives 31; digits without the prefix are read as decimal
// even then.
std::optional<std::uint32_t> parseNumber(std::string_view s, bool allowHex)
{
    int base = 10;
    if (allowHex && (s.starts_with("0x") || s.starts_with("0X"))) {
        s.remove_prefix(2);
        base = 16;
    }
    std::uint32_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return v;
}

} // namespace

// The machine hive is the starting point; for CurrentUser the whole object is then replaced, so
// that user_ is set along with the path. The effective user id decides whose hive it is.
Registry::Registry(Hive hive) : file_(InstallationFolder::registryDir() / "HKLM.ini")
{
    if (hive == Hive::CurrentUser)
        *this = userHive(::geteuid());
}

// Leaves user_ unset, so trusted() makes no ownership check on a hive opened by path.
Registry::Registry(fs::path hiveFile) : file_(std::move(hiveFile)) {}

// User id 1000 gets "HKCU.1000.ini". Setting user_ is what turns on the ownership check in
// trusted() and the administrator's file mode in newFileMode().
Registry Registry::userHive(uid_t uid)
{
    Registry hive(InstallationFolder::registryDir() / ("HKCU." + std::to_string(uid) + ".ini"));
    hive.user_ = uid;
    return hive;
}

// In the sticky registry folder any member of the group may make a file of
// any name, but only its owner (or root) may replace it: a user hive counts
// only when its user or root made it and nobody else may write it.
bool Registry::trusted() const
{
    if (!user_)
        return true;
    // lstat rather than stat, so that a symbolic link is judged itself and fails the regular-file
    // test. A file that does not exist yet is accepted, or the first write could never create it;
    // another lstat error counts as a refusal.
    struct stat st {};
    if (::lstat(file_.c_str(), &st) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode) && (st.st_uid == *user_ || st.st_uid == 0) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// On a refusal `ini` is left unloaded, and the readers that ignore the result simply find no
// entries, which leads them to nullopt or the caller's fallback.
bool Registry::load(IniFile& ini) const
{
    if (trusted())
        return ini.load();
    // Said once a file, on standard error as the refused site files are:
    // whoever wonders why the user's settings are not taken finds why.
    static std::mutex toldMutex;
    static auto* told = new std::set<std::string>; // outlives static destructors
    const std::lock_guard guard(toldMutex);
    // insert() reports true only for a path not yet in the set, which is shared by all Registry
    // objects in the process; the mutex covers the set and the message together.
    if (told->insert(file_.string()).second)
        std::fprintf(stderr, "%s is not the hive of its user alone, so it is not used; the administrator may remove it\n",
                     file_.c_str());
    return false;
}

// Has to run before any change, as it also clears lastError_, so a message left by an earlier call
// is not taken for this one's.
bool Registry::writable()
{
    lastError_.clear();
    if (trusted())
        return true;
    // A hive another member made under a user's name is none of that
    // user's: the administrator's write puts the user's own in its place.
    if (::geteuid() == 0 && ::unlink(file_.c_str()) == 0)
        return true;
    lastError_ = file_.string() + " is not the hive of its user alone; the administrator may remove it";
    return false;
}

// The machine hive names the services' database and their settings: only
// the administrator and the suite's user write it, every program reads it.
// A user hive is its user's alone to write.
mode_t Registry::newFileMode() const
{
    return user_ || file_.filename() == "HKLM.ini" ? kAdminFileMode : kSiteFileMode;
}

// Returns the stored text with its type prefix and escapes still in place; the typed readers
// decode it.
std::optional<std::string> Registry::raw(std::string_view key, std::string_view name) const
{
    const std::string section = normalizeKey(key);
    if (section.empty())
        return std::nullopt;
    IniFile ini(file_);
    load(ini);
    return ini.value(section, nameKey(name));
}

std::optional<std::string> Registry::readString(std::string_view key, std::string_view name) const
{
    auto v = raw(key, name);
    if (!v)
        return std::nullopt;
    // Only text tagged as a string was written by escape(), so only that is unescaped; untagged
    // text is returned as it stands, with "%20" left alone. Numbers and binary data are not
    // offered as strings.
    if (v->starts_with(kSz))
        return unescape(std::string_view(*v).substr(kSz.size()));
    if (v->starts_with(kDword) || v->starts_with(kHex))
        return std::nullopt;
    return v;
}

std::optional<std::uint32_t> Registry::readDword(std::string_view key, std::string_view name) const
{
    const auto v = raw(key, name);
    if (!v)
        return std::nullopt;
    const std::string_view s = *v;
    if (s.starts_with(kDword))
        return parseNumber(s.substr(kDword.size()), true);
    if (s.starts_with(kHex))
        return std::nullopt;
    // Strings and untagged text count as numbers only in decimal: "sz:42" gives 42, but "sz:0x2A"
    // gives nullopt.
    return parseNumber(s.starts_with(kSz) ? s.substr(kSz.size()) : s, false);
}

std::optional<std::vector<std::uint8_t>> Registry::readBinary(std::string_view key, std::string_view name) const
{
    const auto v = raw(key, name);
    if (!v || !v->starts_with(kHex))
        return std::nullopt;
    std::vector<std::uint8_t> out;
    // `high` holds the first digit of a pair, or -1 between bytes. Separators are skipped, so
    // "hex:01,ff" and "hex:01ff" both give 1 and 255; a stray character or an odd digit at the end
    // rejects the whole value.
    int high = -1;
    for (char c : std::string_view(*v).substr(kHex.size())) {
        if (c == ',' || c == ' ' || c == '\t')
            continue;
        const int d = hexValue(c);
        if (d < 0)
            return std::nullopt;
        if (high < 0) {
            high = d;
        } else {
            out.push_back(static_cast<std::uint8_t>(high * 16 + d));
            high = -1;
        }
    }
    if (high >= 0)
        return std::nullopt;
    return out;
}

std::string Registry::readString(std::string_view key, std::string_view name, std::string_view fallback) const
{
    auto v = readString(key, name);
    return v ? std::move(*v) : std::string(fallback);
}

std::uint32_t Registry::readDword(std::string_view key, std::string_view name, std::uint32_t fallback) const
{
    return readDword(key, name).value_or(fallback);
}

bool Registry::write(std::string_view key, std::string_view name, std::string valueText)
{
    if (!writable())
        return false;
    const std::string section = normalizeKey(key);
    if (section.empty()) {
        lastError_ = "invalid registry key \"" + std::string(key) + "\"";
        return false;
    }
    makeSiteFolders(file_.parent_path(), nullptr, kSharedFolderMode);
    const std::string entry = nameKey(name);
    return IniFile::modify(
        file_,
        [&](IniFile& ini) {
            // An equal value ends the callback with false, the answer the delete callbacks also
            // give when they changed nothing.
            if (ini.value(section, entry) == valueText)
                return false;
            return ini.setValue(section, entry, valueText);
        },
        &lastError_, newFileMode(), user_);
}

bool Registry::writeString(std::string_view key, std::string_view name, std::string_view value)
{
    return write(key, name, std::string(kSz) + escape(value, false));
}

bool Registry::writeDword(std::string_view key, std::string_view name, std::uint32_t value)
{
    return write(key, name, std::string(kDword) + std::to_string(value));
}

bool Registry::writeBinary(std::string_view key, std::string_view name, const std::vector<std::uint8_t>& value)
{
    std::string text(kHex);
    for (std::uint8_t b : value) {
        text += kHexDigits[b >> 4];
        text += kHexDigits[b & 15];
    }
    return write(key, name, std::move(text));
}

bool Registry::deleteValue(std::string_view key, std::string_view name)
{
    if (!writable())
        return false;
    const std::string section = normalizeKey(key);
    if (section.empty())
        return false;
    // Set from inside the callback, because success of modify() alone does not tell whether there
    // was a value to remove.
    bool found = false;
    const bool ok = IniFile::modify(
        file_,
        [&](IniFile& ini) {
            found = ini.value(section, nameKey(name)).has_value();
            if (found)
                ini.removeKey(section, nameKey(name));
            return found;
        },
        &lastError_, newFileMode(), user_);
    return ok && found;
}

bool Registry::deleteKey(std::string_view key)
{
    if (!writable())
        return false;
    const auto parts = components(key);
    if (parts.empty())
        return false;
    bool found = false;
    const bool ok = IniFile::modify(
        file_,
        [&](IniFile& ini) {
            // Removes the key's own section and those of all keys below it, matched without regard
            // to case.
            for (const std::string& section : ini.sections()) {
                if (depthBelow(section, parts) >= 0) {
                    ini.removeSection(section);
                    found = true;
                }
            }
            return found;
        },
        &lastError_, newFileMode(), user_);
    return ok && found;
}

bool Registry::keyExists(std::string_view key) const
{
    const auto parts = components(key);
    if (parts.empty())
        return false;
    IniFile ini(file_);
    load(ini);
    // A key counts as existing when only something below it has a section: with just "[A\B\C]" in
    // the file, "A\B" exists too.
    for (const std::string& section : ini.sections())
        if (depthBelow(section, parts) >= 0)
            return true;
    return false;
}

std::vector<std::string> Registry::valueNames(std::string_view key) const
{
    std::vector<std::string> out;
    const std::string section = normalizeKey(key);
    if (section.empty())
        return out;
    IniFile ini(file_);
    load(ini);
    // Undoes nameKey(): "@" becomes the empty name, and "%40" becomes "@".
    for (const std::string& entry : ini.keys(section))
        out.push_back(entry == "@" ? std::string() : unescape(entry));
    return out;
}

std::vector<std::string> Registry::subKeys(std::string_view key) const
{
    std::vector<std::string> out;
    const auto parts = components(key);
    IniFile ini(file_);
    load(ini);
    for (const std::string& section : ini.sections()) {
        if (depthBelow(section, parts) <= 0)
            continue;
        // The component just after the key is the direct child: for key "SOFTWARE", section
        // "SOFTWARE\MORVANE\Relay" gives "MORVANE". Deeper sections repeat the same child, perhaps
        // in other case, so it is added only once and keeps its first spelling.
        const std::string child(components(section)[parts.size()]);
        bool known = false;
        for (const std::string& k : out)
            known = known || equalsNoCase(k, child);
        if (!known)
            out.push_back(child);
    }
    return out;
}

} // namespace mrv::platform
