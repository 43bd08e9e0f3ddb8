#pragma once
// A writer of a mailslot: sends whole messages to its one reader.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace mrv::platform {

// Who may read what a writer sends. A mailslot a service reads is read by
// root or the suite's user (or the writer's own user): a member of the group
// who took the name while the service was down is sent nothing. The alarm
// console's mailslot is read by an operator, any member of the group; a
// console that found the name held by another operator's leftovers reads
// at "<name>.<its uid>", where such writers look when the name has no
// reader.
enum class MailslotReaders { Suite, Operators };

class MailslotClient {
public:
    explicit MailslotClient(std::string_view name, MailslotReaders readers = MailslotReaders::Suite);
    explicit MailslotClient(std::filesystem::path socketPath, MailslotReaders readers = MailslotReaders::Suite);
    explicit MailslotClient(const char* name, MailslotReaders readers = MailslotReaders::Suite)
        : MailslotClient(std::string_view(name), readers) {}
    explicit MailslotClient(const std::string& name, MailslotReaders readers = MailslotReaders::Suite)
        : MailslotClient(std::string_view(name), readers) {}
    ~MailslotClient();
    // Sends one message; false with *error when no reader exists, the
    // reader is not one it may send to, or the message is larger than the
    // reader accepts.
    bool write(const void* data, std::size_t size, std::string* error = nullptr);
    bool write(std::string_view bytes, std::string* error = nullptr) { return write(bytes.data(), bytes.size(), error); }

private:
    bool connectToReader(std::string* error);
    std::filesystem::path path_;
    std::filesystem::path target_; // the socket sent to: path_, or an operator's own name
    MailslotReaders readers_;
    int fd_ = -1;
    std::size_t readerMax_ = 0;
};

} // namespace mrv::platform
