#include "files/SiteFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace mrv::brennix {

bool OpenSiteFile(QFile& file, QIODevice::OpenMode openMode, const SiteFileUse& use, QString* why)
{
    if ((openMode & QIODevice::ReadWrite) == QIODevice::ReadOnly) {
        // Read through the very descriptor checked: reopened by name, the
        // file could meanwhile have become a pipe, whose open waits.
        std::string reason;
        const int fd = mrv::platform::openExistingSiteFile(QFile::encodeName(file.fileName()).toStdString(),
                                                           O_RDONLY | O_CLOEXEC, use.mode, &reason, use.owners);
        const int err = errno;
        if (why)
            *why = QString::fromStdString(reason);
        if (fd >= 0 && file.open(fd, openMode, QFileDevice::AutoCloseHandle))
            return true;
        if (fd >= 0)
            ::close(fd);
        else if (why && why->isEmpty() && err != ENOENT)
            *why = file.fileName() + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
        return false;
    }
    int flags = O_CLOEXEC;
    if ((openMode & QIODevice::ReadWrite) == QIODevice::ReadWrite)
        flags |= O_RDWR;
    else if (openMode & QIODevice::WriteOnly)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    if (openMode & QIODevice::Append)
        flags |= O_APPEND;
    // Qt truncates a file opened for writing alone, as asked for.
    const bool writeAlone = (openMode & QIODevice::ReadWrite) == QIODevice::WriteOnly &&
                            !(openMode & (QIODevice::Append | QIODevice::NewOnly));
    if ((openMode & QIODevice::Truncate) || writeAlone)
        flags |= O_TRUNC;
    std::string reason;
    const int fd = mrv::platform::openSiteFile(QFile::encodeName(file.fileName()).toStdString(), flags, use.mode,
                                               &reason, use.owners, use.replace);
    const int err = errno;
    if (why)
        *why = QString::fromStdString(reason);
    if (fd < 0) {
        if (why && why->isEmpty())
            *why = file.fileName() + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
        return false;
    }
    // The QFile opens the name itself (so that it keeps its name), never
    // creating nor truncating again; it must reach the very file checked
    // and made above, else what the name leads to changed meanwhile.
    struct stat checked{};
    ::fstat(fd, &checked);
    QIODevice::OpenMode again = (openMode & ~(QIODevice::Truncate | QIODevice::NewOnly)) | QIODevice::ExistingOnly;
    if (writeAlone)
        again |= QIODevice::ReadOnly;
    const bool opened = file.open(again);
    struct stat got{};
    const bool same = opened && ::fstat(file.handle(), &got) == 0 && got.st_dev == checked.st_dev &&
                      got.st_ino == checked.st_ino;
    ::close(fd);
    if (!same) {
        if (why)
            *why = file.fileName() + (opened ? QStringLiteral(": it was replaced while being opened")
                                             : QStringLiteral(": ") + file.errorString());
        file.close();
        return false;
    }
    return true;
}

} // namespace mrv::brennix
