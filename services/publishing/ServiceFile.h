#pragma once
// One file a remote client opened through the service, with the open modes
// a slot's file takes; positions are 1-based as the clients count them.
#include "mrv/platform/SiteFiles.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace mrv::lindqvar {

// Open modes of a slot's file.
enum OpenMode : std::int32_t {
    OM_BINARY = 1,
    OM_READ = 256,
    OM_WRITE = 512,
    OM_INPUT = 1024,
    // With OM_WRITE alone: the file is written whole under a new name and
    // takes the name at commit(), over the file the name holds.
    OM_REPLACE = 8192,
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
    // read): created when missing, never truncated; an existing file is
    // written in place. Replace (write only): a new file, whether or not the
    // name holds one. Input: a text file read line by line. Only regular
    // files open. A file created here is written under a new unpredictable
    // hidden name beside it (`.NAME.<hex>.part`) and takes its own name only
    // at commit(), so that a writer cut midway (its connection gone, the
    // service stopped or killed) leaves nobody a part of a file under the
    // name, and an existing file the name holds stays whole until then.
    bool open(int folder, const std::string& name, std::int32_t mode);
    // Closes the file; one being made takes its name now (a new name only
    // while it is free; a replacing one over what the name holds). False
    // when it could not (a new name taken meanwhile, the data did not reach
    // the disk): the part written is removed and the name keeps what it held.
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
    // While a file is being made under its hidden name (fd_ is its).
    std::unique_ptr<platform::AtomicSiteFile> part_;
    std::int32_t mode_ = 0;
    std::int64_t position_ = 1;
};

} // namespace mrv::lindqvar
