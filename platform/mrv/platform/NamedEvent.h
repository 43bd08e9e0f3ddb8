#pragma once
// Named events across processes. Auto-reset events are POSIX named semaphores
// (sem_open) capped at one pending signal; manual-reset events are a flag in
// a small shared block that waiters sleep on (futex). The names stay until
// unlink(), so an event left set by a crashed process is still set. Both are
// made with mode 0660 (the suite's user and group).
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace mrv::platform {

class NamedEvent {
public:
    enum class Reset { Auto, Manual };
    // Creates the event, or opens it when it exists. *existed tells which.
    // Null when it can be neither, with the reason in *error: an event of
    // the name that another user made first is never taken (see open()).
    static std::unique_ptr<NamedEvent> create(std::string_view name, Reset reset, bool initiallySet = false,
                                              bool* existed = nullptr, std::string* error = nullptr);
    // Opens an existing event; null when nobody has created it, or when
    // another user made it or may change it (its owner and mode are checked;
    // a refusal goes to the system log and to *error). create() refuses such
    // an event too.
    static std::unique_ptr<NamedEvent> open(std::string_view name, std::string* error = nullptr);
    // Removes the name from the system (the creator calls it when done).
    static void unlink(std::string_view name);
    ~NamedEvent();

    void set();
    void reset();
    // Waits until set (negative timeout: forever); true when signalled.
    // An auto-reset event is reset by the wait that sees it.
    bool wait(std::chrono::milliseconds timeout = std::chrono::milliseconds(-1));
    bool isSet() const;
    const std::string& name() const;
    Reset resetMode() const;

private:
    NamedEvent();
    static std::unique_ptr<NamedEvent> openChecked(std::string_view name, bool* untrusted, std::string* error);
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace mrv::platform
