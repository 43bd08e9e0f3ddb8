#pragma once
// The decoder a playback window plays on: a thread of its own that decodes
// the compressed frames the window reads for it, in order, several frames at
// once (pictures come out some frames after their frame went in, which only
// playback can afford: a live picture is wanted the moment it arrives), and
// hands the pictures the window asks for back to the window's thread.
//
// The window sends jobs: frames that continue the decoder's chain (or start
// a new one at a key frame), the frames whose pictures it wants, and whether
// to empty the decoder at the end (the last frames of a recording, or a
// group of pictures played backwards). Pictures and failures reach the
// window through the callbacks, called on the decoder's thread; a job whose
// chain does not follow the decoder's (an earlier job failed or gave way to
// a new start) fails as a whole.
#include <QByteArray>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace mrv::pesgrove {
class MRV_Pesgrove;
}

namespace mrv::player {

class PlaybackDecoder {
public:
    // A decoded picture in the colour code and size the decoder was set up
    // for, rows of `pitch` bytes (4:2:0 planes at half pitch after the luma).
    struct Picture {
        std::int32_t frame = 0;
        int colour = 0, width = 0, height = 0, pitch = 0;
        // Frames decoded for it that no picture was asked of.
        int hidden = 0;
        std::vector<std::uint8_t> bytes;
    };
    struct Frame {
        std::int32_t number = 0;
        QByteArray data;
    };
    struct Job {
        // Drop the decoder's state and start with frames[0], a key frame.
        bool restart = false;
        // With restart: jobs not yet begun are dropped and the running one
        // stops at its next frame (a jump elsewhere); otherwise the job waits
        // its turn (a group read ahead).
        bool supersede = false;
        std::vector<Frame> frames;
        // The frames whose pictures the window wants, from..to (none: 0, -1).
        std::int32_t wantFrom = 0, wantTo = -1;
        // Hand out the pictures still in the decoder after the last frame.
        bool drain = false;
        // Handed back with the job's pictures and failures.
        std::uint64_t tag = 0;
    };
    using OnPicture = std::function<void(std::uint64_t tag, std::shared_ptr<const Picture>)>;
    // The wanted frames of a job that gave no picture; `lasting` when the
    // decoder can take no more (it could not be set up, or the pictures
    // changed size).
    using OnFailure = std::function<void(std::uint64_t tag, std::vector<std::int32_t> frames, bool lasting)>;

    // `format` the decoder's format code, `config` what sets it up (the
    // configuration frame and the first key frame), `colour` the picture's
    // colour code.
    PlaybackDecoder(int format, QByteArray config, int colour, OnPicture onPicture, OnFailure onFailure);
    // Stops after the frame being decoded and waits for the thread.
    ~PlaybackDecoder();
    PlaybackDecoder(const PlaybackDecoder&) = delete;
    PlaybackDecoder& operator=(const PlaybackDecoder&) = delete;

    void submit(Job job);
    // Drops every job; the running one stops at its next frame.
    void cancel();
    // How many frames late a picture comes out.
    static int PictureDelay();

private:
    void run();
    bool setUp();
    void work(Job& job);
    void hand(Job& job, std::int32_t frame, std::vector<std::int32_t>& missing);
    bool interrupted();

    const int format_;
    const QByteArray config_;
    const int colour_;
    OnPicture onPicture_;
    OnFailure onFailure_;
    mrv::pesgrove::MRV_Pesgrove* decoder_ = nullptr;
    bool broken_ = false;
    int width_ = 0, height_ = 0, pitch_ = 0;
    // Frames fed whose pictures have not come out, oldest first.
    std::deque<std::int32_t> inside_;
    // The last frame of the chain (-1: none; the next job must restart).
    std::int32_t chainEnd_ = -1;
    int hidden_ = 0;

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stop_ = false;
    // A superseding job or a cancel came while a job ran.
    bool abandon_ = false;
    std::thread thread_;
};

} // namespace mrv::player
