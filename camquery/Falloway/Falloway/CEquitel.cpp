#include "Falloway/CEquitel.h"

#include "Falloway/SerialPtz.h"
#include "Falloway/UrlParts.h"
#include "mrv/platform/Registry.h"
#include "mrv/ptz/SerialFrames.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace mrv::falloway {
namespace {

constexpr size_t kMaxCommandLine = 31;
constexpr size_t kGreetingBytes = 512;
constexpr size_t kAnswerBytes = 254;

// The exchange's results.
constexpr int32_t kNoSocket = 1;
constexpr int32_t kNoConnection = 2;
constexpr int32_t kSendFailed = 3;
constexpr int32_t kReceiveFailed = 4;

using Clock = std::chrono::steady_clock;

// A port setting of the suite key; the default when it is missing or no port.
uint16_t portSetting(const char* name, uint16_t fallback)
{
    const platform::Registry registry;
    const auto value = registry.readDword(platform::kSuiteKey, name);
    return value && *value > 0 && *value <= 65535 ? static_cast<uint16_t>(*value) : fallback;
}

// Waits for `events` until the deadline; false on time-out, error or hang-up.
bool waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n > 0)
            return (p.revents & events) != 0;
    }
}

bool sendAll(int fd, const uint8_t* data, size_t length, Clock::time_point deadline)
{
    while (length > 0) {
        if (!waitFor(fd, POLLOUT, deadline))
            return false;
        const ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// One receive of up to `length` bytes; -1 on failure, time-out or a closed
// connection.
ssize_t receiveOnce(int fd, char* data, size_t length, Clock::time_point deadline)
{
    for (;;) {
        if (!waitFor(fd, POLLIN, deadline))
            return -1;
        const ssize_t n = ::recv(fd, data, length, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        return n > 0 ? n : -1;
    }
}

// The PTZ command of a path: its first eight characters, letter case ignored.
bool ptzCommandOf(const std::string& path, SerialPtzCommand& command)
{
    struct Prefix {
        const char* text;
        SerialPtzCommand command;
    };
    static const Prefix prefixes[] = {
        {"/movedir", SerialPtzCommand::MoveDir},   {"/continu", SerialPtzCommand::ContinuousPtz},
        {"/setpres", SerialPtzCommand::SetPreset}, {"/gotopre", SerialPtzCommand::GotoPreset},
        {"/ptzcomm", SerialPtzCommand::PtzCommand},
    };
    for (const Prefix& p : prefixes) {
        if (path.size() >= 8 && ::strncasecmp(path.c_str(), p.text, 8) == 0) {
            command = p.command;
            return true;
        }
    }
    return false;
}

} // namespace

CEquitel::CEquitel()
    : m_textPort(portSetting("EquitelCommandPort", 3000))
    , m_ptzPort(portSetting("EquitelPTZPort", 4000))
{
}

CEquitel::~CEquitel()
{
    CEquitel::abort();
}

void CEquitel::abort()
{
    m_aborted = true;
    std::lock_guard lock(m_socketLock);
    if (m_socket >= 0)
        ::shutdown(m_socket, SHUT_RDWR);
}

void CEquitel::rearm()
{
    m_aborted = false;
}

int32_t CEquitel::request(const std::string& url, int32_t method, const char*, size_t)
{
    if (method != HTTP_GET)
        return 1;
    UrlParts parts;
    if (!splitUrl(url, parts))
        return 1;
    const std::string& path = parts.path;
    if (path.size() >= 12 && ::strncasecmp(path.c_str(), "/Command.cgi", 12) == 0) {
        const size_t q = path.find('?');
        if (q == std::string::npos)
            return 1;
        const size_t end = path.find_first_of(" \t\r\n", q + 1);
        const std::string line = path.substr(q + 1, end == std::string::npos ? end : end - q - 1);
        if (line.empty() || line.size() > kMaxCommandLine)
            return 1;
        std::vector<uint8_t> bytes(line.begin(), line.end());
        bytes.push_back('\r');
        bytes.push_back('\n');
        return exchange(parts.host, bytes, true);
    }
    SerialPtzCommand command;
    if (!ptzCommandOf(path, command))
        return 1;
    SerialPtz ptz;
    if (!readSerialPtz(command, path, ptz))
        return 1;
    if (!ptz.send)
        return 0;
    if (command == SerialPtzCommand::PtzCommand)
        return exchange(parts.host, ptz.bytes, false);
    m_protocol = ptz::kPelcoD;
    return exchange(parts.host, ptz::frameFor(m_protocol, ptz.op, ptz.first, ptz.second, ptz.camera), false);
}

int32_t CEquitel::exchange(const std::string& host, const std::vector<uint8_t>& bytes, bool text)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max<int32_t>(m_timeout, 1));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(text ? m_textPort : m_ptzPort);
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
        return kNoConnection; // a dotted address only: no name is looked up
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return kNoSocket;
    {
        std::lock_guard lock(m_socketLock);
        m_socket = fd;
    }
    int32_t result = 0;
    std::string answer;
    if (m_aborted) {
        result = kNoConnection;
    } else if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
        result = kNoConnection;
    } else {
        int error = 0;
        socklen_t size = sizeof error;
        if (!waitFor(fd, POLLOUT, deadline) || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
            result = kNoConnection;
    }
    if (result == 0 && text) {
        char greeting[kGreetingBytes];
        if (receiveOnce(fd, greeting, sizeof greeting, deadline) < 0)
            result = kSendFailed; // the greeting never came: nothing could be sent
    }
    if (result == 0 && !sendAll(fd, bytes.data(), bytes.size(), deadline))
        result = kSendFailed;
    if (result == 0 && text) {
        char buffer[kAnswerBytes];
        const ssize_t n = receiveOnce(fd, buffer, sizeof buffer, deadline);
        if (n < 0)
            result = kReceiveFailed;
        else
            answer.assign(buffer, static_cast<size_t>(n));
    }
    ::shutdown(fd, SHUT_RDWR);
    {
        std::lock_guard lock(m_socketLock);
        m_socket = -1;
    }
    ::close(fd);
    if (result == 0)
        setTextAnswer(std::move(answer));
    return result;
}

} // namespace mrv::falloway
