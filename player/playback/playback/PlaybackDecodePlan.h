#pragma once
// What a playback window asks of its decoder thread, frame by frame: for the
// frame it moves to, which frames of the recording go to the decoder (on
// along the chain the decoder holds, or again from the frame's key frame),
// whose pictures come back and whether the decoder empties itself after
// them; played backwards, the group before the one being shown read ahead,
// and the pictures kept to be shown back to front. Every job carries a tag:
// the plan knows which frames are still asked for and which answers come
// too late (their jobs were dropped since).
//
// The plan reads the recording but sends nothing: the window hands the jobs
// it makes to its decoder, and the decoder's answers back to the plan.
#include "playback/PlaybackDecoder.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace mrv::brennix {
class CRecording;
}

namespace mrv::player {

class PlaybackDecodePlan {
public:
    using Picture = std::shared_ptr<const PlaybackDecoder::Picture>;
    // What the pictures kept for backward play may take at most.
    static constexpr std::size_t kCacheBytes = std::size_t{384} << 20;
    // Frames of a JPEG recording played backwards are decoded in groups of
    // this many, as the groups between key frames of the other formats are.
    static constexpr std::int32_t kJpegGroup = 25;

    // How the window moves: stopped or paused (every move stands alone),
    // playing forward, playing backward.
    enum class Motion { Still, Forward, Backward };
    enum class Sent { Sent, TargetMissing, Failed };

    explicit PlaybackDecodePlan(std::size_t cacheBytes = kCacheBytes) : cacheLimit_(cacheBytes) {}

    // What one picture of the decoder takes (known once it is set up).
    void setPictureBytes(std::size_t bytes) { pictureBytes_ = bytes; }
    std::size_t pictureBytes() const { return pictureBytes_; }

    // The job that brings the picture of frame n. Sent: `job` is made and
    // counted as sent. TargetMissing: n itself, right after the chain, has
    // no data (it shows black). Failed: the frames up to n are not all
    // there; the window decodes n its own way. Either failure breaks the
    // chain.
    Sent jobFor(mrv::brennix::CRecording& rec, std::int32_t n, Motion motion, PlaybackDecoder::Job& job);
    // Backward play at n: the group before n's, whole, while the pictures
    // kept, those asked for and that group fit the cache; false when there
    // is nothing to send (n's group is the first, the group is asked for or
    // kept already, no room, or a frame of it has no data).
    bool readAheadFor(mrv::brennix::CRecording& rec, std::int32_t n, PlaybackDecoder::Job& job);

    // A picture that came while playing backwards, kept; over the limit the
    // pictures after `shownFrame` go first (backward play is done with
    // them), then the lowest.
    void keep(const Picture& picture, std::int32_t shownFrame);
    // The kept picture of frame n (null: none).
    Picture kept(std::int32_t n) const;
    std::size_t keptBytes() const { return cacheBytes_; }

    // Answers of the decoder.
    // A job dropped since it was sent: its pictures and failures count no more.
    bool tooLate(std::uint64_t tag) const { return tag <= dropped_; }
    // Frame n's picture or failure came for job `tag`: true when n was asked
    // for by that job (it is asked for no more).
    bool answered(std::int32_t n, std::uint64_t tag);
    // Job `tag` failed: when it belongs to the chain, the next job restarts.
    void jobFailed(std::uint64_t tag);
    bool asked(std::int32_t n) const { return inflight_.count(n) != 0; }
    std::size_t framesAsked() const { return inflight_.size(); }
    // The first job of the chain being shown: pictures of earlier jobs are
    // of frames the window has moved away from.
    std::uint64_t chainTag() const { return chainTag_; }
    // Pictures of the jobs sent so far are no longer of the chain shown.
    void leaveChain() { chainTag_ = tag_ + 1; }
    // The play ends or turns: every job goes, with the kept pictures.
    void dropAll();
    // The decoder went: what it held goes with it.
    void decoderGone();

private:
    // The first frame of n's group, decoded when going backward.
    static std::int32_t groupStart(mrv::brennix::CRecording& rec, std::int32_t n);
    // The frames from..to as far as they have data: how many.
    static std::int32_t readFrames(mrv::brennix::CRecording& rec, std::int32_t from, std::int32_t to,
                                   std::vector<PlaybackDecoder::Frame>& frames);
    void counted(const PlaybackDecoder::Job& job);
    void breakChain()
    {
        chainEnd_ = -1;
        chainShown_ = 0;
    }

    const std::size_t cacheLimit_;
    std::size_t pictureBytes_ = 1;
    std::map<std::int32_t, Picture> cache_;
    std::size_t cacheBytes_ = 0;
    // Wanted frames of jobs sent and not answered, with the job's tag.
    std::map<std::int32_t, std::uint64_t> inflight_;
    // The chain as sent: its last frame (-1: none, the next job restarts),
    // the last frame asked of it going forward, the tag of its first job.
    std::int32_t chainEnd_ = -1;
    std::int32_t chainShown_ = 0;
    std::uint64_t chainTag_ = 0;
    // Tags of jobs sent; answers to tags up to `dropped_` come too late.
    std::uint64_t tag_ = 0;
    std::uint64_t dropped_ = 0;
};

} // namespace mrv::player
