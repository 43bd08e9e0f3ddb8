#pragma once
// The open file the RIFF builders write into: positions counted from 1 (the
// first byte), little-endian 32-bit values, every failure of a write or a
// seek raised as a ComError, as the builders pass them on to their caller.
//
// The file takes its name only when kept whole; until then it lies beside
// the name under one nobody can guess.
//
// Small writes (chunk headers, index entries, empty chunks) are held and go
// out with the next large one in a single system call; large data (a frame)
// is written from the caller's bytes, not copied. Held bytes are written
// by Flush, Seek and Close.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>

namespace mrv::platform {
class AtomicSiteFile;
}

namespace mrv::avi {

class RiffFile {
public:
    RiffFile();
    ~RiffFile();
    RiffFile(const RiffFile&) = delete;
    RiffFile& operator=(const RiffFile&) = delete;
    // Starts the file `path`, written under a name nobody can guess beside
    // it, made new; false when it cannot be made.
    bool Open(const QString& path);
    // Writes into `fd` (the file's from then on, closed by Close) a file
    // that has its name already, such as a device.
    bool Open(int fd, const QString& name);
    // Writes what is held and gives the file its name (what the name held
    // is replaced, never written through); false with *error when it fails,
    // and the file is then removed.
    bool Keep(QString* error = nullptr);
    // Closes and removes a file not kept (a descriptor's: writes what is
    // held first; a failure of that last write is only seen by a Flush
    // before).
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    // Position of the next byte written (1 for the first byte of the file).
    std::int64_t Pos() const;
    void Seek(std::int64_t pos);
    void Write(const QByteArray& bytes);
    void WriteU32(std::uint32_t value);
    // Writes what is held.
    void Flush();
    // Bytes in the file, held ones included.
    std::int64_t Size() const;

private:
    void write(const char* data, std::int64_t size);
    // Writes the held bytes and then `size` bytes of `data`, in one call
    // where the system takes it all.
    void writeOut(const char* data, std::int64_t size);
    void checkOpen() const;

    std::unique_ptr<mrv::platform::AtomicSiteFile> out_;
    int fd_ = -1; // out_'s
    QString name_;
    std::int64_t at_ = 0; // offset of the first held byte
    std::string held_;
};

} // namespace mrv::avi
