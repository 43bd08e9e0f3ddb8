#pragma once
// What every helper class shares: the three values each instance is given
// first (web server address, port, session id) and the call itself, one HTTP
// GET to the web server's helper page per method, answered with
// `name=value` lines. The interface of that page is described in the
// architecture notes ("Relay helper server").
#include "mrv/platform/ObjectFactory.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mrv::camhttp {
class HttpConnection;
}

namespace mrv::fulbrisk {

using Bytes = std::vector<std::uint8_t>;

class CHelperBase : public mrv::platform::FactoryObject {
public:
    ~CHelperBase() override;
    CHelperBase(const CHelperBase&) = delete;
    CHelperBase& operator=(const CHelperBase&) = delete;

    void put_Server(std::string server);
    void put_Port(std::int32_t port);
    void put_SessionId(std::string sessionId);

    // The page of the web server every call goes to.
    static constexpr const char* kPath = "/httpapi2/fulbrisk.php";

    // One answer: whether the server answered at all (HTTP 200), and its
    // lines by name (the first line of a name counts).
    struct Reply {
        bool ok = false;
        std::map<std::string, std::string, std::less<>> values;

        // A decimal value; `fallback` when the server failed or the line is
        // missing or no whole number.
        std::int64_t number(std::string_view name, std::int64_t fallback = -1) const;
        // "result": -1 unless the server answered with a number.
        std::int32_t result() const { return static_cast<std::int32_t>(number("result", -1)); }
        // A percent-encoded text value; empty when missing.
        std::string text(std::string_view name) const;
        // A base64 value; nothing when missing or not base64 (not a byte array).
        std::optional<Bytes> bytes(std::string_view name) const;
        std::optional<double> real(std::string_view name) const;
    };
    // The lines of an answer body (a 200 answer); LF or CRLF ends a line,
    // lines without "=" or with an empty name are passed over.
    static Reply ParseReply(std::string_view body);

protected:
    explicit CHelperBase(std::string className);

    using Args = std::initializer_list<std::pair<std::string_view, std::string>>;

    // One GET of `fn` with the arguments (percent-encoded). A `state` line of
    // the answer becomes the state later calls of this instance carry.
    Reply call(std::string_view fn, Args args = {});
    std::int32_t callLong(std::string_view fn, Args args = {}) { return call(fn, args).result(); }
    std::string callText(std::string_view fn, Args args = {}) { return call(fn, args).text("text"); }

    // The instance's state as an opaque text (server, port, session and the
    // server's own state), for a later instance made without puts.
    std::int32_t saveState(std::string& state);
    // Takes up a saved state; -1 when the text is no saved state or the
    // server no longer knows it.
    std::int32_t restoreState(const std::string& state);

private:
    std::string className_;
    std::string server_;
    std::int32_t port_ = 80;
    std::string sessionId_;
    std::string state_; // the server's state of this instance, sent with every call
    std::unique_ptr<mrv::camhttp::HttpConnection> http_;
};

} // namespace mrv::fulbrisk
