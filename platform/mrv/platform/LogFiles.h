#pragma once
// The bound on a service's logs: each file of a service's log rolls over at
// kLogFileBytes, and its files together, the one being written counted
// whole, stay within kServiceLogBytes, the oldest going first; so a flood of
// lines cannot fill the installation's disk, whatever the days kept.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace mrv::platform {

inline constexpr std::int64_t kLogFileBytes = 64LL << 20;
// A service's logs hold this many whole files' worth at most.
inline constexpr int kLogFilesKept = 4;
inline constexpr std::int64_t kServiceLogBytes = kLogFilesKept * kLogFileBytes;

// Removes the oldest (by modification time, then name) of the service's own
// log files in `folder` (plain files whose names `mine` accepts; links and
// other files are never touched) until they fit within `total` beside a
// whole `current` file: kLogFilesKept files of `fileBytes` (the size at
// which the service's files roll over). `current` stays. The names removed.
std::vector<std::string> boundLogFiles(const std::filesystem::path& folder,
                                       const std::function<bool(const std::string& name)>& mine,
                                       const std::string& current, std::int64_t fileBytes = kLogFileBytes);

} // namespace mrv::platform
