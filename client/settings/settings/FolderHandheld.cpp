/*
 * Reaches the handheld through a folder path stored in the registry, using plain file system
 * checks for the handheld link's calls.
 */
#include "settings/FolderHandheld.h"

#include "mrv/platform/Registry.h"

#include <QFile>
#include <QFileInfo>

namespace mrv::client::settings {

std::int32_t FolderHandheld::CEGetAppPath(QString* folder)
{
    const auto value = mrv::platform::Registry().readString(mrv::platform::kSuiteKey, kRegistryValue);
    if (!value || value->empty())
        return -2;
    *folder = QString::fromStdString(*value);
    // A stored path that is no directory at the moment, such as an unmounted device, gives -1;
    // *folder is filled in even then.
    return QFileInfo(*folder).isDir() ? 0 : -1;
}

std::int32_t FolderHandheld::CEPathProps(const QString& folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable() ? 2 : -1;
}

void FolderHandheld::CEDeleteFile(const QString& file) { QFile::remove(file); }

} // namespace mrv::client::settings
