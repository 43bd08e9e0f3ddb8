// kilbride -lock [UID] | -unlock [UID] | -reboot | -shutdown
//
// -lock / -unlock set the kiosk flag "DisableTaskMgr" (1 / 0) of the user
// (this tool's user when no id is given) in that user's own hive of the
// installation's registry (registry/HKCU.<uid>.ini, key of the user's id
// followed by the policy key below), which only that user and root write;
// the operator client reads it at its start. -reboot and
// -shutdown ask systemd to restart or switch off the machine. A flag that
// could not be written is said on stderr and ends the tool with 1 (a hive
// another process keeps locked fails within the registry's lock wait);
// otherwise the exit code is 0.
#include "mrv/platform/Registry.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr const char* kPolicyKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";

bool digitsOnly(const std::string& s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

} // namespace

int main(int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i)
        line += (i > 1 ? " " : "") + std::string(argv[i]);
    std::replace(line.begin(), line.end(), '/', '-');
    std::vector<std::string> words;
    std::string word;
    for (char c : line + ' ') {
        if (c == ' ') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (words.empty())
        return 0;
    std::string command = words[0];
    std::transform(command.begin(), command.end(), command.begin(), [](unsigned char c) { return std::toupper(c); });
    if (command == "-LOCK" || command == "-UNLOCK") {
        std::string uid = words.size() > 1 ? words[1] : std::to_string(::getuid());
        if (!digitsOnly(uid) || uid.size() > 10 || std::strtoul(uid.c_str(), nullptr, 10) > UINT_MAX - 1)
            return 0; // only a user id names a key
        auto hive = mrv::platform::Registry::userHive(static_cast<uid_t>(std::strtoul(uid.c_str(), nullptr, 10)));
        const std::uint32_t flag = command == "-LOCK" ? 1 : 0;
        // A hive that cannot be locked or written leaves the user's flag as
        // it was: said on stderr, with a non-zero exit, never a hang.
        if (!hive.writeDword(uid + "\\" + kPolicyKey, "DisableTaskMgr", flag) &&
            hive.readDword(uid + "\\" + kPolicyKey, "DisableTaskMgr") != flag) {
            std::fprintf(stderr, "kilbride: %s\n", hive.lastError().c_str());
            return 1;
        }
    } else if (command == "-REBOOT" || command == "-SHUTDOWN") {
        const char* verb = command == "-REBOOT" ? "reboot" : "poweroff";
        ::execlp("systemctl", "systemctl", verb, static_cast<char*>(nullptr));
    }
    return 0;
}
