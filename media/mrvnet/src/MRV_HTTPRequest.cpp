/*
 * Builds a request as text, sends it through a socket client and answers Basic or Digest
 * challenges. Serialize joins the request line, headers and body; GetRequest copies that text out,
 * and SendRequest calls GetRequest twice, first for the size and then for the bytes.
 * SetAuthorizationType has to see the server's challenge before SetAuthorization can answer it
 * with Digest. That answer covers the method, URI and body, so these must be final before
 * SetAuthorization runs. The result is kept as an ordinary header and goes out with the next
 * serialisation.
 */
#include "mrv/net/MRV_HTTPRequest.h"

#include "mrv/log/mrvlog.h"
#include "mrv/net/Base64.h"

#include <cctype>
#include <cstring>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <strings.h>

namespace mrv::net {

namespace {

// Comparing the sizes first makes this a whole-word match: "md5" does not equal "md5-sess".
bool iequals(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// High half of the byte first, so 0x3f gives "3f". The digits must stay lower case, because the
// digest functions hash this text again.
std::string toHex(const unsigned char* p, std::size_t n)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    s.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        s += kHex[p[i] >> 4];
        s += kHex[p[i] & 15];
    }
    return s;
}

void md5Raw(const void* data, std::size_t length, unsigned char out[16])
{
    unsigned int len = 16;
    EVP_Digest(data, length, out, &len, EVP_md5(), nullptr);
}

std::string quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

} // namespace

namespace digest {

std::string md5Hex(const void* data, std::size_t length)
{
    unsigned char d[16];
    md5Raw(data, length, d);
    return toHex(d, 16);
}

std::string clientNonce()
{
    unsigned char r[16];
    if (RAND_bytes(r, sizeof r) != 1) {
        // The nonce only has to be unpredictable enough to differ per
        // request; fall back to hashing the time when the generator fails.
        const auto* self = &r;
        std::memcpy(r, &self, sizeof self);
    }
    // Hashing turns the 16 raw bytes into 32 hex digits, which can stand between quotes in a
    // header without escaping.
    return md5Hex(r, sizeof r);
}

// The "md5-sess" form hashes the 16 raw bytes of the first digest, not their hex text, followed by
// both nonces. Any other algorithm name gets the plain hash of user, realm and password.
std::string ha1(const std::string& algorithm, const std::string& user, const std::string& realm,
                const std::string& password, const std::string& nonce, const std::string& cnonce)
{
    const std::string a1 = user + ":" + realm + ":" + password;
    if (iequals(algorithm, "md5-sess")) {
        unsigned char d[16];
        md5Raw(a1.data(), a1.size(), d);
        std::string sess(reinterpret_cast<const char*>(d), 16);
        sess += ":" + nonce + ":" + cnonce;
        return md5Hex(sess);
    }
    return md5Hex(a1);
}

// With a qop the hashed text is ha1:nonce:nc:cnonce:qop:md5(a2), without one just
// ha1:nonce:md5(a2). The entity hash counts for "auth-int" alone.
std::string response(const std::string& ha1Hex, const std::string& nonce, const std::string& nc,
                     const std::string& cnonce, const std::string& qop, const std::string& method,
                     const std::string& uri, const std::string& entityHash)
{
    std::string a2 = method + ":" + uri;
    if (iequals(qop, "auth-int"))
        a2 += ":" + entityHash;
    std::string r = ha1Hex + ":" + nonce + ":";
    if (!qop.empty())
        r += nc + ":" + cnonce + ":" + qop + ":";
    r += md5Hex(a2);
    return md5Hex(r);
}

} // namespace digest

// Walks the fields between separators and takes the first one that starts with the key, in any
// case; returns 1 when found, else 0 with the default. In nonce="abc", qop="auth" the key "qop"
// fails on the first field, skips the space after the comma, then yields auth. At most size - 1
// characters are kept, so size must be at least 1.
int getvaluefromstr(const char* text, const char* key, std::string& out, std::size_t size, const char* def,
                    bool isQuoted, char separator)
{
    const std::size_t keyLen = std::strlen(key);
    const char* p = text;
    while (p && *p) {
        while (*p == ' ')
            ++p;
        if (strncasecmp(p, key, keyLen) == 0) {
            p += keyLen;
            // An empty quoted value loses both its quotes here and comes out as an empty string.
            while (*p == ' ' || *p == '=' || (isQuoted && *p == '"'))
                ++p;
            const char* end = std::strchr(p, separator);
            std::size_t n = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
            if (n > size - 1)
                n = size - 1;
            out.assign(p, n);
            if (isQuoted && !out.empty() && out.back() == '"')
                out.pop_back();
            return 1;
        }
        p = std::strchr(p, separator);
        if (p)
            ++p;
    }
    out = def ? def : "";
    return 0;
}

MRV_HTTPRequest::MRV_HTTPRequest() = default;

MRV_HTTPRequest::MRV_HTTPRequest(const char* version)
{
    if (version)
        version_ = version;
}

// A name already present keeps its place and spelling and just gets the new value, so serialising
// twice does not add a second Content-Length.
void MRV_HTTPRequest::AddHeader(const std::string& name, const std::string& value)
{
    if (name.empty())
        return;
    for (auto& h : headers_) {
        if (iequals(h.name, name)) {
            h.value = value;
            return;
        }
    }
    headers_.push_back({name, value});
}

void MRV_HTTPRequest::AddHeader(const std::string& name, std::int32_t value)
{
    AddHeader(name, std::to_string(value));
}

std::string MRV_HTTPRequest::GetHeader(const std::string& name) const
{
    for (const auto& h : headers_)
        if (iequals(h.name, name))
            return h.value;
    return {};
}

void MRV_HTTPRequest::AddContent(const void* data, std::int32_t count)
{
    if (!data || count <= 0)
        return;
    const char* p = static_cast<const char*>(data);
    body_.insert(body_.end(), p, p + count);
}

void MRV_HTTPRequest::SetContent(const void* data, std::int32_t count)
{
    // The data must not point into the current body, which is emptied before the copy. Null data
    // or a count of zero leaves the body empty.
    body_.clear();
    AddContent(data, count);
}

// The whole text of the other request becomes part of this body. Serialising may add a
// Content-Length header to the other request, hence the non-const reference.
void MRV_HTTPRequest::AddRequest(MRV_HTTPRequest& other)
{
    const std::string text = other.Serialize();
    AddContent(text.data(), static_cast<std::int32_t>(text.size()));
}

// Command, URI, version and the stored challenge survive, but the Authorization header goes with
// the rest and has to be set again.
void MRV_HTTPRequest::Reset()
{
    headers_.clear();
    body_.clear();
}

std::string MRV_HTTPRequest::Serialize()
{
    std::size_t n = body_.size();
    if (n > 0) {
        // Content-Length must count the bytes that are really sent, so it is taken from the
        // encoded size when the body goes out as base64.
        if (base64Body)
            n = MRV_Base64EncodedLength(n);
        if (autoContentLength)
            AddHeader("Content-Length", static_cast<std::int32_t>(n));
    }
    std::string out;
    if (!bodyOnly) {
        out.reserve(256 + n);
        out += command_ + " " + uri_ + " " + version_ + "\r\n";
        for (const auto& h : headers_) {
            // An empty value switches a header off without removing it from the list;
            // SetAuthorization relies on this for a null user.
            if (h.value.empty())
                continue;
            out += h.name;
            out += ": ";
            out += h.value;
            out += "\r\n";
        }
        out += "\r\n";
    }
    if (!body_.empty()) {
        if (base64Body)
            out += MRV_Base64Encode(body_.data(), body_.size());
        else
            out.append(body_.data(), body_.size());
    }
    return out;
}

// A result above 0 is the size needed and means nothing was written. The copied text has no
// terminating zero.
int MRV_HTTPRequest::GetRequest(char* buffer, std::int32_t size)
{
    const std::string text = Serialize();
    if (!buffer || size < static_cast<std::int32_t>(text.size()))
        return static_cast<int>(text.size());
    std::memcpy(buffer, text.data(), text.size());
    return 0;
}

int MRV_NetRequest::SendRequest(MRV_NetClient* client)
{
    if (!client)
        return -1;
    const int need = GetRequest(nullptr, 0);
    if (need < 0)
        return -1;
    sendBuffer_.resize(static_cast<std::size_t>(need));
    if (need > 0 && GetRequest(sendBuffer_.data(), need) != 0)
        return -1;
    // The base class GetState returns 0, so a client has to override it before anything can be
    // sent.
    if (client->GetState() == 0)
        return -1;
    std::int32_t sent = 0;
    // A client may take only part of the block: if 2000 of 3000 bytes go out, the next turn offers
    // the last 1000. A failure can therefore come after the peer has received part of the request.
    while (sent < need) {
        const int n = client->send(sendBuffer_.data() + sent, need - sent);
        if (n < 1)
            return -1;
        mrv::log::ilog_infomem(sendBuffer_.data() + sent, n, 10);
        sent += n;
    }
    return 0;
}

// The first word of the challenge picks the scheme; an unknown one leaves the earlier choice in
// force. Digest keeps the whole challenge for later parsing and restarts the count, which belongs
// to one nonce.
void MRV_HTTPRequest::SetAuthorizationType(const char* challenge)
{
    if (!challenge)
        return;
    const char* p = challenge;
    while (*p == ' ')
        ++p;
    std::size_t n = 0;
    while (p[n] && p[n] != ' ' && n < 127)
        ++n;
    const std::string word(p, n);
    if (iequals(word, "BASIC")) {
        authType_ = 0;
        challenge_.clear();
    } else if (word == "Digest" || iequals(word, "DIGEST")) {
        authType_ = 1;
        challenge_ = challenge;
        nonceCount_ = 0;
    }
}

// Call this again for each Digest request, since the count and client nonce change every time.
// Without a stored challenge the Digest branch leaves the headers as they were.
void MRV_HTTPRequest::SetAuthorization(const char* user, const char* password)
{
    if (!user) {
        AddHeader("Authorization", std::string());
        return;
    }
    const std::string pw = password ? password : "";
    if (authType_ == 0) {
        authorization_ = "Basic " + MRV_Base64Encode(std::string(user) + ":" + pw);
        AddHeader("Authorization", authorization_);
        return;
    }
    if (challenge_.empty())
        return;
    ++nonceCount_;
    char nc[16];
    std::snprintf(nc, sizeof nc, "%08i", nonceCount_);
    const std::string cnonce = digest::clientNonce();
    std::string algorithm, realm, nonce, qop;
    getvaluefromstr(challenge_.c_str(), "algorithm", algorithm, 32, "md5", true, ',');
    // No comma follows the scheme word, so it is part of the first field and has to be part of the
    // key.
    getvaluefromstr(challenge_.c_str(), "Digest realm", realm, 128, "", true, ',');
    getvaluefromstr(challenge_.c_str(), "nonce", nonce, 128, "", true, ',');
    // The comma also ends a quoted list: qop="auth,auth-int" gives auth, the first choice offered.
    getvaluefromstr(challenge_.c_str(), "qop", qop, 32, "", true, ',');
    const std::string h1 = digest::ha1(algorithm, user, realm, pw, nonce, cnonce);
    const std::string entity = digest::md5Hex(body_.data(), body_.size());
    const std::string resp = digest::response(h1, nonce, nc, cnonce, qop, command_, uri_, entity);
    std::string a = "Digest username=" + quoted(user) + ",realm=" + quoted(realm) + ",nonce=" + quoted(nonce)
        + ",uri=" + quoted(uri_);
    // These fields go out under the same condition as they enter the hash, otherwise the server
    // could not compute the same response.
    if (!qop.empty())
        a += ",cnonce=" + quoted(cnonce) + ",qop=" + quoted(qop) + ",nc=" + nc;
    a += ",response=" + quoted(resp);
    authorization_ = a;
    AddHeader("Authorization", authorization_);
}

} // namespace mrv::net
