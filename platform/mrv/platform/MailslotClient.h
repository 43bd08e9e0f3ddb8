#pragma once
// A writer of a mailslot: sends whole messages to its one reader.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace mrv::platform {

class MailslotClient {
public:
    explicit MailslotClient(std::string_view name);
    explicit MailslotClient(std::filesystem::path socketPath);
    explicit MailslotClient(const char* name) : MailslotClient(std::string_view(name)) {}
    explicit MailslotClient(const std::string& name) : MailslotClient(std::string_view(name)) {}
    ~MailslotClient();
    // Sends one message; false with *error when no reader exists or the
    // message is larger than the reader accepts.
    bool write(const void* data, std::size_t size, std::string* error = nullptr);
    bool write(std::string_view bytes, std::string* error = nullptr) { return write(bytes.data(), bytes.size(), error); }

private:
    bool connectToReader(std::string* error);
    std::filesystem::path path_;
    int fd_ = -1;
    std::size_t readerMax_ = 0;
};

} // namespace mrv::platform
