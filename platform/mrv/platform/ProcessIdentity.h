#pragma once
// What tells a process apart from a later one that reuses its pid: its start
// time (clock ticks since boot, field 22 of /proc/<pid>/stat) and its
// executable. Whoever signals a pid read from a file checks both first.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace mrv::platform {

// nullopt when the process is gone or is a zombie.
std::optional<unsigned long long> processStartTime(pid_t pid);
// The path of the process's executable (/proc/<pid>/exe), "" when it cannot
// be read.
std::string processExecutable(pid_t pid);
// The effective user the process runs as; nullopt when it is gone.
std::optional<uid_t> processUser(pid_t pid);

// A pid file ("<pid> <start time>"), as a process writes it for itself.
struct PidRecord {
    pid_t pid = 0;
    unsigned long long start = 0;
    uid_t owner = 0; // who wrote the file
};

// The record in `file`, only when the file may be believed: a regular file
// (a link is refused), owned by root, by this process's user or by the
// suite's user, and writable by nobody else. Anyone else who can write into
// the folder could otherwise name any process for the reader to signal.
std::optional<PidRecord> readPidRecord(const std::filesystem::path& file, std::string* reason = nullptr);

// Whether the process the record names still runs: the same start time
// (a record without one names nobody) and running as the file's owner, so a
// pid reused since, or a record naming another user's process, is nobody.
bool isRecordedProcess(const PidRecord& record);

} // namespace mrv::platform
