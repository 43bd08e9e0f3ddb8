#pragma once
// Which files remote clients may open, create or delete: only those inside
// the installation folder and the configured recording folders. A path is
// checked in its resolved form (links followed), so neither ".." nor a link
// leads out of those folders. Share paths, as folders and as paths, stand
// for their mount points (config.ini [Shares]); a share without one is
// refused.
#include <QString>
#include <QStringList>

#include <optional>

namespace mrv::lindqvar {

class PathGuard {
public:
    explicit PathGuard(QStringList roots);

    // The resolved path of `clientPath` (backslashes taken as "/") when it
    // lies inside one of the folders; nothing otherwise (*reason tells why).
    // The file itself need not exist, its folder must.
    std::optional<QString> resolve(const QString& clientPath, QString* reason = nullptr) const;

private:
    QStringList roots_; // resolved folders
};

} // namespace mrv::lindqvar
