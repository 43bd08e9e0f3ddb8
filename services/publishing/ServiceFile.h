#pragma once
// One file a remote client opened through the service, with the open modes
// a slot's file takes; positions are 1-based as the clients count them.
#include <cstdint>
#include <optional>
#include <string>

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
    // line by line. Only regular files open. A file created here is written
    // under a new unpredictable name beside it and takes its own name only
    // at commit(), so that a writer cut midway (its connection gone, the
    // service stopped) leaves nobody a part of a file under the name.
    bool open(int folder, const std::string& name, std::int32_t mode);
    // Closes the file; one being made takes its name now. False when it
    // could not (the name was taken meanwhile, the data did not reach the
    // disk): the part written is removed.
    bool commit();
    // Closes the file; one being made is removed.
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
    // While a new file is being made: its folder, its name and the name it
    // is written under.
    int folder_ = -1;
    std::string name_, partName_;
    std::int32_t mode_ = 0;
    std::int64_t position_ = 1;
};

} // namespace mrv::lindqvar
