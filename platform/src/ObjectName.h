#pragma once
// Mapping of Windows kernel object names ("Global\NewCmdEvent",
// "\\.\mailslot\alm") to names that are safe as file names and as POSIX
// object names. Internal to the platform library.
#include <cstdint>
#include <string>
#include <string_view>

namespace mrv::platform::detail {

// Drops a leading "Global\" or "Local\" (any case): the suite's objects live in
// one namespace per installation.
std::string_view stripNamespacePrefix(std::string_view name);

// Characters outside [A-Za-z0-9._-] become %XX, as does a leading '.', so an
// escaped name is never empty, never "." or "..", never hidden and never holds
// a path separator.
std::string escapeName(std::string_view name);

// FNV-1a, 64 bit: stable across processes and builds.
std::uint64_t fnv1a64(std::string_view text);

// errno as text, for error messages.
std::string errnoText(int err);

// Mode of the named objects the suite creates (shared blocks, events): the
// suite's user and group only.
constexpr unsigned kObjectMode = 0660;

// Whether an object someone else may have created first can be used: owned
// by this process's user, root or this process's group, and writable by
// nobody else (no write bit for others, nor for a group other than ours or
// root's). Otherwise false, with the reason in *why (which also goes to the
// system log at warning level).
bool trustedObject(int fd, std::string_view what, std::string* why = nullptr);
bool trustedObjectPath(const std::string& path, std::string_view what, std::string* why = nullptr);

} // namespace mrv::platform::detail
