#include "avi/RiffFile.h"

#include "mrv/platform/ComError.h"
#include "mrv/platform/SiteFiles.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace mrv::avi {

namespace {
// The file errors of the file layer: "Bad file name or number" when nothing
// is open, "Device I/O error" for a failed write or seek.
constexpr long kNoFile = 52;
constexpr long kIoError = 57;
// Writes of this size or more go out at once (the held bytes in front of
// them in the same call); smaller ones are held until they make kHold.
constexpr std::int64_t kDirect = 4096;
constexpr std::int64_t kHold = 64 * 1024;
} // namespace

RiffFile::RiffFile() = default;

RiffFile::~RiffFile()
{
    Close();
}

bool RiffFile::Open(const QString& path)
{
    Close();
    // Written beside the name under one nobody can guess, made new: a link
    // or a file another user put at a name of the export's never takes the
    // bytes.
    out_ = std::make_unique<mrv::platform::AtomicSiteFile>(QFile::encodeName(path).toStdString(), 0666,
                                                           mrv::platform::AtomicSiteFile::Kind::Person);
    fd_ = out_->fd();
    if (fd_ < 0)
        out_.reset();
    name_ = path;
    at_ = 0;
    held_.clear();
    return fd_ >= 0;
}

bool RiffFile::Open(int fd, const QString& name)
{
    Close();
    fd_ = fd;
    name_ = name;
    at_ = 0;
    held_.clear();
    return fd_ >= 0;
}

bool RiffFile::Keep(QString* error)
{
    if (fd_ < 0)
        return false;
    try {
        Flush();
    } catch (const mrv::platform::ComError& e) {
        if (error)
            *error = QString::fromStdString(e.description());
        Close();
        return false;
    }
    fd_ = -1;
    held_.clear();
    if (!out_)
        return true; // a descriptor's file has its name
    const bool kept = out_->commit();
    if (!kept && error)
        *error = QString::fromStdString(out_->error());
    out_.reset();
    return kept;
}

void RiffFile::Close()
{
    if (fd_ < 0)
        return;
    if (!out_) {
        try {
            Flush();
        } catch (const mrv::platform::ComError&) {
        }
        ::close(fd_);
    }
    fd_ = -1;
    held_.clear();
    out_.reset(); // what was not kept is removed
}

void RiffFile::checkOpen() const
{
    if (fd_ < 0)
        throw mrv::platform::ComError(kNoFile, "Bad file name or number");
}

std::int64_t RiffFile::Pos() const
{
    checkOpen();
    return at_ + static_cast<std::int64_t>(held_.size()) + 1;
}

void RiffFile::Seek(std::int64_t pos)
{
    checkOpen();
    Flush();
    if (pos < 1 || ::lseek(fd_, static_cast<off_t>(pos - 1), SEEK_SET) != static_cast<off_t>(pos - 1))
        throw mrv::platform::ComError(kIoError, "Device I/O error: cannot move to position " + std::to_string(pos) +
                                                    " of " + name_.toStdString());
    at_ = pos - 1;
}

void RiffFile::Write(const QByteArray& bytes)
{
    write(bytes.constData(), bytes.size());
}

void RiffFile::write(const char* data, std::int64_t size)
{
    checkOpen();
    if (size >= kDirect) {
        writeOut(data, size);
        return;
    }
    held_.append(data, static_cast<std::size_t>(size));
    if (static_cast<std::int64_t>(held_.size()) >= kHold)
        writeOut(nullptr, 0);
}

void RiffFile::WriteU32(std::uint32_t value)
{
    const char b[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                       static_cast<char>((value >> 16) & 0xFF), static_cast<char>((value >> 24) & 0xFF)};
    write(b, 4);
}

void RiffFile::Flush()
{
    checkOpen();
    if (!held_.empty())
        writeOut(nullptr, 0);
}

void RiffFile::writeOut(const char* data, std::int64_t size)
{
    iovec parts[2] = {{held_.data(), held_.size()}, {const_cast<char*>(data), static_cast<std::size_t>(size)}};
    int first = held_.empty() ? 1 : 0;
    const int count = size > 0 ? 2 : 1;
    while (first < count) {
        const ssize_t n = ::writev(fd_, parts + first, count - first);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int e = n < 0 ? errno : ENOSPC;
            held_.clear();
            throw mrv::platform::ComError(kIoError, "Device I/O error: cannot write " + name_.toStdString() + ": " +
                                                        std::strerror(e));
        }
        at_ += n;
        for (auto left = static_cast<std::size_t>(n); left > 0 && first < count;) {
            iovec& p = parts[first];
            const std::size_t take = std::min(left, p.iov_len);
            p.iov_base = static_cast<char*>(p.iov_base) + take;
            p.iov_len -= take;
            left -= take;
            if (p.iov_len == 0)
                ++first;
        }
        while (first < count && parts[first].iov_len == 0)
            ++first;
    }
    held_.clear();
}

std::int64_t RiffFile::Size() const
{
    checkOpen();
    struct stat st {};
    const std::int64_t onDisk = ::fstat(fd_, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
    return std::max(onDisk, at_ + static_cast<std::int64_t>(held_.size()));
}

} // namespace mrv::avi
