#pragma once
// The URL toolkit every library uses to build and read URLs.
//
// The encoding contract: every text a caller chooses (user names, passwords,
// preset and buffer names, paths, windows, ...) goes into a URL through
// `encode`, and every reader of a URL (`split`, `param`) decodes it again, so
// that no caller text can add a parameter, end the authority or send a
// request elsewhere.
#include <optional>
#include <string>
#include <string_view>

namespace mrv::url {

// Percent-encodes every byte but the unreserved characters (letters, digits,
// "-", ".", "_", "~"), with upper-case hex digits. UTF-8 texts are encoded
// byte by byte.
std::string encode(std::string_view text);

// Decodes "%XX" sequences (either case of hex digit). A '%' that is not
// followed by two hex digits stays as it is; '+' stays '+' (a blank is
// always written "%20").
std::string decode(std::string_view text);

struct Parts {
    std::string scheme;
    bool hasUserInfo = false; // a "user[:password]@" part was written
    std::string user;         // decoded
    std::string password;     // decoded
    std::string host;         // as written; an IPv6 literal keeps its brackets
    int port = 0;             // 0: no port written (see defaultPort)
    std::string path;         // from the first '/', '?' or '#' after the authority (query included); may be empty
};

// Splits scheme://[user[:password]@]host[:port][/path][?query][#fragment].
// The authority ends at the first '/', '?' or '#'; the user information at
// the last '@' inside it. A password written without encoding that holds
// '/', '?', '#' or '@' is still found: when the plain split fails, the
// password runs from the colon behind "//" to the first '@' after it.
// Returns false without "scheme://", with an empty host, an unclosed IPv6
// bracket or a port that is not 1 to 65535.
bool split(std::string_view url, Parts& out);

// The decimal integer a text begins with, as cameras write numbers in their
// answers and in query values: blanks skipped, an optional sign, the digits,
// anything after them ignored; 0 when the text begins with no number.
// Nothing when the number does not fit an int: a wrapped value would name
// another object or setting.
std::optional<int> leadingInt(std::string_view text);

// The Host header of a request to `host` at `port` over `scheme`: the host
// (an IPv6 literal in brackets), with ":port" whenever the port is not the
// scheme's default (0 stands for the default).
std::string hostHeader(std::string_view host, int port, std::string_view scheme = "http");

// Default port of a scheme: 443 for https, 554 for rtsp, 21 for ftp, else 80.
int defaultPort(std::string_view scheme);

// The query of a URL or of a path: the text after the first '?' up to a '#'
// or the end; empty when there is none.
std::string_view queryOf(std::string_view urlOrPath);

// The decoded value of the first item `name=value` of a query (items
// separated by '&', names compared without regard to case, exactly over
// their length). No value (absent, or an item without '=') gives nullopt; an
// empty value gives an empty text. A reader with a fixed name buffer passes
// its size as `longestName`: an empty name or one longer than that on the
// way ends the search with nullopt.
std::optional<std::string> param(std::string_view query, std::string_view name,
                                 size_t longestName = std::string_view::npos);
// The value as written, not decoded: for texts that are no URL values of
// this suite's making, such as the printf pattern of a file series
// ("INC_EXT=%04d.jpg") that people write into a stream address.
std::optional<std::string_view> rawParam(std::string_view query, std::string_view name,
                                         size_t longestName = std::string_view::npos);

// The URL without its "user[:password]@" part (found as `split` finds it),
// for logs and for addresses handed on without their credentials. A text
// that is no URL comes back unchanged.
std::string withoutCredentials(std::string_view url);

} // namespace mrv::url
