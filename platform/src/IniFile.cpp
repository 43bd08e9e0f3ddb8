/*
 * Reads an INI file into a list of lines, each tagged with the section it stands in, and answers
 * lookups and edits by scanning that list. Comments, blank lines, the byte order mark and the
 * order of lines thus survive a load and save. save() writes a whole new file and puts it in place
 * of the old one. Programs that change a shared file go through modify(), which holds a separate
 * lock file around the load, the change and the save. Section and key names compare without regard
 * to case, and the first match wins.
 */
#include "mrv/platform/IniFile.h"

#include "mrv/platform/SiteFiles.h"

#include "mrv/platform/Text.h"
#include "mrv/platform/TrustedFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace mrv::platform {

namespace {

std::string_view trim(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// "[name]" -> name; a header missing its ']' still opens a section.
std::optional<std::string_view> headerName(std::string_view line)
{
    line = trim(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    line.remove_prefix(1);
    // Text after the bracket is ignored: "[a] ; note" opens section a.
    if (const auto close = line.find(']'); close != std::string_view::npos)
        line = line.substr(0, close);
    return trim(line);
}

// Both views point into the line given to keyLine(), so they hold only while that text is
// unchanged.
struct KeyLine {
    std::string_view key;
    std::string_view value;
};

std::optional<KeyLine> keyLine(std::string_view line)
{
    line = trim(line);
    if (line.empty() || line.front() == ';' || line.front() == '#' || line.front() == '[')
        return std::nullopt;
    // Only the first '=' splits, so "a=b=c" is key a with value "b=c". A ';' or quotes inside the
    // value stay part of it.
    const auto eq = line.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    const std::string_view key = trim(line.substr(0, eq));
    if (key.empty())
        return std::nullopt;
    return KeyLine{key, trim(line.substr(eq + 1))};
}

bool hasLineBreak(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

std::string errnoText(const std::string& what, const fs::path& file, int err)
{
    return what + " " + file.string() + ": " + std::strerror(err);
}

bool writeAll(int fd, std::string_view data)
{
    // write() may take only part of the data; the loop goes on with the rest, and retries when a
    // signal interrupts it.
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

IniFile::IniFile(fs::path file) : file_(std::move(file)) {}

bool IniFile::load()
{
    // Cleared before anything can fail, so a failed load leaves no lines from an earlier one.
    lines_.clear();
    crlf_ = false;
    bom_ = false;
    // Non-blocking: a pipe a member put under a hive's name (the registry
    // folder is the group's) never holds the program up; only a regular
    // file is read.
    const int fd = ::open(file_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::error_code ec;
        // A missing file counts as an empty one and succeeds; one that exists but cannot be
        // opened, or whose existence cannot be told, is a failure.
        return !fs::exists(file_, ec) && !ec;
    }
    struct stat st{};
    std::string data;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char block[8192];
    while (ok) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n >= 0;
        if (n <= 0)
            break;
        data.append(block, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!ok)
        return false;
    std::string_view rest = data;
    if (rest.starts_with("\xEF\xBB\xBF")) {
        bom_ = true;
        rest.remove_prefix(3);
    }
    // The first line break decides for the whole file: save() ends every line the same way, even
    // if the file mixed both kinds.
    if (const auto nl = rest.find('\n'); nl != std::string_view::npos && nl > 0 && rest[nl - 1] == '\r')
        crlf_ = true;
    std::string section;
    while (!rest.empty()) {
        const auto nl = rest.find('\n');
        std::string_view text = rest.substr(0, nl);
        // A last line without a line break is still taken, and save() will give it one.
        rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        // The header line is tagged with its own section, which lets removeSection() drop it along
        // with its keys. Lines before the first header carry an empty section.
        if (const auto name = headerName(text))
            section = std::string(*name);
        lines_.push_back({std::string(text), section});
    }
    return true;
}

bool IniFile::loadTrusted(std::string* refusal)
{
    if (std::string why; !isTrustedSettingsFile(file_, &why)) {
        // A refused file leaves no lines, so lookups afterwards find nothing.
        lines_.clear();
        if (refusal)
            *refusal = file_.string() + " refused: " + why + "; the administrator removes it, and mrvtool init makes it anew";
        return false;
    }
    return load();
}

bool IniFile::save(std::string* error, mode_t newFileMode, std::optional<uid_t> newFileOwner) const
{
    const auto fail = [&](const std::string& text) {
        if (error)
            *error = text;
        return false;
    };
    if (file_.empty())
        return fail("no file name given for the INI file");

    std::string data;
    if (bom_)
        data += "\xEF\xBB\xBF";
    const char* eol = crlf_ ? "\r\n" : "\n";
    for (const Line& line : lines_) {
        data += line.text;
        data += eol;
    }

    // A bare file name has no parent path, and an empty path could not be opened as a folder.
    const fs::path dir = file_.has_parent_path() ? file_.parent_path() : fs::path(".");
    // Keep the permissions of the file being replaced: what the services and
    // every operator's programs share stays shared, and what only the
    // administrator and the suite's user write stays theirs (root's edit
    // leaves the file with its owner). A new one gets the mode asked for
    // and the suite's group.
    struct stat st {};
    const bool existing = ::stat(file_.c_str(), &st) == 0;
    const int folder = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return fail(errnoText("cannot create a temporary file for", file_, errno));
    AtomicSiteFile out(folder, file_.filename().string(), existing ? st.st_mode & 07777 : newFileMode);
    ::close(folder);
    if (out.fd() < 0)
        return fail(out.error());
    bool ok = true;
    // Ownership is set before the data is written. fchown() may clear the set-id bits, so fchmod()
    // follows it. For a new file only the owner changes: a group of -1 leaves the group as it is.
    if (existing && ::geteuid() == 0)
        ok = ::fchown(out.fd(), st.st_uid, st.st_gid) == 0 && ::fchmod(out.fd(), st.st_mode & 07777) == 0;
    else if (!existing && newFileOwner && ::geteuid() == 0)
        ok = ::fchown(out.fd(), *newFileOwner, static_cast<gid_t>(-1)) == 0;
    ok = ok && writeAll(out.fd(), data);
    if (!ok) {
        // Copied at once, because building the message may change errno.
        const int err = errno;
        return fail(errnoText("cannot write", file_, err));
    }
    if (!out.commit()) {
        const int err = errno;
        // In a sticky folder only a file's owner may replace it: a shared
        // file that another member of the group began, and that this user
        // may write, is written over in place instead (the writers hold the
        // file's lock).
        if (err != EPERM && err != EACCES)
            return fail(errnoText("cannot write", file_, err));
        // Non-blocking: a pipe the other member put there meanwhile never
        // holds the writer up; only a regular file with one name is written
        // over.
        const int in = ::open(file_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        // A link under the name fails here through O_NOFOLLOW; the message then reports why the
        // replacement failed, not why this open did.
        if (in < 0)
            return fail(errnoText("cannot write", file_, err));
        struct stat found {};
        // A second hard link would mean that writing here also changes a file known under another
        // name.
        if (::fstat(in, &found) != 0 || !S_ISREG(found.st_mode) || found.st_nlink != 1) {
            ::close(in);
            return fail("cannot write " + file_.string() + ": another user's entry there is no regular file " +
                        "with one name");
        }
        ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);
        // The steps stop at the first failure, and success is reported only after fsync() has
        // pushed the data out.
        ok = ::ftruncate(in, 0) == 0 && writeAll(in, data) && ::fsync(in) == 0;
        // Saved before close(), which may overwrite the error of the step that failed.
        const int writeErr = errno;
        // close() stands first so that it runs even when the write failed.
        ok = ::close(in) == 0 && ok;
        return ok ? true : fail(errnoText("cannot write", file_, writeErr));
    }
    return true;
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const
{
    // Goes by the tag of each line, so a section split over several blocks is searched as one.
    // "key=" gives an empty string, which differs from no value at all.
    for (const Line& line : lines_) {
        if (!equalsNoCase(line.section, section))
            continue;
        if (const auto kv = keyLine(line.text); kv && equalsNoCase(kv->key, key))
            return std::string(kv->value);
    }
    return std::nullopt;
}

std::string IniFile::value(std::string_view section, std::string_view key, std::string_view fallback) const
{
    // The fallback serves only a missing key; a key with an empty value returns the empty string.
    if (auto v = value(section, key))
        return std::move(*v);
    return std::string(fallback);
}

long long IniFile::intValue(std::string_view section, std::string_view key, long long fallback) const
{
    const auto v = value(section, key);
    if (!v)
        return fallback;
    std::string_view s = *v;
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // At least one digit must follow the sign, or the fallback is returned. Parsing ends at the
    // first other character: "12abc" is 12, while "abc" is the fallback.
    if (s.empty() || s.front() < '0' || s.front() > '9')
        return fallback;
    // Accumulate negatively so that the most negative value fits; saturate.
    constexpr long long kMin = std::numeric_limits<long long>::min();
    long long n = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            break;
        const int d = c - '0';
        // "42" runs 0, -4, -42 and is negated at the end. The test asks whether n * 10 - d would
        // fall below kMin before computing it; once n is kMin it stays there.
        n = (n < (kMin + d) / 10) ? kMin : n * 10 - d;
    }
    if (negative)
        return n;
    // kMin has no positive counterpart, so it becomes the largest value.
    return n == kMin ? std::numeric_limits<long long>::max() : -n;
}

bool IniFile::setValue(std::string_view section, std::string_view key, std::string_view value)
{
    section = trim(section);
    key = trim(key);
    value = trim(value);
    // Refuses names and values that would read back as something else, such as a key that looks
    // like a comment or a value that starts a new line. An empty value is allowed.
    if (section.empty() || key.empty() || hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value) ||
        section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos ||
        key.front() == ';' || key.front() == '#' || key.front() == '[')
        return false;

    std::size_t lastOfSection = lines_.size(); // last non-blank line of the first block
    bool inFirstBlock = false;
    bool seen = false;
    // A key found in any block of the section is changed in place. Otherwise the loop leaves the
    // spot for a new line: with "[a]", "x=1", "" and "[b]", setting y in a ends with lastOfSection
    // at 1, and the new line goes in before the blank one.
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        Line& line = lines_[i];
        const bool header = headerName(line.text).has_value();
        const bool ours = equalsNoCase(line.section, section);
        if (header) {
            // Only the first block with this name takes new keys; a repeated header turns the flag
            // off again.
            inFirstBlock = ours && !seen;
            if (ours && !seen)
                lastOfSection = i;
            seen = seen || ours;
            continue;
        }
        if (!ours)
            continue;
        if (const auto kv = keyLine(line.text); kv && equalsNoCase(kv->key, key)) {
            // Keeps the file's spelling of the key but drops blanks around '='. kv->key points
            // into line.text, so the new text is built in full before it is assigned.
            line.text = std::string(kv->key) + "=" + std::string(value);
            return true;
        }
        if (inFirstBlock && !trim(line.text).empty())
            lastOfSection = i;
    }
    // No header matched, so the section is added at the end of the file with its first key.
    if (!seen) {
        lines_.push_back({"[" + std::string(section) + "]", std::string(section)});
        lines_.push_back({std::string(key) + "=" + std::string(value), std::string(section)});
        return true;
    }
    // A copy rather than a reference, since insert() may move the lines. It keeps the spelling
    // used in the file's header.
    const std::string owner = lines_[lastOfSection].section;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(lastOfSection) + 1,
                  {std::string(key) + "=" + std::string(value), owner});
    return true;
}

void IniFile::removeKey(std::string_view section, std::string_view key)
{
    // Removes every match in all blocks of the section; a duplicate left behind would become the
    // value that value() finds.
    std::erase_if(lines_, [&](const Line& line) {
        if (!equalsNoCase(line.section, section))
            return false;
        const auto kv = keyLine(line.text);
        return kv && equalsNoCase(kv->key, key);
    });
}

void IniFile::removeSection(std::string_view section)
{
    // Comments and blank lines inside the section go too, as they carry its tag.
    std::erase_if(lines_, [&](const Line& line) {
        // Lines before the first header belong to no section and stay.
        return !line.section.empty() && equalsNoCase(line.section, section);
    });
}

std::vector<std::string> IniFile::sections() const
{
    std::vector<std::string> out;
    for (const Line& line : lines_) {
        const auto name = headerName(line.text);
        if (!name)
            continue;
        // Names that differ only in case are listed once, in the spelling and at the place of the
        // first.
        bool known = false;
        for (const std::string& s : out)
            known = known || equalsNoCase(s, *name);
        if (!known)
            out.emplace_back(*name);
    }
    return out;
}

std::vector<std::string> IniFile::keys(std::string_view section) const
{
    std::vector<std::string> out;
    for (const Line& line : lines_) {
        if (!equalsNoCase(line.section, section))
            continue;
        // Headers, comments and lines without '=' yield no key and are passed over.
        const auto kv = keyLine(line.text);
        if (!kv)
            continue;
        bool known = false;
        for (const std::string& k : out)
            known = known || equalsNoCase(k, kv->key);
        if (!known)
            out.emplace_back(kv->key);
    }
    return out;
}

bool IniFile::hasSection(std::string_view section) const
{
    // Looks at headers rather than tags, so a section without any keys counts as well.
    for (const Line& line : lines_)
        if (const auto name = headerName(line.text); name && equalsNoCase(*name, section))
            return true;
    return false;
}

std::string IniFile::getProfileString(const fs::path& file, std::string_view section, std::string_view key,
                                      std::string_view fallback)
{
    IniFile ini(file);
    // The result can be ignored: a file that cannot be read leaves no lines, and the lookup
    // returns the fallback. No lock is taken for reading.
    ini.load();
    return ini.value(section, key, fallback);
}

long long IniFile::getProfileInt(const fs::path& file, std::string_view section, std::string_view key,
                                 long long fallback)
{
    IniFile ini(file);
    // As in getProfileString(), an unreadable file ends in the fallback.
    ini.load();
    return ini.intValue(section, key, fallback);
}

bool IniFile::writeProfileString(const fs::path& file, std::string_view section, std::string_view key,
                                 std::string_view value)
{
    // modify() also returns true when the change asks for no save, so a refused name or value has
    // to be carried out separately.
    bool valid = true;
    const bool written = modify(file, [&](IniFile& ini) {
        const auto before = ini.value(section, key);
        valid = ini.setValue(section, key, value);
        // Nothing is written when the value is already there. A missing key differs even from an
        // empty value, so setting it to empty does write.
        return valid && before != std::string(trim(value));
    });
    return written && valid;
}

bool IniFile::modify(const fs::path& file, const std::function<bool(IniFile&)>& change, std::string* error,
                     mode_t newFileMode, std::optional<uid_t> owner)
{
    // The lock is on a file of its own, "x.ini.lock" for "x.ini", because save() replaces the INI
    // file: a lock on the old file would not stop a writer that opens the new one.
    const fs::path lockPath = fs::path(file) += ".lock";
    // A file the group writes has a lock every member opens; one that only
    // its owner (and root) writes has a lock only they open, so that no
    // member can hold it and keep them from writing.
    struct stat st{};
    const bool exists = ::stat(file.c_str(), &st) == 0;
    // The group write bit decides, taken from the file if it exists and otherwise from the mode it
    // would be created with.
    const bool shared = ((exists ? st.st_mode : newFileMode) & S_IWGRP) != 0;
    std::string lockError;
    // The private lock goes to the owner asked for, or else to the owner of the existing file;
    // with neither, no owner is passed.
    const int fd = shared ? openSiteFile(lockPath, O_RDWR | O_NOFOLLOW | O_CLOEXEC, kSiteFileMode, &lockError, SiteFileOwners::Group)
                          : openPrivateLock(lockPath, &lockError, owner ? owner : exists ? std::optional(st.st_uid) : std::nullopt);
    if (fd < 0) {
        if (error)
            *error = shared && lockError.empty() ? errnoText("cannot open the lock file", lockPath, errno) : lockError;
        return false;
    }
    // A writer holds the lock for one read and one write: one that holds it
    // far longer is stuck or hostile, and the write fails rather than hang.
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    int rc;
    // flock() has no time limit of its own, so it is tried without blocking every 10 ms until the
    // deadline, and at least once.
    while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && (errno == EWOULDBLOCK || errno == EINTR) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (rc != 0) {
        if (error)
            *error = errno == EWOULDBLOCK
                         ? "cannot lock " + lockPath.string() + ": another process has held it for " +
                               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kLockWait).count()) +
                               " s; nothing was written"
                         : errnoText("cannot lock", lockPath, errno);
        ::close(fd);
        return false;
    }
    // Loaded only under the lock, so the change starts from what the last writer left. A missing
    // file loads as empty, and the save creates it.
    IniFile ini(file);
    bool ok = ini.load();
    if (!ok && error)
        *error = "cannot read " + file.string();
    // A change that returns false skips the save and still counts as success. It must not call
    // modify() on the same file: that call would open the lock anew, wait out kLockWait against
    // this one and fail.
    if (ok && change(ini))
        ok = ini.save(error, newFileMode, owner);
    ::close(fd); // releases the lock
    return ok;
}

} // namespace mrv::platform
