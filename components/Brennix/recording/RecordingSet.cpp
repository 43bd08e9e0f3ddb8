/*
 * Lists, probes and deletes the files of one recording's set within a single folder. The work goes
 * through an open folder descriptor and names relative to it, so it stays in the same folder even
 * when the path is renamed or replaced meanwhile. The overloads that take a path open the parent
 * folder, hand on the last name and close the descriptor again. A deletion probes for holders
 * first and lists the files to remove only after that.
 */
#include "recording/RecordingSet.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string_view>

namespace fs = std::filesystem;

namespace mrv::brennix {

bool IsRecordingBase(const std::string& base)
{
    const fs::path path(base);
    if (!path.is_absolute() || !path.has_filename() || path.parent_path() == path.root_path())
        return false;
    for (const fs::path& part : path.relative_path())
        if (part.empty() || part == "." || part == "..")
            return false;
    return true;
}

std::vector<std::string> RecordingSetNames(int folder, const std::string& name)
{
    std::vector<std::string> names;
    // Opening "." anew gives a descriptor that can be read even where `folder` is O_PATH only.
    // fdopendir takes it over and closedir closes it, so the caller's own descriptor stays open.
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return names;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return names;
    }
    // The dot is part of the prefix: "rec" matches "rec.dsc", but neither "rec2.dsc" nor a bare
    // "rec.".
    const std::string prefix = name + ".";
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view entry(e->d_name);
        if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0)
            continue;
        struct stat st{};
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
            names.emplace_back(entry);
    }
    ::closedir(dir);
    return names;
}

std::vector<std::string> RecordingSetFiles(const std::string& base)
{
    std::vector<std::string> files;
    if (!IsRecordingBase(base))
        return files;
    const fs::path path(base);
    const int folder = ::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return files;
    for (const std::string& name : RecordingSetNames(folder, path.filename().string()))
        files.push_back((path.parent_path() / name).string());
    ::close(folder);
    return files;
}

namespace {

// Whether a writer or a reader holds one of the files.
bool anyHeld(int folder, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        int rc;
        do
            rc = ::flock(fd, LOCK_EX | LOCK_NB);
        while (rc != 0 && errno == EINTR);
        const bool held = rc != 0 && errno == EWOULDBLOCK;
        ::close(fd); // closing drops the probe's own lock at once
        if (held)
            return true;
    }
    return false;
}

} // namespace

bool RecordingSetInUse(int folder, const std::string& name)
{
    if (name.empty())
        return false;
    // A leading dot begins no extension: ".x.dsc" is of the set ".x".
    const std::size_t dot = name.find('.', 1);
    std::vector<std::string> names = RecordingSetNames(folder, dot == std::string::npos ? name : name.substr(0, dot));
    // The listing takes only names that go on after a dot, so a file called just "rec" is probed
    // through this entry. A name already listed is probed twice, which does no harm: each probe is
    // closed before the next.
    names.push_back(name);
    return anyHeld(folder, names);
}

bool RecordingSetInUse(const std::string& path)
{
    const fs::path file(path);
    if (!file.has_filename())
        return false;
    const int folder = ::open(file.has_parent_path() ? file.parent_path().c_str() : ".",
                              O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    const bool held = RecordingSetInUse(folder, file.filename().string());
    ::close(folder);
    return held;
}

int RemoveRecordingSet(int folder, const std::string& name)
{
    // The probe covers more than the deletion: for "rec.000" a held "rec.001.mds" stops it too,
    // though only "rec.000.*" would be removed.
    if (RecordingSetInUse(folder, name))
        return kSetInUse;
    const std::vector<std::string> names = RecordingSetNames(folder, name);
    int result = names.empty() ? -1 : 0;
    // A failure does not end the loop: the remaining files are still tried, and the result is -1.
    for (const std::string& file : names)
        if (::unlinkat(folder, file.c_str(), 0) != 0)
            result = -1;
    return result;
}

int RemoveRecordingSet(const std::string& base)
{
    if (!IsRecordingBase(base))
        return -1;
    const fs::path path(base);
    const int folder = ::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return -1;
    const int result = RemoveRecordingSet(folder, path.filename().string());
    ::close(folder);
    return result;
}

std::string LiteralPattern(const std::string& base)
{
    // A bracket expression holds one character literally, without the
    // backslash that share paths use as their separator.
    const std::size_t name = base.find_last_of("/\\") + 1;
    // Without a separator find_last_of gives npos, and adding 1 wraps it to 0: the whole base is
    // then the name. The folder part is copied unchanged.
    std::string out = base.substr(0, name);
    for (std::size_t i = name; i < base.size(); ++i) {
        const char c = base[i];
        // "cam[1]*" becomes "cam[[]1][*]"; a "]" with no open "[" before it already stands for
        // itself.
        if (c == '*' || c == '?' || c == '[')
            out += std::string("[") + c + "]";
        else
            out += c;
    }
    return out;
}

} // namespace mrv::brennix
