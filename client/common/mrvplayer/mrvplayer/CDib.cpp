/*
 * Loads a bitmap from a file or from packed memory into separate header, information block and
 * pixel arrays, and writes them back behind a rebuilt file header. Both loaders keep the 40 header
 * bytes in header_, from which the header's accessors decode their values on demand.
 */
#include "mrvplayer/CDib.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>


namespace mrv::player {
namespace {

// Reads from the highest byte down, so the bytes 42 4D give 0x4D42. The caller must make sure that
// at + bytes lies inside the array.
std::uint32_t le(const QByteArray& b, int at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b.at(at + i));
    return v;
}

void put(QByteArray& b, int at, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace

// header_ starts as 40 zero bytes and is only replaced by 40-byte copies, so offsets up to 36 are
// readable.
std::uint32_t CDib::field32(int at) const { return le(header_, at, 4); }

bool CDib::CreateFromFile(const QString& path)
{
    error_.clear();
    const QFileInfo fi(path);
    if (!fi.isFile()) {
        error_ = QStringLiteral("File does not exist:\n") + path;
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error_ = f.error() == QFileDevice::PermissionsError ? QStringLiteral("File is locked - cannot access:\n") + path
                                                            : f.errorString();
        return false;
    }
    const QByteArray all = f.readAll();
    const qint64 size = all.size();
    // The length test comes first because le does not check its range.
    if (size < kFileHeaderSize || le(all, 0, 2) != 0x4D42) {
        error_ = QStringLiteral("File is not a supported bitmap format:\n") + path;
        return false;
    }
    const std::uint32_t offset = le(all, 10, 4);
    // The sizes the header gives must lie within the file.
    if (size < kFileHeaderSize + kInfoHeaderSize || offset < kFileHeaderSize + kInfoHeaderSize ||
        offset > static_cast<std::uint64_t>(size)) {
        error_ = QStringLiteral("The bitmap's headers are cut short or name no pixels inside the file:\n") + path;
        return false;
    }
    const QByteArray header = all.mid(kFileHeaderSize, kInfoHeaderSize);
    std::uint32_t image = le(header, 20, 4);
    // The sum is taken in 64 bits: in 32 bits an offset of 54 plus an image size of 0xFFFFFFFF
    // would wrap to 53 and pass.
    if (image == 0 || static_cast<std::uint64_t>(offset) + image > static_cast<std::uint64_t>(size)) {
        error_ = QStringLiteral("The bitmap's image size does not fit the file:\n") + path;
        return false;
    }
    // Members change only from here on, so a refused file leaves the bitmap loaded before it in
    // place.
    fileType_ = static_cast<std::uint16_t>(le(all, 0, 2));
    sizeFile_ = le(all, 2, 4);
    bitOffset_ = offset;
    header_ = header;
    bits_ = all.mid(offset, image);
    // Everything between the file header and the pixels is kept: an offset of 54 gives just the
    // 40-byte header, an offset of 1078 gives 1064 bytes with the colour table.
    info_ = all.mid(kFileHeaderSize, offset - kFileHeaderSize);
    return true;
}

bool CDib::CreateFromPackedDIBPointer(const void* packed, std::size_t size)
{
    if (!packed || size < static_cast<std::size_t>(kInfoHeaderSize))
        return false;
    header_ = QByteArray(static_cast<const char*>(packed), kInfoHeaderSize);
    const std::uint32_t image = SizeImage();
    if (BitCount() < 16 || image == 0 || static_cast<std::int32_t>(image) < 0 ||
        size < static_cast<std::size_t>(kInfoHeaderSize) + image)
        return false;
    bits_ = QByteArray(static_cast<const char*>(packed) + kInfoHeaderSize, static_cast<qsizetype>(image));
    info_ = header_;
    fileType_ = 0x4D42;
    // Packed memory has no file header, so its values are derived: 48 pixel bytes give a file size
    // of 102 and a pixel offset of 54.
    sizeFile_ = image + kFileHeaderSize + kInfoHeaderSize;
    bitOffset_ = kFileHeaderSize + kInfoHeaderSize;
    return true;
}

bool CDib::WriteTo(QIODevice& device) const
{
    // Bytes 6 to 9 are not set below and stay zero.
    QByteArray head(kFileHeaderSize, '\0');
    put(head, 0, fileType_, 2);
    put(head, 2, sizeFile_, 4);
    put(head, 10, bitOffset_, 4);
    return device.write(head) == head.size() && device.write(info_) == info_.size() &&
           device.write(bits_) == bits_.size();
}

bool CDib::WriteToFile(const QString& path) const
{
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file as it was.
    if (!f.open(QIODevice::WriteOnly) || !WriteTo(f) || !f.commit()) {
        error_ = QStringLiteral("%1 could not be written: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

} // namespace mrv::player
