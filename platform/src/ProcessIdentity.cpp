#include "mrv/platform/ProcessIdentity.h"

#include <unistd.h>

#include <array>
#include <fstream>
#include <sstream>

namespace mrv::platform {

std::optional<unsigned long long> processStartTime(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return std::nullopt;
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream rest(line.substr(close + 2));
    std::string state;
    rest >> state; // field 3
    if (state == "Z" || state == "X" || state == "x")
        return std::nullopt;
    std::string skip;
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
    const ssize_t n = ::readlink(link.c_str(), path.data(), path.size() - 1);
    return n > 0 ? std::string(path.data(), static_cast<std::size_t>(n)) : std::string();
}

} // namespace mrv::platform
