/*
 * Derives recording names and packed durations, turns a delivered picture into the bytes of a
 * bitmap file, and writes bytes under a name not yet taken. The functions share no state;
 * SnapshotName passes the camera's name through SafeNamePart. Failure comes back as an empty value
 * or 0, and WriteNewFile also fills in an error text if given a pointer.
 */
#include "liveviewer/ViewerRecordingFiles.h"

#include "mrvplayer/CDib.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <array>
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
    // Camera 7 at day 45000.5 gives "45000.5", then "450005" without the point, and so the name
    // "7450005".
    QString digits = QString::number(seconds / 86400.0, 'g', 15);
    digits.remove(QLatin1Char('.')).remove(QLatin1Char(',')).remove(QLatin1Char('-'));
    return QString::number(cameraCode) + digits;
}

std::int32_t PackedDuration(double start, double end)
{
    const double span = std::floor((end - start) * 86400.0 + 0.5);
    // The negated test also turns NaN away; the upper limit of 32767 hours keeps the packed value
    // within a signed 32-bit integer.
    if (!(span > 0) || span > 0x7FFF * 3600.0)
        return 0;
    const auto s = static_cast<std::int32_t>(span);
    // Hours sit above bit 16, minutes in bits 8 to 15, seconds below: 3725 seconds is 1:02:05,
    // packed as 65536 + 512 + 5 = 66053.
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
    out = out.trimmed();
    // A name that is empty or all blanks still yields a usable part.
    return out.isEmpty() ? QStringLiteral("camera") : out;
}

QString SnapshotName(const QString& cameraName, const QDateTime& when, const QString& extension)
{
    return SafeNamePart(cameraName) + QLatin1Char(' ') + when.toString(QStringLiteral("yyyyMMdd HHmmss")) + extension;
}

QByteArray SnapshotBitmap(const QByteArray& picture)
{
    constexpr int kHeader = 40, kDelivered = 44;
    if (picture.size() < kDelivered)
        return {};
    // The header through a copy of its own: the compiler cannot see that
    // the size test above guards reads from the array's data.
    std::array<char, kDelivered> head{};
    std::copy(picture.cbegin(), picture.cbegin() + kDelivered, head.begin());
    const auto field32 = [&](int at) { return qFromLittleEndian<qint32>(head.data() + at); };
    const auto bits = qFromLittleEndian<quint16>(head.data() + 14);
    const qint64 width = field32(4);
    // Widened before abs, because the lowest 32-bit value has no positive counterpart in 32 bits.
    const qint64 height = std::abs(static_cast<qint64>(field32(8)));
    if (bits != 24 || width <= 0 || height <= 0)
        return {};
    const qint64 row = width * 3;
    // Rows are delivered unpadded, but a DIB row must fill a multiple of four bytes: 5 pixels take
    // 15 bytes, padded to 16.
    const qint64 padded = (row + 3) / 4 * 4;
    if (picture.size() - kDelivered < row * height || padded * height > 0x7FFFFFFF - kHeader)
        return {};
    QByteArray packed(static_cast<qsizetype>(kHeader + padded * height), '\0');
    std::memcpy(packed.data(), head.data(), kHeader);
    // A negative height marks the rows as running from the top down, so they can be copied in the
    // order delivered.
    qToLittleEndian<qint32>(static_cast<qint32>(-height), packed.data() + 8);
    qToLittleEndian<quint32>(static_cast<quint32>(padded * height), packed.data() + 20);
    for (qint64 y = 0; y < height; ++y)
        std::memcpy(packed.data() + kHeader + y * padded, picture.constData() + kDelivered + y * row,
                    static_cast<std::size_t>(row));
    mrv::player::CDib dib;
    if (!dib.CreateFromPackedDIBPointer(packed.constData(), static_cast<std::size_t>(packed.size())))
        return {};
    QByteArray file;
    QBuffer out(&file);
    out.open(QIODevice::WriteOnly);
    if (!dib.WriteTo(out))
        return {};
    return file;
}

QString WriteNewFile(const QString& folder, const QString& name, const QByteArray& bytes, QString* error)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int n = 1; n <= 100; ++n) {
        const QString path =
            QDir(folder).filePath(n == 1 ? name : stem + QStringLiteral("_%1").arg(n) + extension);
        // O_EXCL makes the existence check and the creation one step, so an existing file is never
        // overwritten; a taken "a.bmp" leads to "a_2.bmp", and so on up to "a_100.bmp".
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              0644);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            if (error)
                *error = QStringLiteral("%1 cannot be created: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return {};
        }
        QFile f;
        // The flush pushes out buffered bytes, so that a write failing late, as on a full disk,
        // still counts here.
        const bool written = f.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle) &&
                             f.write(bytes) == bytes.size() && f.flush();
        f.close();
        if (!written) {
            // Leaves no partial file behind under a name that looks complete.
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
