/*
 * Sends one HTTP or HTTPS request at a time through libcurl and returns a WinInet error code, or 0
 * for a completed exchange. perform() sets up the easy handle and drives it through the multi
 * handle, while the callbacks fill the response and note activity. m_busy is held for the whole
 * request; m_wakeLock covers replacing the handles, so abortRequest() can wake a running poll from
 * another thread. Code needing both locks takes m_busy first. Connections are dropped by
 * rebuilding both handles, which m_dropConnections puts off while a request runs.
 */
#include "camhttp/HttpConnection.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <strings.h>

namespace mrv::camhttp {
namespace {

// 100 MiB: an announced length above this is not used to size the buffer.
constexpr int64_t kMaxPresize = 104857600;

struct GlobalInit {
    GlobalInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// The function-local static runs libcurl's global setup once per process, even when several
// threads make their first connection together.
void ensureGlobalInit()
{
    static GlobalInit once;
}

// Codes not listed become an internal error. A callback that ends the transfer gives
// CURLE_WRITE_ERROR, which would land there too, so perform() checks tooLarge before calling this.
int winInetCode(CURLcode code)
{
    switch (code) {
    case CURLE_OK:
        return 0;
    case CURLE_OPERATION_TIMEDOUT:
        return wininet::kTimeout;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return wininet::kNameNotResolved;
    case CURLE_COULDNT_CONNECT:
        return wininet::kCannotConnect;
    case CURLE_ABORTED_BY_CALLBACK:
        return wininet::kOperationCancelled;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
        return wininet::kConnectionAborted;
    case CURLE_SEND_ERROR:
        return wininet::kConnectionReset;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
        return wininet::kInvalidServerResponse;
    case CURLE_URL_MALFORMAT:
        return wininet::kInvalidUrl;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return wininet::kUnrecognizedScheme;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return wininet::kSecureChannelError;
    default:
        return wininet::kInternalError;
    }
}

// State of one request, kept on perform()'s stack. The callbacks run inside curl_multi_perform()
// on the same thread, so the plain fields need no lock; received may be null.
struct Transfer {
    HttpConnection::Response* response;
    std::atomic<int32_t>* received;
    std::chrono::steady_clock::time_point lastActivity;
    size_t maxBody;
    curl_off_t downloaded = 0;
    curl_off_t uploaded = 0;
    bool tooLarge = false;
};

size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    t->lastActivity = std::chrono::steady_clock::now();
    std::string_view line(data, n);
    if (line.starts_with("HTTP/")) {
        // A new answer (after an authentication round): forget the earlier one.
        t->response->body.clear();
        t->response->headers.clear();
        t->response->contentLength = -1;
        if (t->received)
            t->received->store(0);
    } else if (const size_t colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
        auto trim = [](std::string_view v) {
            while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
                v.remove_prefix(1);
            while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r' || v.back() == '\n'))
                v.remove_suffix(1);
            return v;
        };
        // The line "Server: abc" is stored as "Server" and "abc", without the line end. Repeated
        // headers stay separate entries in order of arrival.
        t->response->headers.emplace_back(std::string(line.substr(0, colon)), std::string(trim(line.substr(colon + 1))));
    }
    if (line.size() > 15 && strncasecmp(line.data(), "content-length:", 15) == 0) {
        const long long length = std::strtoll(std::string(line.substr(15)).c_str(), nullptr, 10);
        if (length > 0 && static_cast<unsigned long long>(length) > t->maxBody) {
            t->tooLarge = true;
            return 0; // ends the transfer
        }
        if (length > 0 && length < kMaxPresize)
            t->response->body.reserve(static_cast<size_t>(length));
    }
    return n;
}

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    t->lastActivity = std::chrono::steady_clock::now();
    // Also covers bodies sent without a length. With maxBody 1000 and 900 bytes held, a chunk of
    // 100 still fits; one of 101 ends the transfer and is not stored.
    if (t->response->body.size() + n > t->maxBody) {
        t->tooLarge = true;
        return 0; // ends the transfer
    }
    t->response->body.append(data, n);
    if (t->received)
        t->received->store(static_cast<int32_t>(std::min<size_t>(t->response->body.size(), INT32_MAX)));
    return n;
}

// libcurl also calls this while nothing moves, so only a changed byte count renews lastActivity.
// Counting uploads keeps a long send from looking like silence.
int onProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow)
{
    auto* t = static_cast<Transfer*>(user);
    if (dlnow != t->downloaded || ulnow != t->uploaded) {
        t->downloaded = dlnow;
        t->uploaded = ulnow;
        t->lastActivity = std::chrono::steady_clock::now();
    }
    return 0;
}

} // namespace

// The first match wins, whatever its case. Lengths are compared too, or "Content" would match
// "Content-Length".
std::optional<std::string> HttpConnection::Response::header(std::string_view name) const
{
    for (const auto& [key, value] : headers)
        if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0)
            return value;
    return std::nullopt;
}

struct HttpConnection::Curl {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;

    void open()
    {
        multi = curl_multi_init();
        curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, 1L);
        easy = curl_easy_init();
    }
    void close()
    {
        // libcurl wants easy handles cleaned up before their multi handle. The multi handle owns
        // the kept connection, so freeing it is what drops that connection.
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
        easy = nullptr;
        multi = nullptr;
    }
};

HttpConnection::HttpConnection()
    : m_curl(new Curl)
{
    ensureGlobalInit();
    m_curl->open();
}

// abort() ends a running request; taking m_busy then waits until perform() has left before the
// handles are freed.
HttpConnection::~HttpConnection()
{
    abort();
    std::lock_guard busy(m_busy);
    std::lock_guard wake(m_wakeLock);
    m_curl->close();
    delete m_curl;
}

void HttpConnection::setProxy(const std::string& proxy)
{
    std::lock_guard busy(m_busy);
    if (proxy != m_proxy) {
        m_proxy = proxy;
        std::lock_guard wake(m_wakeLock);
        m_curl->close();
        m_curl->open();
    }
}

void HttpConnection::abort()
{
    m_dropConnections = true;
    abortRequest();
    closeConnections();
}

// Does not take m_busy, which a running perform() holds. The flag is set before the wake-up so
// that the woken loop finds it, and m_wakeLock keeps the multi handle from being freed meanwhile.
void HttpConnection::abortRequest()
{
    m_abortRequest = true;
    std::lock_guard wake(m_wakeLock);
    if (m_curl->multi)
        curl_multi_wakeup(m_curl->multi);
}

// Does not wait for a running request: it leaves a mark that perform() acts on at its end or at
// the next start.
void HttpConnection::closeConnections()
{
    std::unique_lock busy(m_busy, std::try_to_lock);
    if (!busy.owns_lock()) {
        m_dropConnections = true;
        return;
    }
    std::lock_guard wake(m_wakeLock);
    m_curl->close();
    m_curl->open();
    m_dropConnections = false;
}

int HttpConnection::perform(const Request& request, Response& response, std::atomic<int32_t>* received)
{
    std::lock_guard busy(m_busy);
    if (m_abortRequest)
        return wininet::kOperationCancelled;
    if (m_dropConnections.exchange(false)) {
        std::lock_guard wake(m_wakeLock);
        m_curl->close();
        m_curl->open();
    }
    response = Response{};
    if (!m_curl->multi || !m_curl->easy)
        return wininet::kInternalError;

    CURL* easy = m_curl->easy;
    // Clears the previous request's options, including pointers to its body and freed header list,
    // but keeps live connections.
    curl_easy_reset(easy);
    std::string host = request.host;
    // An IPv6 literal needs brackets, or its colons would run into the one before the port.
    if (host.find(':') != std::string::npos && host.front() != '[')
        host = "[" + host + "]";
    const bool secure = strcasecmp(request.scheme.c_str(), "https") == 0;
    const std::string url = std::string(secure ? "https://" : "http://") + host + ":" + std::to_string(request.port) + request.path;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Morvane Falloway");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // Zero would select libcurl's own default, so at least 1 ms is passed.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(request.timeoutMs, 1)));
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, request.keepAlive ? 0L : 1L);
    if (!m_proxy.empty())
        curl_easy_setopt(easy, CURLOPT_PROXY, m_proxy.c_str());
    if (!request.user.empty() || !request.password.empty()) {
        curl_easy_setopt(easy, CURLOPT_USERNAME, request.user.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, request.password.c_str());
        // With both schemes allowed, libcurl first learns what the server offers, so one call can
        // bring several header blocks; onHeader() starts over at each.
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST));
    }
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Accept: */*");
    for (const std::string& line : request.headers)
        headers = curl_slist_append(headers, line.c_str());
    headers = curl_slist_append(headers, "Pragma: no-cache");
    // A name with nothing after the colon removes a header libcurl might add itself, here the
    // Expect that makes it wait before sending a body.
    headers = curl_slist_append(headers, "Expect:");
    const bool typed = std::any_of(request.headers.begin(), request.headers.end(), [](const std::string& h) {
        return strncasecmp(h.c_str(), "content-type:", 13) == 0;
    });
    if (request.body) {
        if (!typed)
            headers = curl_slist_append(headers, "Content-Type:");
        // The explicit length allows zero bytes in the body. libcurl does not copy the data, so
        // request.body must stay valid until perform() returns.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.bodyLength));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body);
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    // NOBODY, unlike a custom HEAD, tells libcurl to expect no body. A GET with a body is named
    // explicitly because POSTFIELDS turns the request into a POST.
    if (request.method == "HEAD")
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    else if (request.method != "GET" || request.body)
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());

    Transfer transfer{&response, received, std::chrono::steady_clock::now(), request.maxBodyBytes};
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);

    CURLM* multi = m_curl->multi;
    curl_multi_add_handle(multi, easy);
    int result = -1;
    bool broken = false;
    const auto silence = std::chrono::milliseconds(std::max(request.timeoutMs, 1));
    while (result < 0) {
        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy)
                result = transfer.tooLarge ? wininet::kConnectionAborted : winInetCode(msg->data.result);
        }
        if (result >= 0)
            break;
        if (m_abortRequest) {
            result = wininet::kOperationCancelled;
            broken = true;
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        // The timeout limits silence, not total time: at 5000 ms a download may take a minute as
        // long as bytes keep arriving within each five seconds.
        if (now - transfer.lastActivity >= silence) {
            result = wininet::kTimeout;
            broken = true;
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(silence - (now - transfer.lastActivity));
        // Returns early on socket activity or a wake-up. With 1800 ms left it waits up to 1000,
        // with 300 left up to 300; the floor of 1 avoids spinning.
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::clamp<long long>(left.count(), 1, 1000)), nullptr);
    }
    curl_multi_remove_handle(multi, easy);
    curl_slist_free_all(headers);
    // 0 means the exchange completed, whatever the server answered: a 404 arrives here with status
    // 404. An unknown length stays -1.
    if (result == 0) {
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
        curl_off_t length = -1;
        curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        response.contentLength = length;
    }
    if (transfer.tooLarge)
        broken = true; // the rest of the body is still on its way
    // After a transfer cut short, the next request must start on a new connection. This also
    // carries out a closeConnections() that found the request running.
    if (broken || m_dropConnections.exchange(false)) {
        std::lock_guard wake(m_wakeLock);
        m_curl->close();
        m_curl->open();
    }
    return result;
}

} // namespace mrv::camhttp
