#pragma once
// Which files remote clients may open, create or delete: only those inside
// the data folders (the recording folders the installation's config.ini
// names and the data subfolders of the installation folder). A path is
// checked in its resolved form (links followed), so neither ".." nor a link
// leads out of those folders; it is then reached from its folder's root one
// folder at a time without following any link, so a link put in place after
// the check leads nowhere. Share paths, as folders and as paths, stand for
// their mount points (config.ini [Shares]); a share without one is refused.
// Some paths are never reached (programs, libraries, settings, the database:
// what the services run, load or obey), even inside a data folder, and
// inside the sealed folder (the installation folder) only the data folders
// below it are reached, whatever wider root holds it. Some paths may be read
// but never written or deleted.
#include "ConfinedPath.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace mrv::lindqvar {

class PathGuard {
public:
    // `readOnly`: paths (files or folders) inside the roots that clients may
    // read but not write, create or delete. `forbidden`: paths clients never
    // reach. `sealed`: a folder reached only through roots strictly inside it.
    explicit PathGuard(QStringList roots, QStringList readOnly = {}, QStringList forbidden = {},
                       const QString& sealed = {});

    // The resolved path of `clientPath` (backslashes taken as "/") when it
    // lies inside one of the folders; nothing otherwise (*reason tells why).
    // The file itself need not exist, its folder must.
    std::optional<QString> resolve(const QString& clientPath, QString* reason = nullptr) const;

    enum class Kind { File, Folder };
    // resolve(), then the folder of the file (or the folder itself) opened
    // from its root without following links.
    std::optional<ConfinedPath> confine(const QString& clientPath, Kind kind, QString* reason = nullptr) const;

    // Whether a resolved path may be written, created or deleted.
    bool writable(const QString& resolved) const;
    // Whether every file of a recording's set (the resolved base, a dot and
    // any extension) may be deleted: its folder is not read only and no read
    // only path is one of its files.
    bool writableSet(const QString& resolvedBase) const;

    // The folders (resolved).
    const QStringList& roots() const { return roots_; }

private:
    // Null when the resolved path may be reached, else why not.
    const char* unreachable(const QString& resolved) const;

    QStringList roots_;     // resolved folders
    QStringList readOnly_;  // resolved paths (the forbidden ones too)
    QStringList forbidden_; // resolved paths
    QString sealed_;        // resolved folder, or empty
};

} // namespace mrv::lindqvar
