/*
 * Runs an RTSP session with a camera. OnConnect sends OPTIONS and DESCRIBE, takes codecs and clock
 * rates from the SDP and sets up the wanted tracks; OnStart sends PLAY and starts the keep-alive
 * thread and a receive thread for each UDP track. Requests pass through SendRequestSlot, which
 * adds credentials once a 401 has switched authentication on. The control connection is shared
 * through controlConnection(), so a caller's copy keeps it alive while another thread drops it.
 * OnDisconnect disconnects the sockets before it joins the threads, and OnConnect runs it first.
 */
#include "mrv/drevanta/axisrtpstreamer.h"

#include "mrv/drevanta/StreamIo.h"

#include "mrv/log/mrvlog.h"
#include "mrv/net/Base64.h"
#include "mrv/net/MRV_TCPClient.h"
#include "mrv/pellworth/RtpCommon.h"
#include "mrv/platform/Registry.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>
#include <strings.h>
#include <sys/random.h>

using mrv::log::ilog_info;

namespace mrv::drevanta {

namespace {

constexpr const char* kUserAgent = "Morvane RTSP Streamer";

std::uint32_t random32()
{
    std::uint32_t r = 0;
    if (getrandom(&r, sizeof r, 0) != sizeof r)
        r = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&r));
    return r;
}

// Value of a ';'-separated item of a Transport header ("port", "destination" ...).
bool transportItem(const std::string& transport, const char* name, std::string& out)
{
    const std::size_t nameLen = std::strlen(name);
    std::size_t pos = 0;
    while (pos < transport.size()) {
        while (pos < transport.size() && transport[pos] == ' ')
            ++pos;
        const auto end = transport.find(';', pos);
        const std::string item = transport.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        // The name must start the item and be followed by '=', so "port" does not match
        // "client_port=5000-5001". From "RTP/AVP/TCP;unicast;interleaved=0-1" the name
        // "interleaved" yields "0-1".
        if (strncasecmp(item.c_str(), name, nameLen) == 0 && item.size() > nameLen && item[nameLen] == '=') {
            out = item.substr(nameLen + 1, 127);
            out = out.substr(0, out.find_first_of("\r\n"));
            return true;
        }
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
    return false;
}

} // namespace

axisrtpstreamer::axisrtpstreamer()
{
    props_.streamkind = 22;
    props_.vcodec = 29;
}

axisrtpstreamer::~axisrtpstreamer()
{
    // The threads started by this object use its members, so they have to be joined before those
    // are destroyed. The qualified name states that this class's version runs, as virtual dispatch
    // in a destructor goes no further down.
    axisrtpstreamer::OnDisconnect();
}

std::int32_t axisrtpstreamer::IsVideoEnabled()
{
    std::lock_guard<std::mutex> g(lock_);
    return sdp_.GetVideoControl()[0] && (flags_ & kFlagVideo) ? 1 : 0;
}

std::int32_t axisrtpstreamer::IsAudioEnabled()
{
    std::lock_guard<std::mutex> g(lock_);
    // Unlike video, audio may be refused in SETUP without failing the connect, so audioSetUp_
    // counts here as well.
    return sdp_.GetAudioControl()[0] && (flags_ & kFlagAudio) && audioSetUp_ ? 1 : 0;
}

std::int32_t axisrtpstreamer::RtpHeaderLength(const std::uint8_t* p, std::int32_t length)
{
    return pellworth::rtp::PacketHeaderLength(p, length);
}

std::int32_t axisrtpstreamer::AudioCodecOf(const char* rtpmap)
{
    char name[64] = {};
    int bits = 0, rate = 0;
    // Skips the payload number, then reads a name up to '-', the bits and the rate. "97
    // G726-32/8000" gives "G726", 32 and 8000, hence codec 1. "0 PCMU/8000" has no '-', so the
    // name is the whole "PCMU/8000" and gives 0, as does an empty map.
    const int n = std::sscanf(rtpmap, "%*[^ ] %63[^-]-%i/%i", name, &bits, &rate);
    const std::string audioName = n >= 1 ? name : "";
    if (audioName.empty() || audioName == "PCMU/8000" || audioName == "PCMU/8000/1")
        return 0;
    if (audioName == "PCMA/8000" || audioName == "PCMA/8000/1")
        return 5;
    if (audioName == "G726" && rate == 8000 && (bits == 24 || bits == 32))
        return bits == 24 ? 2 : 1;
    return 6;
}

// Builds a configuration record from comma-separated Base64 parameter sets: a 4-byte length, each
// set behind a start code, and one closing start code. Two sets of 10 and 4 bytes give 4 + 14 + 8
// + 4 = 30 bytes, and the length field says 30 because it counts itself.
std::vector<std::uint8_t> axisrtpstreamer::MakeH264Block(const std::string& sets)
{
    std::vector<std::uint8_t> block(4, 0);
    static constexpr std::uint8_t kStart[] = {0, 0, 0, 1};
    std::size_t pos = 0;
    int count = 0;
    while (pos <= sets.size()) {
        const auto comma = sets.find(',', pos);
        const std::string one = sets.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        if (!one.empty()) {
            const auto raw = net::MRV_Base64Decode(one);
            // The 8 bytes reserve this set's start code and the closing one, so the block never
            // passes 512 bytes. A set that does not decode or does not fit is left out and the
            // next one is tried.
            if (raw && !raw->empty() && block.size() + raw->size() + 8 <= 512) {
                block.insert(block.end(), kStart, kStart + 4);
                block.insert(block.end(), raw->begin(), raw->end());
                ++count;
            }
        }
        if (comma == std::string::npos)
            break;
        pos = comma + 1;
    }
    // Without a usable set the block stays at its 4-byte length field, which deliverVideo treats
    // as no configuration.
    if (count > 0)
        block.insert(block.end(), kStart, kStart + 4);
    const std::uint32_t total = static_cast<std::uint32_t>(block.size());
    std::memcpy(block.data(), &total, 4);
    return block;
}

std::string axisrtpstreamer::baseUrl() const
{
    const std::string p = _makepathfromurl();
    return "rtsp://" + _makehostfromurl() + (p == "/" ? path_ : p);
}

std::string axisrtpstreamer::sessionUrl() const
{
    if (contentBase_.empty())
        return baseUrl();
    // An absolute Content-Base is used as it stands, and a relative one is put behind the location
    // part of the URL. Without a Content-Base the request URL serves for the session too.
    if (contentBase_.find("://") != std::string::npos || _makelocationfromurl() == "/")
        return contentBase_;
    return _makelocationfromurl() + contentBase_;
}

void axisrtpstreamer::authorize(net::MRV_HTTPRequest& request, net::MRV_HTTPResponse* answer)
{
    // The keep-alive thread and other callers share the mode, the stored challenge and the nonce
    // count, so they take turns here.
    std::lock_guard<std::mutex> g(authLock_);
    // The first challenge fixes the scheme for the session: 0 is undecided, 2 is Digest, and any
    // other scheme is handled as Basic.
    if (authMode_ == 0 && answer) {
        std::string v = answer->GetResponseHeader("WWW-Authenticate");
        const auto first = v.find_first_not_of(' ');
        authMode_ = (first != std::string::npos && strncasecmp(v.c_str() + first, "DIGEST", 6) == 0) ? 2 : 1;
    }
    if (authMode_ == 1 || authMode_ == 0) {
        if (!user_.empty()) {
            request.SetAuthorizationType("Basic");
            request.SetAuthorization(user_.c_str(), password_.c_str());
        }
        return;
    }
    ++nonceCount_;
    char nc[16];
    std::snprintf(nc, sizeof nc, "%08i", nonceCount_);
    // Requests sent without a fresh 401 reuse the challenge kept from the last one.
    if (answer)
        challenge_ = answer->GetResponseHeader("WWW-Authenticate");
    std::string algorithm, realm, nonce, qop;
    net::getvaluefromstr(challenge_.c_str(), "algorithm", algorithm, 32, "md5", true, ',');
    net::getvaluefromstr(challenge_.c_str(), "Digest realm", realm, 128, "", true, ',');
    net::getvaluefromstr(challenge_.c_str(), "nonce", nonce, 128, "", true, ',');
    net::getvaluefromstr(challenge_.c_str(), "qop", qop, 32, "", true, ',');
    const std::string cnonce = net::digest::clientNonce();
    const std::string ha1 = net::digest::ha1(algorithm, user_, realm, password_, nonce, cnonce);
    // The digest covers the method and URI, so both must be set on the request before authorize()
    // is called, and the header has to be computed anew for each request.
    const std::string response = net::digest::response(ha1, nonce, nc, cnonce, qop, request.GetCommand(),
                                                       request.GetUri(), net::digest::md5Hex("", 0));
    std::string a = "Digest username=\"" + user_ + "\", realm=\"" + realm + "\", nonce=\"" + nonce + "\", uri=\""
        + request.GetUri() + "\"";
    // cnonce and nc belong to the qop form of Digest, so they are sent only if the challenge
    // offered a qop.
    if (!qop.empty())
        a += ", cnonce=\"" + cnonce + "\", qop=\"" + qop + "\", nc=" + nc;
    a += ", response=\"" + response + "\"";
    request.AddHeader("Authorization", a);
}

// Returns 1 once the request is sent, the reverse of SendRequest, where 0 is success. sendLock_
// keeps requests from different threads from mixing on the connection; it is taken after
// authorize() has released authLock_, so the two are not nested.
std::int32_t axisrtpstreamer::SendRequestSlot(net::MRV_HTTPRequest& request)
{
    if (authActive_)
        authorize(request, nullptr);
    const auto connection = controlConnection();
    std::lock_guard<std::mutex> g(sendLock_);
    return connection && request.SendRequest(connection.get()) == 0 ? 1 : 0;
}

std::shared_ptr<net::MRV_NetClient> axisrtpstreamer::controlConnection()
{
    std::lock_guard<std::mutex> g(connectionLock_);
    return control_connection_;
}

void axisrtpstreamer::setControlConnection(std::shared_ptr<net::MRV_NetClient> connection)
{
    std::lock_guard<std::mutex> g(connectionLock_);
    // After the swap the parameter holds the old connection, so this reference to it is dropped
    // after connectionLock_ is released.
    control_connection_.swap(connection);
}

std::int32_t axisrtpstreamer::OpenControlConnection()
{
    auto c = std::make_unique<net::MRV_TCPClient>();
    // 554 is the standard RTSP port. The new connection is published only after it has connected,
    // so a failure leaves control_connection_ unchanged.
    if (c->Connect(host_.c_str(), port_ ? port_ : 554, timeout_, nullptr) != 0)
        return 0;
    setControlConnection(std::move(c));
    return 1;
}

// Takes an unwanted body off the connection; bytes left there would be read as the start of the
// next response. It gives up quietly when the peer closes or fails early.
void axisrtpstreamer::skipBody(net::MRV_HTTPResponse& response)
{
    int left = response.GetResponseHeaderInt("Content-Length");
    char buf[1024];
    while (left > 0) {
        const int n = response.ReceiveData(buf, left < 1024 ? left : 1024);
        if (n < 1)
            return;
        left -= n;
    }
}

// Sends a request and reads its response, answering one 401 with credentials. A return of 1 only
// means that a response arrived: a second 401 is returned like any other status, so callers have
// to check it.
std::int32_t axisrtpstreamer::exchange(net::MRV_HTTPRequest& request, net::MRV_HTTPResponse& response)
{
    const auto connection = controlConnection();
    if (!connection)
        return 0;
    for (;;) {
        if (!SendRequestSlot(request))
            return 0;
        if (response.ReceiveResponse(connection.get()) != 0)
            return 0;
        if (response.GetStatus() == 401 && !authRetried_) {
            skipBody(response);
            authActive_ = authRetried_ = 1;
            authorize(request, &response);
            // The repeated request is a new one to the server and takes its own sequence number.
            request.AddHeader("CSeq", static_cast<std::int32_t>(nextCSeq()));
            continue;
        }
        authRetried_ = 0;
        return 1;
    }
}

std::int32_t axisrtpstreamer::OnConnect()
{
    // The keep-alive thread of an earlier session uses the session id and sequence number reset
    // below, so it has to be gone first.
    OnDisconnect();
    std::lock_guard<std::mutex> connectGuard(connectLock_);
    authActive_ = authRetried_ = 0;
    authMode_ = 0;
    nonceCount_ = -1;
    contentBase_.clear();
    session_.clear();
    cseq_ = 1;
    videoSetUp_ = audioSetUp_ = false;
    // The starting values are wide apart the wrong way round, so the first channel pair in setup()
    // sets the lower bound: 0 and 1 give the range 0 to 1.
    lowChannel_ = 16777215;
    highChannel_ = 0;
    cameraAddress_ = ResolveDotted(host_);
    if (!OpenControlConnection())
        return 0;
    // Held to the end: the answers below read their bodies through it while
    // a Disconnect from another thread may drop the client's reference.
    const auto connection = controlConnection();
    if (!connection)
        return 0;
    request_.Reset();
    request_.SetVersion("RTSP/1.0");
    paramBlock_.assign(4, 0);

    static constexpr struct { const char* hint; std::int32_t codec; } kHints[] = {
        {"forcecodec=h264", 31}, {"forcecodec=mjpeg", 28}, {"forcecodec=mpeg2", 43}};
    for (const auto& h : kHints) {
        const auto pos = path_.find(h.hint);
        if (pos != std::string::npos) {
            // Drops the separator before the hint and all that follows:
            // "/media?a=1&forcecodec=h264" becomes "/media?a=1".
            path_.resize(pos > 0 ? pos - 1 : 0);
            props_.vcodec = h.codec;
            break;
        }
    }

    net::MRV_HTTPResponse response;
    request_.SetCommand("OPTIONS");
    request_.SetUri(baseUrl());
    request_.AddHeader("CSeq", static_cast<std::int32_t>(nextCSeq()));
    request_.AddHeader("User-Agent", kUserAgent);
    if (!exchange(request_, response))
        return 0;
    skipBody(response);
    // Used for keep-alive when the camera lists it; otherwise keepAliveMethod_ keeps its value.
    if (response.GetResponseHeader("Public").find("GET_PARAMETER") != std::string::npos)
        keepAliveMethod_ = "GET_PARAMETER";

    request_.AddHeader("Accept", "application/sdp");
    request_.SetCommand("DESCRIBE");
    request_.AddHeader("CSeq", static_cast<std::int32_t>(nextCSeq()));
    if (!exchange(request_, response))
        return 0;
    description_.clear();
    if (response.GetStatus() == 200) {
        int left = response.GetResponseHeaderInt("Content-length");
        // The length comes from the peer, so it is limited to 1 MiB before memory is allocated for
        // it.
        if (left > 1 << 20)
            return 0;
        description_.resize(static_cast<std::size_t>(left > 0 ? left : 0));
        std::size_t got = 0;
        while (left > 0) {
            const int n = response.ReceiveData(description_.data() + got, left);
            // A description that breaks off fails the connect instead of being parsed in part.
            if (n < 1)
                return 0;
            got += static_cast<std::size_t>(n);
            left -= n;
        }
        contentBase_ = response.GetResponseHeader("Content-Base");
    } else {
        skipBody(response);
    }
    // A status other than 200 ends here too, since it leaves the description empty.
    if (description_.empty())
        return 0;
    request_.AddHeader("Accept", "");
    {
        // IsVideoEnabled and IsAudioEnabled read sdp_ under the same lock.
        std::lock_guard<std::mutex> g(lock_);
        sdp_.LoadSDP(description_.data(), static_cast<std::int32_t>(description_.size()));
    }

    // Codecs from the description.
    const char* amap = sdp_.GetAudioFormat();
    char aname[64] = {};
    int abits = 0, arate = 0;
    const int an = std::sscanf(amap, "%*[^ ] %63[^-]-%i/%i", aname, &abits, &arate);
    props_.acodec = AudioCodecOf(amap);
    // AudioCodecOf returns 0 for an empty map, so a description with neither audio control nor
    // format has to be set to 6 here.
    if (!sdp_.GetAudioControl()[0] && !amap[0])
        props_.acodec = 6;
    props_.aclock = an == 3 ? arate : 8000;
    // Covers maps without the "name-bits/rate" form. "97 mpeg4-generic/16000/1" stops matching
    // after "mpeg4", so the rate is read behind the first slash: 16000. A rate of zero or one that
    // is not a number becomes 8000.
    if (const char* slash = std::strchr(amap, '/'); an < 3 && slash)
        props_.aclock = std::atoi(slash + 1) > 0 ? std::atoi(slash + 1) : 8000;
    props_.apayload = sdp_.GetAudioPayloadType();
    props_.vpayload = sdp_.GetVideoPayloadType();
    const std::string vmap = sdp_.GetVideoFormat();
    const auto names = [&vmap](const char* upper, const char* lower) {
        return vmap.find(upper) != std::string::npos || vmap.find(lower) != std::string::npos;
    };
    // The first match wins. An empty map counts as JPEG (28), since SDP may omit the rtpmap of a
    // static payload type; a name that matches nothing becomes 29.
    if (names("H264", "h264"))
        props_.vcodec = 31;
    else if (names("H265", "h265"))
        props_.vcodec = kCodecH265;
    else if (names("H263", "h263"))
        props_.vcodec = 30; // "H263-1998", "H263-2000" and the static "H263"
    else if (vmap.find("MPV") != std::string::npos)
        props_.vcodec = 43;
    else if (vmap.empty() || vmap.find("JPEG") != std::string::npos || vmap.find("jpeg") != std::string::npos)
        props_.vcodec = 28;
    else
        props_.vcodec = 29;
    const auto slash = vmap.find('/');
    // "96 H264/90000" gives 90000, which is also the value used when the map has no slash.
    props_.vclock = slash == std::string::npos ? 90000 : std::atoi(vmap.c_str() + slash + 1);

    if (props_.vcodec == 31 && sdp_.GetVideoPropsPrmsSet()[0]) {
        paramBlock_ = MakeH264Block(sdp_.GetVideoPropsPrmsSet());
    } else if (props_.vcodec == kCodecH265 && sdp_.GetVideoH265Sets()[0]) {
        paramBlock_ = MakeH264Block(sdp_.GetVideoH265Sets());
    } else if (props_.vcodec == 29 && sdp_.GetConfigFrame()[0]) {
        const std::string hex = sdp_.GetConfigFrame();
        std::vector<std::uint8_t> block(4, 0);
        // Turns the hex text into bytes, so "000001B0" adds 4. An odd last digit is ignored, text
        // that is not hex ends the loop with the bytes read so far, and 512 bytes is the limit
        // with the length field included.
        for (std::size_t i = 0; i + 1 < hex.size() && block.size() < 512; i += 2) {
            unsigned v = 0;
            if (std::sscanf(hex.c_str() + i, "%2X", &v) != 1)
                break;
            block.push_back(static_cast<std::uint8_t>(v));
        }
        // This length leaves out its own 4 bytes, unlike the one MakeH264Block writes.
        const std::uint32_t pairs = static_cast<std::uint32_t>(block.size() - 4);
        std::memcpy(block.data(), &pairs, 4);
        paramBlock_ = block;
    }

    // The tracks the caller asked for are set up whether or not their sinks
    // are there yet: a parser binds itself once the stream is known.
    const bool wantVideo = (flags_ & kFlagVideo) && sdp_.GetVideoControl()[0];
    const bool wantAudio = (flags_ & kFlagAudio) && sdp_.GetAudioControl()[0];
    if (wantVideo) {
        // A failed video track fails the whole connect, whereas audio below may fail.
        if (!setup(true, sdp_.GetVideoControl(), 0))
            return 0;
        videoSetUp_ = true;
    }
    if (wantAudio) {
        // A camera that refuses the audio track still streams its video.
        audioSetUp_ = setup(false, sdp_.GetAudioControl(), 2) != 0;
        if (!audioSetUp_) {
            // -1 marks the audio channel pair as unused.
            channels_[2] = channels_[3] = -1;
            std::lock_guard<std::mutex> g(connectionLock_);
            audioConn_.reset();
        }
    } else {
        channels_[2] = channels_[3] = -1;
    }
    if (!videoSetUp_ && !audioSetUp_)
        return 0;
    // From here on OnDisconnect sends a TEARDOWN.
    sessionOpen_ = true;
    return 1;
}

std::int32_t axisrtpstreamer::setup(bool video, const std::string& control, std::int32_t channelBase)
{
    // Picks an even port from 20000 to 65000, because RTP takes the even port and RTCP the next
    // one. A random value of 0 gives 20000 and the largest gives 20000 + 2 * 22500 = 65000.
    std::uint32_t port = 20000 + 2 * static_cast<std::uint32_t>(22500.0 * random32() / 4294967295.0);
    std::string url = sessionUrl();
    if (url.empty() || url.back() != '/')
        url += '/';
    // An absolute control URL replaces the session URL; a relative one such as "trackID=1" is
    // added after exactly one slash.
    if (control.find("//") != std::string::npos)
        url = control;
    else
        url += control;

    std::unique_ptr<net::MRV_UDPClient> udp;
    std::string transport = "RTP/AVP";
    char buf[96];
    if (udpTransport_) {
        udp = std::make_unique<net::MRV_UDPClient>();
        if (cameraAddress_.empty())
            return 0;
        for (int tries = 0;; ++tries) {
            const int rc = udp->Connect(cameraAddress_.c_str(), static_cast<std::int32_t>(port), timeout_, nullptr);
            if (rc == 0)
                break;
            // Only result -3 moves on to the next even port, wrapping to 20000 after 65000; any
            // other failure ends the setup at once.
            if (rc != -3 || tries > 1000)
                return 0;
            port += 2;
            if (port > 65000)
                port = 20000;
        }
        if (multicast_) {
            // For multicast the socket only served to find a port. It is connected again below, to
            // the group and port named in the response.
            udp->Disconnect();
            std::snprintf(buf, sizeof buf, ";multicast;client_port=%u-%u", port, port + 1);
        } else {
            udp->SetSourceFilter(cameraAddress_.c_str());
            std::snprintf(buf, sizeof buf, ";unicast;client_port=%u-%u", port, port + 1);
        }
    } else {
        std::snprintf(buf, sizeof buf, "/TCP;unicast;interleaved=%d-%d", channelBase, channelBase + 1);
    }
    transport += buf;

    net::MRV_HTTPRequest req("RTSP/1.0");
    req.SetCommand("SETUP");
    req.SetUri(url);
    req.AddHeader("CSeq", static_cast<std::int32_t>(nextCSeq()));
    req.AddHeader("User-Agent", kUserAgent);
    // The first SETUP has no session id yet; the second sends the one it received, so both tracks
    // belong to one session.
    if (!session_.empty())
        req.AddHeader("Session", session_);
    req.AddHeader("Transport", transport);
    const auto connection = controlConnection();
    if (!connection)
        return 0;
    net::MRV_HTTPResponse resp;
    for (;;) {
        if (!SendRequestSlot(req)) {
            ilog_info("Bad setup request");
            return 0;
        }
        if (resp.ReceiveResponse(connection.get()) != 0) {
            ilog_info("Bad setup response");
            return 0;
        }
        if (resp.GetStatus() == 401 && !authRetried_) {
            skipBody(resp);
            authActive_ = authRetried_ = 1;
            authorize(req, &resp);
            req.AddHeader("CSeq", static_cast<std::int32_t>(nextCSeq()));
            continue;
        }
        break;
    }
    authRetried_ = 0;
    // The body is read before the status is judged, so the connection can still be used after a
    // refused audio track.
    skipBody(resp);
    if (resp.GetStatus() != 200) {
        ilog_info("Setup response code %i", resp.GetStatus());
        return 0;
    }
    if (session_.empty()) {
        char s[64] = {};
        int t = 0;
        const std::string value = resp.GetResponseHeader("session");
        // "12345678;timeout=60" gives the id "12345678" and 60. Without a timeout n is 1 and
        // sessionTimeout_ keeps its value.
        const int n = std::sscanf(value.c_str(), "%63[^;\r\n]%*[;\r\n]%*[ Tt]imeout=%d", s, &t);
        if (n < 1) {
            ilog_info("No Session in Response");
            return 0;
        }
        session_ = s;
        if (n == 2 && t > 0)
            sessionTimeout_ = t;
    }
    const std::string tr = resp.GetResponseHeader("transport");
    if (tr.empty()) {
        ilog_info("No Transport in Response");
        return 0;
    }
    if (!udpTransport_) {
        std::string il;
        int a = 0, b = 0;
        // The camera may assign other channels than those requested, so the numbers from its
        // response are the ones stored.
        if (!transportItem(tr, "interleaved", il) || std::sscanf(il.c_str(), "%d-%d", &a, &b) != 2) {
            ilog_info("No TunnelID in Response");
            return 0;
        }
        channels_[channelBase] = a;
        channels_[channelBase + 1] = b;
        lowChannel_ = std::min({lowChannel_, a, b});
        highChannel_ = std::max({highChannel_, a, b});
    } else if (multicast_) {
        std::string portText, destination;
        const int mport = transportItem(tr, "port", portText) ? std::atoi(portText.c_str()) : 0;
        if (mport == 0) {
            ilog_info("No Port in Response");
            return 0;
        }
        if (!transportItem(tr, "destination", destination)) {
            ilog_info("No destination in Response");
            return 0;
        }
        mrv::platform::Registry registry;
        const std::uint32_t igmp = registry.readDword(mrv::platform::kMediaKey, "IGMPMode", 0);
        udp->SetSourceFilter(cameraAddress_.c_str());
        if (udp->Connect(destination.c_str(), mport, timeout_, igmp ? cameraAddress_.c_str() : nullptr) != 0)
            return 0;
    }
    // With interleaved transport udp is null and no connection is stored, so StartReceivers starts
    // no thread for the track. The lock is needed because OnDisconnect may touch these pointers
    // from another thread.
    if (udp) {
        std::lock_guard<std::mutex> g(connectionLock_);
        (video ? videoConn_ : audioConn_) = std::move(udp);
    }
    ilog_info("\n***%i,%i***", multicast_, udpTransport_);
    return 1;
}

std::int32_t axisrtpstreamer::singleRequest(const char* command, bool wait)
{
    net::MRV_HTTPRequest req("RTSP/1.0");
    req.SetCommand(command);
    req.SetUri(sessionUrl());
    if (std::strcmp(command, "PLAY") == 0)
        req.AddHeader("Range", "npt=0.000-");
    req.AddHeader("CSeq", static_cast<std::int32_t>(nextCSeq()));
    req.AddHeader("Session", session_);
    req.AddHeader("User-Agent", kUserAgent);
    // Without waiting, 1 means only that the request was sent; its response is not read here.
    if (!wait)
        return SendRequestSlot(req);
    net::MRV_HTTPResponse resp;
    if (!exchange(req, resp))
        return 0;
    skipBody(resp);
    return resp.GetStatus() == 200 ? 1 : 0;
}

std::int32_t axisrtpstreamer::OnStart()
{
    if (singleRequest("PLAY", false)) {
        keepAliveThread_ = std::thread([this] { keepAliveLoop(); });
        return StartReceivers();
    }
    // The other report() calls are made under lock_ too.
    std::lock_guard<std::mutex> g(lock_);
    if (audioSetUp_)
        report(kEventError, kChannelAudio);
    if (videoSetUp_)
        report(kEventError, kChannelVideo);
    return 0; // the stream did not start: say so
}

void axisrtpstreamer::SendKeepAlive()
{
    // With UDP the control connection carries only RTSP, so the response is read right away. With
    // interleaved transport media data shares that connection, so no response is read here.
    singleRequest(keepAliveMethod_.c_str(), udpTransport_ != 0);
}

void axisrtpstreamer::keepAliveLoop()
{
    // RTSP gives the timeout in seconds and the wait is in milliseconds. A timeout of 60 puts the
    // first keep-alive after 30 s, half the timeout, and later ones 45 s apart.
    int wait = sessionTimeout_ * 500;
    while (!stop_.wait(wait)) {
        SendKeepAlive();
        wait = sessionTimeout_ * 750;
    }
}

std::int32_t axisrtpstreamer::StartReceivers()
{
    if (videoConn_)
        videoThread_ = std::thread([this] { udpReceiver(true); });
    if (audioConn_)
        audioThread_ = std::thread([this] { udpReceiver(false); });
    return 1;
}

void axisrtpstreamer::StopReceivers()
{
    // stop_ wakes only the keep-alive loop. The receive threads do not wait on it, so OnDisconnect
    // has to disconnect their sockets before calling this.
    stop_.set();
    if (videoThread_.joinable())
        videoThread_.join();
    if (audioThread_.joinable())
        audioThread_.join();
    if (keepAliveThread_.joinable())
        keepAliveThread_.join();
    // Left set, it would end the keep-alive loop of the next session at its first wait.
    stop_.reset();
}

std::int32_t axisrtpstreamer::deliverVideo(std::uint8_t* packet, std::int32_t length, DrevantaSink sink, void* user)
{
    const std::int32_t header = RtpHeaderLength(packet, length);
    const std::int32_t payload = length < 12 ? 0 : length - header;
    // One call form for every codec: (second, RTP packet, payload bytes after
    // the RTP header). The second argument is the codec's configuration
    // record where it has one, else the payload inside the packet for sinks
    // that want it; the RTP parsers find the payload in the packet themselves.
    void* second;
    if (props_.vcodec == 31 || props_.vcodec == 29 || props_.vcodec == kCodecH265)
        second = paramBlock_.size() > 4 ? paramBlock_.data() : nullptr;
    else
        second = packet + header;
    return sink(user, second, packet, payload);
}

std::int32_t axisrtpstreamer::deliverAudio(std::uint8_t* packet, std::int32_t length, DrevantaSink sink, void* user)
{
    const std::int32_t header = RtpHeaderLength(packet, length);
    const std::int32_t payload = length < 12 ? 0 : length - header;
    // Audio sinks get the whole packet second and the payload third, while video sinks get the
    // packet third.
    return sink(user, packet, packet + header, payload);
}

void axisrtpstreamer::udpReceiver(bool video)
{
    // A higher priority within the normal scheduling class (never a
    // real-time one, which a busy receiver could use to starve the machine);
    // without the privilege the stream runs at the normal priority.
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), -10) != 0)
        mrv::log::ilog_win32apierror(errno, 1);
    // The plain pointer stays valid for the whole loop, because OnDisconnect joins this thread
    // before it destroys the connection.
    net::MRV_UDPClient* conn = video ? videoConn_.get() : audioConn_.get();
    const std::int32_t channel = video ? kChannelVideo : kChannelAudio;
    {
        std::lock_guard<std::mutex> g(lock_);
        report(kEventStarted, channel);
    }
    std::vector<std::uint8_t> buffer(video ? 16384 : 8192);
    std::int32_t event = kEventStopped;
    for (;;) {
        const int n = conn->receive(buffer.data(), static_cast<std::int32_t>(buffer.size()));
        // The state is tested before the negative result, so a receive that fails on a
        // disconnected socket counts as a normal stop.
        if (n == 0 || conn->GetState() == 0)
            break;
        if (n < 0) {
            event = kEventError;
            // Clearing this keeps OnDisconnect from sending a TEARDOWN for a session that has
            // failed.
            sessionOpen_ = false;
            break;
        }
        DrevantaSink sink;
        void* user;
        {
            // The sink is copied under the lock but called after its release, so a slow sink does
            // not block other users of lock_. A sink replaced in between may therefore still get
            // this one packet.
            std::lock_guard<std::mutex> g(lock_);
            sink = video ? videoSink_ : audioSink_;
            user = video ? videoUser_ : audioUser_;
        }
        if ((video ? deliverVideo(buffer.data(), n, sink, user) : deliverAudio(buffer.data(), n, sink, user)) != 0) {
            event = kEventError;
            sessionOpen_ = false;
            break;
        }
    }
    // An error that shows up while the streamer is stopping is reported as a normal stop.
    if (stop_.isSet() && event == kEventError)
        event = kEventStopped;
    std::lock_guard<std::mutex> g(lock_);
    report(event, channel);
}

void axisrtpstreamer::OnDisconnect()
{
    // Calls from several threads run one after another, and a later one finds the connections
    // already released.
    std::lock_guard<std::mutex> serial(disconnectLock_);
    const auto control = controlConnection();
    if (control) {
        // TEARDOWN needs the control connection, so it goes out before the Disconnect, and its
        // response is not awaited.
        if (sessionOpen_)
            singleRequest("TEARDOWN", false);
        control->Disconnect();
    }
    {
        std::lock_guard<std::mutex> g(connectionLock_);
        // The UDP sockets are disconnected but not yet destroyed, since the receive threads still
        // use them until StopReceivers has joined them.
        if (videoConn_)
            videoConn_->Disconnect();
        if (audioConn_)
            audioConn_->Disconnect();
    }
    StopReceivers();
    // The connections are moved into locals under the lock and destroyed when the function
    // returns, after connectionLock_ has been released. Another thread that holds the control
    // connection keeps it alive beyond that.
    std::shared_ptr<net::MRV_NetClient> released;
    std::unique_ptr<net::MRV_UDPClient> video, audio;
    {
        std::lock_guard<std::mutex> g(connectionLock_);
        released.swap(control_connection_);
        video.swap(videoConn_);
        audio.swap(audioConn_);
    }
    description_.clear();
    sessionOpen_ = false;
}

} // namespace mrv::drevanta
