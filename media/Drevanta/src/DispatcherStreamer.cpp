#include "mrv/drevanta/DispatcherStreamer.h"

#include "mrv/log/mrvlog.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <strings.h>

namespace mrv::drevanta {

// ---- sonymjpegstreamer ----------------------------------------------------

std::int32_t sonymjpegstreamer::ApplyCodecHints(std::string& path)
{
    if (path.find("/h264") != std::string::npos || path.find("/H264") != std::string::npos)
        return 31;
    struct Rule { const char* text; std::int32_t codec; bool dropSeparator; };
    static constexpr Rule kRules[] = {
        {"?videocodec=h264", 31, false}, {"&videocodec=h264", 31, false}, {"?forcecodec=h264", 31, false},
        {"&forcecodec=h264", 31, false}, {"?videocodec=h263", 30, false}, {"&videocodec=h263", 30, false},
        {"?forcecodec=h263", 30, false}, {"&forcecodec=h263", 30, false}, {"forcecodec=mjpeg", 28, true},
        {"forcecodec=mpeg2", 43, true},
    };
    for (const auto& r : kRules) {
        const auto pos = path.find(r.text);
        if (pos == std::string::npos)
            continue;
        path.resize(r.dropSeparator && pos > 0 ? pos - 1 : pos);
        return r.codec;
    }
    return 0;
}

std::int32_t sonymjpegstreamer::OnConnect()
{
    if (const std::int32_t codec = ApplyCodecHints(path_)) {
        props_.vcodec = codec;
        props_.acodec = 0;
        props_.streamkind = 21;
    }
    return AxisMJPGStreamer::OnConnect();
}

std::int32_t sonymjpegstreamer::AudioNameHook(const char* name)
{
    if (strcasecmp(name, "audio/PCMU") == 0) {
        props_.acodec = 0;
        return 1;
    }
    return 0;
}

// ---- DispatcherStreamer ---------------------------------------------------

DispatcherStreamer::DispatcherStreamer()
{
    props_.vclock = 1000;
    videoEnabled_ = 1;
    audioEnabled_ = 0;
}

DispatcherStreamer::~DispatcherStreamer()
{
    // Stop the receive thread before the demultiplexer's state goes away.
    AxisMJPGStreamer::OnDisconnect();
}

std::int32_t DispatcherStreamer::OnConnect()
{
    props_.relay = 1;
    OnDisconnect(); // the previous answer's thread ends before its bytes go
    videoEnabled_ = 1;
    // A new answer starts clean: bytes of an earlier answer are not joined to it.
    buffer_.clear();
    head_ = 0;
    scanFrom_ = 0;
    boundary_.clear();
    {
        std::lock_guard<std::mutex> g(lock_);
        OnCallBackChange();
    }
    const std::int32_t rc = sonymjpegstreamer::OnConnect();
    if (flags_ & kFlagAudio)
        audioEnabled_ = 1;
    return rc;
}

void DispatcherStreamer::OnCallBackChange()
{
    if (videoSink_ != &Demultiplex) {
        savedSink_ = videoSink_;
        videoSink_ = &Demultiplex;
    }
    if (videoUser_ != this) {
        savedUser_ = videoUser_;
        videoUser_ = this;
    }
    AxisMJPGStreamer::OnCallBackChange();
}

std::int32_t DispatcherStreamer::AudioNameHook(const char* name)
{
    struct Map { const char* name; std::int32_t id; };
    // The relay's own names for G.726 ("g721", "g723" ...) are taken too.
    static constexpr Map kMap[] = {{"g711", 0}, {"g711a", 5}, {"g726-32", 1}, {"g726-24", 2}, {"g726-16", 3},
                                   {"g726-40", 4}, {"g721", 1}, {"g723", 2}, {"g723-16", 3}, {"g723-40", 4}};
    for (const auto& m : kMap)
        if (strcasecmp(name, m.name) == 0) {
            props_.acodec = m.id;
            break;
        }
    return 1;
}

std::int32_t DispatcherStreamer::Demultiplex(void* self, void* header, void* data, std::int32_t length)
{
    auto* me = static_cast<DispatcherStreamer*>(self);
    if (me->boundary_.empty()) {
        const char* type = static_cast<const char*>(header);
        if (!type || strncasecmp(type, "multipart/x-mixed-replace", 25) != 0)
            return 0; // no boundary can be known: the data is dropped
        const char* eq = std::strchr(type, '=');
        if (!eq)
            return 0;
        std::string b(eq + 1);
        b = b.substr(0, b.find_first_of(" \t\r\n"));
        if (!b.empty() && b[0] == '"') {
            const auto close = b.find('"', 1);
            b = b.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        }
        if (b.empty())
            return 0;
        if (b.find("--") == std::string::npos)
            b = "--" + b;
        me->boundary_ = b;
    }
    if (length > 0) {
        const char* p = static_cast<const char*>(data);
        me->buffer_.insert(me->buffer_.end(), p, p + length);
    }
    me->split(false);
    if (me->buffered() > kMaxBuffered) {
        me->buffer_.clear(); // a part this large is not a relay frame
        me->head_ = 0;
        me->scanFrom_ = 0;
    }
    return 0;
}

void DispatcherStreamer::split(bool final)
{
    const std::string& b = boundary_;
    const char* const data = buffer_.data();
    const std::size_t size = buffer_.size();
    // Boundaries are found with memchr on their first byte after the leading
    // dashes (runs of dashes in a part would stop the search at every byte),
    // and consumed parts are dropped from the buffer now and then.
    const std::size_t anchor = std::min(b.find_first_not_of('-'), b.size() - 1);
    const char first = b[0], key = b[anchor], last = b.back();
    auto matches = [&](std::size_t at) {
        return data[at] == first && data[at + b.size() - 1] == last && std::memcmp(data + at, b.data(), b.size()) == 0;
    };
    auto find = [&](std::size_t from) -> std::size_t {
        while (from + b.size() <= size) {
            const void* hit = std::memchr(data + from + anchor, key, size - from - b.size() + 1);
            if (!hit)
                return std::string::npos;
            std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - data) - anchor;
            // A run of the key byte (a part of one repeated byte) is stepped
            // through here rather than by a call per byte.
            while (!matches(at)) {
                if (++at + b.size() > size)
                    return std::string::npos;
                if (data[at + anchor] != key)
                    break;
            }
            if (data[at + anchor] == key && matches(at))
                return at;
            from = at;
        }
        return std::string::npos;
    };
    std::size_t consumed = head_;
    for (;;) {
        const std::size_t begin = find(consumed);
        if (begin == std::string::npos) {
            // Keep a possible boundary start at the end.
            const std::size_t keep = std::min(size - consumed, b.size() - 1);
            consumed = size - keep;
            break;
        }
        consumed = begin;
        std::size_t next = find(std::max(begin + b.size(), scanFrom_));
        if (next == std::string::npos && !final) {
            // The part goes on in the next chunk: its bytes seen so far are
            // not searched again, bar a boundary's start at the end.
            scanFrom_ = std::max(begin + b.size(), size - std::min(size, b.size() - 1));
            break;
        }
        const std::size_t partEnd = next == std::string::npos ? size : next;
        // Behind the boundary text (up to its CR): CR LF, then the part.
        std::size_t p = begin + b.size();
        while (p < partEnd && data[p] != '\r')
            ++p;
        if (p + 2 <= partEnd && data[p + 1] == '\n')
            deliver(data + p + 2, partEnd - (p + 2));
        if (next == std::string::npos) {
            consumed = size;
            break;
        }
        consumed = next;
    }
    head_ = consumed;
    if (head_ == size) {
        buffer_.clear();
        head_ = scanFrom_ = 0;
    } else if (head_ >= 65536 || head_ > size / 2) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(head_));
        scanFrom_ = scanFrom_ > head_ ? scanFrom_ - head_ : 0;
        head_ = 0;
    }
}

void DispatcherStreamer::deliver(const char* part, std::size_t length)
{
    if (length < 13 || strncasecmp(part, "Content-Type:", 13) != 0)
        return;
    // The media type: after blanks, up to '/' or the line's end (a NUL ends
    // it too, as it ends a C string).
    const char* end = std::find(part + 13, std::find(part, part + length, '\r'), '\0');
    const char* from = part + 13;
    while (from < end && std::isspace(static_cast<unsigned char>(*from)))
        ++from;
    const std::string_view type(from, static_cast<std::size_t>(std::find(from, end, '/') - from));
    if (type.empty())
        return;
    const auto len = static_cast<std::int32_t>(length);
    void* bytes = const_cast<char*>(part);
    if (type == "image") {
        if (savedSink_ && savedUser_)
            savedSink_(savedUser_, nullptr, bytes, len);
    } else if (type == "audio") {
        if (audioSink_ && audioUser_)
            audioSink_(audioUser_, nullptr, bytes, len);
    } else if (type == "text") {
        mrv::log::ilog_info("Text response");
        const std::string text(part, length);
        if (text.find("video=") != std::string::npos)
            videoEnabled_ = 1;
        if (text.find("audio=") != std::string::npos)
            audioEnabled_ = 1;
    }
}

void DispatcherStreamer::OnStreamEnd(std::int32_t channel)
{
    // The relay ends a stream by closing the connection: the part in hand
    // is complete and goes out too.
    if (channel == kChannelVideo && !boundary_.empty())
        split(true);
}

} // namespace mrv::drevanta
