#include "PathGuard.h"

#include "files/modNetShare.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace mrv::lindqvar {
namespace {

bool inside(const fs::path& path, const fs::path& root)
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

// A share path ("\\[user:password@]server\share\...") as the file it names
// through the share's mount point, "" for a share without one; any other
// path as it is.
QString local(const QString& path)
{
    const QString share = QStringLiteral("\\\\");
    if (!path.startsWith(share))
        return path;
    const QString mounted = QString::fromStdString(mrv::brennix::modNetShare::LocalPath(path.toStdString()));
    return mounted.startsWith(share) ? QString() : mounted;
}

} // namespace

PathGuard::PathGuard(QStringList roots)
{
    for (const QString& root : roots) {
        std::error_code ec;
        const QString folder = local(root).replace(QLatin1Char('\\'), QLatin1Char('/'));
        const fs::path resolved = fs::canonical(fs::path(folder.toStdString()), ec);
        if (!ec && fs::is_directory(resolved, ec))
            roots_.append(QString::fromStdString(resolved.string()));
    }
}

std::optional<QString> PathGuard::resolve(const QString& clientPath, QString* reason) const
{
    auto refuse = [reason](const char* why) -> std::optional<QString> {
        if (reason)
            *reason = QString::fromLatin1(why);
        return std::nullopt;
    };
    QString text = local(clientPath);
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const fs::path path(text.toStdString());
    if (text.isEmpty() || !path.is_absolute())
        return refuse("not an absolute path");
    for (const auto& part : path)
        if (part == "..")
            return refuse("the path climbs with ..");
    std::error_code ec;
    const fs::path folder = fs::canonical(path.parent_path(), ec);
    if (ec)
        return refuse("the folder does not exist");
    fs::path resolved = folder / path.filename();
    if (fs::is_symlink(fs::symlink_status(resolved, ec))) {
        resolved = fs::canonical(resolved, ec);
        if (ec)
            return refuse("the path is a broken link");
    }
    for (const QString& root : roots_)
        if (inside(resolved, fs::path(root.toStdString())))
            return QString::fromStdString(resolved.string());
    return refuse("the path lies outside the installation and recording folders");
}

} // namespace mrv::lindqvar
