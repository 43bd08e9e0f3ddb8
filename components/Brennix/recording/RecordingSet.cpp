#include "recording/RecordingSet.h"

#include <filesystem>
#include <system_error>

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

std::vector<std::string> RecordingSetFiles(const std::string& base)
{
    std::vector<std::string> files;
    if (!IsRecordingBase(base))
        return files;
    const fs::path path(base);
    const std::string prefix = path.filename().string() + ".";
    std::error_code ec;
    for (fs::directory_iterator it(path.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::error_code typeEc;
        const fs::file_status status = it->symlink_status(typeEc);
        if (!typeEc && (fs::is_regular_file(status) || fs::is_symlink(status)))
            files.push_back(it->path().string());
    }
    return files;
}

std::string LiteralPattern(const std::string& base)
{
    // A bracket expression holds one character literally, without the
    // backslash that share paths use as their separator.
    const std::size_t name = base.find_last_of("/\\") + 1;
    std::string out = base.substr(0, name);
    for (std::size_t i = name; i < base.size(); ++i) {
        const char c = base[i];
        if (c == '*' || c == '?' || c == '[')
            out += std::string("[") + c + "]";
        else
            out += c;
    }
    return out;
}

} // namespace mrv::brennix
