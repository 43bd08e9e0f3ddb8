#pragma once
// The service's table of open files: up to 32000 numbered slots, the lowest
// free one handed out first. A slot belongs to the connection that opened
// it: only that connection may use it, and its files are closed when it
// ends.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mrv::lindqvar {

// Open modes of a slot's file.
enum OpenMode : std::int32_t {
    OM_BINARY = 1,
    OM_READ = 256,
    OM_WRITE = 512,
    OM_INPUT = 1024,
};

// One file with 1-based positions; position 1 after opening.
class ServiceFile {
public:
    ServiceFile() = default;
    ~ServiceFile();
    ServiceFile(const ServiceFile&) = delete;
    ServiceFile& operator=(const ServiceFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // Opens the entry `name` of the folder `folder` (a descriptor), never
    // through a link. Read only: the file must exist. Write (with or without
    // read): created when missing, never truncated. Input: a text file read
    // line by line. Only regular files open.
    bool open(int folder, const std::string& name, std::int32_t mode);
    void close();
    std::optional<std::int64_t> length() const;
    std::int64_t position() const { return position_; }
    // Moves to a 1-based position.
    void seek(std::int64_t position) { position_ = position; }
    // Reads up to `count` bytes at the position and advances it.
    std::optional<std::string> read(std::int64_t count);
    bool write(const char* data, std::int64_t count);
    // The next line without its line end; nothing at the end of the file or
    // when the file was not opened for line input. A line longer than
    // maxBytes comes in pieces of maxBytes, one a call.
    std::optional<std::string> readLine(std::size_t maxBytes);

private:
    int fd_ = -1;
    std::int32_t mode_ = 0;
    std::int64_t position_ = 1;
};

class FileTable {
public:
    static constexpr std::int32_t kMaxFiles = 32000;

    // A free slot (its file closed), or -1 when all 32000 hold open files.
    std::int32_t NewFileSlot(std::uint64_t owner);
    // Opens a file in a slot that NewFileSlot handed out (ServiceFile::open).
    bool open(std::int32_t slot, int folder, const std::string& name, std::int32_t mode);
    // The open file of a slot when `owner` may use it, else null.
    ServiceFile* file(std::int32_t slot, std::uint64_t owner);
    // Closes a slot's file; false when the slot is unknown or another
    // connection's.
    bool close(std::int32_t slot, std::uint64_t owner);
    // Closes every file that the connection opened.
    void closeOwnedBy(std::uint64_t owner);
    void closeAll();
    // The highest slot made so far, -1 before the first.
    std::int32_t FileTableTop() const { return static_cast<std::int32_t>(slots_.size()) - 1; }
    std::int32_t openCount() const;

private:
    struct Slot {
        ServiceFile file;
        std::uint64_t owner = 0;
    };
    std::vector<std::unique_ptr<Slot>> slots_;
};

} // namespace mrv::lindqvar
