#include "playback/PlaybackDecodePlan.h"

#include "recording/CRecording.h"

#include <QVariant>

#include <algorithm>
#include <iterator>

namespace mrv::player {

namespace {
// Scale and quality of every request: the frame as recorded.
constexpr std::uint8_t kAsRecorded = 255;
} // namespace

std::int32_t PlaybackDecodePlan::readFrames(mrv::brennix::CRecording& rec, std::int32_t from, std::int32_t to,
                                            std::vector<PlaybackDecoder::Frame>& frames)
{
    std::int32_t got = 0;
    for (std::int32_t f = from; f <= to; ++f, ++got) {
        PlaybackDecoder::Frame frame;
        frame.number = f;
        std::int32_t size = 0;
        std::int64_t date = 0;
        std::uint8_t type = 0;
        rec.GetImageUTC(f, frame.data, size, date, &type, kAsRecorded, QVariant(kAsRecorded), 0);
        // A frame without data ends the stretch.
        if (size <= 0)
            break;
        frame.data.truncate(size);
        frames.push_back(std::move(frame));
    }
    return got;
}

std::int32_t PlaybackDecodePlan::groupStart(mrv::brennix::CRecording& rec, std::int32_t n)
{
    if (rec.VideoFormat() == 0)
        return (n - 1) / kJpegGroup * kJpegGroup + 1;
    return std::max(1, rec.GetPrevIFrameNum(n));
}

void PlaybackDecodePlan::counted(const PlaybackDecoder::Job& job)
{
    ++tag_;
    for (std::int32_t f = job.wantFrom; f <= job.wantTo; ++f)
        inflight_[f] = job.tag;
}

PlaybackDecodePlan::Sent PlaybackDecodePlan::jobFor(mrv::brennix::CRecording& rec, std::int32_t n, Motion motion,
                                                    PlaybackDecoder::Job& job)
{
    const std::int32_t total = rec.TotalFrames();
    const std::int32_t delay = PlaybackDecoder::PictureDelay();
    const bool jpeg = rec.VideoFormat() == 0;
    job.tag = tag_ + 1;
    std::int32_t to = n;
    if (jpeg && motion != Motion::Backward) {
        // A JPEG frame stands alone: it is decoded and nothing more, and
        // the decoder gives its picture at once. A move takes the place of
        // the one before it; going forward, one frame at a time.
        job.restart = job.drain = true;
        job.supersede = motion == Motion::Still;
        job.wantFrom = job.wantTo = n;
        if (readFrames(rec, n, n, job.frames) != 1)
            return Sent::Failed;
    } else if (motion != Motion::Backward) {
        // Forward, and every move of a stopped window: on along the chain
        // while it reaches the key frame, with the frames after n that bring
        // n's picture out of the decoder.
        const std::int32_t key = std::max(1, rec.GetPrevIFrameNum(n));
        const bool onward = chainEnd_ > 0 && n > chainShown_ && chainEnd_ + 1 >= key;
        const std::int32_t from = onward ? chainEnd_ + 1 : key;
        to = std::min(n + delay, total);
        job.restart = job.supersede = !onward;
        job.wantFrom = job.wantTo = n;
        const std::int32_t got = readFrames(rec, from, to, job.frames);
        if (from + got <= n) {
            // A frame up to n has no data: the chain breaks there. Where it
            // is n itself, after the chain, n shows black, as a frame
            // asked for in turn does; else the window tries it its own way.
            breakChain();
            return onward && from + got == n ? Sent::TargetMissing : Sent::Failed;
        }
        // Past n the data may end for now: the decoder gives what it has.
        to = from + got - 1;
        job.drain = to < std::min(n + delay, total) || n + delay > total;
    } else {
        // Backward: the group up to n once, its pictures kept, as many as
        // the cache holds, shown back to front.
        const std::int32_t key = groupStart(rec, n);
        const auto fit = static_cast<std::int32_t>(
            std::min<std::size_t>(cacheLimit_ / pictureBytes_, static_cast<std::size_t>(total)));
        job.restart = job.supersede = job.drain = true;
        job.wantFrom = std::max(key, n - std::max(1, fit) + 1);
        job.wantTo = n;
        if (readFrames(rec, key, n, job.frames) != n - key + 1)
            return Sent::Failed;
    }
    counted(job);
    // JPEG frames played forward follow one another without a chain: the
    // pictures of the frames before still come on the way.
    if (job.restart && !(jpeg && motion == Motion::Forward))
        chainTag_ = job.tag;
    chainEnd_ = job.drain ? -1 : to;
    chainShown_ = motion != Motion::Backward ? n : 0;
    return Sent::Sent;
}

bool PlaybackDecodePlan::readAheadFor(mrv::brennix::CRecording& rec, std::int32_t n, PlaybackDecoder::Job& job)
{
    // The group before the one being shown is decoded while this one's
    // pictures are shown, as far as the cache has room for both.
    const std::int32_t key = groupStart(rec, n);
    if (key <= 1)
        return false;
    const std::int32_t end = key - 1;
    if (inflight_.count(end) || cache_.count(end))
        return false;
    const std::int32_t start = groupStart(rec, end);
    const std::size_t each = pictureBytes_;
    std::size_t kept = 0;
    for (const auto& [frame, picture] : cache_)
        if (frame <= n)
            kept += each;
    kept += inflight_.size() * each;
    if (kept + static_cast<std::size_t>(end - start + 1) * each > cacheLimit_)
        return false;
    job.tag = tag_ + 1;
    job.restart = job.drain = true;
    job.wantFrom = start;
    job.wantTo = end;
    if (readFrames(rec, start, end, job.frames) != end - start + 1)
        return false;
    counted(job);
    chainTag_ = job.tag;
    breakChain();
    return true;
}

void PlaybackDecodePlan::keep(const Picture& picture, std::int32_t shownFrame)
{
    const std::size_t size = picture->bytes.size();
    if (!cache_.emplace(picture->frame, picture).second)
        return;
    cacheBytes_ += size;
    // Backward play has done with the frames after the one shown.
    while (cacheBytes_ > cacheLimit_ && cache_.size() > 1) {
        auto last = std::prev(cache_.end());
        auto victim = last->first > shownFrame ? last : cache_.begin();
        cacheBytes_ -= victim->second->bytes.size();
        cache_.erase(victim);
    }
}

PlaybackDecodePlan::Picture PlaybackDecodePlan::kept(std::int32_t n) const
{
    const auto it = cache_.find(n);
    return it == cache_.end() ? nullptr : it->second;
}

bool PlaybackDecodePlan::answered(std::int32_t n, std::uint64_t tag)
{
    const auto it = inflight_.find(n);
    if (it == inflight_.end() || it->second != tag)
        return false;
    inflight_.erase(it);
    return true;
}

void PlaybackDecodePlan::jobFailed(std::uint64_t tag)
{
    if (tag >= chainTag_)
        breakChain();
}

void PlaybackDecodePlan::dropAll()
{
    dropped_ = tag_;
    cache_.clear();
    cacheBytes_ = 0;
    inflight_.clear();
    breakChain();
}

void PlaybackDecodePlan::decoderGone()
{
    dropped_ = tag_;
    breakChain();
}

} // namespace mrv::player
