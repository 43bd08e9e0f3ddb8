#pragma once
// The typed record file of the recording file store: one file at a time with
// 1-based positions, the descriptor records of a recording converted field by
// field between memory and their packed little-endian layout, and a text
// input mode for reading lines. Binary files go through the support library's
// buffered file API (mrv::stennard::CStennard), which can write lazily.
//
// Failures raise mrv::platform::ComError with the numbers below.
#include <cstdint>
#include <exception>
#include <fstream>
#include <memory>
#include <string>

class QByteArray;

namespace mrv::stennard {
class CStennard;
}

namespace mrv::brennix {

enum STENNARDOPENMODES : std::int32_t {
    OM_BINARY = 1,
    OM_TEXT = 2,
    OM_READ = 256,
    OM_WRITE = 512,
    OM_INPUT = 1024,
    OM_ASYNC = 2048,
    OM_WRITETHROUGH = 4096,
};

enum STENNARDOBJECTTYPES : std::int32_t {
    OT_RAW = 0,
    OT_DSCHEADER = 1,
    OT_DSCITEM = 2,
    OT_ADSHEADER = 3,
    OT_ADSITEM = 4,
    OT_METADATADSCHEADER = 5,
    OT_METADATADSCITEM = 6,
    OT_TEXTDSCHEADER = 7,
    OT_TEXTDSCITEM = 8,
};

// Open modes in use.
inline constexpr std::int32_t kOpenRead = OM_BINARY + OM_READ;                  // 257
inline constexpr std::int32_t kOpenWrite = OM_BINARY + OM_WRITE;                // 513
inline constexpr std::int32_t kOpenReadWrite = OM_BINARY + OM_READ + OM_WRITE;  // 769
inline constexpr std::int32_t kOpenLazyWrite = OM_BINARY + OM_WRITE + OM_ASYNC; // 2561

// Error numbers.
inline constexpr long kErrClose = 1025;
inline constexpr long kErrSeek = 1026;
inline constexpr long kErrInput = 1027;
inline constexpr long kErrOpen = 1028;
inline constexpr long kErrLength = 1029;
inline constexpr long kErrGetSeek = 1030;
inline constexpr long kErrRead = 1031;
inline constexpr long kErrWrite = 1032;
inline constexpr long kErrInputPastEnd = 62; // reading a line past the end of a text file

// The source of a write or close error that the unit had no room for.
inline constexpr const char* kNoSpaceSource = "no space";
// True for an error of this class that says the unit is full.
bool IsNoSpace(const std::exception& e);

class CStennard {
public:
    CStennard();
    ~CStennard();
    CStennard(const CStennard&) = delete;
    CStennard& operator=(const CStennard&) = delete;

    // 1 while a file is open.
    std::int32_t state() const { return handle_ != -1 ? 1 : 0; }
    // Path of the last file opened in binary mode (credentials removed).
    const std::string& FileName() const { return fileName_; }

    std::int32_t FileOpen(const std::string& FileName, std::int32_t OpenMode);
    std::int32_t FileClose();
    std::int32_t FileSeek(std::int32_t offset);
    std::int32_t FileGetSeek();
    std::int32_t FileInput(std::string& str);
    // Reads `count` bytes (OT_RAW) or one record of the kind (Ptr points to
    // the matching structure of RecordTypes.h); returns the bytes read.
    std::int32_t FileGet(void* Ptr, std::int32_t count, std::int32_t ObjType = OT_RAW);
    // Reads `count` raw bytes from 1-based `position` without moving the
    // position of sequential reads; returns the bytes read.
    std::int32_t FileGetAt(std::int32_t position, void* Ptr, std::int32_t count);
    // Writes likewise; returns the bytes written (0 with lazy writing).
    std::int32_t FilePut(const void* Ptr, std::int32_t count, std::int32_t ObjType = OT_RAW);
    // The bytes FilePut writes for one record of the kind (empty for
    // another kind), for a file written whole elsewhere.
    static QByteArray Packed(const void* Ptr, std::int32_t ObjType);
    // FilePut of raw bytes; with lazy writing a large array that owns its
    // bytes is handed to the writer thread as it is (shared, not copied).
    std::int32_t FilePutBytes(const QByteArray& bytes);
    // With lazy writing: what was put goes to the disk now, not only after
    // the lazy interval (the writer thread does it; nothing waits).
    void FileWriteSoon();
    // With lazy writing: for the file's first lazy interval, what was put
    // goes to the disk at least every `intervalMs` (a young recording).
    void FileWriteEarly(std::uint32_t intervalMs);
    std::int32_t FileLength();
    void Reset();

private:
    std::int32_t readField(void* dst, std::int32_t n);
    std::int32_t writeField(const void* src, std::int32_t n, const std::shared_ptr<const void>& hold = {});

    std::int32_t handle_ = -1;
    std::uint8_t textInput_ = 0;
    bool lazy_ = false;
    std::string fileName_;
    std::unique_ptr<mrv::stennard::CStennard> api_;
    std::unique_ptr<std::ifstream> text_;
};

} // namespace mrv::brennix
