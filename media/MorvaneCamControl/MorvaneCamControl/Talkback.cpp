#include "MorvaneCamControl/Talkback.h"

#include "mrv/audio/AudioCapture.h"
#include "mrv/audio/AudioTransmitter.h"
#include "mrv/log/mrvlog.h"
#include "mrv/sonnickode/MRV_Sonnick.h"

namespace mrv::camctrl {

Talkback::Talkback(EventSet& events, EventSet::Event& controlStop, std::function<void()> retry,
                   std::function<void(const char*)> trace)
    : events_(events), controlStop_(controlStop), retry_(std::move(retry)), trace_(std::move(trace))
{
}

Talkback::~Talkback()
{
    stop();
}

void Talkback::start(std::string url, std::string user, std::string password)
{
    events_.reset(ended_);
    thread_ = std::thread([this, url = std::move(url), user = std::move(user), password = std::move(password)] {
        run(url, user, password);
    });
}

void Talkback::stop()
{
    if (!thread_.joinable())
        return;
    // Ended first: a block the stopped transmitter refuses is then no reason
    // to ask for a retry.
    events_.set(ended_);
    {
        std::lock_guard g(lock_);
        if (transmitter_)
            transmitter_->Stop();
    }
    thread_.join();
}

void Talkback::setVolume(std::int32_t volume)
{
    std::lock_guard g(lock_);
    volume_ = volume;
    if (capture_)
        capture_->SetVolume(volume);
}

void Talkback::run(const std::string& url, const std::string& user, const std::string& password)
{
    std::unique_lock g(lock_);
    if (capture_)
        return;
    capture_ = new audio::AudioCapture;
    encoder_ = sonnickode::CreateSonnick(sonnickode::ENC_G711U);
    transmitter_ = new audio::AudioTransmitter;
    if (!encoder_ || capture_->Open() != 0) {
        if (encoder_)
            mrv::log::ilog_error("CTRL talk-back: no sound input records 8 kHz mono 16-bit");
        release();
        events_.set(ended_);
        return;
    }
    const std::int32_t* f = capture_->Format();
    encoder_->Init(f[0], f[1], f[2]);
    // G.711 gives one byte per 16-bit sample: a block never overflows the
    // encoder's output buffer.
    capture_->SetMaxBlock(static_cast<int>(encoded_.size()) * 2);
    capture_->SetVolume(volume_);
    capture_->SetCallback(captured, this);
    capture_->Start();
    if (transmitter_->Connect(url, user, password) != 0) {
        if (!events_.isSet(ended_))
            retry_();
        events_.set(ended_);
    }
    g.unlock();
    events_.waitAny(controlStop_, ended_);
    g.lock();
    capture_->Stop();
    transmitter_->Stop();
    release();
    g.unlock();
    events_.set(ended_);
    trace_("AudioThreadFin\n");
}

void Talkback::release()
{
    delete capture_;
    capture_ = nullptr;
    sonnickode::DeleteSonnick(encoder_);
    encoder_ = nullptr;
    delete transmitter_;
    transmitter_ = nullptr;
}

int Talkback::captured(const void* data, int length, void* context)
{
    auto* self = static_cast<Talkback*>(context);
    if (self->events_.isSet(self->controlStop_) || self->events_.isSet(self->ended_))
        return 1;
    int out = 0;
    if (self->encoder_->Encode(data, length, self->encoded_.data(), &out) != 0 || out <= 0)
        return 0;
    const int sent = self->transmitter_->Send(self->encoded_.data(), out);
    if (sent >= 0)
        return 0;
    // Refused because the talk-back is being stopped: no retry.
    if (sent != -2 && !self->events_.isSet(self->controlStop_) && !self->events_.isSet(self->ended_))
        self->retry_();
    return 1;
}

} // namespace mrv::camctrl
