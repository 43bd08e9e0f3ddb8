#pragma once
// One device-independent bitmap in the layout of a .bmp file: the 14-byte
// file header, the information block (the 40-byte information header and
// any colour table or masks, as the file holds them) and the pixel bytes.
// Read from a .bmp file or copied from a packed bitmap in memory (a 40-byte
// header directly followed by the pixels, as decoders hand frames over),
// and written back as a .bmp file. Little-endian, packed.
#include <QByteArray>
#include <QString>

class QIODevice;

#include <cstdint>

namespace mrv::player {

class CDib {
public:
    // False, with the reason in lastError(), when the file is missing,
    // cannot be opened, is no "BM" bitmap, or its header sizes do not fit
    // the file (a pixel offset before the information header's end, or
    // pixels beyond the file's end).
    bool CreateFromFile(const QString& path);
    // False for formats that need a colour table (below 16 bits per pixel)
    // and for an image size of 0 or less; `size` bounds what is read.
    bool CreateFromPackedDIBPointer(const void* packed, std::size_t size);
    // False, with the reason in lastError(), when the file cannot be
    // written whole.
    bool WriteToFile(const QString& path) const;
    // The same bytes onto an open device (a file the caller opened under
    // its own rules, a buffer); false when not all of them were written.
    bool WriteTo(QIODevice& device) const;

    std::uint16_t FileType() const { return fileType_; }
    std::uint32_t SizeFileHeader() const { return sizeFile_; }
    std::uint32_t BitOffset() const { return bitOffset_; }
    std::uint32_t SizeInfoHeader() const { return field32(0); }
    std::int32_t Width() const { return static_cast<std::int32_t>(field32(4)); }
    std::int32_t Height() const { return static_cast<std::int32_t>(field32(8)); }
    std::uint16_t Planes() const { return static_cast<std::uint16_t>(field32(12) & 0xFFFF); }
    std::uint16_t BitCount() const { return static_cast<std::uint16_t>(field32(12) >> 16); }
    std::uint32_t Compression() const { return field32(16); }
    std::uint32_t SizeImage() const { return field32(20); }
    std::int32_t XPPM() const { return static_cast<std::int32_t>(field32(24)); }
    std::int32_t YPPM() const { return static_cast<std::int32_t>(field32(28)); }
    std::uint32_t ClrUsed() const { return field32(32); }
    std::uint32_t ClrImportant() const { return field32(36); }

    const char* PointerToBits() const { return bits_.constData(); }
    const char* PointerToBitmapInfo() const { return info_.constData(); }
    std::uint32_t SizeBitmapInfo() const { return static_cast<std::uint32_t>(info_.size()); }

    const QString& lastError() const { return error_; }

    static constexpr int kFileHeaderSize = 14;
    static constexpr int kInfoHeaderSize = 40;

private:
    std::uint32_t field32(int at) const;

    std::uint16_t fileType_ = 0;
    std::uint32_t sizeFile_ = 0;
    std::uint32_t bitOffset_ = 0;
    QByteArray header_ = QByteArray(kInfoHeaderSize, '\0'); // the 40 header bytes
    QByteArray info_;
    QByteArray bits_;
    mutable QString error_;
};

} // namespace mrv::player
