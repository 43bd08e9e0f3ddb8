/*
 * Tells whether a process recorded in a pid file is still the same one, using /proc.
 * readPidRecord() accepts a file only after checking its kind, owner and mode; isRecordedProcess()
 * then compares the record with the live process's start time and effective user, since a process
 * id alone may have been reused.
 */
#include "mrv/platform/ProcessIdentity.h"

#include "mrv/platform/SiteFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace mrv::platform {

std::optional<unsigned long long> processStartTime(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return std::nullopt;
    // The command name in parentheses may itself hold spaces and ')', so fields are counted from
    // the last one.
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream rest(line.substr(close + 2));
    std::string state;
    rest >> state; // field 3
    // A zombie or dead process still has an entry but no longer runs, so it counts as gone.
    if (state == "Z" || state == "X" || state == "x")
        return std::nullopt;
    std::string skip;
    // Skips fields 4 to 21, which leaves field 22, the start time in clock ticks since boot.
    for (int field = 4; field < 22; ++field)
        rest >> skip;
    unsigned long long start = 0;
    if (!(rest >> start))
        return std::nullopt;
    return start;
}

std::string processExecutable(pid_t pid)
{
    std::array<char, 4096> path{};
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    // readlink adds no terminating null, so the length comes from n. Failure gives an empty
    // string.
    const ssize_t n = ::readlink(link.c_str(), path.data(), path.size() - 1);
    return n > 0 ? std::string(path.data(), static_cast<std::size_t>(n)) : std::string();
}

std::optional<uid_t> processUser(pid_t pid)
{
    // "Uid: real effective saved fs"; the owner of /proc/<pid> is root for
    // a process that holds capabilities, so it cannot serve.
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (!line.starts_with("Uid:"))
            continue;
        std::istringstream fields(line.substr(4));
        unsigned long real = 0, effective = 0;
        if (fields >> real >> effective)
            return static_cast<uid_t>(effective);
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<PidRecord> readPidRecord(const std::filesystem::path& file, std::string* reason)
{
    auto refuse = [reason](std::string why) -> std::optional<PidRecord> {
        if (reason)
            *reason = std::move(why);
        return std::nullopt;
    };
    // O_NONBLOCK keeps a pipe under this name from blocking the open, and O_NOFOLLOW makes a
    // symbolic link fail. The later checks use this descriptor, so they concern the very file that
    // is read.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return refuse(std::strerror(errno));
    struct stat st{};
    std::string text;
    const bool stated = ::fstat(fd, &st) == 0;
    if (stated && S_ISREG(st.st_mode)) {
        char buf[128];
        const ssize_t n = ::read(fd, buf, sizeof buf - 1);
        if (n > 0)
            text.assign(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!stated || !S_ISREG(st.st_mode))
        return refuse("not a regular file");
    const auto suite = suiteUser();
    if (st.st_uid != 0 && st.st_uid != ::geteuid() && (!suite || st.st_uid != *suite))
        return refuse("owned by neither root, this user nor the suite's user");
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return refuse("writable by its group or by others");
    std::istringstream in(text);
    PidRecord r;
    if (!(in >> r.pid) || r.pid <= 0)
        return refuse("no process id");
    in >> r.start;
    // The file's owner stands for the process's user, which isRecordedProcess() compares later.
    r.owner = st.st_uid;
    return r;
}

bool isRecordedProcess(const PidRecord& record)
{
    // Without a start time, a later process with the same id could not be told apart, so the
    // answer is no.
    if (record.pid <= 0 || record.start == 0)
        return false;
    const auto start = processStartTime(record.pid);
    if (!start || *start != record.start)
        return false;
    const auto user = processUser(record.pid);
    return user && *user == record.owner;
}

} // namespace mrv::platform
