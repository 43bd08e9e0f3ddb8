#pragma once
// CStennard: one file behind the suite's file calls, with optional lazy
// writing. Opened with FILE_FLAG_OVERLAPPED, writes are copied into a 2 MiB
// buffer (or, with MRVWriteFileShared, queued from the caller's own memory)
// and the process's shared writer threads (as many as there are processors)
// put them on disk in large blocks, one pwritev each: after LazyWriteTimeout
// ms, once LazyWriteSize bytes have gathered, or when a caller needs room;
// closing writes out the rest in the caller's thread. The recording writer
// uses it to store frames without waiting for the disk.
//
// The open arguments are the Windows file-open codes the suite's callers have
// always passed; they are mapped onto POSIX open flags. Share mode 0 opens the
// file "with no sharing" (an exclusive flock that fails while anyone else has
// it open through this class), any other share mode takes a shared flock.
// Errors are reported as the Windows error codes callers test (LastError).
//
// All calls come from the creating thread.
#include <cstdint>
#include <memory>
#include <string>

namespace mrv::platform {
class Registry;
}

namespace mrv::stennard {

// Desired access.
inline constexpr std::uint32_t GENERIC_READ = 0x80000000u;
inline constexpr std::uint32_t GENERIC_WRITE = 0x40000000u;
inline constexpr std::uint32_t GENERIC_EXECUTE = 0x20000000u;
inline constexpr std::uint32_t GENERIC_ALL = 0x10000000u;
inline constexpr std::uint32_t FILE_READ_DATA = 0x0001u;
inline constexpr std::uint32_t FILE_WRITE_DATA = 0x0002u;
inline constexpr std::uint32_t FILE_APPEND_DATA = 0x0004u;
// Share mode.
inline constexpr std::uint32_t FILE_SHARE_READ = 0x1u;
inline constexpr std::uint32_t FILE_SHARE_WRITE = 0x2u;
inline constexpr std::uint32_t FILE_SHARE_DELETE = 0x4u;
// Creation disposition.
inline constexpr std::uint32_t CREATE_NEW = 1;
inline constexpr std::uint32_t CREATE_ALWAYS = 2;
inline constexpr std::uint32_t OPEN_EXISTING = 3;
inline constexpr std::uint32_t OPEN_ALWAYS = 4;
inline constexpr std::uint32_t TRUNCATE_EXISTING = 5;
// Flags and attributes: overlapped asks for lazy writing; write-through maps
// to O_DSYNC in direct mode; attributes and other flags are accepted and
// have no effect.
inline constexpr std::uint32_t FILE_ATTRIBUTE_NORMAL = 0x80u;
inline constexpr std::uint32_t FILE_FLAG_OVERLAPPED = 0x40000000u;
inline constexpr std::uint32_t FILE_FLAG_WRITE_THROUGH = 0x80000000u;
// Move methods of MRVSetFilePointer.
inline constexpr std::int32_t FILE_BEGIN = 0;
inline constexpr std::int32_t FILE_CURRENT = 1;
inline constexpr std::int32_t FILE_END = 2;

// Windows error codes reported through LastError.
inline constexpr std::int32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr std::int32_t ERROR_PATH_NOT_FOUND = 3;
inline constexpr std::int32_t ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr std::int32_t ERROR_ACCESS_DENIED = 5;
inline constexpr std::int32_t ERROR_INVALID_HANDLE = 6;
inline constexpr std::int32_t ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr std::int32_t ERROR_GEN_FAILURE = 31;
inline constexpr std::int32_t ERROR_SHARING_VIOLATION = 32;
inline constexpr std::int32_t ERROR_FILE_EXISTS = 80;
inline constexpr std::int32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr std::int32_t ERROR_DISK_FULL = 112;
inline constexpr std::int32_t ERROR_NEGATIVE_SEEK = 131;
inline constexpr std::int32_t ERROR_SEEK_ON_DEVICE = 132;
inline constexpr std::int32_t ERROR_BUSY = 170;
inline constexpr std::int32_t ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr std::int32_t ERROR_FILE_TOO_LARGE = 223;
inline constexpr std::int32_t ERROR_IO_DEVICE = 1117;
inline constexpr std::int32_t ERROR_CANT_RESOLVE_FILENAME = 1921;

// The Windows error code for an errno value (`path` tells a missing file
// from a missing folder).
std::int32_t windowsError(int errnoValue, const std::string& path = {});

// Lazy-writing settings, read once per object from the registry key
// "software\morvane\MRVCamControl" of the local machine (32-bit values).
struct StennardSettings {
    std::uint32_t LazyWriteTimeout = 5000;  // ms pending bytes wait at most
    std::uint32_t LazyWriteSize = 524288;   // pending bytes that wake the writer (at most 1 MiB)
    std::uint32_t LazyWriteAlwaysWriteSizeMultiples = 0; // not 0: write whole multiples of LazyWriteSize

    // Missing values keep their defaults.
    static StennardSettings fromRegistry(const mrv::platform::Registry& registry);
};

class CStennard {
public:
    static constexpr std::int32_t kLazyBufferSize = 2097152;
    static constexpr std::uint32_t kMaxLazyWriteSize = 1048576;

    CStennard(); // settings from the registry, read when first needed
    explicit CStennard(const StennardSettings& settings);
    ~CStennard(); // closes the file as MRVCloseHandle does
    CStennard(const CStennard&) = delete;
    CStennard& operator=(const CStennard&) = delete;

    // Opens a file (closing the one open before); returns its handle, or -1
    // with the error in LastError.
    std::int32_t MRVCreateFile(const std::string& FileName, std::uint32_t DesiredAccess, std::uint32_t ShareMode,
                               std::uint32_t CreationDisposition, std::uint32_t FlagsAndAttributes);
    // Writes out everything pending and closes the file. Non-zero when closed; 0 when no file was open, when closing
    // failed, or when a background write of this file failed (LastError then
    // holds that write's error).
    std::int32_t MRVCloseHandle();
    // Non-zero on success (NumberOfBytesRead < the request at end of file).
    std::int32_t MRVReadFile(void* Buff, std::int32_t NumberOfBytesToRead, std::int32_t& NumberOfBytesRead);
    // As MRVReadFile from byte `Offset`, leaving the file pointer where it is.
    std::int32_t MRVReadFileAt(void* Buff, std::int32_t NumberOfBytesToRead, std::int64_t Offset,
                               std::int32_t& NumberOfBytesRead);
    // Direct mode: non-zero when all bytes were written. Lazy mode: the count
    // when buffered; -1 when it exceeds 2 MiB; 0 once a background write has
    // failed (the failure sticks until the file is closed: nothing more is
    // accepted, since later data would land in the wrong place).
    std::int32_t MRVWriteFile(const void* Buff, std::int32_t NumberOfBytesToWrite,
                              std::int32_t& NumberOfBytesWritten);
    // As MRVWriteFile, but in lazy mode the bytes are not copied: a writer
    // thread writes them from `Buff` itself, which `KeepAlive` keeps valid and
    // unchanged until then. Counts towards the same 2 MiB as copied bytes.
    std::int32_t MRVWriteFileShared(std::shared_ptr<const void> KeepAlive, const void* Buff,
                                    std::int32_t NumberOfBytesToWrite, std::int32_t& NumberOfBytesWritten);
    // Lazy mode: asks a writer thread to put what is pending on disk now,
    // without waiting for it or for LazyWriteTimeout (a recording's first
    // frame, which a crash must not take with it). Non-zero unless a
    // background write has failed; direct mode has nothing pending.
    std::int32_t MRVWriteSoon();
    // Lazy mode: for the file's first LazyWriteTimeout, what is pending goes
    // to the disk at least every IntervalMs (a young recording, whose first
    // seconds a crash must not take with it); later the lazy interval holds
    // again. 0 ends it. Non-zero unless a background write has failed.
    std::int32_t MRVWriteEarly(std::uint32_t IntervalMs);
    // The new position (low 32 bits), or -1. In lazy mode the pointer serves
    // reads only; buffered writes always go on behind the bytes written.
    std::int32_t MRVSetFilePointer(std::int32_t DistanceToMove, std::int32_t MoveMethod);
    // The size on disk (low 32 bits; bytes still pending not counted), or -1.
    std::int32_t MRVGetFileSize();
    std::int32_t LastError() const;

    const StennardSettings& settings() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace mrv::stennard
