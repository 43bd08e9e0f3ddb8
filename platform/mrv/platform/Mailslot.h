#pragma once
// Mailslots: Unix domain datagram sockets bound to
// <installation>/run/mailslots/<name>. Message-oriented, one reader, any number
// of writers, a maximum message size set by the reader (0: any size). The
// reader moves arriving messages into memory on a thread of its own, so that
// writers rarely wait on the socket's short queue. The reader end is
// MailslotServer, a writer MailslotClient; this header names the socket of a
// mailslot.
#include <filesystem>
#include <string>
#include <string_view>

namespace mrv::platform {

// Path of the socket of mailslot `name` ("\\.\mailslot\x" or "x").
std::filesystem::path mailslotPath(std::string_view name);

// The alarm console's mailslot, which operators read.
inline constexpr std::string_view kAlarmMailslot = "alm";

// Makes the claim of a mailslot that readers of any operator may read (the
// alarm console's "alm"): while one reader runs, holding it, writers send
// to that reader's user alone, so a member who binds the name once a
// console reads at a name of its own is sent nothing. Made by root or the
// suite's user (the installation's set-up); a claim already there is kept,
// anything else under its name replaced. False with *error.
bool makeMailslotClaim(std::string_view name, std::string* error = nullptr);

} // namespace mrv::platform
