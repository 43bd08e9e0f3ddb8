#pragma once
// An HTTP or RTSP request: request line, ordered headers, optional body and
// Basic or Digest authorisation. RTSP uses the same class with the version
// "RTSP/1.0".
#include "mrv/net/MRV_NetRequest.h"

#include <string>
#include <utility>
#include <vector>

namespace mrv::net {

class MRV_HTTPResponse;

struct _httheaderitm {
    std::string name;
    std::string value;
};

class MRV_HTTPRequest : public MRV_NetRequest {
public:
    MRV_HTTPRequest();
    explicit MRV_HTTPRequest(const char* version);
    MRV_HTTPRequest(const MRV_HTTPRequest&) = default;
    MRV_HTTPRequest& operator=(const MRV_HTTPRequest&) = default;
    ~MRV_HTTPRequest() override = default;

    void SetCommand(const std::string& command) { command_ = command; }
    void SetUri(const std::string& uri) { uri_ = uri; }
    void SetVersion(const std::string& version) { version_ = version; }
    const std::string& GetCommand() const { return command_; }
    const std::string& GetUri() const { return uri_; }

    // Replaces the value of a header of that name (any case; the first
    // spelling stays), else appends. Empty names are ignored; headers with an
    // empty value are kept but not written.
    void AddHeader(const std::string& name, const std::string& value);
    void AddHeader(const std::string& name, std::int32_t value);
    // Value of a header set on this request, empty when absent.
    std::string GetHeader(const std::string& name) const;

    void AddContent(const void* data, std::int32_t count);
    void SetContent(const void* data, std::int32_t count);
    // Appends the serialised form of another request to the body.
    void AddRequest(MRV_HTTPRequest& other);
    const std::vector<char>& Content() const { return body_; }

    void Reset() override;
    int GetRequest(char* buffer, std::int32_t size) override;
    std::string Serialize();

    // Picks the scheme from a WWW-Authenticate value: "Basic" or "Digest"
    // (the whole value is kept as the challenge); other words change nothing.
    void SetAuthorizationType(const char* challenge);
    // Sets the Authorization header for the selected scheme; a null user
    // clears it. Digest needs a challenge and computes a fresh client nonce
    // for every call.
    void SetAuthorization(const char* user, const char* password);
    int AuthorizationType() const { return authType_; }
    const std::string& AuthorizationText() const { return authorization_; }

    void SetResponseObject(MRV_HTTPResponse* response) { response_ = response; }
    MRV_HTTPResponse* GetResponseObject() const { return response_; }

    // Public switches used by the RTSP-over-HTTP POST channel.
    std::int32_t base64Body = 0;      // 1: the body goes out base64-encoded
    std::int32_t autoContentLength = 1; // 1: a body's length is written as Content-Length
    std::int32_t bodyOnly = 0;        // 1: only the body is sent

private:
    std::string command_ = "GET";
    std::string uri_ = "/";
    std::string version_ = "HTTP/1.0";
    std::vector<_httheaderitm> headers_;
    std::vector<char> body_;
    MRV_HTTPResponse* response_ = nullptr;
    int authType_ = 0; // 0 Basic, 1 Digest
    std::string challenge_;
    int nonceCount_ = 0;
    std::string authorization_;
};

// Digest helpers shared with the RTSP client.
namespace digest {
// Lowercase hex MD5.
std::string md5Hex(const void* data, std::size_t length);
inline std::string md5Hex(const std::string& s) { return md5Hex(s.data(), s.size()); }
// A fresh random client nonce: 32 lowercase hex characters.
std::string clientNonce();
// HA1 for "md5" and "md5-sess".
std::string ha1(const std::string& algorithm, const std::string& user, const std::string& realm,
                const std::string& password, const std::string& nonce, const std::string& cnonce);
std::string response(const std::string& ha1Hex, const std::string& nonce, const std::string& nc,
                     const std::string& cnonce, const std::string& qop, const std::string& method,
                     const std::string& uri, const std::string& entityHash);
} // namespace digest

// Reads "key=value" items of a header value: starting at the text and after
// each separator, skips spaces and compares the key over its length without
// case; the value runs to the next separator (quotes dropped when `quoted`).
// Returns 1 and the value, or 0 and the default.
int getvaluefromstr(const char* text, const char* key, std::string& out, std::size_t size, const char* def,
                    bool quoted, char separator);

} // namespace mrv::net
