#pragma once
// The open file the RIFF builders write into: positions counted from 1 (the
// first byte), little-endian 32-bit values, every failure of a write or a
// seek raised as a ComError, as the builders pass them on to their caller.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>

namespace mrv::avi {

class RiffFile {
public:
    RiffFile() = default;
    RiffFile(const RiffFile&) = delete;
    RiffFile& operator=(const RiffFile&) = delete;
    // Creates (or empties) the file for writing; false when it cannot.
    bool Open(const QString& path);
    void Close();
    bool IsOpen() const { return file_.isOpen(); }
    // Position of the next byte written (1 for the first byte of the file).
    std::int64_t Pos() const;
    void Seek(std::int64_t pos);
    void Write(const QByteArray& bytes);
    void WriteU32(std::uint32_t value);
    // Bytes in the file.
    std::int64_t Size() const { return file_.size(); }

private:
    void write(const char* data, qint64 size);

    QFile file_;
};

} // namespace mrv::avi
