#pragma once
// What tells a process apart from a later one that reuses its pid: its start
// time (clock ticks since boot, field 22 of /proc/<pid>/stat) and its
// executable. Whoever signals a pid read from a file checks both first.
#include <sys/types.h>

#include <optional>
#include <string>

namespace mrv::platform {

// nullopt when the process is gone or is a zombie.
std::optional<unsigned long long> processStartTime(pid_t pid);
// The path of the process's executable (/proc/<pid>/exe), "" when it cannot
// be read.
std::string processExecutable(pid_t pid);

} // namespace mrv::platform
