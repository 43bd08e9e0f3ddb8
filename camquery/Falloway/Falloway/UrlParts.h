#pragma once
// Splitting camera URLs and reading their query parameters, shared by every
// handler.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace mrv::falloway {

struct UrlParts {
    std::string scheme;
    std::string host;
    uint16_t port = 0;
    std::string user;
    std::string password;
    std::string path; // path with its query
};

// Longest URL accepted (characters).
constexpr size_t kMaxUrlLength = 2047;

// Splits a camera URL as mrv::url::split does (user name and password
// decoded), with the port defaulting to the scheme's (80 for http, 443 for
// https) and an empty path written "/". Returns false for a URL that cannot
// be split, of 2048 characters or more, or whose user name or password is
// longer than 255 characters.
bool splitUrl(std::string_view url, UrlParts& parts);

// "http://[user:password@]host:port" + `path` for a request to the camera of
// `parts`; user and password percent-encoded (the password may be empty).
std::string cameraAddress(const UrlParts& parts, std::string_view path);

// Decoded value of the first query parameter named `name` (letter case
// ignored) in `pathAndQuery` (mrv::url::param). Absent, empty, or a value of
// 32 characters or more give an empty text.
std::string queryParam(std::string_view pathAndQuery, std::string_view name);

// Leading decimal integer of a text, 0 when there is none; nothing when the
// number does not fit an int (mrv::url::leadingInt).
std::optional<int> leadingInt(std::string_view text);

// Thrown by numberParam for a number that does not fit an int; a handler
// refuses the request (-1, answer "ERROR") without contacting the camera.
struct NumberOutOfRange : std::out_of_range {
    using std::out_of_range::out_of_range;
};

// A number parameter: its leading integer, or `fallback` when absent or empty.
// Throws NumberOutOfRange when it does not fit an int.
int numberParam(std::string_view pathAndQuery, std::string_view name, int fallback);

} // namespace mrv::falloway
