#pragma once
// The reader end of a mailslot and the messages it reads, each with its
// writer as the kernel names it.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mrv::platform {

// A message as read, with its writer as the kernel names it (a reader that
// acts on some messages only for certain writers checks these, never a
// claim inside the bytes).
struct MailslotMessage {
    std::vector<std::uint8_t> bytes;
    pid_t pid = 0;
    uid_t uid = static_cast<uid_t>(-1);
    gid_t gid = static_cast<gid_t>(-1);
};

class MailslotServer {
public:
    // Creates the reader end; fails (null, *error set) when another live reader
    // holds the name. A stale socket file left by a dead reader is replaced.
    static std::unique_ptr<MailslotServer> create(std::string_view name, std::size_t maxMessageSize,
                                                  std::string* error = nullptr);
    static std::unique_ptr<MailslotServer> create(const std::filesystem::path& socketPath, std::size_t maxMessageSize,
                                                  std::string* error = nullptr);
    // Names given as literals or strings are names, not paths.
    static std::unique_ptr<MailslotServer> create(const char* name, std::size_t maxMessageSize,
                                                  std::string* error = nullptr)
    {
        return create(std::string_view(name), maxMessageSize, error);
    }
    static std::unique_ptr<MailslotServer> create(const std::string& name, std::size_t maxMessageSize,
                                                  std::string* error = nullptr)
    {
        return create(std::string_view(name), maxMessageSize, error);
    }
    ~MailslotServer();
    // Next message, waiting up to `timeout` (0: poll, negative: forever);
    // nullopt on time-out.
    std::optional<std::vector<std::uint8_t>> read(std::chrono::milliseconds timeout);
    // The same with the writer's process, user and group.
    std::optional<MailslotMessage> readMessage(std::chrono::milliseconds timeout);
    // Number of messages waiting and size of the next one (GetMailslotInfo).
    std::size_t pendingCount() const;
    std::optional<std::size_t> nextSize() const;
    std::size_t maxMessageSize() const;
    // Readable while messages wait (poll()/QSocketNotifier): read until
    // nullopt after each notification.
    int fd() const;
    const std::filesystem::path& path() const;
    // Why the reader reads at a name of its own user's (path()) instead of
    // the mailslot's: who holds that name and where it reads; empty when it
    // reads at the mailslot's own name. For the reader's log.
    const std::string& readsElsewhere() const;

private:
    MailslotServer();
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace mrv::platform
