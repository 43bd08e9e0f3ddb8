#pragma once
// Small pieces every part of the relay service uses: threads with small
// stacks, debug lines, socket helpers, the settings file with its address
// allow-lists, and tokens.
#include "AddressList.h"
#include "Event.h"

#include <netinet/in.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mrv::relay {

// A source's delivery waits for its frame mutex or its stop, whichever comes
// first (the teardown holds the mutex while it stops the thread that
// delivers); true with the mutex held.
bool lockUnlessStopped(std::timed_mutex& mutex, const Event& stop);

// Stack size of every thread the relay starts: a thread per connection and
// per source, up to a thousand of them.
std::size_t relayThreadStack();


// One debug line (printf format) to syslog at debug level, through the
// redaction and control-character escaping every log line gets.
void debugLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// What clients cause before they are served (refusals, connections closed
// for newcomers), kinds of burstLine: a flood of one kind writes a line when
// it begins and one with its count once it has been quiet for 10 s.
enum BurstKind : int {
    kBurstNotAllowed,     // connections of addresses not allowed
    kBurstNoSlot,         // connections that found no free slot
    kBurstEvicted,        // connections closed for a new one
    kBurstNotAStream,     // stream requests for no network stream
    kBurstTargetRefused,  // stream requests for a target not allowed
    kBurstQueryRefused,   // camera queries for a target not allowed
    kBurstTlsRecord,      // TLS records over the bound
};
// debugLine(format, ...) when it begins a burst of `kind` (any thread).
void burstLine(BurstKind kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Writes the counts of the bursts over by now, every one with `all` (the
// listener's loop calls it; `all` as it stops).
void reportBursts(bool all = false);

// Sends every byte (MSG_NOSIGNAL); false on an error or a closed peer.
bool sendAll(int fd, const void* data, std::size_t length);
inline bool sendAll(int fd, std::string_view text) { return sendAll(fd, text.data(), text.size()); }
// Receive and send time-outs in milliseconds (0: leave that one alone).
void setSocketTimeouts(int fd, int receiveMs, int sendMs);
// Shuts a socket down both ways, closes it and sets it to -1.
void closeSocket(int& fd);
// Waits until `fd` is readable: 1 readable (or hung up), 0 time-out, -1 error.
int waitReadable(int fd, int timeoutMs);
// The peer's IPv4 address; false for other families.
bool peerAddress(int fd, in_addr& out);

// "thornvale.ini" in the installation folder; every reader opens it anew.
// One that anyone but root or the relay's user could have written reads as
// empty (and allowListErrors names it).
std::filesystem::path settingsFile();
std::string settingText(std::string_view section, std::string_view key, std::string_view fallback);
long long settingInt(std::string_view section, std::string_view key, long long fallback);
// Section `limits` of the settings file, read at each use: `persource`
// (64) client connections one address may hold at once, `clients` (1024,
// also the most the relay takes) all of them together, `send` (30 s) the longest a send to a client may
// wait for the client to read, `idle` (60 s) the longest a proxied exchange
// may pass with no byte either way.
struct ClientLimits {
    int perSource = 64;
    int clients = 1024;
    int sendMs = 30000;
    int idleMs = 60000;
};
ClientLimits clientLimits();
// `server` `ip` ("localhost") and `port` (80), read at each use.
std::string serverAddress();
int serverPort();

// The relay's own listening ports (set once at start), which the proxy
// never connects to.
void setRelayPorts(int port, int port2);
bool isRelayPort(int port);

// `security` `clients=` and `targets=` of the settings file; without the key,
// loopback and the private ranges. A list with a bad entry lets nothing in.
AddressList allowedClients();
AddressList allowedTargets();
// What the listener asks of the settings file for each connection, read
// from it at once: a flood of connections costs one read of the file each.
struct ListenerSettings {
    AddressList clients;
    ClientLimits limits;
};
ListenerSettings listenerSettings();
// Both lists' errors, one line each ("security clients=: ..."), and the
// settings file's refusal; empty when all are sound. The relay does not
// start with an error.
std::vector<std::string> allowListErrors();
// The host of a URL (scheme://[user@]host[:port]/...), or of "host:port".
std::string hostOfUrl(std::string_view url);
std::string hostOfHostPort(std::string_view hostPort);

// 32-bit tokens from the kernel's random source, unique among live holders.
std::int32_t acquireToken();
void releaseToken(std::int32_t token);

// Local time as "%04d/%02d/%02d %02d:%02d:%02d.%03d" (plus `offsetMinutes`).
std::string localDateText(long long offsetMinutes = 0);

} // namespace mrv::relay
