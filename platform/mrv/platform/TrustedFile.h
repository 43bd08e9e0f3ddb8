#pragma once
// Whether a file that a service runs, loads or obeys (a service description,
// an alarm application, a script, a dialer's options, a library) may be
// trusted: a regular file owned by root or by the user the process runs as,
// and writable by nobody else (no write bit for its group or for others).
// Anyone who could write such a file could make the service run what they
// like, so a file failing the test is refused, never used.
#include <filesystem>
#include <string>

namespace mrv::platform {

// The file named (links followed). *reason tells why not.
bool isTrustedFile(const std::filesystem::path& file, std::string* reason = nullptr);

// A settings file a service obeys (config.ini, thornvale.ini), which may be
// missing (its defaults): true when it is missing or trusted as above.
bool isTrustedSettingsFile(const std::filesystem::path& file, std::string* reason = nullptr);

// The file open on `fd`, for callers that read what they checked.
bool isTrustedDescriptor(int fd, std::string* reason = nullptr);

} // namespace mrv::platform
