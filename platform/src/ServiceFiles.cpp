#include "ServiceFiles.h"

#include "ObjectName.h"
#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/LogText.h"
#include "mrv/platform/SiteFiles.h"
#include "mrv/platform/TrustedFile.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sstream>

extern char** environ;

namespace fs = std::filesystem;

namespace mrv::platform::servicefiles {

void setError(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
}

bool validName(std::string_view name, std::string* error)
{
    bool ok = !name.empty() && name.size() <= 200 && name[0] != '-' && name[0] != '.';
    for (char c : name)
        ok = ok && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '.' || c == '@');
    if (!ok)
        setError(error, "invalid service name \"" + std::string(name) +
                            "\": use letters, digits, '_', '-', '.' and '@' only");
    return ok;
}

fs::path pidFilePath(std::string_view name) { return InstallationFolder::runDir() / (std::string(name) + ".pid"); }
fs::path descriptionPath(std::string_view name)
{
    return InstallationFolder::runDir() / "services" / (std::string(name) + ".ini");
}
bool writeFileAtomically(const fs::path& file, const std::string& content, mode_t mode, std::string* error, bool)
{
    // A folder of the installation's layout missing is made with its mode.
    makeSiteFolders(file.parent_path(), nullptr, kAdminFolderMode);
    // The run folder is the group's too: a new file of a name nobody can
    // guess, never one another user put there, nor a link to elsewhere.
    return writeSiteFileAtomically(file, content, mode, error);
}

bool writeDescription(std::string_view name, const StartDescription& s, std::string* error)
{
    // Every user who asks after a service reads its description (a service
    // without one is not installed), whatever the installing program's
    // umask; only its owner writes it. Made by root, the folder stays root's.
    const fs::path folder = descriptionPath(name).parent_path();
    if (!makeSiteFolders(InstallationFolder::runDir(), error, kSharedFolderMode))
        return false;
    if (::mkdir(folder.c_str(), kAdminFolderMode) != 0 && errno != EEXIST) {
        setError(error, "cannot make the folder " + folder.string() + ": " + detail::errnoText(errno));
        return false;
    }
    struct stat st{};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        setError(error, "cannot use the folder " + folder.string() + ": not a folder");
        return false;
    }
    const bool ours = st.st_uid == ::geteuid();
    if (ours && (st.st_mode & 07777) != kAdminFolderMode && ::chmod(folder.c_str(), kAdminFolderMode) != 0) {
        setError(error, "cannot open the folder " + folder.string() + " to its readers: " + detail::errnoText(errno));
        return false;
    }
    return writeFileAtomically(descriptionPath(name), descriptionText(s), kAdminFileMode, error, true);
}

std::optional<PidRecord> readPidFile(std::string_view name) { return readPidRecord(pidFilePath(name)); }

bool alive(const PidRecord& r) { return isRecordedProcess(r); }

int run(const std::vector<std::string>& argv, std::string* output)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    while (rc == 0 && ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)))
        if (n > 0)
            text.append(buf, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    if (rc != 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (output)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool systemctl(const std::vector<std::string>& args, std::string* error, std::string* output)
{
    std::vector<std::string> argv = {"systemctl"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    const int rc = run(argv, &out);
    if (output)
        *output = out;
    if (rc != 0) {
        std::string cmd;
        for (const auto& a : argv)
            cmd += (cmd.empty() ? "" : " ") + a;
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        setError(error, cmd + " failed" + (out.empty() ? std::string() : ": " + out));
        return false;
    }
    return true;
}

std::string descriptionText(const StartDescription& s)
{
    std::string text = "executable=" + s.executable + "\n";
    for (const auto& a : s.args)
        text += "arg=" + a + "\n";
    for (const auto& dep : s.dependsOn)
        text += "depends=" + dep + "\n";
    text += std::string("autostart=") + (s.autoStart ? "1" : "0") + "\n";
    return text;
}

std::optional<StartDescription> readDescription(std::string_view name, std::string* refusal)
{
    const fs::path file = descriptionPath(name);
    // Never a pipe (whose open would wait for a writer) nor through a link,
    // and only what nobody but its trusted owner can have written.
    std::string why;
    int fd = openExistingSiteFile(file, O_RDONLY | O_CLOEXEC, kAdminFileMode, &why);
    if (fd < 0 && (why.empty() || errno == ENOENT))
        return std::nullopt; // not installed
    if (fd >= 0 && !isTrustedDescriptor(fd, &why)) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) {
        const std::string text = "service " + std::string(name) + ": refused its description " + file.string() +
                                 ": " + why;
        std::fprintf(stderr, "%s\n", logText(text).c_str());
        if (refusal)
            *refusal = text;
        return std::nullopt;
    }
    std::string content;
    char block[4096];
    for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0 || (n < 0 && errno == EINTR);)
        if (n > 0)
            content.append(block, static_cast<std::size_t>(n));
    ::close(fd);
    std::istringstream in(content);
    StartDescription s;
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "executable")
            s.executable = value;
        else if (key == "arg")
            s.args.push_back(value);
        else if (key == "depends")
            s.dependsOn.push_back(value);
        else if (key == "autostart")
            s.autoStart = value == "1";
    }
    if (s.executable.empty())
        return std::nullopt;
    return s;
}

} // namespace mrv::platform::servicefiles
