#pragma once
// Shared and exclusive opens of recording files, through flock on the file
// itself.
#include <filesystem>

namespace mrv::platform {

// "Open with no sharing" of recording files: every open of a recording file by
// a writer or reader holds a shared flock on it; an exclusive open is a
// non-blocking exclusive flock that fails while any holder remains.
class FileShareLock {
public:
    enum class Mode { Shared, Exclusive };
    FileShareLock() = default;
    ~FileShareLock();
    FileShareLock(FileShareLock&&) noexcept;
    FileShareLock& operator=(FileShareLock&&) noexcept;
    FileShareLock(const FileShareLock&) = delete;
    FileShareLock& operator=(const FileShareLock&) = delete;
    // Takes the lock on an already open descriptor (not owned).
    bool acquire(int fd, Mode mode);
    // Opens `file` read-only and takes the lock (descriptor owned).
    bool acquire(const std::filesystem::path& file, Mode mode);
    void release();
    bool held() const { return fd_ >= 0; }
    // True when nobody holds any lock on `file` (exclusive probe); false too
    // when the file cannot be opened, since it cannot be had exclusively.
    static bool isUnshared(const std::filesystem::path& file);
private:
    int fd_ = -1;
    bool owned_ = false;
};

} // namespace mrv::platform
