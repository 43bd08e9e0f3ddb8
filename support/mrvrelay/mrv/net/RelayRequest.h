#pragma once
// The stream relay's request forms, shared by the stream clients (live streams
// through "/dispatcher.cgi") and the camera query control (camera requests
// through "/camquery.cgi"). Both sides of each form live here so that callers
// and the relay agree on one encoding.
//
// Relay addresses are "host[:port]" hops separated by '|', the first hop being
// the relay the caller talks to and the last the one next to the camera.
#include <optional>
#include <string>
#include <string_view>

namespace mrv::net {

// ---- /dispatcher.cgi (live streams) ---------------------------------------

// Largest base64 text a relay request may carry; longer payloads are sent
// with an empty query.
inline constexpr std::size_t kRelayMaxEncoded = 1024;

struct DispatcherPayload {
    std::string url;      // camera URL as the caller gave it (or a request to the next relay)
    std::string user;
    std::string password;
    int brand = 0;        // the camera control's make number (2 for an inner relay hop)
    std::string proxy;    // HTTP proxy host:port, empty when none
    bool audio = false;   // audio wanted
};

// The raw payload: url LF user LF password LF brand LF proxy NUL digit.
std::string MakeDispatcherPayload(const DispatcherPayload& payload);

// "/dispatcher.cgi?" + base64 of the payload (empty when longer than 1024
// characters), then "&forcecodec=h264" or "&forcecodec=h263" when
// `cameraUrl` names that codec.
std::string MakeDispatcherRequest(const DispatcherPayload& payload, std::string_view cameraUrl);

struct DispatcherRoute {
    std::string url;          // full URL of the request to the first relay
    std::string host;         // first relay's host
    int port = 0;             // its port, 0 when the address names none
    std::string relayRequest; // request target to send to the first relay
};

// Builds the request chain for `relays` (hops separated by '|'): the hop next
// to the camera gets the camera payload, every outer hop a payload whose URL
// is the request to the next inner relay (empty credentials, make number 2).
// Inner URLs use "http://" when the camera URL's scheme is "http" or
// "snaphttp", else "rhttp://"; with `mute` each inner URL ends with "&audio=0".
DispatcherRoute MakeDispatcherRoute(std::string_view relays, const DispatcherPayload& camera, bool mute);

// Relay side: decodes a "/dispatcher.cgi?..." request target (the base64 text
// runs from the first '?' or '&' to the next '&', '?' or blank). An "&audio="
// item of the target overrides the payload's audio digit (0 switches audio
// off). nullopt when the text is not a valid payload.
struct DispatcherRequestInfo {
    DispatcherPayload payload;
    bool snapshot = false;    // the camera URL's scheme begins with "snap"
    std::string forceCodec;   // "h264", "h263" or empty
};
std::optional<DispatcherRequestInfo> ParseDispatcherRequest(std::string_view target);

// Relay side, as the relay reads a whole request head whose request line
// names "/dispatcher.cgi": the base64 text runs from the first '?' or '&'
// after the path to the next '&', '?' or blank; a zero byte in the decoded
// text reads as a line feed. Lines: URL (with its scheme), user, password,
// make number, proxy, audio digit; the make line and what follows may be
// missing. A field longer than its limit (URL 2047, user and password 63,
// proxy 255, scheme 63) refuses the request rather than being cut.
struct RelayStreamRequest {
    std::string url;
    std::string user;
    std::string password;
    std::string proxy;
    int make = 0;          // the camera control's make number
    int brandCode = 6;     // the stream client factory's code for the make
    int transport = 0;     // 5 http, 2 rtpu, 1 rtpm, 3 rtsp, 4 rhttp, 0 other
    bool snapshot = false; // the scheme began with "snap"
    int sourceAudio = 0;   // the audio digit of the request
    bool clientAudio = false; // audio digit 1 and no "&audio=" item saying otherwise
};
std::optional<RelayStreamRequest> ParseRelayStreamRequest(std::string_view head);

// The stream client factory's brand code for a make number of a relay
// request (the URL and transport pick among the codes of some makes).
int RelayBrandCode(int make, std::string_view url, int transport);

// Base64 query of a request for a camera reached through a chain of relays
// (a '|'-separated list whose first name is the relay that will execute it
// and is not written). The innermost layer is the camera's own request
// (stream: url LF user LF password LF make LF proxy NUL audio-digit, or
// without the NUL and digit when `audioField` is off; query: the camera
// query text with keep-alive 0); every outer layer asks the relay named by
// the next chain entry for the previous layer's output with empty
// credentials and make number 2. Wrapping URLs use "rhttp" when the camera
// URL contains "rhttp://", else "http" (`plainHttpWrap` forces "http").
// Streams append "&forcecodec=h264|h263|mpeg2" when the camera URL names the
// codec. An empty chain gives an empty text; a layer whose request or base64
// text exceeds 1023 characters gives nullopt.
struct RelayQueryCamera {
    std::string url;
    std::string user;
    std::string password;
    int make = 0;
    std::string proxy;
    bool audio = false;
};
struct RelayQueryOptions {
    bool stream = true;
    bool audioField = true;     // streams: NUL and audio digit after the proxy
    bool plainHttpWrap = false; // wrapping URLs always "http"
    bool forceCodec = true;     // streams: "&forcecodec=" items
};
std::optional<std::string> MakeRelayQuery(std::string_view chain, const RelayQueryCamera& camera,
                                          const RelayQueryOptions& options);

// Channel names the relay announces ("x-mrv-channels" and text parts).
// Video by stream codec id (29 mpeg4, 30 h263, 31 h264, 35 mxpeg, 43 mpeg2,
// anything else mjpeg); audio by audio codec id, empty when it has no name.
std::string_view RelayVideoChannelName(int videoCodecId);
std::string_view RelayAudioChannelName(int audioCodecId);

// ---- /camquery.cgi (camera requests) --------------------------------------

// Longest request text that still fits the 1024-character query.
inline constexpr std::size_t kCamQueryMaxText = 768;

struct CamQueryRequest {
    std::string url;       // at most 2047 characters on the relay side
    std::string user;      // at most 63
    std::string password;  // at most 63
    int brand = 0;         // the query control's make number; 0 for a request to a further relay
    bool keepAlive = false;
    std::string proxy;     // at most 255, may be empty
};

// The six fields joined by line feeds.
std::string MakeCamQueryText(const CamQueryRequest& request);
// Base64 of the text, or empty when the text is longer than 768 bytes.
std::string MakeCamQueryQuery(const CamQueryRequest& request);
// Full URL of the request to the first relay of `relays`; each outer hop
// wraps the request to the next one with empty credentials and brand 0.
std::string MakeCamQueryUrl(std::string_view relays, const CamQueryRequest& camera);

// Relay side: decodes a "/camquery.cgi?..." target (the query ends at the
// first '&', '?' or blank). Fields over their limits give nullopt.
std::optional<CamQueryRequest> ParseCamQueryTarget(std::string_view target);

// A relay's failure answer: "ERROR" CR LF code LF info.
struct CamQueryError {
    int code = 0;
    int info = 0;
};
std::string MakeCamQueryErrorBody(int code, int info);
// nullopt when the answer is the camera's own (not longer than 7 bytes or not
// beginning with "ERROR" CR LF). An error answer without two numbers gives
// code -1 and info 0.
std::optional<CamQueryError> ParseCamQueryAnswer(std::string_view answer);

} // namespace mrv::net
