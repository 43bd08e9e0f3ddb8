/*
 * Holds one flock() lock per object, taken without waiting, on a descriptor that is either the
 * caller's or opened here. owned_ records which: release() closes an opened one but only unlocks a
 * borrowed one. A move hands over both fields, so just one object gives the lock back.
 */
#include "mrv/platform/FileShareLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace fs = std::filesystem;

namespace mrv::platform {

FileShareLock::~FileShareLock() { release(); }

FileShareLock::FileShareLock(FileShareLock&& other) noexcept
    : fd_(other.fd_), owned_(other.owned_)
{
    other.fd_ = -1;
    other.owned_ = false;
}

FileShareLock& FileShareLock::operator=(FileShareLock&& other) noexcept
{
    if (this != &other) {
        release();
        fd_ = other.fd_;
        owned_ = other.owned_;
        other.fd_ = -1;
        other.owned_ = false;
    }
    return *this;
}

bool FileShareLock::acquire(int fd, Mode mode)
{
    release();
    if (fd < 0)
        return false;
    int rc;
    do
        rc = ::flock(fd, (mode == Mode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0)
        return false;
    fd_ = fd;
    owned_ = false;
    return true;
}

bool FileShareLock::acquire(const fs::path& file, Mode mode)
{
    release();
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (!acquire(fd, mode)) {
        ::close(fd);
        return false;
    }
    // Set only now, because acquire(fd, mode) marks the descriptor as borrowed.
    owned_ = true;
    return true;
}

void FileShareLock::release()
{
    if (fd_ < 0)
        return;
    if (owned_)
        ::close(fd_); // closing the last descriptor drops the lock
    else
        ::flock(fd_, LOCK_UN);
    fd_ = -1;
    owned_ = false;
}

bool FileShareLock::isUnshared(const fs::path& file)
{
    // The destructor drops the probe lock on return, so the answer can be outdated at once; a file
    // that cannot be opened gives false too.
    FileShareLock probe;
    return probe.acquire(file, Mode::Exclusive);
}

} // namespace mrv::platform
