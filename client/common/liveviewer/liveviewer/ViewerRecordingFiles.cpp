/*
 * Builds file names and packed durations for recordings and snapshots, and writes a snapshot under
 * a name not yet taken. The functions keep no state between calls. A snapshot's name is cleaned
 * first and made unique only when the file is created, so the creation itself settles who gets a
 * name.
 */
#include "liveviewer/ViewerRecordingFiles.h"

#include "mrvplayer/FrameFiles.h"
#include "mrv/platform/SiteFiles.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace mrv::client::ViewerRecordingFiles {

QString RecordingBaseName(std::int32_t cameraCode, double date)
{
    // Whole seconds: the same second always gives the same digits.
    const double seconds = std::floor(date * 86400.0 + 0.5);
    // 15 significant digits tell whole seconds apart. Camera 12 at day 45000.5 (noon) gives
    // "45000.5", then "450005", and the name "12450005".
    QString digits = QString::number(seconds / 86400.0, 'g', 15);
    digits.remove(QLatin1Char('.')).remove(QLatin1Char(',')).remove(QLatin1Char('-'));
    return QString::number(cameraCode) + digits;
}

std::int32_t PackedDuration(double start, double end)
{
    const double span = std::floor((end - start) * 86400.0 + 0.5);
    // Written as a negation so that a NaN also gives 0. Beyond 32767 hours the packed value would
    // not fit 32 bits.
    if (!(span > 0) || span > 0x7FFF * 3600.0)
        return 0;
    const auto s = static_cast<std::int32_t>(span);
    // 3725 seconds are 1 h 2 min 5 s: 65536 + 512 + 5 = 66053. Packed values cannot be added or
    // subtracted like seconds.
    return (s / 3600) * 65536 + ((s % 3600) / 60) * 256 + (s % 60);
}

QString SafeNamePart(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        out += (u < 0x20 || u == 0x7F || u == u'/' || u == u'\\') ? QChar(u'_') : c;
    }
    // ".." never stays: not even a camera named "..".
    while (out.contains(QLatin1String("..")))
        out.replace(QLatin1String(".."), QLatin1String("_"));
    // Trimmed last, so a name of blanks alone ends up empty and becomes "camera". The name ".."
    // has become "_" by now.
    out = out.trimmed();
    return out.isEmpty() ? QStringLiteral("camera") : out;
}

QString SnapshotName(const QString& cameraName, const QDateTime& when, const QString& extension)
{
    return SafeNamePart(cameraName) + QLatin1Char(' ') + when.toString(QStringLiteral("yyyyMMdd HHmmss")) + extension;
}

QByteArray SnapshotBitmap(const QByteArray& picture) { return mrv::player::FrameFiles::BitmapFile(picture); }

QString WriteNewFile(const QString& folder, const QString& name, const QByteArray& bytes, QString* error)
{
    // A dot in first place does not start an extension. "cam.jpg" is tried again as "cam_2.jpg",
    // up to "cam_100.jpg".
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int n = 1; n <= 100; ++n) {
        const QString path =
            QDir(folder).filePath(n == 1 ? name : stem + QStringLiteral("_%1").arg(n) + extension);
        // The site's modes: the services and the other operators (the
        // suite's group) read what the viewer keeps, nobody else.
        const int fd = mrv::platform::openSiteFile(QFile::encodeName(path).constData(),
                                                   O_WRONLY | O_EXCL | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            // Only a taken name leads to the next number. Any other error would meet the next name
            // as well, so it ends the attempt at once.
            if (errno == EEXIST)
                continue;
            if (error)
                *error = QStringLiteral("%1 cannot be created: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return {};
        }
        QFile f;
        // QFile takes over the descriptor and closes it. A short write or a failed flush counts as
        // failure, and the partial file is removed, so a returned path stands for all the bytes.
        const bool written = f.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle) &&
                             f.write(bytes) == bytes.size() && f.flush();
        f.close();
        if (!written) {
            QFile::remove(path);
            if (error)
                *error = QStringLiteral("%1 could not be written: %2").arg(path, f.errorString());
            return {};
        }
        return path;
    }
    if (error)
        *error = QStringLiteral("no free name for %1 in %2").arg(name, folder);
    return {};
}

} // namespace mrv::client::ViewerRecordingFiles
