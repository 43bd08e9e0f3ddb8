#pragma once
// One HTTP session over libcurl: a connection cache of at most one kept
// connection, a proxy, connect and receive time-outs, Basic and Digest
// authentication, and cancellation from another thread. Failures come back as
// WinINet error numbers.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mrv::camhttp {

// WinINet error numbers the HTTP layer reports, kept so that callers (camera
// detection, the relay) can tell failures apart.
namespace wininet {
constexpr int32_t kTimeout = 12002;             // ERROR_INTERNET_TIMEOUT
constexpr int32_t kInternalError = 12004;       // ERROR_INTERNET_INTERNAL_ERROR
constexpr int32_t kInvalidUrl = 12005;          // ERROR_INTERNET_INVALID_URL
constexpr int32_t kUnrecognizedScheme = 12006;  // ERROR_INTERNET_UNRECOGNIZED_SCHEME
constexpr int32_t kNameNotResolved = 12007;     // ERROR_INTERNET_NAME_NOT_RESOLVED
constexpr int32_t kOperationCancelled = 12017;  // ERROR_INTERNET_OPERATION_CANCELLED
constexpr int32_t kCannotConnect = 12029;       // ERROR_INTERNET_CANNOT_CONNECT
constexpr int32_t kConnectionAborted = 12030;   // ERROR_INTERNET_CONNECTION_ABORTED
constexpr int32_t kConnectionReset = 12031;     // ERROR_INTERNET_CONNECTION_RESET
constexpr int32_t kInvalidServerResponse = 12152; // ERROR_HTTP_INVALID_SERVER_RESPONSE
constexpr int32_t kSecureChannelError = 12157;  // ERROR_INTERNET_SECURITY_CHANNEL_ERROR
} // namespace wininet


class HttpConnection {
public:
    struct Request {
        std::string method = "GET";
        std::string scheme = "http";
        std::string host;
        uint16_t port = 80;
        std::string path = "/";
        std::string user;
        std::string password;
        const char* body = nullptr;
        size_t bodyLength = 0;
        bool keepAlive = false; // leave the connection open for the next request
        int timeoutMs = 10000;  // connect time-out and longest silence while receiving
        // Longest answer body kept: a longer one (a camera's endless MJPEG
        // stream fetched as a document) ends the request with 12030.
        size_t maxBodyBytes = 32u << 20;
        std::vector<std::string> headers; // extra header lines ("Name: value")
    };
    struct Response {
        long status = 0;
        int64_t contentLength = -1; // -1 when the answer had no Content-Length
        std::string body;
        // Header lines of the final answer, names and values as sent
        // (values without surrounding blanks).
        std::vector<std::pair<std::string, std::string>> headers;
        // Value of the first header of that name (letter case ignored);
        // nothing when the answer has none.
        std::optional<std::string> header(std::string_view name) const;
    };

    HttpConnection();
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    // Empty: the system's default (environment) proxy settings.
    void setProxy(const std::string& proxy);

    // Runs one request to completion. Returns 0 when an HTTP answer arrived
    // whole (whatever its status), else a WinINet error number: 12002 when
    // the server stays silent for the time-out (also in the middle of a
    // body), 12030 when the body outgrows the request's cap. `received`,
    // when given, follows the count of body bytes read so far.
    int perform(const Request& request, Response& response, std::atomic<int32_t>* received = nullptr);

    // Any thread: a running request ends at once with 12017 and every kept
    // connection is closed. The cancellation holds (later requests end with
    // 12017 too) until rearm(), so that an abort arriving before the request
    // it aims at has started is not lost.
    void abort();
    // Any thread: as abort(), keeping the connections of later requests.
    void abortRequest();
    // Lets requests run again after an abort; called by the owner before it
    // starts a new request.
    void rearm() { m_abortRequest = false; }
    // Closes the kept connection (not while a request runs on another thread).
    void closeConnections();

private:
    struct Curl;
    Curl* m_curl;
    std::mutex m_busy;         // held for the whole of perform()
    std::mutex m_wakeLock;     // guards m_curl->multi for wake-ups from other threads
    std::atomic<bool> m_abortRequest{false};
    std::atomic<bool> m_dropConnections{false};
    std::string m_proxy;
};

} // namespace mrv::camhttp
