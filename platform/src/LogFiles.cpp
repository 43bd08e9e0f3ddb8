/*
 * Deletes the oldest of the log files that `mine` accepts until the rest fit in kLogFilesKept
 * times `fileBytes`, and returns the names removed.
 */
#include "mrv/platform/LogFiles.h"

#include <algorithm>
#include <system_error>
#include <tuple>

namespace mrv::platform {

std::vector<std::string> boundLogFiles(const std::filesystem::path& folder,
                                       const std::function<bool(const std::string& name)>& mine,
                                       const std::string& current, std::int64_t fileBytes)
{
    const std::int64_t total = kLogFilesKept * fileBytes;
    namespace fs = std::filesystem;
    std::vector<std::tuple<fs::file_time_type, std::string, std::int64_t>> files;
    // The current log is skipped below but counted here at full size, so it has room to grow.
    std::int64_t held = fileBytes;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code e;
        // symlink_status does not follow links, so a link is neither counted nor removed.
        if (name == current || !mine(name) || !fs::is_regular_file(it->symlink_status(e)))
            continue;
        const auto size = static_cast<std::int64_t>(it->file_size(e));
        const auto when = it->last_write_time(e);
        if (e)
            continue;
        files.emplace_back(when, name, size);
        held += size;
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> removed;
    for (const auto& [when, name, size] : files) {
        if (held <= total)
            break;
        std::error_code e;
        // A file that cannot be removed still counts, so the next oldest goes instead.
        if (fs::remove(folder / name, e)) {
            held -= size;
            removed.push_back(name);
        }
    }
    return removed;
}

} // namespace mrv::platform
