#pragma once
// The one grammar of every request string the drivers build:
//
//   http://[user:password@][relay query prefix]address:port/path?query
//
// - every text a caller gives (names, paths, windows, target URIs, ...) goes
//   into a request percent-encoded through `encode` (mrv::url::encode), so
//   that it cannot add parameters or end the authority; every reader decodes
//   it (mrv::url::param, the camera query control's parameter lookup).
// - credential prefix: user ":" password "@", or nothing when the user is
//   blank. User and password are percent-encoded so that "@", ":" or "/" in
//   them cannot send the request elsewhere; every consumer decodes them.
// - relay query prefix (requests through a remote site's query proxy):
//   relay ":" proxy port "/query.cgi?pwd=" password "&URL=http://"; the proxy
//   takes everything after "&URL=" as the camera URL.
// - stream schemes: http, rtsp, rhttp (RTSP tunnelled in HTTP), rtpm (RTP
//   multicast), rtpu (RTP unicast), axmpeghttp and axsdp (MPEG-2).
// - codec hint "forcecodec=..." and HTTP port hint "&httpport=..." at the end
//   of stream strings; virtual command paths ("/getmodel", "/setoutput", ...)
//   that the camera query control executes per make.
#include <cstdint>
#include <initializer_list>
#include <utility>

#include <QString>

namespace mrv::quillon::url {

// mrv::url::encode of the UTF-8 text: everything but the unreserved
// characters (letters, digits, "-", ".", "_", "~") percent-encoded. Used for
// user names, passwords and every text a caller chooses.
QString encode(const QString& text);

// user ":" password "@" (both encoded), or "" when the user, without
// leading and trailing blanks, is empty.
QString credentialPrefix(const QString& usr, const QString& pwd);

// relay ":" proxyPort "/query.cgi?pwd=" password "&URL=http://", or "" when
// useProxy is false. Throws when the relay address is no valid host.
QString relayQueryPrefix(bool useProxy, const QString& remoteIP, std::int32_t remotePortProxy,
                         const QString& remotePwd);

// True for an empty text, an IPv4 or bracketed IPv6 literal, or a host name
// (letters, digits, "-" and "_" in dot-separated labels; dotted digits only
// as a whole IPv4 literal).
bool isValidHost(const QString& host);
// Returns host, or throws DriverError when it is not valid.
QString checkedHost(const QString& host);

// Port as written in requests: the value, or fallback when it is 0 or less.
inline std::int32_t portOr(std::int32_t port, std::int32_t fallback) { return port > 0 ? port : fallback; }
constexpr std::int32_t kHttpPort = 80;
constexpr std::int32_t kRtspPort = 554;

// A virtual command: base + path + "?" + name=value items joined by "&",
// every value encoded (callers pass them as they are); the camera query
// control's parameter reader decodes them.
QString virtualCommand(const QString& base, const QString& path,
                       std::initializer_list<std::pair<const char*, QString>> params);

} // namespace mrv::quillon::url
