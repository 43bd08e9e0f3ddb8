#include "avi/RiffFile.h"

#include "mrv/platform/ComError.h"

namespace mrv::avi {

namespace {
// The file errors of the file layer: "Bad file name or number" when nothing
// is open, "Device I/O error" for a failed write or seek.
constexpr long kNoFile = 52;
constexpr long kIoError = 57;
} // namespace

bool RiffFile::Open(const QString& path)
{
    file_.setFileName(path);
    return file_.open(QIODevice::ReadWrite | QIODevice::Truncate);
}

void RiffFile::Close()
{
    if (file_.isOpen())
        file_.close();
}

std::int64_t RiffFile::Pos() const
{
    if (!file_.isOpen())
        throw mrv::platform::ComError(kNoFile, "Bad file name or number");
    return file_.pos() + 1;
}

void RiffFile::Seek(std::int64_t pos)
{
    if (!file_.isOpen())
        throw mrv::platform::ComError(kNoFile, "Bad file name or number");
    if (pos < 1 || !file_.seek(pos - 1))
        throw mrv::platform::ComError(kIoError, "Device I/O error: cannot move to position " + std::to_string(pos) +
                                                    " of " + file_.fileName().toStdString());
}

void RiffFile::Write(const QByteArray& bytes)
{
    write(bytes.constData(), bytes.size());
}

void RiffFile::write(const char* data, qint64 size)
{
    if (!file_.isOpen())
        throw mrv::platform::ComError(kNoFile, "Bad file name or number");
    if (file_.write(data, size) != size)
        throw mrv::platform::ComError(kIoError, "Device I/O error: cannot write " + file_.fileName().toStdString() +
                                                    ": " + file_.errorString().toStdString());
}

void RiffFile::WriteU32(std::uint32_t value)
{
    const char b[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                       static_cast<char>((value >> 16) & 0xFF), static_cast<char>((value >> 24) & 0xFF)};
    write(b, 4);
}

} // namespace mrv::avi
