#include "mrv/drevanta/PelcoJPEG.h"

#include "mrv/drevanta/StreamIo.h"
#include "mrv/log/mrvlog.h"
#include "mrv/net/MRV_HTTPResponse.h"
#include "mrv/url/Url.h"

#include <chrono>
#include <cstdlib>
#include <strings.h>

namespace mrv::drevanta {
namespace {

constexpr std::int32_t kMaxChunk = 102400;
constexpr std::size_t kMaxCookie = 254;

// The value of the first "Set-Cookie: <name>..." line of a header, from the
// cookie's name up to its first ";" (at most 254 characters); empty when the
// header has none.
std::string cookieOf(const std::string& header, const std::string& name)
{
    const std::string marker = "\nSet-Cookie: " + name;
    const auto at = header.find(marker);
    if (at == std::string::npos)
        return {};
    const auto from = at + 13;
    const auto end = header.find_first_of(";\r\n", from);
    return header.substr(from, std::min(end - from, kMaxCookie));
}

} // namespace

PelcoJPEG::PelcoJPEG()
{
    props_.streamkind = 21;
    props_.vcodec = 28;
}

PelcoJPEG::~PelcoJPEG()
{
    PelcoJPEG::OnDisconnect();
}

std::int32_t PelcoJPEG::OnConnect()
{
    OnDisconnect();
    videoRunning_ = 0;
    sessionCookie_.clear();
    tokenCookie_.clear();
    if (!(flags_ & kFlagVideo))
        return 1;
    if (connection_.Connect(host_.c_str(), port_ ? port_ : 80, timeout_, nullptr) != 0)
        return 0;
    videoRunning_ = 1;
    if (!login()) {
        mrv::log::ilog_info("Pelco login refused by %s", host_.c_str());
        connection_.Disconnect();
        videoRunning_ = 0;
        return 0;
    }
    try {
        thread_ = std::thread([this] { receiveLoop(); });
    } catch (...) {
        videoRunning_ = 0;
        return 0;
    }
    return 1;
}

bool PelcoJPEG::login()
{
    login_.Reset();
    login_.SetVersion("HTTP/1.1");
    login_.SetCommand("POST");
    login_.SetUri("/content/login.php");
    login_.AddHeader("Accept", "*/*");
    login_.AddHeader("Host", hostHeader());
    login_.AddHeader("Content-Type", "application/x-www-form-urlencoded");
    login_.AddHeader("Connection", "Keep-Alive");
    // A form body: the login is encoded, so that "&" or "=" in a password
    // stays part of it.
    const std::string body = "username=" + url::encode(user_.substr(0, 127)) + "&password=" + url::encode(password_.substr(0, 127));
    login_.SetContent(body.data(), static_cast<std::int32_t>(body.size()));
    net::MRV_HTTPResponse answer;
    if (login_.SendRequest(&connection_) != 0 || answer.ReceiveResponse(&connection_) != 0)
        return false;
    if (answer.GetStatus() == 404)
        return true; // a camera without login
    if (answer.GetStatus() != 302)
        return false;
    const std::string header = answer.HeaderText();
    tokenCookie_ = cookieOf(header, "authos-token");
    sessionCookie_ = cookieOf(header, "PHPSESSID");
    std::string skipped;
    ReadBody(connection_, answer.GetResponseHeaderInt("content-length"), skipped);
    return !sessionCookie_.empty();
}

void PelcoJPEG::receiveLoop()
{
    net::MRV_HTTPRequest request;
    request.SetVersion("HTTP/1.1");
    request.SetCommand("GET");
    request.SetUri(path_.find("/jpeg?id=") != std::string::npos ? path_ : std::string("/jpeg"));
    request.AddHeader("Accept", "*/*");
    request.AddHeader("Host", hostHeader());
    request.AddHeader("Connection", "Keep-Alive");
    std::string cookie = sessionCookie_;
    if (!tokenCookie_.empty())
        cookie += "; " + tokenCookie_;
    request.AddHeader("Cookie", cookie);

    if (Event::waitAny(stop_, start_, -1) == 0)
        return;
    std::int32_t fps = 0;
    if (!_get_int_uri_param(path_, "FPS", fps) || fps < 1)
        fps = 25;
    {
        std::lock_guard<std::mutex> g(lock_);
        report(kEventStarted, kChannelVideo);
    }
    const auto period = std::chrono::microseconds(1000000 / fps);
    std::string mode = "close";
    bool failed = false;
    for (;;) {
        const auto due = std::chrono::steady_clock::now() + period;
        if (strcasecmp(mode.c_str(), "close") == 0) {
            connection_.Disconnect();
            if (stop_.isSet() || connection_.Connect(host_.c_str(), port_ ? port_ : 80, timeout_, nullptr) != 0) {
                failed = true;
                break;
            }
        }
        if (!fetchPicture(request, mode)) {
            failed = true;
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
        if (stop_.wait(static_cast<int>(std::max<std::int64_t>(0, left.count()))))
            break;
    }
    std::lock_guard<std::mutex> g(lock_);
    report(!failed || stop_.isSet() ? kEventStopped : kEventError, kChannelVideo);
}

bool PelcoJPEG::fetchPicture(net::MRV_HTTPRequest& request, std::string& connectionMode)
{
    net::MRV_HTTPResponse answer;
    if (request.SendRequest(&connection_) != 0 || answer.ReceiveResponse(&connection_) != 0 || answer.GetStatus() != 200)
        return false;
    connectionMode = answer.GetResponseHeader("connection");
    // Only a picture read whole reaches the sink: the chunks of an answer are
    // collected until its last one has arrived.
    std::vector<std::string> parts;
    if (strcasecmp(answer.GetResponseHeader("Transfer-Encoding").c_str(), "chunked") == 0) {
        std::int64_t total = 0; // a picture's chunks together stay below the largest body
        for (;;) {
            std::string line;
            char c = 0;
            while (line.size() < 64) {
                if (ReadExact(connection_, &c, 1) != 1)
                    return false;
                if (c == '\n')
                    break;
                line += c;
            }
            const long size = std::strtol(line.c_str(), nullptr, 16);
            if (size <= 0 || size > kMaxChunk) {
                // The last chunk (or one too large to take): the answer ends
                // here; its closing line is read when there is one.
                if (size == 0) {
                    char crlf[2];
                    ReadExact(connection_, crlf, 2);
                }
                break;
            }
            std::string chunk;
            char crlf[2];
            total += size;
            if (total > kMaxBody)
                return false;
            if (!ReadBody(connection_, static_cast<std::int32_t>(size), chunk) || ReadExact(connection_, crlf, 2) != 2)
                return false;
            parts.push_back(std::move(chunk));
        }
    } else {
        std::string picture;
        if (!ReadBody(connection_, answer.GetResponseHeaderInt("content-length"), picture))
            return false;
        parts.push_back(std::move(picture));
    }
    for (auto& part : parts) {
        if (part.empty())
            continue;
        const auto [sink, user] = currentVideoSink();
        sink(user, nullptr, part.data(), static_cast<std::int32_t>(part.size()));
    }
    return true;
}

std::int32_t PelcoJPEG::OnStart()
{
    start_.set();
    return 0;
}

void PelcoJPEG::OnDisconnect()
{
    connection_.Disconnect();
    stop_.set();
    if (thread_.joinable())
        thread_.join();
    stop_.reset();
    start_.reset();
    login_.Reset();
}

} // namespace mrv::drevanta
