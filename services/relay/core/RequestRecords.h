#pragma once
// The request records a client connection fills for the connection manager,
// the sources and the on-demand workers.
#include <cstdint>
#include <string>

namespace mrv::relay {

// A camera stream as a relay stream request names it; what a camera source
// is opened with and what decides whether a source is shared.
struct CamRequestRecord {
    std::string url;      // scheme included ("snaphttp://..." keeps its prefix)
    std::string user;
    std::string password;
    std::string proxy;    // host:port of an HTTP proxy, empty for none
    int brandCode = 0;    // the stream client factory's code
    int transport = 0;    // 5 HTTP, 2 RTP unicast, 1 RTP multicast, 3 RTSP, 4 RTSP over HTTP
    int snapshot = 0;     // one frame, then the stream ends
    int sourceAudio = 0;  // the source is to carry audio
};

struct RecRequestRecord {
    std::string sessionId; // at most 127 characters
    int recId = 0;
    int token = 0;
    int bulkMode = 0;      // non-zero: paced delivery
    std::int64_t startTime = 0; // FILETIME of the local start time, 0 for none
    int mdGraph = 0;
};

struct OnDemandRequestRecord {
    std::string sessionId;
    int recId = -1;        // -1 until the worker has a result, -2 failed or ended
    std::int16_t camId = 0;
    int token = 0;
    int profileId = 0;
};

} // namespace mrv::relay
