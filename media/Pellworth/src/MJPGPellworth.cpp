#include "mrv/pellworth/MJPGPellworth.h"

#include "mrv/log/mrvlog.h"

#include <cctype>
#include <cstring>

namespace mrv::pellworth {

namespace {
constexpr int kGrowStep = 2048;
constexpr std::size_t kMaxContentType = 1024;
constexpr std::size_t kMaxBoundary = 253;
constexpr char kMultipart[] = "multipart/x-mixed-replace";
} // namespace

MJPGPellworth::MJPGPellworth() = default;

MJPGPellworth::~MJPGPellworth()
{
    mt_destroy();
    if (slot_)
        buffer_.ReleaseFrame(slot_);
}

void MJPGPellworth::SetMarkers(const std::string& start, const std::string& end, bool startIncluded, bool endIncluded)
{
    start_marker_ = start;
    end_marker_ = end;
    start_included_ = startIncluded;
    end_included_ = endIncluded;
}

void MJPGPellworth::ConfigureBuffer()
{
    if (fps_ != 0) {
        clock_rate_ = 1000;
        synthetic_step_ = 1000 / fps_;
        const CFrameBufferConfig c(0, 2, clock_rate_);
        buffer_.Configure(&c);
    } else {
        ConfigureDefault();
    }
}

int MJPGPellworth::Initialize()
{
    state_ = 0;
    scan_ = 0;
    RestartWith(slot_);
    return 0;
}

void MJPGPellworth::detectMultipart(const char* contentType)
{
    const std::size_t n = strnlen(contentType, kMaxContentType);
    const std::string text(contentType, n);
    if (text.compare(0, sizeof kMultipart - 1, kMultipart) != 0)
        return;
    const auto eq = text.find('=');
    if (eq == std::string::npos)
        return; // no parameters: keep looking for JPEG markers
    std::size_t from = eq + 1;
    std::size_t to = from;
    while (to < text.size() && !std::isspace(static_cast<unsigned char>(text[to])))
        ++to;
    std::string boundary = text.substr(from, to - from);
    if (!boundary.empty() && boundary[0] == '"') {
        const auto close = text.find('"', from + 1);
        boundary = text.substr(from + 1, close == std::string::npos ? std::string::npos : close - from - 1);
    }
    // A boundary this long is cut; its beginning still finds the part edges.
    if (boundary.size() > kMaxBoundary)
        boundary.resize(kMaxBoundary);
    if (boundary.empty())
        return;
    boundary_ = boundary;
    const std::string marker = boundary.find("--") != std::string::npos ? boundary : "--" + boundary;
    SetMarkers(marker, marker, false, false);
    skip_part_header_ = true;
}

int MJPGPellworth::find(const std::string& marker, bool nocase, int from) const
{
    const int m = static_cast<int>(marker.size());
    const int held = static_cast<int>(held_.size());
    if (m == 0)
        return -1;
    for (int p = from < 0 ? 0 : from; p + m <= held; ++p) {
        if (!nocase) {
            const void* hit = std::memchr(held_.data() + p, static_cast<unsigned char>(marker[0]),
                                          static_cast<std::size_t>(held - m + 1 - p));
            if (!hit)
                return -1;
            p = static_cast<int>(static_cast<const std::uint8_t*>(hit) - held_.data());
            if (std::memcmp(held_.data() + p, marker.data(), static_cast<std::size_t>(m)) == 0)
                return p;
        } else {
            int i = 0;
            while (i < m && std::tolower(held_[static_cast<std::size_t>(p + i)]) == std::tolower(static_cast<unsigned char>(marker[static_cast<std::size_t>(i)])))
                ++i;
            if (i == m)
                return p;
        }
    }
    return -1;
}

void MJPGPellworth::emitFrame(int from, int to)
{
    if (!slot_ && !(slot_ = TakeSlot()))
        return; // no free slot: the frame is dropped
    const int n = to - from;
    slot_->length = 0;
    if (n > 0 && !slot_->Reserve(n, 1))
        return;
    if (n > 0)
        std::memcpy(slot_->data, held_.data() + from, static_cast<std::size_t>(n));
    slot_->length = n;
    slot_->type = 0;
    if (synthetic_step_ != 0) {
        slot_->timestamp = static_cast<std::uint64_t>(next_synthetic_);
        next_synthetic_ += synthetic_step_;
    }
    if (buffer_.PushFrame(slot_) < 0)
        return;
    slot_ = TakeSlot();
}

int MJPGPellworth::ReceiveSample(void* header, void* data, int length)
{
    if (detect_multipart_ && boundary_.empty() && header)
        detectMultipart(static_cast<const char*>(header));
    if (!data || length <= 0)
        return 0;
    if (held_.size() + static_cast<std::size_t>(length) > static_cast<std::size_t>(kMaxHeld)) {
        log::ilog_info("Frame too large, dropping %zu bytes\n", held_.size());
        held_.clear();
        state_ = 0;
        scan_ = 0;
    }
    if (held_.capacity() < held_.size() + static_cast<std::size_t>(length)) {
        const std::size_t want = (held_.size() + static_cast<std::size_t>(length)) / kGrowStep * kGrowStep + kGrowStep;
        log::ilog_info("Resize Buffer %i\n", static_cast<int>(want));
        held_.reserve(want);
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    held_.insert(held_.end(), bytes, bytes + length);
    for (;;) {
        if (state_ == 0) {
            const int p = find(start_marker_, start_nocase_, scan_);
            if (p < 0)
                break;
            if (start_included_) {
                frame_start_ = p;
                scan_ = p + 1;
            } else {
                int resume = p + static_cast<int>(start_marker_.size());
                if (skip_part_header_) {
                    const int held = static_cast<int>(held_.size());
                    int q = -1;
                    for (int i = resume; i + 4 <= held; ++i) {
                        if (std::memcmp(held_.data() + i, "\r\n\r\n", 4) == 0) {
                            q = i;
                            break;
                        }
                    }
                    if (q < 0) {
                        // Part headers not complete: look at this marker
                        // again when more bytes have come.
                        scan_ = p;
                        return 1;
                    }
                    resume = q + 4;
                }
                frame_start_ = resume;
                scan_ = resume;
            }
            state_ = 1;
        } else {
            const int p = find(end_marker_, end_nocase_, scan_);
            if (p < 0)
                break;
            frame_end_ = end_included_ ? p + static_cast<int>(end_marker_.size()) : p;
            emitFrame(frame_start_, frame_end_);
            held_.erase(held_.begin(), held_.begin() + frame_end_);
            scan_ = 0;
            state_ = 0;
        }
    }
    const int held = static_cast<int>(held_.size());
    if (state_ == 0) {
        // Nothing begun: keep only what could be the start of a marker.
        const int keep = static_cast<int>(start_marker_.size()) - 1;
        if (held > keep)
            held_.erase(held_.begin(), held_.end() - keep);
        scan_ = 0;
    } else {
        const int resume = held - static_cast<int>(end_marker_.size()) + 1;
        if (resume > scan_)
            scan_ = resume;
    }
    return 0;
}

} // namespace mrv::pellworth
