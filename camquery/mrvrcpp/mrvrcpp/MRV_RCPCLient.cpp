#include "mrvrcpp/MRV_RCPCLient.h"

#include "mrv/url/Url.h"

#include <camhttp/HttpConnection.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace rcpplus {
namespace {

constexpr std::uint16_t kRegistration = 0xff00;
// Longest payload of one message (its length field has 16 bits).
constexpr size_t kMaxPayload = 0xffff;

bool hexValue(const char* text, std::uint32_t& out)
{
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 16);
    if (end == text || *end != '\0' || v > 0xffffffffUL)
        return false;
    out = static_cast<std::uint32_t>(v);
    return true;
}

bool hexBytes(std::string text, std::vector<std::uint8_t>& out)
{
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.erase(0, 2);
    if (text.size() % 2 != 0 || text.size() / 2 > kMaxPayload)
        return false;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    out.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return true;
}

} // namespace

MRV_RCPCLient::MRV_RCPCLient()
    : m_http(std::make_unique<mrv::camhttp::HttpConnection>())
{
}

MRV_RCPCLient::~MRV_RCPCLient()
{
    Disconnect();
}

std::string MRV_RCPCLient::requestPath(std::uint16_t tag, std::uint8_t datatype, bool read, std::uint16_t num,
                                       std::uint32_t session, const void* payload, int length)
{
    char head[160];
    std::snprintf(head, sizeof head, "/rcp.xml?command=0x%04x&type=0x%02x&direction=%s&num=%u", tag, datatype,
                  read ? "READ" : "WRITE", static_cast<unsigned>(num));
    std::string path = head;
    if (session) {
        std::snprintf(head, sizeof head, "&sessionid=0x%08x", session);
        path += head;
    }
    if (payload && length > 0) {
        static const char digits[] = "0123456789abcdef";
        path += "&payload=0x";
        const auto* p = static_cast<const std::uint8_t*>(payload);
        for (int i = 0; i < length; ++i) {
            path += digits[p[i] >> 4];
            path += digits[p[i] & 0x0f];
        }
    }
    return path;
}

bool MRV_RCPCLient::readAnswer(const std::string& xml, RCPPHEADER& header, std::vector<std::uint8_t>& payload)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size()))
        return false;
    const pugi::xml_node rcp = doc.child("rcp");
    std::uint32_t tag = 0, type = 0, session = 0;
    if (!rcp || !hexValue(rcp.child_value("command"), tag) || tag > 0xffff || !hexValue(rcp.child_value("type"), type)
        || type > 0xff)
        return false;
    header = RCPPHEADER{};
    header.tag = static_cast<std::uint16_t>(tag);
    header.datatype = static_cast<std::uint8_t>(type);
    header.rw = ::strcasecmp(rcp.child_value("direction"), "READ") == 0 ? 1 : 0;
    const std::optional<int> numeric = mrv::url::leadingInt(rcp.child_value("num"));
    if (!numeric || *numeric < 0 || *numeric > 0xffff)
        return false;
    header.numeric = static_cast<std::uint16_t>(*numeric);
    if (hexValue(rcp.child_value("sessionid"), session))
        header.sessionid = session;
    payload.clear();
    if (const pugi::xml_node result = rcp.child("result")) {
        if (!hexBytes(result.child_value(), payload))
            return false;
        header.action = RCP_ACTION_REPLY;
    } else {
        header.action = RCP_ACTION_ERROR;
        std::uint32_t error = 0;
        if (hexValue(rcp.child_value("err"), error))
            payload.push_back(static_cast<std::uint8_t>(error));
    }
    header.payloadlength = static_cast<std::uint16_t>(payload.size());
    return true;
}

int MRV_RCPCLient::exchange(const std::string& path, RCPPHEADER& header, std::vector<std::uint8_t>& payload)
{
    mrv::camhttp::HttpConnection::Request req;
    req.host = m_host;
    req.port = static_cast<std::uint16_t>(m_port);
    req.path = path;
    req.user = m_user;
    req.password = m_password;
    req.keepAlive = true;
    req.timeoutMs = m_timeoutMs;
    req.maxBodyBytes = 1u << 20;
    mrv::camhttp::HttpConnection::Response response;
    if (m_http->perform(req, response) != 0 || response.status != 200)
        return -1;
    return readAnswer(response.body, header, payload) ? 1 : -1;
}

int MRV_RCPCLient::Connect(const char* host, int port, const char* user, const char* password, int timeoutMs)
{
    Disconnect();
    m_http->rearm();
    m_host = host ? host : "";
    m_port = port > 0 && port <= 65535 ? port : 80;
    m_user = user ? user : "";
    m_password = password ? password : "";
    m_timeoutMs = timeoutMs > 0 ? timeoutMs : 30000;
    RCPPHEADER header;
    std::vector<std::uint8_t> payload;
    if (exchange(requestPath(kRegistration, RCP_P_OCTET, false, 0, 0, nullptr, 0), header, payload) <= 0)
        return -1;
    if ((header.action & 0x7f) != RCP_ACTION_REPLY)
        return -2;
    m_session = header.sessionid;
    m_connected = true;
    return 0;
}

void MRV_RCPCLient::Disconnect()
{
    m_connected = false;
    m_http->abort();
}

int MRV_RCPCLient::SendRCPRequest(std::uint16_t tag, std::uint8_t datatype, const void* payload, int length, bool,
                                  bool read, std::uint16_t num, std::uint8_t, std::uint32_t)
{
    if (!m_connected || length < 0 || static_cast<size_t>(length) > kMaxPayload)
        return 0;
    RCPPHEADER header;
    std::vector<std::uint8_t> reply;
    if (exchange(requestPath(tag, datatype, read, num, m_session, payload, length), header, reply) <= 0)
        return 0;
    std::lock_guard lock(m_responseLock);
    m_lastHeader = header;
    m_lastPayload = std::move(reply);
    return 1;
}

void MRV_RCPCLient::GetLastResponseRCPHdr(RCPPHEADER* header)
{
    std::lock_guard lock(m_responseLock);
    if (header)
        *header = m_lastHeader;
}

void MRV_RCPCLient::GetLastResponsePayload(void* buffer, int length)
{
    std::lock_guard lock(m_responseLock);
    if (buffer && length > 0)
        std::memcpy(buffer, m_lastPayload.data(), std::min<size_t>(static_cast<size_t>(length), m_lastPayload.size()));
}

} // namespace rcpplus
