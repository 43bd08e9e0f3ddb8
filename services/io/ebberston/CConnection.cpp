/*
 * Serves one HTTP request per connection on a thread of its own. run() reads the head, has it
 * parsed into request_, and HandleRequest() answers by its kind; the socket is then shut down, but
 * closed only by the destructor. stopped_, finished_ and cv_, used with m_, tie that thread to
 * Close() and Interrupt(), which other threads call. Reading is bounded by requestDeadline_,
 * sending by a socket timeout set in Start(). setAdmission() has to come before Start(), since the
 * thread reads headIn_ without a lock.
 */
#include "CConnection.h"

#include "mrv/net/Base64.h"
#include "mrv/platform/SiteFiles.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace mrv::ebberston {

namespace {

struct Path {
    std::string_view path;
    int kind;
};
// The kind numbers are used again in the query filter of ParseHttpRequest and in the switch of
// HandleRequest, so a new path needs all three places kept in step.
constexpr Path kPaths[] = {
    {"/cgi-bin/tools/forcealarm.cgi", 0}, {"/cgi-bin/config/getaapp.cgi", 1},
    {"/cgi-bin/config/getconfig.cgi", 2}, {"/cgi-bin/config/setaapp.cgi", 3},
    {"/cgi-bin/config/appendaapp.cgi", 4}, {"/cgi-bin/config/setconfig.cgi", 5},
    {"/cgi-bin/io/states.cgi", 6}, {"/cgi-bin/io/writeoutput.cgi", 7},
};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The value of header `name` (without case), blanks trimmed; nullopt when
// the header is absent.
std::optional<std::string_view> headerValue(std::string_view header, std::string_view name)
{
    // Starting at the first newline skips the request line, so its text can never pass for a
    // header.
    std::size_t pos = header.find('\n');
    while (pos != std::string_view::npos && pos + 1 < header.size()) {
        const std::size_t start = pos + 1;
        std::size_t end = header.find('\n', start);
        std::string_view line = header.substr(start, end == std::string_view::npos ? header.npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // The colon must follow the name directly, which keeps a longer header name with the same
        // beginning from matching. The first matching line wins.
        if (line.size() > name.size() && line[name.size()] == ':') {
            bool same = true;
            for (std::size_t i = 0; i < name.size() && same; ++i)
                same = lower(line[i]) == lower(name[i]);
            if (same) {
                std::string_view v = line.substr(name.size() + 1);
                while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
                    v.remove_prefix(1);
                while (!v.empty() && (v.back() == ' ' || v.back() == '\t'))
                    v.remove_suffix(1);
                return v;
            }
        }
        pos = end;
    }
    return std::nullopt;
}

// Reads a leading decimal number and ignores what follows it: "12abc" gives 12 and "-5" gives -5.
// Without a digit it returns false and leaves `out` as it was, so callers keep their defaults.
bool readInt(std::string_view text, std::int64_t& out)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return false;
    std::int64_t v = 0;
    // Capping at 0x7fffffff in every round keeps v * 10 far inside 64 bits however many digits
    // come, and lets callers narrow the result to 32 bits without loss.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        v = std::min<std::int64_t>(v * 10 + (text[i] - '0'), 0x7fffffff);
    out = negative ? -v : v;
    return true;
}

bool sameSecret(std::string_view a, std::string_view b)
{
    // Constant time over the given text's length.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    // The loop has no early exit, and a shorter `b` is padded with zeros. Differing lengths have
    // already set diff, so the padding cannot make them equal.
    for (std::size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
    return diff == 0;
}

constexpr std::string_view kUnauthorized = "HTTP/1.0 401 Unauthorized\r\n"
                                           "WWW-Authenticate: Basic realm=\"Morvane Virtual ZEMB\"\r\n"
                                           "Connection: close\r\n"
                                           "Content-Type: text/plain\r\n"
                                           "\r\n";

} // namespace

// Whatever is absent or unreadable keeps the default of HttpRequest: kind stays -1 for an unknown
// path, and authorized stays false unless the login matches.
HttpRequest ParseHttpRequest(std::string_view header, std::string_view user, std::string_view password)
{
    HttpRequest r;
    // The request line: METHOD target version.
    std::string_view line = header.substr(0, header.find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    const std::size_t sp1 = line.find(' ');
    std::string_view target;
    if (sp1 != std::string_view::npos) {
        target = line.substr(sp1 + 1);
        target = target.substr(0, target.find(' '));
    }
    if (const std::size_t scheme = target.find("://"); scheme != std::string_view::npos && target[0] != '/') {
        const std::size_t slash = target.find('/', scheme + 3);
        target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
    }
    const std::size_t q = target.find('?');
    const std::string_view path = target.substr(0, q);
    const std::string_view query = q == std::string_view::npos ? std::string_view() : target.substr(q + 1);
    for (const Path& p : kPaths)
        if (path == p.path) {
            r.kind = p.kind;
            break;
        }

    if (auto length = headerValue(header, "Content-Length")) {
        std::int64_t v = 0;
        if (readInt(*length, v))
            r.contentLength = v;
    }

    if (r.kind == 0 || r.kind == 6 || r.kind == 7) {
        std::size_t pos = 0;
        // The <= lets an empty query, or the empty pair after a trailing '&', pass once as a pair
        // without '='. After the last pair pos is query.size() + 1, which ends the loop.
        while (pos <= query.size()) {
            std::size_t end = query.find('&', pos);
            if (end == std::string_view::npos)
                end = query.size();
            const std::string_view pair = query.substr(pos, end - pos);
            const std::size_t eq = pair.find('=');
            if (eq != std::string_view::npos) {
                const std::string_view name = pair.substr(0, eq);
                std::int64_t v = 0;
                // A value that is not a number leaves the default standing, and when a name is
                // repeated the last readable value wins.
                if (readInt(pair.substr(eq + 1), v)) {
                    const auto value = static_cast<std::int32_t>(v);
                    if (r.kind == 0 && name == "sensor")
                        r.sensor = value;
                    else if (r.kind == 6 && name == "refreshinterval")
                        r.refreshInterval = value;
                    else if (r.kind == 7 && name == "dev")
                        r.device = value;
                    else if (r.kind == 7 && name == "port")
                        r.port = value;
                    else if (r.kind == 7 && name == "action")
                        r.action = value;
                }
            }
            pos = end + 1;
        }
    }

    if (auto auth = headerValue(header, "Authorization")) {
        std::string_view v = *auth;
        if (v.size() > 6 && lower(v[0]) == 'b' && lower(v[1]) == 'a' && lower(v[2]) == 's' && lower(v[3]) == 'i'
            && lower(v[4]) == 'c' && v[5] == ' ') {
            const auto decoded = net::MRV_Base64Decode(v.substr(6));
            if (decoded) {
                // The decoded text is compared whole with "user:password", so it need not be split
                // and a colon inside the password does no harm.
                const std::string expected = std::string(user) + ":" + std::string(password);
                r.authorized = sameSecret(*decoded, expected);
            }
        }
    }
    return r;
}

// The block holds 256 inputs followed by 256 outputs, one byte each. Every half is packed into 32
// numbers of eight states, separated by commas.
std::string StatePart(const CVZEMBIPC::Block& block)
{
    std::string part = "--myboundary\r\nContent-Type: text/plain\r\n\r\n";
    for (int half = 0; half < 2; ++half) {
        part += half == 0 ? "INPUTS=" : "OUTPUTS=";
        for (int k = 0; k < 32; ++k) {
            unsigned byte = 0;
            // The lowest index goes to the lowest bit. With only entries 0 and 7 of a group set,
            // byte is 1 + 128 = 129, which is printed as the signed value -127.
            for (int j = 0; j < 8; ++j)
                if (block[static_cast<std::size_t>(half * 256 + 8 * k + j)] != 0)
                    byte |= 1u << j;
            if (k > 0)
                part += ',';
            part += std::to_string(static_cast<int>(static_cast<std::int8_t>(byte)));
        }
        part += "\r\n";
    }
    return part;
}

CConnection::CConnection(ModuleContext& ctx, int socket, std::string peer)
    : ctx_(ctx), socket_(socket), peer_(std::move(peer))
{
}

CConnection::~CConnection()
{
    // Close() may give up after its wait, so the join below waits without a limit. The descriptor
    // is closed only after that: closed earlier, its number could be given to another file while
    // the thread still uses it.
    Close();
    if (thread_.joinable())
        thread_.join();
    if (socket_ >= 0)
        ::close(socket_);
}

void CConnection::Start()
{
    // Flags, deadline and send timeout are set before the thread exists, so run() finds them
    // ready. The one deadline covers the head and an upload's body together.
    stopped_ = false;
    finished_ = false;
    requestDeadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(ctx_.settings.requestMs);
    // A client that stops reading its reply does not hold the thread.
    const int sendMs = ctx_.settings.sendMs;
    timeval tv{sendMs / 1000, (sendMs % 1000) * 1000};
    ::setsockopt(socket_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    thread_ = std::thread([this] { run(); });
}

void CConnection::Close()
{
    std::unique_lock lock(m_);
    if (finished_) {
        lock.unlock();
        if (thread_.joinable())
            thread_.join();
        return;
    }
    stopped_ = true;
    cv_.notify_all();
    ::shutdown(socket_, SHUT_RDWR);
    // forceAlarm_ is created under m_ after a test of stopped_. So either it is seen here and
    // stopped, or the connection's thread sees stopped_ and never creates it.
    if (forceAlarm_)
        forceAlarm_->Stop();
    // The wait releases m_, which run() needs to set finished_. After a timeout the thread stays
    // joinable and is left to the destructor.
    if (cv_.wait_for(lock, std::chrono::milliseconds(20000), [this] { return finished_.load(); })) {
        lock.unlock();
        thread_.join();
    }
}

// Unlike Close(), this does not stop forceAlarm_: a connection waiting for its forced alarm ends
// only once that wait is over.
void CConnection::Interrupt()
{
    std::lock_guard lock(m_);
    if (finished_)
        return;
    stopped_ = true;
    cv_.notify_all();
    ::shutdown(socket_, SHUT_RDWR);
}

void CConnection::run()
{
    if (ParseRequest()) {
        // Called as soon as the head is complete, before the login is checked.
        if (headIn_)
            headIn_();
        HandleRequest();
    }
    ::shutdown(socket_, SHUT_RDWR);
    std::lock_guard lock(m_);
    stopped_ = true;
    // Set as the thread's last step, under m_, because the owner may join and destroy the
    // connection once it reads true.
    finished_ = true;
    cv_.notify_all();
}

bool CConnection::ParseRequest()
{
    std::string header;
    // Reading single bytes stops exactly behind the blank line, so the first bytes of an upload's
    // body stay in the socket for upload(). A head that reaches 8191 bytes without a blank line is
    // parsed as far as it came.
    while (header.size() < 8191) {
        char c = 0;
        const ssize_t n = Receive(&c, 1);
        if (n <= 0)
            return false;
        header.push_back(c);
        if (header.size() >= 4 && header.compare(header.size() - 4, 4, "\r\n\r\n") == 0)
            break;
    }
    request_ = ParseHttpRequest(header, ctx_.settings.user, ctx_.settings.password);
    return true;
}

ssize_t CConnection::Receive(void* buffer, std::size_t size)
{
    for (;;) {
        // Worked out anew in each round, so a wait broken by a signal does not extend the
        // deadline. With 300 ms left and an idle time of 5000 ms, poll waits 300 ms.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(requestDeadline_ -
                                                                                std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return -1;
        pollfd p{socket_, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left.count(), ctx_.settings.idleMs)));
        if (r > 0)
            return ::recv(socket_, buffer, size, 0);
        if (r == 0 || errno != EINTR)
            return -1;
    }
}

bool CConnection::Send(std::string_view bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a client that
        // has gone into an error return instead of a SIGPIPE that would end the process.
        const ssize_t n = ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// True when the whole time has passed, false once the connection is stopped; a stop set before the
// call returns at once.
bool CConnection::sleepUnlessStopped(std::chrono::milliseconds d)
{
    std::unique_lock lock(m_);
    return !cv_.wait_for(lock, d, [this] { return stopped_.load(); });
}

void CConnection::HandleRequest()
{
    // Tested before the kind, so an unknown path also gets 401 without a login.
    if (!request_.authorized) {
        Send(kUnauthorized);
        return;
    }
    switch (request_.kind) {
    case 0: {
        {
            std::lock_guard lock(m_);
            if (stopped_)
                return;
            forceAlarm_ = std::make_unique<CRunProtocol>(ctx_, request_.sensor);
            forceAlarm_->Start();
        }
        // Sent before the wait, so the client has its answer while the alarm still runs.
        Send(std::string(kTextHeader) + "sensor=" + std::to_string(request_.sensor));
        forceAlarm_->Wait();
        forceAlarm_->Stop();
        break;
    }
    case 1:
    case 2: {
        Send(kTextHeader);
        // The installation folder is the group's: never a pipe a member put
        // under the name (whose open would hold the connection) nor what a
        // link there leads to.
        const int in = mrv::platform::openExistingSiteFile(request_.kind == 1 ? ctx_.alarmApp() : ctx_.bufferConf(),
                                                           O_RDONLY | O_CLOEXEC, mrv::platform::kSecretFileMode);
        char piece[1024];
        while (in >= 0 && !stopped_) {
            const ssize_t n = ::read(in, piece, sizeof piece);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0 || !Send(std::string_view(piece, static_cast<std::size_t>(n))))
                break;
        }
        if (in >= 0)
            ::close(in);
        break;
    }
    case 3:
        upload(ctx_.alarmApp(), false);
        break;
    case 4:
        upload(ctx_.alarmApp(), true);
        break;
    case 5:
        upload(ctx_.bufferConf(), false);
        break;
    case 6:
        statePush();
        break;
    case 7:
        // -1 is the default for a parameter that was not given; the connection then ends without a
        // reply.
        if (request_.device == -1 || request_.port == -1 || request_.action == -1)
            return;
        Send(std::string(kTextHeader) + "OK");
        if (request_.port >= 0 && request_.port <= 255)
            ctx_.ipc.SetOutput(request_.port, request_.action == 1);
        break;
    default:
        Send(std::string(kTextHeader) + "UNKNOWN COMMAND");
        break;
    }
}

void CConnection::upload(const std::filesystem::path& target, bool append)
{
    // One upload at a time writes a temporary file beside the target and
    // replaces the target only once the whole body has arrived.
    std::lock_guard uploads(ctx_.uploadMutex);
    // The files hold the module's user and password: the service's own
    // user reads them, nobody else, from the first byte on. Made new under
    // a name nobody can guess beside the target.
    mrv::platform::AtomicSiteFile out(target, mrv::platform::kSecretFileMode);
    const int made = out.fd();
    bool copied = made >= 0;
    if (made >= 0 && append) {
        // Through the temporary's own descriptor: a copy of the file would
        // take the old file's mode along with its bytes.
        const int old = mrv::platform::openExistingSiteFile(target, O_RDONLY | O_CLOEXEC, mrv::platform::kSecretFileMode);
        char block[8192];
        ssize_t n = 0;
        while (old >= 0 && (n = ::read(old, block, sizeof block)) > 0)
            copied = copied && ::write(made, block, static_cast<std::size_t>(n)) == n;
        // A missing target counts as empty, so the append starts a new file. Any other failure to
        // open or read the old content drops the upload.
        copied = copied && n >= 0 && (old >= 0 || errno == ENOENT);
        if (old >= 0)
            ::close(old);
    }
    // The body goes through the very file made above: never reopened by
    // its name, in a folder the group may add to.
    const auto put = [made](const char* p, std::size_t len) {
        while (len > 0) {
            const ssize_t w = ::write(made, p, len);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            p += w;
            len -= static_cast<std::size_t>(w);
        }
        return true;
    };
    bool complete = false;
    if (copied) {
        std::int64_t left = request_.contentLength;
        char piece[8192];
        bool written = true;
        while (written) {
            const ssize_t n = Receive(piece, sizeof piece);
            if (n <= 0)
                break;
            std::size_t len = static_cast<std::size_t>(n);
            // Clients end each piece with a zero byte.
            std::size_t zero = std::string_view::npos;
            // Only the last three bytes are searched for the end mark, 97 to 99 in a piece of 100.
            // Once one is found, the piece is cut at its first zero byte: "ab" and a zero writes
            // two bytes.
            for (std::size_t i = len >= 3 ? len - 3 : 0; i < len; ++i)
                if (piece[i] == 0) {
                    zero = std::string_view(piece, len).find('\0');
                    break;
                }
            if (zero != std::string_view::npos) {
                written = put(piece, zero);
                complete = true;
                break;
            }
            written = put(piece, len);
            left -= static_cast<std::int64_t>(len);
            if (left <= 0) {
                complete = true;
                break;
            }
        }
        // A failed last write must not count as complete, or the commit would put a shortened file
        // in place.
        complete = complete && written;
    }
    // A broken upload leaves the previous file as it was.
    if (complete)
        out.commit();
    Send(kTextHeader);
}

void CConnection::statePush()
{
    if (!Send(kPushHeader))
        return;
    // An interval below 1 falls back to 1000 ms, as a zero wait would make the loop send without
    // pause.
    const auto interval = std::chrono::milliseconds(request_.refreshInterval >= 1 ? request_.refreshInterval : 1000);
    CVZEMBIPC::Block block{};
    while (!stopped_) {
        ctx_.ipc.Snapshot(block); // a failed lock sends the previous states
        if (!Send(StatePart(block)))
            return;
        if (!sleepUnlessStopped(interval))
            return;
    }
}

} // namespace mrv::ebberston
