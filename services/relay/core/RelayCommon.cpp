/*
 * Gives the relay's threads their logging, socket, settings, address-list and token helpers. The
 * settings getters go through loadedSettings, which reads the file anew, so an edit counts from
 * the next call; listenerSettings takes lists and limits from a single load. Bursts, relay ports
 * and live tokens are process-wide state, guarded by mutexes or held in atomics.
 */
#include "RelayCommon.h"

#include "mrv/platform/IniFile.h"
#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/LogBurst.h"
#include "mrv/platform/LogText.h"
#include "mrv/url/Url.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <vector>
#include <set>

namespace mrv::relay {

bool lockUnlessStopped(std::timed_mutex& mutex, const Event& stop)
{
    // A busy mutex is tried for 5 ms at a time, so a stop is noticed within about that time.
    while (!mutex.try_lock_for(std::chrono::milliseconds(5)))
        if (stop.isSet())
            return false;
    // The mutex may be won just after the stop was set; giving it back keeps the rule that false
    // means not held.
    if (stop.isSet()) {
        mutex.unlock();
        return false;
    }
    return true;
}

std::size_t relayThreadStack()
{
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer's instrumented frames need several times the room.
    return 2048 * 1024;
#else
    return 256 * 1024;
#endif
}

void debugLine(const char* format, ...)
{
    // Longer text is cut to 2047 characters and the terminating zero.
    char buffer[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // The text is passed as an argument, so a percent sign in it is not read as a format again.
    syslog(LOG_DEBUG, "thornvale: %s", platform::logLineText(buffer).c_str());
}

namespace {

std::mutex& burstMutex()
{
    static std::mutex m;
    return m;
}

platform::LogBurst& bursts()
{
    static platform::LogBurst b(std::chrono::seconds(10));
    return b;
}

} // namespace

void burstLine(BurstKind kind, const char* format, ...)
{
    // Only the count is kept under the lock; formatting and syslog come after it, so a slow log
    // does not hold up other threads' notes.
    bool began = false;
    {
        std::lock_guard lock(burstMutex());
        began = bursts().note(kind);
    }
    if (!began)
        return;
    char buffer[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    debugLine("%s", buffer);
}

void reportBursts(bool all)
{
    // Indexed by BurstKind, so the order must follow the enum: kind 3, kBurstNotAStream, takes the
    // fourth text. A new kind needs its text at the same position.
    static const char* const kWhat[] = {"connections of addresses not allowed refused",
                                        "connections refused: no free client slot",
                                        "connections closed for a new one",
                                        "stream requests refused: not a network stream",
                                        "stream requests refused: target not allowed",
                                        "camera queries refused: target not allowed",
                                        "TLS records refused"};
    std::vector<platform::LogBurst::Ended> ended;
    {
        std::lock_guard lock(burstMutex());
        // With `all` the clock is put an hour ahead, so that bursts still inside their 10 seconds
        // of quiet count as ended.
        ended = bursts().ended(platform::LogBurst::Clock::now() + (all ? std::chrono::hours(1) : std::chrono::hours(0)));
    }
    for (const auto& b : ended)
        if (b.count > 1)
            debugLine("%d %s in %lld s", b.count, kWhat[b.kind],
                      static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(b.last - b.began).count()));
}

bool sendAll(int fd, const void* data, std::size_t length)
{
    const auto* p = static_cast<const char*>(data);
    while (length > 0) {
        // One send may take only part: of 1000 bytes it may accept 600, and the next turn offers
        // the other 400. A send time-out also ends in false, with part of the data possibly gone
        // out already.
        const ssize_t n = ::send(fd, p, length, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        p += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

void setSocketTimeouts(int fd, int receiveMs, int sendMs)
{
    const auto set = [fd](int option, int ms) {
        // 1500 ms becomes 1 second and 500000 microseconds.
        timeval tv{ms / 1000, (ms % 1000) * 1000};
        ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
    };
    if (receiveMs > 0)
        set(SO_RCVTIMEO, receiveMs);
    if (sendMs > 0)
        set(SO_SNDTIMEO, sendMs);
}

void closeSocket(int& fd)
{
    if (fd < 0)
        return;
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    // The -1 turns a second call into a no-op; otherwise it could close a descriptor that has
    // since been given the same number.
    fd = -1;
}

int waitReadable(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    const int rc = ::poll(&p, 1, timeoutMs);
    // A signal that interrupts the poll also ends here as -1.
    if (rc < 0)
        return -1;
    return rc == 0 ? 0 : 1;
}

bool peerAddress(int fd, in_addr& out)
{
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0 || sa.sin_family != AF_INET)
        return false;
    out = sa.sin_addr;
    return true;
}

std::filesystem::path settingsFile()
{
    return platform::InstallationFolder::path("thornvale.ini");
}

namespace {

// The relay's port and the lists of who may use it and what it may reach:
// a file another user could have written counts for nothing (and the
// relay does not start, allowListErrors).
platform::IniFile loadedSettings()
{
    platform::IniFile settings(settingsFile());
    settings.loadTrusted();
    return settings;
}

} // namespace

std::string settingText(std::string_view section, std::string_view key, std::string_view fallback)
{
    return loadedSettings().value(section, key, fallback);
}

long long settingInt(std::string_view section, std::string_view key, long long fallback)
{
    return loadedSettings().intValue(section, key, fallback);
}

namespace {

ClientLimits clientLimitsOf(const platform::IniFile& settings)
{
    ClientLimits l;
    const auto positive = [](long long v, int fallback) {
        // Zero, negative values and values above 1000000 give the fallback.
        return v > 0 && v <= 1000000 ? static_cast<int>(v) : fallback;
    };
    l.perSource = positive(settings.intValue("limits", "persource", l.perSource), l.perSource);
    l.clients = positive(settings.intValue("limits", "clients", l.clients), l.clients);
    // The file holds seconds, the struct milliseconds: 45 becomes 45000, and the default 30000
    // goes in as 30. The largest value, 1000000, gives 1000000000, which still fits an int.
    l.sendMs = positive(settings.intValue("limits", "send", l.sendMs / 1000), l.sendMs / 1000) * 1000;
    l.idleMs = positive(settings.intValue("limits", "idle", l.idleMs / 1000), l.idleMs / 1000) * 1000;
    return l;
}

} // namespace

ClientLimits clientLimits()
{
    return clientLimitsOf(loadedSettings());
}

std::string serverAddress()
{
    std::string ip = settingText("server", "ip", "localhost");
    if (ip.size() > 255)
        ip.resize(255);
    return ip;
}

int serverPort()
{
    return static_cast<int>(settingInt("server", "port", 80));
}

namespace {
std::atomic<int> g_port{0};
std::atomic<int> g_port2{0};
} // namespace

void setRelayPorts(int port, int port2)
{
    g_port = port;
    g_port2 = port2;
}

bool isRelayPort(int port)
{
    // 0 stands for a port not set; without the first test, port 0 would match an unset g_port2.
    return port != 0 && (port == g_port.load() || port == g_port2.load());
}

namespace {
// Clients may come from the machine itself; targets are the private
// networks without it, so that no client reaches through the relay a port
// that listens on loopback only (the publishing channel, a local helper).
constexpr std::string_view kDefaultClients = "127.0.0.0/8,10.0.0.0/8,172.16.0.0/12,192.168.0.0/16";
constexpr std::string_view kDefaultTargets = "10.0.0.0/8,172.16.0.0/12,192.168.0.0/16";

AddressList listSetting(const platform::IniFile& settings, std::string_view key, std::string* error = nullptr)
{
    const std::string text = settings.value("security", key, "");
    // A missing key and an empty value are alike here: both get the default ranges.
    if (text.empty())
        return AddressList::parse(key == "targets" ? kDefaultTargets : kDefaultClients);
    std::string why;
    AddressList list = AddressList::parse(text, &why);
    if (!why.empty()) {
        debugLine("security %s=: %s; nothing is let in", std::string(key).c_str(), why.c_str());
        if (error)
            *error = "security " + std::string(key) + "=: " + why;
    }
    return list;
}
} // namespace

AddressList allowedClients()
{
    return listSetting(loadedSettings(), "clients");
}

ListenerSettings listenerSettings()
{
    const platform::IniFile settings = loadedSettings();
    return {listSetting(settings, "clients"), clientLimitsOf(settings)};
}

std::vector<std::string> allowListErrors()
{
    std::vector<std::string> errors;
    if (std::string refusal; !platform::IniFile(settingsFile()).loadTrusted(&refusal))
        errors.push_back(refusal);
    for (const char* key : {"clients", "targets"}) {
        std::string error;
        // Called for its error text alone; the list is dropped.
        listSetting(loadedSettings(), key, &error);
        if (!error.empty())
            errors.push_back(error);
    }
    return errors;
}

AddressList allowedTargets()
{
    return listSetting(loadedSettings(), "targets");
}

std::string hostOfUrl(std::string_view url)
{
    url::Parts parts;
    if (!url::split(url, parts))
        return {};
    std::string host = parts.host;
    if (host.size() >= 2 && host.front() == '[')
        host = host.substr(1, host.size() - 2);
    return host;
}

std::string hostOfHostPort(std::string_view hostPort)
{
    // Cuts at the last colon, so "cam:554" gives "cam". Without a colon rfind returns npos and the
    // whole text comes back; brackets stay on.
    return std::string(hostPort.substr(0, hostPort.rfind(':')));
}

namespace {
std::mutex g_tokenLock;
std::set<std::int32_t>& liveTokens()
{
    static std::set<std::int32_t> tokens;
    return tokens;
}
} // namespace

std::int32_t acquireToken()
{
    std::lock_guard<std::mutex> g(g_tokenLock);
    // Goes round again after a failed or short read and when the number is already live. Any
    // 32-bit value can come out, 0 and negative ones included.
    for (;;) {
        std::uint32_t r = 0;
        if (::getrandom(&r, sizeof r, 0) != static_cast<ssize_t>(sizeof r))
            continue;
        const auto token = static_cast<std::int32_t>(r);
        if (liveTokens().insert(token).second)
            return token;
    }
}

void releaseToken(std::int32_t token)
{
    std::lock_guard<std::mutex> g(g_tokenLock);
    liveTokens().erase(token);
}

std::string localDateText(long long offsetMinutes)
{
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    // The offset is added before the conversion to local time, so a clock change in between is
    // accounted for; -90 goes back 5400 seconds.
    const time_t seconds = ts.tv_sec + static_cast<time_t>(offsetMinutes * 60);
    tm t{};
    ::localtime_r(&seconds, &t);
    char text[64];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d.%03d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(ts.tv_nsec / 1000000));
    return text;
}

} // namespace mrv::relay
