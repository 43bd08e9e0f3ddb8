#include "ServiceFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace mrv::lindqvar {

ServiceFile::~ServiceFile() { close(); }

namespace {

// A name beside `name` that nobody can guess before it is made: a link or a
// file planted under it in advance cannot be the one written.
std::string partNameFor(const std::string& name)
{
    unsigned char random[8] = {};
    std::size_t got = 0;
    while (got < sizeof random) {
        const ssize_t n = ::getrandom(random + got, sizeof random - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return {};
        got += static_cast<std::size_t>(n);
    }
    char hex[2 * sizeof random + 1];
    for (std::size_t i = 0; i < sizeof random; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", random[i]);
    // Hidden and short enough for any name the folder takes.
    return "." + name.substr(0, 200) + "." + hex + ".part";
}

} // namespace

bool ServiceFile::open(int folder, const std::string& name, std::int32_t mode)
{
    close();
    int flags = O_RDONLY;
    if ((mode & OM_WRITE) && (mode & OM_READ))
        flags = O_RDWR;
    else if (mode & OM_WRITE)
        flags = O_WRONLY;
    else if (!(mode & (OM_READ | OM_INPUT)))
        return false;
    // Without blocking, so that a pipe put in the folder cannot hold the
    // service; it is refused as no regular file right after.
    fd_ = ::openat(folder, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0 && errno == ENOENT && (mode & OM_WRITE)) {
        folder_ = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
        if (folder_ < 0)
            return false;
        name_ = name;
        for (int attempt = 0; attempt < 8 && fd_ < 0; ++attempt) {
            partName_ = partNameFor(name);
            if (partName_.empty())
                break;
            fd_ = ::openat(folder_, partName_.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0660);
            if (fd_ < 0 && errno != EEXIST)
                break;
        }
        if (fd_ < 0)
            partName_.clear();
    }
    if (fd_ < 0) {
        close();
        return false;
    }
    struct stat st{};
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
    if (partName_.empty()) {
        close();
        return true;
    }
    // Never over a name made meanwhile (by another writer, or a link); a
    // file system that cannot rename so takes a second link instead.
    bool whole = ::fdatasync(fd_) == 0;
    if (whole && ::renameat2(folder_, partName_.c_str(), folder_, name_.c_str(), RENAME_NOREPLACE) != 0)
        whole = errno == EINVAL && ::linkat(folder_, partName_.c_str(), folder_, name_.c_str(), 0) == 0;
    if (whole)
        partName_.clear();
    close();
    return whole;
}

void ServiceFile::close()
{
    if (!partName_.empty())
        ::unlinkat(folder_, partName_.c_str(), 0);
    if (fd_ >= 0)
        ::close(fd_);
    if (folder_ >= 0)
        ::close(folder_);
    fd_ = -1;
    folder_ = -1;
    name_.clear();
    partName_.clear();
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
    position_ += done;
    return true;
}

std::optional<std::string> ServiceFile::readLine(std::size_t maxBytes)
{
    if (fd_ < 0 || !(mode_ & OM_INPUT))
        return std::nullopt;
    const auto size = length();
    if (!size || position_ > *size)
        return std::nullopt;
    std::string line;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::pread(fd_, buffer, sizeof buffer, static_cast<off_t>(position_ - 1));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        for (ssize_t i = 0; i < n; ++i) {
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
