#pragma once
// Mailslots: Unix domain datagram sockets bound to
// <installation>/run/mailslots/<name>. Message-oriented, one reader, any number
// of writers, a maximum message size set by the reader (0: any size). The
// reader moves arriving messages into memory on a thread of its own, so that
// writers rarely wait on the socket's short queue. The reader end is
// MailslotServer, a writer MailslotClient; this header names the socket of a
// mailslot.
#include <filesystem>
#include <string_view>

namespace mrv::platform {

// Path of the socket of mailslot `name` ("\\.\mailslot\x" or "x").
std::filesystem::path mailslotPath(std::string_view name);

} // namespace mrv::platform
