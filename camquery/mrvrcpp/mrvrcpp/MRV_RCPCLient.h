#pragma once
// RCP+ client: a session with a camera or encoder in which tags are read and
// written one request at a time.
//
// Transport: each RCP+ request is an HTTP GET of the camera's "/rcp.xml" on
// the camera's HTTP port (the camera's HTTP login, Basic or Digest):
//   /rcp.xml?command=0xTTTT&type=0xYY&direction=READ|WRITE&num=N
//            [&sessionid=0xSSSSSSSS][&payload=0xHH...]
// The answer is an XML document <rcp> holding the request's <command>,
// <type>, <direction> and <num>, the <sessionid>, and either <result> (the
// reply payload as "0x" and hex digits; empty for none) or <err> (the
// camera's error code). Connect registers the client (command 0xff00, a
// write of no payload) and takes the session id of its answer; Disconnect
// forgets the session, and from another thread also ends a running request.
#include "mrvrcpp/RCPPHEADER.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mrv::camhttp {
class HttpConnection;
}

namespace rcpplus {

class MRV_RCPCLient {
public:
    MRV_RCPCLient();
    ~MRV_RCPCLient();
    MRV_RCPCLient(const MRV_RCPCLient&) = delete;
    MRV_RCPCLient& operator=(const MRV_RCPCLient&) = delete;

    // 0 when the session is open; otherwise a failure (-1 no answer, -2 the
    // camera refused the registration).
    int Connect(const char* host, int port, const char* user, const char* password, int timeoutMs);
    // Any thread: forgets the session; a request running meanwhile fails.
    void Disconnect();
    // Reads (`read`) or writes a tag for `num`. Above 0 when a reply arrived
    // (the camera's answer may still be an error: see the header's action);
    // 0 or below when none did. `flagA`, `reserved8` and `reserved32` are
    // carried for the protocol's other transports and unused here.
    int SendRCPRequest(std::uint16_t tag, std::uint8_t datatype, const void* payload, int length, bool flagA,
                       bool read, std::uint16_t num, std::uint8_t reserved8, std::uint32_t reserved32);
    void GetLastResponseRCPHdr(RCPPHEADER* header);
    // Copies at most `length` bytes of the last reply's payload.
    void GetLastResponsePayload(void* buffer, int length);

    // The request path of one exchange (also for the stream client).
    static std::string requestPath(std::uint16_t tag, std::uint8_t datatype, bool read, std::uint16_t num,
                                   std::uint32_t session, const void* payload, int length);
    // Reads an answer document into a header and payload; false when it is
    // no RCP+ answer.
    static bool readAnswer(const std::string& xml, RCPPHEADER& header, std::vector<std::uint8_t>& payload);

private:
    int exchange(const std::string& path, RCPPHEADER& header, std::vector<std::uint8_t>& payload);

    std::unique_ptr<mrv::camhttp::HttpConnection> m_http;
    std::string m_host, m_user, m_password;
    int m_port = 80;
    int m_timeoutMs = 30000;
    std::atomic<bool> m_connected{false};
    std::uint32_t m_session = 0;
    std::mutex m_responseLock;
    RCPPHEADER m_lastHeader;
    std::vector<std::uint8_t> m_lastPayload;
};

} // namespace rcpplus
