#include "recording/RecordingRoots.h"

#include "files/ConfigPath.h"
#include "files/modNetShare.h"
#include "recording/RecordingSet.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <system_error>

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

RecordingRoots RecordingRoots::Configured(const QSqlDatabase& db)
{
    RecordingRoots roots;
    QSqlQuery q(db);
    for (const char* sql : {"select pth from ref where pth is not null", "select pth from progcam where pth is not null"}) {
        if (!q.exec(QString::fromLatin1(sql)))
            continue;
        while (q.next()) {
            // "##name##" placeholders first: the login behind the TAB may
            // come from one too.
            const QString folder =
                ExpandConfigPath(q.value(0).toString()).section(QLatin1Char('\t'), 0, 0).trimmed();
            if (!folder.isEmpty())
                roots.add(folder.toStdString());
        }
    }
    return roots;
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

bool RecordingRoots::contains(const std::string& base) const
{
    const int fd = openFolderOf(base);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace mrv::brennix
