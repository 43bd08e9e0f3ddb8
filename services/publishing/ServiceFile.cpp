/*
 * Reads and writes one regular file through fd_, at byte offset position_ - 1. When open() has to
 * make a file, part_ supplies fd_ and owns it; commit() then gives that file its name, while
 * close(), another open() or the destructor drops it. So a caller that wrote a new or replacing
 * file must call commit() before those.
 */
#include "ServiceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace mrv::lindqvar {

ServiceFile::~ServiceFile() { close(); }

bool ServiceFile::open(int folder, const std::string& name, std::int32_t mode)
{
    // The file held before goes first, so a refused open leaves the object closed.
    close();
    const bool replace = (mode & OM_REPLACE) != 0;
    if (replace && (!(mode & OM_WRITE) || (mode & (OM_READ | OM_INPUT))))
        return false;
    int flags = O_RDONLY;
    if ((mode & OM_WRITE) && (mode & OM_READ))
        flags = O_RDWR;
    else if (mode & OM_WRITE)
        flags = O_WRONLY;
    else if (!(mode & (OM_READ | OM_INPUT)))
        return false;
    // Parts are the site's files of the service's user, readable by the
    // suite's group; a replacing one takes the mode of the file it replaces.
    mode_t partMode = 0660;
    bool makePart = replace;
    if (replace) {
        struct stat old{};
        if (::fstatat(folder, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
            if (!S_ISREG(old.st_mode))
                return false;
            partMode = old.st_mode & 0777;
        } else if (errno != ENOENT) {
            return false;
        }
    } else {
        // Without blocking, so that a pipe put in the folder cannot hold the
        // service; it is refused as no regular file right after.
        fd_ = ::openat(folder, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        // Only a missing name leads to a new part. A link, even a dangling one, fails with ELOOP
        // under O_NOFOLLOW and stays refused.
        makePart = fd_ < 0 && errno == ENOENT && (mode & OM_WRITE);
    }
    if (makePart) {
        part_ = std::make_unique<platform::AtomicSiteFile>(folder, name, partMode, ".part");
        fd_ = part_->fd();
        if (fd_ < 0)
            part_.reset();
    }
    if (fd_ < 0) {
        close();
        return false;
    }
    struct stat st{};
    // F_SETFL with 0 clears O_NONBLOCK again; the access mode stays as opened.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd_, F_SETFL, 0) != 0) {
        close();
        return false;
    }
    mode_ = mode;
    position_ = 1;
    return true;
}

bool ServiceFile::commit()
{
    if (!part_) {
        close();
        return true;
    }
    // A new name never over one made meanwhile (by another writer, or a
    // link); a replacing file over whatever the name holds now.
    const bool whole = part_->commit((mode_ & OM_REPLACE) != 0);
    fd_ = -1;
    part_.reset();
    close();
    return whole;
}

void ServiceFile::close()
{
    if (part_) {
        part_.reset(); // the part goes
        // The descriptor belonged to part_, so it is forgotten here and the ::close below does not
        // run on it a second time.
        fd_ = -1;
    }
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    mode_ = 0;
    position_ = 1;
}

std::optional<std::int64_t> ServiceFile::length() const
{
    struct stat st{};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return std::nullopt;
    return st.st_size;
}

std::optional<std::string> ServiceFile::read(std::int64_t count)
{
    if (fd_ < 0 || count < 0 || position_ < 1)
        return std::nullopt;
    std::string out(static_cast<std::size_t>(count), '\0');
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd_, out.data() + done, static_cast<std::size_t>(count - done),
                                  static_cast<off_t>(position_ - 1 + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        // The end of the file shortens the text and is no failure: with 10 bytes, position 8 and
        // count 5, offsets 7 to 9 are read and position_ becomes 11.
        if (n == 0)
            break;
        done += n;
    }
    out.resize(static_cast<std::size_t>(done));
    position_ += done;
    return out;
}

bool ServiceFile::write(const char* data, std::int64_t count)
{
    if (fd_ < 0 || !(mode_ & OM_WRITE) || position_ < 1)
        return false;
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(fd_, data + done, static_cast<std::size_t>(count - done),
                                   static_cast<off_t>(position_ - 1 + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    // Moved only once all bytes are written, so a failure midway leaves position_ where the block
    // began.
    position_ += done;
    return true;
}

std::optional<std::string> ServiceFile::readLine(std::size_t maxBytes)
{
    if (fd_ < 0 || !(mode_ & OM_INPUT))
        return std::nullopt;
    const auto size = length();
    // Past the last byte there is no line, which tells the end from an empty line, returned as an
    // empty text.
    if (!size || position_ > *size)
        return std::nullopt;
    std::string line;
    char buffer[4096];
    for (;;) {
        // position_ counts only the bytes used, so whatever the buffer holds past the line end is
        // read again by the next call.
        const ssize_t n = ::pread(fd_, buffer, sizeof buffer, static_cast<off_t>(position_ - 1));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        for (ssize_t i = 0; i < n; ++i) {
            // A line feed passes even at the limit: with maxBytes 3 the line abc comes whole with
            // no empty piece after it, and abcd comes as abc, then d.
            if (buffer[i] != '\n' && line.size() >= maxBytes)
                return line; // the rest of the line is the next piece
            ++position_;
            if (buffer[i] == '\n') {
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                return line;
            }
            line += buffer[i];
        }
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace mrv::lindqvar
