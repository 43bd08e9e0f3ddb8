#include "recording/RecordingRoots.h"

#include "files/ConfigPath.h"
#include "files/modNetShare.h"
#include "recording/RecordingSet.h"

#include "mrv/platform/IniFile.h"
#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/SiteFiles.h"

#include <QString>
#include <QVariant>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace mrv::brennix {

bool IsPathUnder(const fs::path& path, const fs::path& root)
{
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (r->empty())
            continue; // a trailing separator of the root
        if (p == path.end() || *p != *r)
            return false;
    }
    return true;
}

namespace {

// A folder as configured: a share path through its mount point, "\" as "/".
std::string localFolder(const std::string& folder)
{
    std::string local = modNetShare::LocalPath(folder);
    if (local.rfind("\\\\", 0) == 0)
        return {}; // a share without a mount point
    std::replace(local.begin(), local.end(), '\\', '/');
    return local;
}

} // namespace

RecordingRoots::RecordingRoots(const std::vector<std::string>& folders)
{
    for (const std::string& folder : folders)
        add(folder);
}

void RecordingRoots::add(const std::string& folder)
{
    const std::string local = localFolder(folder);
    if (local.empty() || !fs::path(local).is_absolute())
        return;
    std::error_code ec;
    const fs::path resolved = fs::canonical(local, ec);
    if (ec || !fs::is_directory(resolved, ec))
        return;
    if (std::find(roots_.begin(), roots_.end(), resolved) == roots_.end())
        roots_.push_back(resolved);
}

namespace {

constexpr const char* kSection = "Recording";

std::filesystem::path configFile() { return platform::InstallationFolder::root() / "config.ini"; }

// The folder keys of the section, in the file's order, as configured.
std::vector<std::pair<std::string, QString>> configuredFolders(const platform::IniFile& config)
{
    std::vector<std::pair<std::string, QString>> out;
    for (const std::string& key : config.keys(kSection)) {
        if (!QString::fromStdString(key).startsWith(QLatin1String("folder"), Qt::CaseInsensitive))
            continue;
        // "##name##" placeholders first: the login behind the TAB may come
        // from one too.
        const QString folder = ExpandConfigPath(QString::fromStdString(config.value(kSection, key, "")))
                                   .section(QLatin1Char('\t'), 0, 0)
                                   .trimmed();
        if (!folder.isEmpty())
            out.emplace_back(key, folder);
    }
    return out;
}

} // namespace

RecordingRoots RecordingRoots::Configured()
{
    // A config.ini another user could have written names no folder to
    // delete in or serve.
    platform::IniFile config(configFile());
    config.loadTrusted();
    RecordingRoots roots;
    for (const auto& [key, folder] : configuredFolders(config))
        roots.add(folder.toStdString());
    return roots;
}

bool RecordingRoots::AddConfigured(const std::string& folder, std::string* error)
{
    // Never a change to a file another user made: it would stay theirs.
    if (std::string refusal; !platform::IniFile(configFile()).loadTrusted(&refusal)) {
        if (error)
            *error = refusal;
        return false;
    }
    RecordingRoots wanted;
    wanted.add(folder);
    return platform::IniFile::modify(
        configFile(),
        [&](platform::IniFile& config) {
            int last = 0;
            for (const auto& [key, configured] : configuredFolders(config)) {
                RecordingRoots one;
                one.add(configured.toStdString());
                if (configured.toStdString() == folder || (!wanted.empty() && one.roots_ == wanted.roots_))
                    return false; // already there
                last = std::max(last, QString::fromStdString(key).mid(6).toInt());
            }
            return config.setValue(kSection, "Folder" + std::to_string(last + 1), folder);
        },
        // The folders the services delete in and serve, the shares and their
        // logins: the administrator's to write.
        error, platform::kAdminFileMode);
}

int RecordingRoots::openFolderOf(const std::string& base) const
{
    if (!IsRecordingBase(base))
        return -1;
    std::error_code ec;
    const fs::path folder = fs::canonical(fs::path(base).parent_path(), ec);
    if (ec)
        return -1;
    auto under = [this](const fs::path& path) {
        return std::any_of(roots_.begin(), roots_.end(), [&](const fs::path& root) { return IsPathUnder(path, root); });
    };
    if (!under(folder))
        return -1;
    const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // What was opened, wherever the path leads by now.
    std::array<char, 4096> opened{};
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(self.c_str(), opened.data(), opened.size() - 1);
    if (n <= 0 || !under(fs::path(std::string(opened.data(), static_cast<std::size_t>(n))))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool RecordingRoots::holdsFolder(const std::string& folder) const
{
    const std::string local = localFolder(folder);
    std::error_code ec;
    const fs::path resolved = local.empty() ? fs::path() : fs::canonical(local, ec);
    if (local.empty() || ec)
        return false;
    if (std::any_of(roots_.begin(), roots_.end(), [&](const fs::path& root) { return IsPathUnder(resolved, root); }))
        return true;
    // A folder is known by its device and inode, as the retention tool tells
    // an archive from the recording's own folder: a bind mount or a second
    // mount of a root, or a folder below one, is that root under another
    // name.
    std::vector<std::pair<dev_t, ino_t>> roots;
    for (const fs::path& root : roots_) {
        struct stat st {};
        if (::stat(root.c_str(), &st) == 0)
            roots.emplace_back(st.st_dev, st.st_ino);
    }
    for (fs::path p = resolved;; p = p.parent_path()) {
        struct stat st {};
        if (::stat(p.c_str(), &st) == 0 &&
            std::find(roots.begin(), roots.end(), std::make_pair(st.st_dev, st.st_ino)) != roots.end())
            return true;
        if (p == p.parent_path())
            return false;
    }
}

bool RecordingRoots::contains(const std::string& base) const
{
    const int fd = openFolderOf(base);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace mrv::brennix
