/*
 * Collects bytes from the client until a status line and the blank line after it are in the
 * buffer, then parses the status and gives the surplus back. ReceiveResponse drives this by
 * calling IsCompleted after each read; IsCompleted records where the header starts and ends. The
 * header getters search the buffer between those two offsets, so their answers last until the next
 * ReceiveResponse.
 */
#include "mrv/net/MRV_HTTPResponse.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace mrv::net {

namespace {
constexpr std::size_t kMaxHeader = 2048;
constexpr std::size_t kReadStep = 1024;
} // namespace

// Each call scans from the beginning again, because the protocol name or the blank line may have
// been split between two reads.
int MRV_HTTPResponse::IsCompleted()
{
    const char* b = buffer_.data();
    const std::size_t n = static_cast<std::size_t>(received_);
    // The status line may follow other bytes (interleaved media in front of
    // an RTSP answer); the header end only counts after it.
    std::size_t start = n;
    for (std::size_t i = 0; i + 5 <= n; ++i) {
        if (strncasecmp(b + i, "HTTP/", 5) == 0 || strncasecmp(b + i, "RTSP/", 5) == 0) {
            start = i;
            break;
        }
    }
    if (start < n) {
        for (std::size_t i = start; i < n; ++i) {
            if (b[i] != '\n')
                continue;
            // The limit counts from the status line, so bytes in front of it do not use it up.
            if (i - start > kMaxHeader)
                return -1;
            if (i + 1 < n && b[i + 1] == '\n') {
                statusOffset_ = start;
                headerEnd_ = i + 2;
                return 1;
            }
            // For "HTTP/1.1 200 OK" and two CR LF pairs, the first line feed is at index 16 and
            // the header ends at 19, one past the last line feed.
            if (i + 2 < n && b[i + 1] == '\r' && b[i + 2] == '\n') {
                statusOffset_ = start;
                headerEnd_ = i + 3;
                return 1;
            }
        }
    }
    const std::size_t scanned = start < n ? n - start : n;
    return scanned > kMaxHeader ? -1 : 0;
}

int MRV_HTTPResponse::ReceiveResponse(MRV_NetClient* client)
{
    // Cleared before the client check, so a failed call leaves no status or header from an earlier
    // response.
    status_ = 0;
    headerEnd_ = 0;
    contentLength_ = 0;
    statusOffset_ = 0;
    received_ = 0;
    client_ = client;
    if (!client)
        return -1;
    int done = 0;
    while ((done = IsCompleted()) == 0) {
        // Ensures room for a full read step behind the bytes already held.
        if (buffer_.size() < static_cast<std::size_t>(received_) + kReadStep)
            buffer_.resize(static_cast<std::size_t>(received_) + kReadStep);
        const int n = client->receive(buffer_.data() + received_, static_cast<std::int32_t>(kReadStep));
        if (n <= 0) {
            client_ = nullptr;
            return -1;
        }
        received_ += n;
    }
    if (done < 0)
        return 0;
    std::string statusLine(buffer_.data() + statusOffset_, headerEnd_ - statusOffset_);
    // The header ends in a line feed, so a line end is always found here.
    statusLine.resize(statusLine.find_first_of("\r\n"));
    // Skips the protocol word and the spaces, then reads the number: "RTSP/1.0 200 OK" gives 200.
    // Without a number the status stays 0.
    std::sscanf(statusLine.c_str(), "%*[^ ]%*[ ]%i", &status_);
    contentLength_ = GetResponseHeaderInt("content-length");
    // Bytes read past the header go back to the socket, in front of anything
    // it still holds; bytes that preceded the status line come first.
    const std::size_t n = static_cast<std::size_t>(received_);
    // With 1500 bytes read and a header from 40 to 340, the 1160 bytes behind it go back first and
    // the leading 40 second, so the next receive starts with those 40.
    if (headerEnd_ < n)
        client->unreceive(buffer_.data() + headerEnd_, static_cast<std::int32_t>(n - headerEnd_));
    if (statusOffset_ > 0)
        client->unreceive(buffer_.data(), static_cast<std::int32_t>(statusOffset_));
    return 0;
}

int MRV_HTTPResponse::ReceiveData(void* buffer, std::int32_t size)
{
    // The client is borrowed and must outlive these calls; a failed ReceiveResponse clears it.
    return client_ ? client_->receive(buffer, size) : -1;
}

std::string MRV_HTTPResponse::GetResponseHeader(const char* name) const
{
    if (!name || headerEnd_ == 0)
        return {};
    const std::size_t nameLen = std::strlen(name);
    const char* p = buffer_.data() + statusOffset_;
    const char* end = buffer_.data() + headerEnd_;
    // Skip the status line.
    p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    while (p && p < end) {
        ++p;
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (!eol)
            eol = end;
        // Only spaces may stand between name and colon, so "Content" does not match a
        // "Content-Length" line.
        if (static_cast<std::size_t>(eol - p) > nameLen && strncasecmp(p, name, nameLen) == 0) {
            const char* q = p + nameLen;
            while (q < eol && *q == ' ')
                ++q;
            if (q < eol && *q == ':') {
                ++q;
                while (q < eol && (*q == ' ' || *q == '\t'))
                    ++q;
                const char* v = q;
                while (q < eol && *q != '\r')
                    ++q;
                std::size_t len = static_cast<std::size_t>(q - v);
                // Longer values are cut to 254 characters; HeaderText still has them in full.
                if (len > 254)
                    len = 254;
                return std::string(v, len);
            }
        }
        p = eol;
    }
    return {};
}

std::string MRV_HTTPResponse::HeaderText() const
{
    if (headerEnd_ <= statusOffset_)
        return {};
    return std::string(buffer_.data() + statusOffset_, headerEnd_ - statusOffset_);
}

int MRV_HTTPResponse::GetResponseHeaderInt(const char* name) const
{
    const std::string v = GetResponseHeader(name);
    // An absent header and a value that does not start with a number both give 0.
    return v.empty() ? 0 : std::atoi(v.c_str());
}

} // namespace mrv::net
