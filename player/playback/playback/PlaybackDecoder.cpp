/*
 * Decodes queued jobs on one thread: submit queues a job, run takes the jobs in order, work feeds
 * their frames to the decoder and hand converts the wanted pictures for onPicture_. lock_ guards
 * jobs_, stop_ and abandon_; the decoder and the chain's state are used by the thread alone until
 * it is joined. Frame numbers enter inside_ as they are fed and leave oldest first, which gives
 * each picture its number.
 */
#include "playback/PlaybackDecoder.h"

#include "mrv/pesgrove/Pesgrove.h"

#include <algorithm>
#include <cstdlib>

namespace mrv::player {

namespace pes = mrv::pesgrove;

PlaybackDecoder::PlaybackDecoder(int format, QByteArray config, int colour, OnPicture onPicture,
                                 OnFailure onFailure)
    : format_(format), config_(std::move(config)), colour_(colour), onPicture_(std::move(onPicture)),
      onFailure_(std::move(onFailure))
{
    thread_ = std::thread([this] { run(); });
}

PlaybackDecoder::~PlaybackDecoder()
{
    {
        std::lock_guard l(lock_);
        stop_ = true;
        abandon_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    // The join has to come before the delete, as the thread may still be decoding. A job cut short
    // may still report its missing frames, so the callbacks must stay usable until here.
    thread_.join();
    if (decoder_)
        pes::DeleteDecoder(decoder_);
}

int PlaybackDecoder::PictureDelay()
{
    return pes::WorkingPictureDelay();
}

void PlaybackDecoder::submit(Job job)
{
    {
        std::lock_guard l(lock_);
        // A job that continues the chain needs the jobs before it, so supersede without restart
        // clears nothing.
        if (job.restart && job.supersede) {
            jobs_.clear();
            abandon_ = true;
        }
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void PlaybackDecoder::cancel()
{
    std::lock_guard l(lock_);
    jobs_.clear();
    abandon_ = true;
}

bool PlaybackDecoder::interrupted()
{
    std::lock_guard l(lock_);
    return abandon_;
}

void PlaybackDecoder::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock l(lock_);
            wake_.wait(l, [this] { return stop_ || !jobs_.empty(); });
            if (stop_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            // Cleared in the same locked step that takes the job: an earlier cancel has already
            // emptied the queue, a later one stops this job.
            abandon_ = false;
        }
        work(job);
    }
}

bool PlaybackDecoder::setUp()
{
    decoder_ = pes::CreatePesgrove(format_);
    if (!decoder_)
        return false;
    decoder_->SetPictureDelay(PictureDelay());
    // Only the pictures asked for are converted.
    decoder_->SetKeepPicture(true);
    if (decoder_->Initialize(config_.constData(), static_cast<int>(config_.size()), colour_, 0, 0) != 0)
        return false;
    pes::FrameHeader header{};
    decoder_->GetFrameHeader(&header);
    width_ = header.biWidth;
    height_ = std::abs(header.biHeight);
    pitch_ = pes::DefaultPitch(colour_, width_);
    return width_ > 0 && height_ > 0 && pitch_ > 0;
}

void PlaybackDecoder::hand(Job& job, std::int32_t frame, std::vector<std::int32_t>& missing)
{
    // Wanting only frame 8 of a new chain from 5 hides 5, 6 and 7, and the picture of 8 carries
    // hidden = 3.
    if (frame < job.wantFrom || frame > job.wantTo) {
        ++hidden_;
        return;
    }
    auto picture = std::make_shared<Picture>();
    picture->frame = frame;
    picture->colour = colour_;
    picture->width = width_;
    picture->height = height_;
    picture->pitch = pitch_;
    picture->bytes.resize(pes::ImageSize(colour_, pitch_, height_));
    decoder_->SetOutputBuffer(picture->bytes.data(), 0);
    decoder_->SetOutputPitch(pitch_);
    // On failure the frame stays in missing, so work reports it.
    if (decoder_->WritePicture() != 0)
        return;
    picture->hidden = hidden_;
    hidden_ = 0;
    missing.erase(std::remove(missing.begin(), missing.end(), frame), missing.end());
    onPicture_(job.tag, std::move(picture));
}

void PlaybackDecoder::work(Job& job)
{
    std::vector<std::int32_t> missing;
    for (std::int32_t f = job.wantFrom; f <= job.wantTo; ++f)
        missing.push_back(f);
    auto breakChain = [this] {
        if (decoder_)
            decoder_->Flush();
        inside_.clear();
        chainEnd_ = -1;
        hidden_ = 0;
    };
    auto fail = [&](bool lasting) {
        if (!missing.empty() || lasting)
            onFailure_(job.tag, std::move(missing), lasting);
    };
    if (!decoder_ && !broken_ && !setUp())
        broken_ = true;
    if (broken_)
        return fail(true);
    // After frame 12 a continuing job must begin with 13; one without frames passes and can still
    // drain.
    if (job.restart) {
        breakChain();
    } else if (chainEnd_ < 0 || (!job.frames.empty() && job.frames.front().number != chainEnd_ + 1)) {
        // It continues a chain the decoder no longer holds.
        return fail(false);
    }
    for (const Frame& frame : job.frames) {
        if (interrupted()) {
            breakChain();
            return fail(false);
        }
        const int rc = decoder_->Decode(frame.data.constData(), static_cast<int>(frame.data.size()));
        inside_.push_back(frame.number);
        chainEnd_ = frame.number;
        // 0 means a picture came out, that of the oldest frame inside: with a delay of 2, feeding
        // 7 gives the picture of 5. 1 means the frame went in and no picture came yet.
        if (rc == 0) {
            const std::int32_t out = inside_.front();
            inside_.pop_front();
            hand(job, out, missing);
        } else if (rc != 1) {
            // A frame that does not decode, or a picture of another size:
            // the window shows this stretch itself.
            if (rc == -2)
                broken_ = true;
            breakChain();
            return fail(broken_);
        }
    }
    if (job.drain) {
        while (!inside_.empty() && !interrupted() && decoder_->Decode(nullptr, 0) == 0) {
            const std::int32_t out = inside_.front();
            inside_.pop_front();
            hand(job, out, missing);
        }
        // The decoder starts again at the next frame it gets.
        breakChain();
    }
    // A wanted frame still inside the decoder counts as failed here. With a delay of 2, a job
    // wanting frame 5 therefore has to feed up to 7 or drain.
    fail(false);
}

} // namespace mrv::player
