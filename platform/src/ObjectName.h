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

} // namespace mrv::platform::detail
