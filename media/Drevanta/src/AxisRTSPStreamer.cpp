/*
 * Reads RTP frames interleaved with RTSP answers from the control connection on a thread of its
 * own, and hands audio and video to the sinks. The reader pulls bytes through a read-ahead buffer,
 * tells frames from answers by their first four bytes, and searches for the next believable frame
 * header when the stream gets out of step. Sinks are fetched under lock_ but called without it.
 * The reader reports the start and the end of each channel that was set up, and returns unused
 * bytes to the connection when it leaves.
 */
#include "mrv/drevanta/AxisRTSPStreamer.h"

#include "mrv/log/mrvlog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

using mrv::log::ilog_info;

namespace mrv::drevanta {

AxisRTSPStreamer::AxisRTSPStreamer()
{
    udpTransport_ = 0;
}

AxisRTSPStreamer::~AxisRTSPStreamer()
{
    // Dispatches to this class's receiver slots while it is being destroyed.
    axisrtpstreamer::OnDisconnect();
}

std::int32_t AxisRTSPStreamer::StartReceivers()
{
    // The previous thread must have been joined by StopReceivers: assigning to a std::thread that
    // is still joinable terminates the process.
    readerThread_ = std::thread([this] { reader(); });
    return 1;
}

void AxisRTSPStreamer::StopReceivers()
{
    // Waits until reader() returns, so the connection has to be closed first, and a sink must not
    // get here from the reader thread, which cannot join itself.
    if (readerThread_.joinable())
        readerThread_.join();
    axisrtpstreamer::StopReceivers();
}

namespace {
constexpr std::size_t kReadAhead = 65536;
}

// Returns n, or a negative code with out possibly part filled. A receive result of 0 becomes -1,
// so callers need only test for below zero. With n of 0 it returns at once without touching the
// socket, which resync and empty frames rely on.
int AxisRTSPStreamer::readExact(std::uint8_t* out, std::int32_t n)
{
    std::int32_t got = 0;
    while (got < n) {
        if (readPos_ < readEnd_) {
            const auto take = std::min<std::size_t>(readEnd_ - readPos_, static_cast<std::size_t>(n - got));
            std::memcpy(out + got, readAhead_.data() + readPos_, take);
            readPos_ += take;
            got += static_cast<std::int32_t>(take);
            continue;
        }
        if (readAhead_.size() < kReadAhead)
            readAhead_.resize(kReadAhead);
        const int rc = control_connection_->receive(readAhead_.data(), static_cast<std::int32_t>(kReadAhead));
        if (rc < 1)
            return rc == 0 ? -1 : rc;
        readPos_ = 0;
        readEnd_ = static_cast<std::size_t>(rc);
    }
    return got;
}

void AxisRTSPStreamer::unread(const void* data, std::int32_t n)
{
    if (n <= 0)
        return;
    const auto* p = static_cast<const std::uint8_t*>(data);
    // The bytes already read are removed first, so that the resize can cut the stale tail by the
    // unread count. With readPos_ 10, readEnd_ 50 and n 6, 40 bytes are kept and 46 are ready
    // afterwards.
    readAhead_.erase(readAhead_.begin(), readAhead_.begin() + static_cast<std::ptrdiff_t>(readPos_));
    readAhead_.resize(readEnd_ - readPos_);
    readAhead_.insert(readAhead_.begin(), p, p + n);
    readPos_ = 0;
    readEnd_ = readAhead_.size();
}

void AxisRTSPStreamer::returnReadAhead()
{
    if (readPos_ < readEnd_ && control_connection_)
        control_connection_->unreceive(readAhead_.data() + readPos_, static_cast<std::int32_t>(readEnd_ - readPos_));
    readPos_ = readEnd_ = 0;
}

void AxisRTSPStreamer::reader()
{
    // Copied once so that the closing reports go to the same channels as the opening ones.
    const bool audio = audioSetUp_;
    const bool video = videoSetUp_;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (audio)
            report(kEventStarted, kChannelAudio);
        if (video)
            report(kEventStarted, kChannelVideo);
    }
    // A host that keeps frames takes the stream's bytes in bursts: the
    // reader wakes about once per batching period, not per packet.
    const bool batched = readBatchMs_ > 0 && control_connection_;
    if (batched)
        control_connection_->setBurstReading(static_cast<std::int32_t>(kReadAhead), readBatchMs_);
    std::map<int, std::uint32_t> ssrc;
    std::vector<std::uint8_t> frame(kMaxFrame + 16);
    std::uint8_t head[4];
    int endCode = 0;       // socket result that ended the reader
    bool error = false;    // ended by a fault of the stream
    bool sinkStopped = false;
    bool checking = false;
    // Returns true with a believable frame header in head. On a failed read it sets endCode
    // itself, since its rc is not the one the main loop looks at after a break.
    auto resync = [&]() -> bool {
        // Look for '$' + channel in range + a plausible length.
        std::int32_t scanned = 0;
        for (;;) {
            for (int i = 0; i < 4; ++i) {
                if (head[i] != '$')
                    continue;
                // Moves the '$' to the front and fills up the rest: for the bytes 12 '$' 00 05, i
                // is 1, three bytes move down and one is read.
                std::memmove(head, head + i, static_cast<std::size_t>(4 - i));
                const int rc = readExact(head + 4 - i, i);
                if (rc < 0 && i > 0) {
                    endCode = rc;
                    return false;
                }
                const int len = (head[2] << 8) | head[3];
                if (head[1] >= lowChannel_ && head[1] <= highChannel_ && len >= 16 && len < kMaxFrame)
                    return true;
                // A frame too short for media is skipped with its payload, so that the search goes
                // on at the next header and not inside the payload.
                if (head[1] >= lowChannel_ && head[1] <= highChannel_ && len < 16) {
                    if (readExact(frame.data(), len) < 0)
                        return false;
                }
                break;
            }
            const int rc = readExact(head, 4);
            if (rc < 0) {
                endCode = rc;
                return false;
            }
            scanned += 4;
            // Bounds the search, so that a stream without any frame header ends in an error and
            // does not keep the thread scanning.
            if (scanned > kMaxFrame) {
                ilog_info("Unable to find header");
                error = true;
                return false;
            }
        }
    };
    int rc = readExact(head, 4);
    // At the top of each turn head holds the first four bytes of the next message; a path that
    // continues must have refilled it.
    while (rc >= 0) {
        if (std::memcmp(head, "RTSP", 4) == 0) {
            // An RTSP answer between media frames (PLAY, keep-alive).
            std::string text(reinterpret_cast<char*>(head), 4);
            while (text.find("\r\n\r\n") == std::string::npos && text.size() < 4096) {
                std::uint8_t more[4];
                if ((rc = readExact(more, 4)) < 0)
                    break;
                text.append(reinterpret_cast<char*>(more), 4);
            }
            if (rc < 0)
                break;
            int status = 200;
            std::sscanf(text.c_str(), "%*[^ ] %d", &status);
            if (status != 200) {
                ilog_info("Wrong RTSP response code %d", status);
                error = true;
                break;
            }
            const auto end = text.find("\r\n\r\n");
            if (end == std::string::npos) {
                error = true;
                break;
            }
            std::string rest = text.substr(end + 4);
            // An answer body (Content-Length) is not media either.
            int bodyLen = 0;
            const char* cl = strcasestr(text.c_str(), "\nContent-Length:");
            // A match behind the blank line would be body or media bytes, not a header. The 16
            // skipped below are the newline, the name and its colon.
            if (cl && static_cast<std::size_t>(cl - text.c_str()) < end)
                bodyLen = std::atoi(cl + 16);
            if (bodyLen > 0) {
                const int fromRest = std::min<int>(bodyLen, static_cast<int>(rest.size()));
                rest.erase(0, static_cast<std::size_t>(fromRest));
                if (bodyLen > fromRest && (rc = readExact(frame.data(), std::min(bodyLen - fromRest, kMaxFrame))) < 0)
                    break;
            }
            if (rest.empty()) {
                rc = readExact(head, 4);
                continue;
            }
            // The answer was read in steps of four, so up to three bytes of the next message may
            // be in hand. For a 102-byte answer without a body, 104 were read: two go into head
            // and two more are fetched.
            const std::size_t have = std::min<std::size_t>(rest.size(), 4);
            std::memcpy(head, rest.data(), have);
            if (rest.size() > 4)
                unread(rest.data() + 4, static_cast<std::int32_t>(rest.size() - 4));
            if (have < 4 && (rc = readExact(head + have, static_cast<std::int32_t>(4 - have))) < 0)
                break;
            continue;
        }
        if (head[0] != '$') {
            ilog_info("RTP/RTSP sequence error");
            checking = true;
            if (!resync())
                break;
        }
        const int c = head[1];
        const int len = (head[2] << 8) | head[3];
        // With no audio set up, a frame on the channel just above the range is still read in full,
        // which keeps the stream in step without a search.
        const bool spareAudio = c == highChannel_ + 1 && !audio;
        if ((c < lowChannel_ || c > highChannel_) && !spareAudio) {
            ilog_info("Suspicious tunnelid 1");
            checking = true;
            if (!resync())
                break;
            continue;
        }
        if (len > kMaxFrame) {
            // A length no camera sends: the stream is corrupt.
            ilog_info("Suspicious PayloadLen %d", len);
            error = true;
            break;
        }
        if ((rc = readExact(frame.data(), len)) < 0)
            break;
        if (len >= 12) {
            if ((frame[0] & 0xC0) != 0x80)
                ilog_info("Break");
            std::uint32_t s;
            std::memcpy(&s, frame.data() + 8, 4);
            auto it = ssrc.find(c);
            // After a search, the header may have been a chance match inside a payload. The frame
            // must therefore show RTP version 2 and, if the channel is known, its first SSRC;
            // otherwise the search resumes. In normal running neither check drops a frame.
            if (checking && ((frame[0] & 0xC0) != 0x80 || (it != ssrc.end() && it->second != s))) {
                ilog_info("RTP Header not found");
                if ((rc = readExact(head, 4)) < 0)
                    break;
                if (!resync())
                    break;
                continue;
            }
            checking = false;
            if (it == ssrc.end())
                ssrc[c] = s;
        }
        DrevantaSink sink = nullptr;
        void* user = nullptr;
        const bool isVideo = c == channels_[0];
        const bool isAudio = c == channels_[2];
        if (isVideo || isAudio) {
            // Sink and user pointer are taken together under the lock, so that a frame never goes
            // to a new sink with the old user pointer.
            std::lock_guard<std::mutex> g(lock_);
            sink = isVideo ? videoSink_ : audioSink_;
            user = isVideo ? videoUser_ : audioUser_;
        }
        if (sink) {
            const std::int32_t r = isVideo ? deliverVideo(frame.data(), len, sink, user)
                                           : deliverAudio(frame.data(), len, sink, user);
            if (r != 0) {
                sinkStopped = true;
                break;
            }
        }
        rc = readExact(head, 4);
    }
    if (rc < 0)
        endCode = rc;
    if (batched)
        control_connection_->setBurstReading(0, 0);
    returnReadAhead();
    std::lock_guard<std::mutex> g(lock_);
    std::int32_t event;
    // Result -101 counts as a local stop and -102 as a stop by the peer. A sink that returned
    // nonzero leaves endCode at 0 and is reported as an error.
    if (!error && !sinkStopped && endCode == 0)
        event = kEventStopped;
    else if (endCode == -102)
        event = kEventRemoteStopped;
    else if (endCode == -101)
        event = kEventStopped;
    else
        event = kEventError;
    if (audio)
        report(event, kChannelAudio);
    if (video)
        report(event, kChannelVideo);
    if (event != kEventStopped)
        ilog_info("exit Interleavedproc with error");
    // With the session marked closed, a later OnDisconnect of the HTTP tunnel sends no TEARDOWN.
    sessionOpen_ = false;
}

} // namespace mrv::drevanta
