#include "mrv/drevanta/MRV_VIVOTEK.h"

#include "mrv/url/Url.h"

#include "mrv/drevanta/StreamIo.h"
#include "mrv/net/Base64.h"
#include "mrv/net/MRV_HTTPResponse.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <strings.h>
#include <sys/random.h>

namespace mrv::drevanta {

namespace {

constexpr std::int32_t kKeepAliveMs = 30000;
constexpr std::int32_t kMaxRequest = 253;
constexpr std::int32_t kMaxPacket = 10005;


std::string randomCookie()
{
    unsigned char bytes[11] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        std::random_device rd;
        for (auto& b : bytes)
            b = static_cast<unsigned char>(rd());
    }
    char text[23] = {};
    for (int i = 0; i < 11; ++i)
        std::snprintf(text + 2 * i, 3, "%02X", bytes[i]);
    return text;
}

} // namespace

MRV_VIVOTEK::MRV_VIVOTEK()
{
    props_.streamkind = 21;
    props_.vcodec = 28;
}

MRV_VIVOTEK::~MRV_VIVOTEK()
{
    MRV_VIVOTEK::OnDisconnect();
}

std::int32_t MRV_VIVOTEK::IsAudioEnabled()
{
    return delegating_ ? inner_.IsAudioEnabled() : 0;
}

std::int32_t MRV_VIVOTEK::IsVideoEnabled()
{
    return delegating_ ? inner_.IsVideoEnabled() : 1;
}

std::string MRV_VIVOTEK::RequestText(const std::string& command,
                                     const std::vector<std::pair<std::string, std::string>>& headers)
{
    net::MRV_HTTPRequest r("VCM/1.0");
    r.SetCommand(command);
    r.SetUri("");
    for (const auto& [name, value] : headers)
        r.AddHeader(name, value);
    return r.Serialize();
}

std::string MRV_VIVOTEK::FrameRequest(const std::string& text)
{
    const std::string encoded = net::MRV_Base64Encode(text);
    std::string out;
    out += static_cast<char>((encoded.size() >> 8) & 0xFF);
    out += static_cast<char>(encoded.size() & 0xFF);
    return out + encoded;
}

std::int32_t MRV_VIVOTEK::ReplyStatus(const std::string& message)
{
    int status = 0;
    if (std::sscanf(message.c_str(), "%*[^ ] %*[^ ] %i", &status) != 1)
        return 0;
    return status;
}

std::int32_t MRV_VIVOTEK::PayloadOffset(std::uint8_t typeByte, const std::uint8_t* body, std::int32_t bodyLength)
{
    std::int32_t offset = 0;
    if ((typeByte & 0x0F) <= 1) {
        if (bodyLength < 20)
            return -1;
        offset = 20 + 4 * body[19];
    }
    return offset > bodyLength ? -1 : offset;
}

std::int32_t MRV_VIVOTEK::OnConnect()
{
    OnDisconnect();
    started_ = openDone_ = false;
    if (strncasecmp(path_.c_str(), "/downstream.cgi", 15) != 0)
        return connectDelegated();
    return connectTunnel();
}

std::int32_t MRV_VIVOTEK::connectDelegated()
{
    delegating_ = true;
    // The sinks and stream control the caller set before Connect reach the
    // inner client too; forwarding clears its relay and proxy, so they are
    // copied afterwards.
    {
        std::lock_guard<std::mutex> g(lock_);
        forwardCallbacks(inner_);
    }
    inner_.SetDispatcher(relays_.c_str(), relayBrand_);
    inner_.SetHTTPProxy(proxy_.c_str());
    inner_.SetBrand(brand_);
    const std::int32_t rc = connectInner(inner_);
    inner_.GetProperties(&props_);
    return rc;
}

int MRV_VIVOTEK::openChannel(net::MRV_TCPClient& connection, net::MRV_HTTPRequest& request,
                             net::MRV_HTTPResponse& answer)
{
    if (connection.Connect(host_.c_str(), port_, timeout_, nullptr) != 0)
        return -1;
    if (authorize_) {
        request.SetAuthorizationType(challenge_.c_str());
        request.SetAuthorization(user_.c_str(), password_.c_str());
    }
    if (request.SendRequest(&connection) != 0 || answer.ReceiveResponse(&connection) != 0)
        return -1;
    if (answer.GetStatus() == 401 && !authorize_ && !user_.empty()) {
        // The login goes out only once the camera has asked for it.
        authorize_ = true;
        challenge_ = answer.GetResponseHeader("WWW-Authenticate");
        connection.Disconnect();
        return openChannel(connection, request, answer);
    }
    return answer.GetStatus();
}

std::int32_t MRV_VIVOTEK::connectTunnel()
{
    delegating_ = false;
    authorize_ = false;
    challenge_.clear();
    vfmt_.clear();
    _get_uri_param(path_, "VFMT", vfmt_);
    if (vfmt_.size() > 31)
        vfmt_.resize(31);
    props_.streamkind = 21;
    props_.vcodec = strcasecmp(vfmt_.c_str(), "MPEG4") == 0 ? 29 : 28;
    cookie_ = randomCookie();
    sequence_ = 1;
    if (port_ == 0)
        port_ = 80;

    // Control-down: the camera's messages arrive in this answer's body.
    net::MRV_HTTPRequest get;
    get.SetCommand("GET");
    get.SetUri("/cgi-bin/control.cgi");
    get.AddHeader("Host", hostHeader());
    get.AddHeader("x-sessioncookie", cookie_);
    get.AddHeader("Accept", "application/x-vvtk-tunnelled");
    get.AddHeader("Pragma", "no-cache");
    get.AddHeader("Cache-control", "no-cache");
    net::MRV_HTTPResponse answer;
    if (openChannel(down_, get, answer) != 200)
        return 0;
    channelId_ = answer.GetResponseHeaderInt("SID");

    // Control-up: a POST whose body carries the requests; no answer comes.
    net::MRV_HTTPRequest post;
    post.SetCommand("POST");
    post.SetUri("/cgi-bin/control.cgi");
    post.AddHeader("Host", hostHeader());
    post.AddHeader("x-sessioncookie", cookie_);
    post.AddHeader("Pragma", "no-cache");
    post.AddHeader("Cache-control", "no-cache");
    post.AddHeader("Content-Type", "application/x-vvtk-tunnelled");
    post.AddHeader("Content-Length", "32767");
    post.AddHeader("Expires", "Sun, 9 Jan 1972 00:00:00 GMT");
    if (authorize_) {
        post.SetAuthorizationType(challenge_.c_str());
        post.SetAuthorization(user_.c_str(), password_.c_str());
    }
    if (up_.Connect(host_.c_str(), port_, timeout_, nullptr) != 0 || post.SendRequest(&up_) != 0)
        return 0;

    std::string message;
    if (!readMessage(message, 32) || strncasecmp(message.c_str(), "OPEN VCM/1.0", 12) != 0)
        return 0;
    openDone_ = true;

    if (!sendVcm("SETUP", {{"CSeq", std::to_string(sequence_.load())},
                           {"ChDir", "downstream"},
                           {"Accept", props_.vcodec == 28 ? "video/jpeg" : "video/mp4v"},
                           {"ChNo", "vonly"},
                           {"Transport", "HTTP"}}))
        return 0;
    if (!readMessage(message, 255) || ReplyStatus(message) != 200)
        return 0;

    char uri[64];
    std::snprintf(uri, sizeof uri, "/cgi-bin/downstream.cgi?SID=%i", channelId_);
    net::MRV_HTTPRequest video;
    video.SetCommand("GET");
    video.SetUri(uri);
    video.AddHeader("Accept", "*/*");
    net::MRV_HTTPResponse videoAnswer;
    if (openChannel(stream_, video, videoAnswer) != 200)
        return 0;

    if (!readMessage(message, 255) || ReplyStatus(message) != 200)
        return 0;
    const auto lineEnd = message.find("\r\n");
    const std::string rest = lineEnd == std::string::npos ? std::string() : message.substr(lineEnd + 2);
    if (rest.find("Session:") == std::string::npos)
        return 0;
    sessionId_ = mrv::url::leadingInt(std::string_view(rest).substr(rest.find(':') + 1)).value_or(0);
    return 1;
}

bool MRV_VIVOTEK::sendVcm(const std::string& command, const std::vector<std::pair<std::string, std::string>>& headers)
{
    const std::string text = RequestText(command, headers);
    if (static_cast<std::int32_t>(text.size()) > kMaxRequest)
        return false;
    const std::string wire = FrameRequest(text);
    std::lock_guard<std::mutex> g(sendLock_);
    std::size_t sent = 0;
    while (sent < wire.size()) {
        const int n = up_.send(wire.data() + sent, static_cast<std::int32_t>(wire.size() - sent));
        if (n < 1)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    ++sequence_;
    return true;
}

bool MRV_VIVOTEK::readMessage(std::string& text, std::int32_t space)
{
    std::uint8_t size[2];
    if (ReadExact(down_, size, 2) != 2)
        return false;
    const std::int32_t length = (size[0] << 8) | size[1];
    if (length < 2 || length > space)
        return false;
    std::string bytes(static_cast<std::size_t>(length), '\0');
    if (ReadExact(down_, bytes.data(), length) != length || bytes[bytes.size() - 2] != '\r')
        return false;
    text = bytes.substr(0, bytes.size() - 2);
    return true;
}

std::int32_t MRV_VIVOTEK::OnStart()
{
    if (delegating_)
        return inner_.Start();
    if (!sendVcm("START_STREAM",
                 {{"CSeq", std::to_string(sequence_.load())}, {"ChDir", "downstream"}, {"Session", std::to_string(sessionId_)}}))
        return 0;
    std::string reply;
    if (!readMessage(reply, 255) || ReplyStatus(reply) != 200)
        return 0;
    started_ = true;
    streamEnded_ = false;
    try {
        streamThread_ = std::thread([this] { downstream(); });
        stop_.wait(100);
        keepAliveThread_ = std::thread([this] { keepAlive(); });
    } catch (...) {
        return 0;
    }
    return 1;
}

void MRV_VIVOTEK::downstream()
{
    {
        std::lock_guard<std::mutex> g(lock_);
        report(kEventStarted, kChannelVideo);
    }
    std::vector<std::uint8_t> packet;
    int last = 0;
    while (!stop_.isSet()) {
        std::uint8_t header[5];
        // TCP keeps no packet boundaries: the header is read until whole.
        last = ReadExact(stream_, header, 5);
        if (last != 5 || (header[4] >> 4) != 2)
            break;
        const std::int32_t length = (header[0] << 8) | header[1];
        if (length < 5 || length > kMaxPacket)
            break;
        const std::int32_t body = length - 5;
        if (packet.size() < static_cast<std::size_t>(body))
            packet.resize(static_cast<std::size_t>(body));
        if (body > 0) {
            last = ReadExact(stream_, packet.data(), body);
            if (last != body)
                break;
        }
        const std::int32_t offset = PayloadOffset(header[4], packet.data(), body);
        if (offset >= 0 && offset < body) {
            const auto [sink, user] = currentVideoSink();
            sink(user, nullptr, packet.data() + offset, body - offset);
        }
        last = 0;
    }
    streamEnded_ = true;
    std::int32_t event;
    if (last == -101)
        event = kEventStopped;
    else if (last == -102)
        event = kEventRemoteStopped;
    else
        event = stop_.isSet() ? kEventStopped : kEventError;
    std::lock_guard<std::mutex> g(lock_);
    report(event, kChannelVideo);
}

void MRV_VIVOTEK::keepAlive()
{
    while (!stop_.wait(kKeepAliveMs) && !streamEnded_)
        sendVcm("KEEP_ALIVE", {});
}

void MRV_VIVOTEK::OnCallBackChange()
{
    if (delegating_)
        forwardCallbacks(inner_);
}

void MRV_VIVOTEK::OnDisconnect()
{
    if (delegating_) {
        inner_.Disconnect();
        return;
    }
    stream_.Disconnect();
    stop_.set();
    if (keepAliveThread_.joinable())
        keepAliveThread_.join();
    if (streamThread_.joinable())
        streamThread_.join();
    // Both threads are gone: the control-up connection is ours alone.
    if (started_)
        sendVcm("STOP_STREAM",
                {{"CSeq", std::to_string(sequence_.load())}, {"ChDir", "downstream"}, {"Session", std::to_string(sessionId_)}});
    if (openDone_)
        sendVcm("CLOSE", {});
    started_ = openDone_ = false;
    down_.Disconnect();
    up_.Disconnect();
    stop_.reset();
}

} // namespace mrv::drevanta
