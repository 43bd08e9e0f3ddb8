#include "CConnection.h"

#include "AddressList.h"
#include "CConnectionManager.h"
#include "RelayCommon.h"
#include "StreamSenders.h"

#include "mrv/net/RelayRequest.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace mrv::relay {
namespace {

constexpr std::string_view kBoundary = "--myboundary\r\n";
constexpr std::string_view kTextPartHeader = "Content-Type: text/plain\r\n\r\n";
// A stream with no frame and no text for this long ends.
constexpr auto kStreamIdle = std::chrono::milliseconds(60000);
constexpr std::string_view kStreamHeader = "HTTP/1.0 200 OK\n"
                                           "Cache-Control: no-cache\r\n"
                                           "Pragma: no-cache\r\n"
                                           "Connection: close\r\n"
                                           "Content-Type: multipart/x-mixed-replace;boundary=myboundary\r\n";

// Audio part headers by audio format code; other codes have none.
const char* audioName(int format)
{
    switch (format) {
    case 0: return "g711";
    case 1: return "g726-32";
    case 2: return "g726-24";
    case 3: return "g726-16";
    case 4: return "g726-40";
    case 5: return "g711a";
    default: return nullptr;
    }
}

// The request-target of the head's request line, without an absolute
// form's scheme and authority.
std::string_view requestTarget(std::string_view head)
{
    const auto lineEnd = head.find_first_of("\r\n");
    std::string_view line = head.substr(0, lineEnd);
    const auto first = line.find(' ');
    if (first == std::string_view::npos)
        return {};
    std::string_view target = line.substr(first + 1);
    target = target.substr(0, target.find(' '));
    if (const auto sep = target.find("://"); sep != std::string_view::npos && sep < target.find('/')) {
        const auto path = target.find('/', sep + 3);
        target = path == std::string_view::npos ? std::string_view{} : target.substr(path);
    }
    return target;
}

// An "Upgrade:" header whose value names websocket.
bool asksWebSocket(std::string_view head)
{
    std::size_t pos = 0;
    while ((pos = head.find('\n', pos)) != std::string_view::npos) {
        ++pos;
        std::string_view line = head.substr(pos, head.find('\n', pos) - pos);
        if (line.size() >= 8 && ::strncasecmp(line.data(), "Upgrade:", 8) == 0) {
            for (std::size_t i = 8; i + 9 <= line.size(); ++i)
                if (::strncasecmp(line.data() + i, "websocket", 9) == 0)
                    return true;
        }
    }
    return false;
}

} // namespace

CConnection::CConnection() : slots_(kQueueSlots) {}

CConnection::~CConnection()
{
    Stop();
    ReleaseRecords();
}

void CConnection::RequestStop()
{
    {
        std::lock_guard<std::mutex> g(lock_);
        stopSignal_ = true;
    }
    StreamSenders::Wake(*this);
    roomCv_.notify_all();
    std::lock_guard<std::mutex> g(fdLock_);
    if (fd_ >= 0)
        ::shutdown(fd_, SHUT_RDWR);
}

bool CConnection::Stopping()
{
    std::lock_guard<std::mutex> g(lock_);
    return stopSignal_;
}

bool CConnection::Stop()
{
    RequestStop();
    StreamSenders::Detach(*this);
    CGenericWorker::Stop();
    std::lock_guard<std::mutex> g(fdLock_);
    closeSocket(fd_);
    return true;
}

void CConnection::SetSocket(int fd)
{
    std::lock_guard<std::mutex> g(fdLock_);
    closeSocket(fd_);
    fd_ = fd;
    sendLimitMs_ = clientLimits().sendMs;
    if (fd_ >= 0)
        setSocketTimeouts(fd_, 0, sendLimitMs_);
}

void CConnection::Notify(int code)
{
    if (callback_ && slot_ != -1)
        callback_(callbackUser_, slot_, code);
}

void CConnection::HeadWhole()
{
    // The connection keeps its slot from now on. Told as soon as the head is
    // seen whole, on the listener's thread mostly: until its own thread has
    // started, a connection still counted as waiting for its head would be
    // the first to go for the next newcomer.
    Notify(3);
}

void CConnection::BecomeStreamClient(int code)
{
    // Set before the manager hears of it: whoever sees the client attached
    // to its source sees it unproven.
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    unprovenSince_ = std::max<std::chrono::steady_clock::rep>(1, now);
    Notify(code);
}

int CConnection::Run()
{
    if (RouteRequest() < 0) {
        // Its place goes before its client sees the close: a client that
        // sends its next request at once must not find it still taken.
        Notify(4);
        {
            std::lock_guard<std::mutex> g(fdLock_);
            closeSocket(fd_);
        }
        Notify(1);
        return 0;
    }
    // The stream goes on on a sender thread; this one ends and lets itself
    // go: a thread nobody has joined yet keeps its stack's top pages (some
    // 24 KiB), and a stream may last for days.
    BeginStream();
    if (!StreamSenders::Instance().Attach(*this))
        FinishStream();
    else
        platform::CGenericWorker::Stop();
    return 0;
}

int CConnection::TakeHead(char* buffer, std::size_t size)
{
    if (headKind_ >= 0)
        return 1;
    for (;;) {
        std::size_t room = kHeadBuffer;
        if (!head_.empty() && static_cast<unsigned char>(head_[0]) == 0x16) {
            // A TLS record: the first record is handed on whole, and only
            // one that fits the receive buffer.
            if (head_.size() < 5) {
                room = 5 - head_.size();
            } else {
                const std::size_t total =
                    5 + ((static_cast<unsigned char>(head_[3]) << 8) | static_cast<unsigned char>(head_[4]));
                if (total > kHeadBuffer) {
                    burstLine(kBurstTlsRecord, "TLS record of %zu bytes refused", total);
                    return -1;
                }
                if (head_.size() >= total) {
                    head_.resize(total);
                    headKind_ = 1;
                    HeadWhole();
                    return 1;
                }
                room = total - head_.size();
            }
        } else if (!head_.empty()) {
            if (head_.find("\r\n\r\n") != std::string::npos) {
                headKind_ = 0;
                HeadWhole();
                return 1;
            }
            if (head_.size() >= 8191)
                return -1;
            room = 8191 - head_.size();
        }
        const ssize_t n = ::recv(fd_, buffer, std::min(room, size), MSG_DONTWAIT);
        if (n == 0)
            return -1;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
        }
        head_.append(buffer, static_cast<std::size_t>(n));
    }
}

int CConnection::ReadHead()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHeadTimeoutMs);
    char buffer[kHeadBuffer];
    for (;;) {
        const int taken = TakeHead(buffer, sizeof buffer);
        if (taken != 0)
            return taken < 0 ? -1 : headKind_;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (waitReadable(fd_, static_cast<int>(std::max<long long>(0, left.count()))) != 1)
            return -1;
    }
}

int CConnection::RouteRequest()
{
    writer_ = kDefaultWriter;
    timeOffset_ = 0;
    sessionId_.clear();
    camRequest_ = {};
    const int kind = ReadHead();
    if (kind < 0)
        return -1;
    const std::string head = std::move(head_);
    if (kind == 1)
        return HandOverWebSocket(head.data(), head.size());

    const std::string_view target = requestTarget(head);
    struct Route {
        std::string_view path;
        int (CConnection::*handler)(std::string_view);
    };
    static const Route routes[] = {
        {"/getstatus.cgi", nullptr},
        {"/livevideo.cgi?", &CConnection::HandleLiveVideo},
        {"/livecontrol.cgi?", &CConnection::HandleLiveControl},
        {"/liveio.cgi", &CConnection::HandleLiveIo},
        {"/liveiocontrol.cgi?", &CConnection::HandleLiveIoControl},
        {"/proxy.cgi?", &CConnection::HandleProxy},
        {"/camquery.cgi?", &CConnection::HandleCamQuery},
        {"/dispatcher.cgi", &CConnection::HandleDispatcher},
        {"/recvideo.cgi?", &CConnection::HandleRecVideo},
        {"/reccontrol.cgi?", &CConnection::HandleRecControl},
        {"/ondemandrec.cgi?", &CConnection::HandleOnDemandRec},
        {"/mdconfig.cgi?", &CConnection::HandleMdConfig},
        {"/groupinfo.cgi?", &CConnection::HandleGroupInfo},
    };
    for (const auto& route : routes) {
        // "/liveio.cgi" must not take "/liveiocontrol.cgi?" requests.
        if (!target.starts_with(route.path))
            continue;
        const int result = route.handler ? (this->*route.handler)(head) : HandleStatus();
        return result < 0 ? result : 0;
    }
    if (asksWebSocket(head))
        return HandOverWebSocket(head.data(), head.size()); // exactly the bytes received
    return -1;
}

int CConnection::HandleDispatcher(std::string_view head)
{
    const auto request = net::ParseRelayStreamRequest(head);
    if (!request)
        return -1;
    if (request->make == 6 || request->transport == 0) {
        burstLine(kBurstNotAStream, "Stream request refused: not a network stream");
        return -1;
    }
    // The stream client is given the address that was checked, so that a
    // second name lookup cannot lead it elsewhere.
    const AddressList targets = allowedTargets();
    const auto url = targets.pinUrl(request->url);
    const auto proxy = request->proxy.empty() ? std::optional<std::string>(std::string())
                                              : targets.pinHostPort(request->proxy);
    if (!url || !proxy) {
        burstLine(kBurstTargetRefused, "Stream request refused: target not allowed");
        return -1;
    }
    camRequest_.url = *url;
    camRequest_.user = request->user;
    camRequest_.password = request->password;
    camRequest_.proxy = *proxy;
    camRequest_.brandCode = request->brandCode;
    camRequest_.transport = request->transport;
    camRequest_.snapshot = request->snapshot ? 1 : 0;
    camRequest_.sourceAudio = request->sourceAudio;
    sourceAudio_ = request->sourceAudio != 0;
    clientAudio_ = request->clientAudio;
    if (request->transport == 5)
        queueSize_ = 1;
    BecomeStreamClient(0);
    return 0;
}

bool CConnection::SendTextReply(std::string_view text)
{
    static constexpr std::string_view kTextHeader = "HTTP/1.0 200 OK\n"
                                                    "Cache-Control: no-cache\r\n"
                                                    "Pragma: no-cache\r\n"
                                                    "Connection: close\r\n"
                                                    "Content-Type: text/plain\r\n\r\n";
    std::string reply(kTextHeader);
    reply += text;
    return sendAll(fd_, reply);
}

int CConnection::HandleStatus()
{
    auto* manager = CConnectionManager::Instance();
    SendTextReply(manager ? manager->GetStatusText(262144) : std::string());
    return -2;
}

int CConnection::WriteSlot(QueueSlot& slot, FrameBuffer frame, int type, int timeValue, const char* text,
                           int textLength)
{
    std::string meta(text ? text : "", text ? static_cast<std::size_t>(textLength) : 0);
    if (writer_ == kLiveDateWriter) {
        if (!meta.empty())
            meta += "\r\n";
        meta += "livedate=" + localDateText(timeOffset_);
    }
    if (writer_ == kIoWriter)
        slot.frame = std::make_shared<const std::string>(IoStateJson(frame ? std::string_view(*frame) : std::string_view()));
    else
        slot.frame = std::move(frame); // the slot's old picture is let go here
    slot.meta.assign(meta.begin(), meta.end());
    slot.sent = false;
    slot.type = type;
    slot.timeValue = timeValue;
    return 0;
}

int CConnection::SetCurrentImage(const char* frame, int size, int type, int timeValue, const char* text,
                                 int textLength, bool signal)
{
    return SetCurrentImage(size > 0 ? MakeFrame(frame, size) : nullptr, type, timeValue, text, textLength, signal);
}

int CConnection::SetCurrentImage(FrameBuffer frame, int type, int timeValue, const char* text, int textLength,
                                 bool signal)
{
    if ((!frame || frame->empty()) && textLength >= 1) {
        {
            std::lock_guard<std::mutex> g(lock_);
            if (!pendingText_.empty())
                pendingText_ += "\r\n";
            pendingText_.append(text, textLength);
            if (signal)
                dataSignal_ = true;
        }
        if (signal)
            StreamSenders::Wake(*this);
        return 0;
    }
    const int state = state_.load();
    const bool accepted = state == 0 ? (type == 0 || type == 1)
                          : state == 1 ? (type >= 0 && type <= 2)
                                       : (type >= 0 && type <= 3);
    if (!accepted)
        return 0;
    state_ = 2;

    std::unique_lock<std::mutex> l(lock_);
    if (writeIndex_ == readIndex_ && !lastWasRead_) {
        if (paced_) {
            // A bulk client takes every frame: the writer waits for room.
            roomCv_.wait(l, [this] { return stopSignal_ || writeIndex_ != readIndex_ || lastWasRead_; });
            if (stopSignal_)
                return 0;
        } else if (type == 3) {
            state_ = 1;
            return 0;
        }
    }
    lastWasRead_ = false;
    QueueSlot& slot = slots_[writeIndex_];
    if (WriteSlot(slot, std::move(frame), type, timeValue, text, textLength) != 0)
        return 0;
    if (!paced_ && !(sourceAudio_ && clientAudio_) && type >= 0 && type <= 2)
        readIndex_ = writeIndex_;
    writeIndex_ = (writeIndex_ + 1) % queueSize_;
    slots_[writeIndex_].audio.clear();
    if (signal)
        dataSignal_ = true;
    l.unlock();
    if (signal)
        StreamSenders::Wake(*this);
    return 0;
}

void CConnection::AddAudio(const char* data, int length, int format)
{
    if (state_.load() != 2 || length <= 0)
        return;
    const char* name = audioName(format);
    if (!name)
        return; // a format the part headers cannot name is not sent
    std::lock_guard<std::mutex> g(lock_);
    if (audioHeader_.empty())
        audioHeader_ = std::string("Content-Type: audio/") + name + "\r\n\r\n";
    auto& audio = slots_[writeIndex_].audio;
    audio.insert(audio.end(), data, data + length);
}

void CConnection::Outgoing::Arm()
{
    static constexpr std::string_view boundary = kBoundary;
    count = next = 0;
    const auto add = [this](const void* data, std::size_t length) {
        if (length > 0)
            pieces[count++] = {const_cast<void*>(data), length};
    };
    add(head.data(), head.size());
    add(audio.data(), audio.size());
    add(middle.data(), middle.size());
    if (frame)
        add(frame->data(), frame->size());
    if (boundaryAfterFrame)
        add(boundary.data(), boundary.size());
}

int CConnection::Outgoing::Send(int fd, std::size_t& moved)
{
    moved = 0;
    while (next < count) {
        msghdr message{};
        message.msg_iov = pieces + next;
        message.msg_iovlen = static_cast<std::size_t>(count - next);
        ssize_t n = ::sendmsg(fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
        }
        moved += n > 0 ? static_cast<std::size_t>(n) : 0;
        for (; n > 0 && next < count; ++next) {
            iovec& piece = pieces[next];
            if (static_cast<std::size_t>(n) < piece.iov_len) {
                piece.iov_base = static_cast<char*>(piece.iov_base) + n;
                piece.iov_len -= static_cast<std::size_t>(n);
                break;
            }
            n -= static_cast<ssize_t>(piece.iov_len);
        }
    }
    return 1;
}

void CConnection::BeginStream()
{
    {
        std::lock_guard<std::mutex> g(lock_);
        lastWasRead_ = true;
    }
    {
        std::lock_guard<std::mutex> g(fdLock_);
        streamFd_ = fd_;
    }
    headerSent_ = false;
    draining_ = false;
    endAfterSend_ = false;
    blocked_ = false;
    behindSince_ = 0;
    out_.count = out_.next = 0;
    idleSince_ = std::chrono::steady_clock::now();
}

void CConnection::FinishStream()
{
    if (paced_) {
        // A bulk writer waiting for room lets go.
        {
            std::lock_guard<std::mutex> g(lock_);
            lastWasRead_ = true;
        }
        roomCv_.notify_all();
    }
    {
        std::lock_guard<std::mutex> g(fdLock_);
        closeSocket(fd_);
    }
    Notify(1);
}

bool CConnection::Overdue(SendState state, std::chrono::steady_clock::time_point now) const
{
    if (state == SendState::kIdle)
        return now - idleSince_ >= kStreamIdle;
    return state == SendState::kBlocked && now - blockedSince_ >= std::chrono::milliseconds(sendLimitMs_);
}

// The stream's reply header goes before its first part.
void CConnection::StartPart()
{
    out_.head.clear();
    out_.middle.clear();
    out_.boundaryAfterFrame = false;
    if (!headerSent_) {
        out_.head = kStreamHeader;
        out_.head += channelsLine_;
        out_.head += "\r\n";
        out_.head += kBoundary;
        headerSent_ = true;
    }
}

void CConnection::QueueText(std::string text)
{
    if (!headerSent_) {
        if (const auto pos = text.find("video="); pos != std::string::npos) {
            char video[16] = {0}, audio[16] = {0};
            if (std::sscanf(text.c_str() + pos, "video=%15[^\r]\r\naudio=%15[^\r]", video, audio) >= 1) {
                if (!(sourceAudio_ && clientAudio_))
                    audio[0] = 0;
                text.resize(pos);
                text += std::string("video=") + video;
                if (audio[0])
                    text += std::string("\r\naudio=") + audio;
                channelsLine_ = std::string("x-mrv-channels: video=") + video
                                + (audio[0] ? std::string(";audio=") + audio : std::string()) + "\r\n";
            }
        }
    }
    StartPart();
    out_.audio.clear();
    out_.frame.reset();
    out_.head += kTextPartHeader;
    out_.head += text;
    out_.head += kBoundary;
    out_.Arm();
}

// The slot's frame and audio are in out_ already; audio without a part
// header is not sent.
void CConnection::QueueFramePart(const std::string& meta, const std::string& audioHeader, int timeValue)
{
    StartPart();
    if (!meta.empty()) {
        out_.head += kTextPartHeader;
        out_.head += meta;
        out_.head += kBoundary;
    }
    if (!out_.audio.empty() && !audioHeader.empty()) {
        out_.head += audioHeader;
        out_.middle = kBoundary;
    } else {
        out_.audio.clear();
    }
    char partHeader[96];
    std::snprintf(partHeader, sizeof partHeader, "Content-Type: image/jpeg\r\nx-mrv-timestamp: %d\r\n\r\n",
                  timeValue);
    out_.middle += partHeader;
    out_.boundaryAfterFrame = true;
    out_.Arm();
}

CConnection::SendState CConnection::Pump(std::chrono::steady_clock::time_point now)
{
    std::string meta, audioHeader;
    for (;;) {
        if (out_.Pending()) {
            std::size_t moved = 0;
            const int sent = out_.Send(streamFd_, moved);
            if (sent < 0)
                return SendState::kEnded;
            if (moved > 0 && unprovenSince_.load() != 0) {
                // Taken is what went to the socket less what still waits in
                // it for the client.
                streamSent_ += moved;
                int queued = 0;
                if (::ioctl(streamFd_, SIOCOUTQ, &queued) == 0
                    && streamSent_ >= kSteadyBytes + static_cast<std::size_t>(std::max(queued, 0)))
                    unprovenSince_ = 0;
            }
            if (sent == 0) {
                // The limit runs from the last time the client took a fair
                // piece of what it is owed: one that takes a byte now and
                // then holds its frames, its thread's time and its slot
                // for nothing.
                takenWhileBlocked_ += moved;
                if (!blocked_ || takenWhileBlocked_ >= kSteadyBytes) {
                    blocked_ = true;
                    blockedSince_ = now;
                    behindSince_ = std::max<std::chrono::steady_clock::rep>(1, now.time_since_epoch().count());
                    takenWhileBlocked_ = 0;
                }
                return SendState::kBlocked;
            }
            blocked_ = false;
            behindSince_ = 0;
            if (endAfterSend_)
                return SendState::kEnded;
        }
        std::unique_lock<std::mutex> l(lock_);
        if (stopSignal_)
            return SendState::kEnded;
        if (!draining_) {
            if (!dataSignal_)
                return SendState::kIdle;
            dataSignal_ = false;
            draining_ = true;
            if (!pendingText_.empty()) {
                std::string text;
                text.swap(pendingText_);
                l.unlock();
                QueueText(std::move(text));
                continue;
            }
        }
        if (writeIndex_ == readIndex_ && lastWasRead_) {
            draining_ = false;
            idleSince_ = now;
            continue;
        }
        // The part takes the slot's reference to the picture (and lets go
        // of the one it sent); the audio buffers change places, so both
        // keep their room.
        QueueSlot& slot = slots_[readIndex_];
        out_.frame = std::move(slot.frame);
        const int timeValue = slot.timeValue;
        out_.audio.swap(slot.audio);
        slot.audio.clear();
        meta.assign(slot.meta.begin(), slot.meta.end());
        if (!out_.audio.empty())
            audioHeader = audioHeader_;
        slot.sent = true;
        readIndex_ = (readIndex_ + 1) % queueSize_;
        lastWasRead_ = true;
        l.unlock();
        roomCv_.notify_all();
        QueueFramePart(meta, audioHeader, timeValue);
        if (camRequest_.snapshot)
            endAfterSend_ = true;
    }
}

} // namespace mrv::relay
