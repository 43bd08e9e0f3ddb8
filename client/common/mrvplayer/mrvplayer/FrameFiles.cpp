/*
 * Turns the picture bytes of a camera control into bitmap or JPEG files in memory and puts them on
 * disk in one step. WriteSnapshot drives the rest: it takes stored JPEG bytes or encodes the
 * picture through BitmapFile or JpegFile, then hands the result to ReplaceFile. Both encoders
 * first let pictureOf check the bytes, and both report failure by an empty array, which
 * WriteSnapshot turns into an error text.
 */
#include "mrvplayer/FrameFiles.h"

#include "mrvplayer/CDib.h"

#include "mrv/jpeg/mIntelJPEGLibrary.h"

#include <QBuffer>
#include <QSaveFile>
#include <QtEndian>

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace mrv::player::FrameFiles {
namespace {

// Pixels start at byte 44 of the delivered picture, but right after the 40-byte header in a packed
// bitmap, so the 4 bytes between are left out when copying.
constexpr int kHeader = 40, kDelivered = 44;

struct Picture {
    qint64 width = 0;
    qint64 height = 0;
    std::array<char, kDelivered> head{};
};

// The picture's size, when the bytes hold a whole 24-bit picture.
bool pictureOf(const QByteArray& picture, Picture& out)
{
    if (picture.size() < kDelivered)
        return false;
    // The header through a copy of its own: the compiler cannot see that
    // the size test above guards reads from the array's data.
    std::copy(picture.cbegin(), picture.cbegin() + kDelivered, out.head.begin());
    const auto field32 = [&](int at) { return qFromLittleEndian<qint32>(out.head.data() + at); };
    const auto bits = qFromLittleEndian<quint16>(out.head.data() + 14);
    out.width = field32(4);
    // The sign only tells the row order, which is not needed here. Widening to 64 bits first keeps
    // abs() defined for the lowest 32-bit value.
    out.height = std::abs(static_cast<qint64>(field32(8)));
    const qint64 row = out.width * 3;
    const qint64 padded = (row + 3) / 4 * 4;
    // Source rows carry no padding, so the bytes at hand are compared with row; the padded size
    // plus the header must fit a signed 32-bit length.
    return bits == 24 && out.width > 0 && out.height > 0 && picture.size() - kDelivered >= row * out.height &&
           padded * out.height <= 0x7FFFFFFF - kHeader;
}

} // namespace

QByteArray BitmapFile(const QByteArray& picture)
{
    Picture p;
    if (!pictureOf(picture, p))
        return {};
    const qint64 row = p.width * 3;
    // Rounds up to a multiple of 4: a width of 5 gives 15 bytes of pixels in a row of 16. The
    // array below starts zeroed, so the spare byte stays 0.
    const qint64 padded = (row + 3) / 4 * 4;
    QByteArray packed(static_cast<qsizetype>(kHeader + padded * p.height), '\0');
    std::memcpy(packed.data(), p.head.data(), kHeader);
    // The rows are copied top first, which a bitmap header states by a negative height, whatever
    // sign the source had.
    qToLittleEndian<qint32>(static_cast<qint32>(-p.height), packed.data() + 8);
    qToLittleEndian<quint32>(static_cast<quint32>(padded * p.height), packed.data() + 20);
    for (qint64 y = 0; y < p.height; ++y)
        std::memcpy(packed.data() + kHeader + y * padded, picture.constData() + kDelivered + y * row,
                    static_cast<std::size_t>(row));
    CDib dib;
    if (!dib.CreateFromPackedDIBPointer(packed.constData(), static_cast<std::size_t>(packed.size())))
        return {};
    QByteArray file;
    QBuffer out(&file);
    out.open(QIODevice::WriteOnly);
    if (!dib.WriteTo(out))
        return {};
    return file;
}

QByteArray JpegFile(const QByteArray& picture, int quality)
{
    Picture p;
    if (!pictureOf(picture, p))
        return {};
    std::vector<std::uint8_t> jpeg;
    const auto* pixels = reinterpret_cast<const std::uint8_t*>(picture.constData() + kDelivered);
    // The encoder gets the unpadded rows directly. The cast keeps only the low 8 bits of quality,
    // so callers must pass a value that fits.
    if (!mrv::jpeg::EncodeJPEG(pixels, static_cast<std::int32_t>(p.width), static_cast<std::int32_t>(p.height), 0,
                               static_cast<std::uint8_t>(quality), jpeg))
        return {};
    return QByteArray(reinterpret_cast<const char*>(jpeg.data()), static_cast<qsizetype>(jpeg.size()));
}

bool IsBitmapPath(const QString& path) { return path.right(3).compare(QLatin1String("bmp"), Qt::CaseInsensitive) == 0; }

bool ReplaceFile(const QString& path, const QByteArray& bytes, QString* error)
{
    // Unbuffered: a short write (a full disk, a size limit) shows in what
    // write() returns; a buffered one would be committed cut short.
    QSaveFile file(path);
    // The order matters: commit() is reached only after a full write, and without it QSaveFile
    // drops its temporary file and leaves the old one in place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size() ||
        !file.commit()) {
        if (error)
            *error = QStringLiteral("%1 could not be written: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool WriteSnapshot(const QString& path, const SnapshotSource& source, bool* written, QString* error)
{
    if (written)
        *written = false;
    QByteArray bytes;
    if (source.jpegRecording) {
        bytes = source.storedJpeg;
    } else if (source.knownWidth > 0) {
        // Encoded in memory first: an encoder failure must not cost the file
        // the user chose to replace.
        bytes = IsBitmapPath(path) ? BitmapFile(source.picture) : JpegFile(source.picture);
        if (bytes.isEmpty()) {
            if (error)
                *error = QStringLiteral("The picture could not be encoded for %1").arg(path);
            return false;
        }
    }
    // No stored JPEG, or no known width yet: this counts as success, with *written left false.
    if (bytes.isEmpty())
        return true;
    if (!ReplaceFile(path, bytes, error))
        return false;
    if (written)
        *written = true;
    return true;
}

} // namespace mrv::player::FrameFiles
