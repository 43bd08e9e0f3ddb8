// Sound of the camera control: received audio, volume and mute, and talk-back from the microphone.
#include "MorvaneCamControl/CMorvaneCamCtrl.h"

#include "MorvaneCamControl/CamCtrlShared.h"
#include "mrv/varnock/MRV_Varnock.h"
#include "mrv/audio/AudioCapture.h"
#include "mrv/audio/AudioDecoder.h"
#include "mrv/audio/AudioFormat.h"
#include "mrv/audio/AudioParser.h"
#include "mrv/audio/AudioRenderer.h"
#include "mrv/audio/AudioTransmitter.h"
#include "mrv/drevanta/Drevanta.h"
#include "mrv/log/mrvlog.h"
#include "mrv/platform/Redact.h"
#include "mrv/sonnickode/MRV_Sonnick.h"

#include <cstring>

namespace mrv::camctrl {

using namespace detail;

void CMorvaneCamCtrl::setAudioTransmitURL(const QString& v)
{
    stopTalkback();
    transmitUrl_ = v;
    if (v.isEmpty() || transmitMute_)
        return;
    if (!audio::AudioTransmitter::SchemeAllowed(v.toStdString())) {
        const std::string text = "CTRL talk-back refused: the address must be http or https: " +
                                 platform::redact(traceUrl(v));
        mrv::log::ilog_error(text.c_str());
        trace("AudioTransmitURL refused\n");
        return;
    }
    // Talk-back starts only once the connection thread has made its clients.
    if (events_.waitAny(stopEv_, connectReady_) != 1)
        return;
    events_.reset(transmitStop_);
    talkThread_ = std::thread([this] { talkback(); });
}

void CMorvaneCamCtrl::setAudioTransmitMute(short v)
{
    transmitMute_ = v;
    if (v) {
        stopTalkback();
        return;
    }
    if (!events_.isSet(stopEv_) && events_.isSet(connectReady_) && events_.wait(transmitStop_, 100))
        setAudioTransmitURL(transmitUrl_);
}

void CMorvaneCamCtrl::setTransmitVolume(std::int32_t v)
{
    transmitVolume_ = v;
    std::lock_guard g(talkLock_);
    if (capture_)
        capture_->SetVolume(v);
}

void CMorvaneCamCtrl::setVolume(std::int32_t v)
{
    volume_ = v;
    if (arenderer_)
        arenderer_->SetVolume(v);
}

void CMorvaneCamCtrl::setMute(short v)
{
    mute_ = v;
    if (arenderer_)
        arenderer_->SetVolume(v ? 0 : volume_);
}

std::int64_t CMorvaneCamCtrl::audioPlayed() const
{
    return arenderer_ ? arenderer_->playedBytes() : 0;
}

void CMorvaneCamCtrl::armTalkbackRestart()
{
    trace("AudioReconnect\n");
    // A restart asked for by a talk-back that Stop has ended since is dropped.
    const unsigned session = session_;
    invokeAcrossThreads(this, [this, session] {
        if (session == session_ && !events_.isSet(stopEv_))
            talkTimer_.start(5000);
    });
}

void CMorvaneCamCtrl::talkback()
{
    std::unique_lock g(talkLock_);
    if (capture_)
        return;
    capture_ = new audio::AudioCapture;
    encoder_ = sonnickode::CreateSonnick(sonnickode::ENC_G711U);
    transmitter_ = new audio::AudioTransmitter;
    if (!encoder_ || capture_->Open() != 0) {
        if (encoder_)
            mrv::log::ilog_error("CTRL talk-back: no sound input records 8 kHz mono 16-bit");
        delete capture_;
        capture_ = nullptr;
        sonnickode::DeleteSonnick(encoder_);
        encoder_ = nullptr;
        delete transmitter_;
        transmitter_ = nullptr;
        events_.set(transmitStop_);
        return;
    }
    const std::int32_t* f = capture_->Format();
    encoder_->Init(f[0], f[1], f[2]);
    // G.711 gives one byte per 16-bit sample: a block never overflows the
    // encoder's output buffer.
    capture_->SetMaxBlock(static_cast<int>(encoded_.size()) * 2);
    capture_->SetVolume(transmitVolume_);
    capture_->SetCallback(captureCallback, this);
    capture_->Start();
    // The credentials travel apart from the address, never inside it.
    if (transmitter_->Connect(transmitUrl_.toStdString(), user_.toStdString(), password_.toStdString()) != 0) {
        if (!events_.isSet(transmitStop_))
            armTalkbackRestart();
        events_.set(transmitStop_);
    }
    g.unlock();
    events_.waitAny(stopEv_, transmitStop_);
    g.lock();
    capture_->Stop();
    transmitter_->Stop();
    delete capture_;
    capture_ = nullptr;
    sonnickode::DeleteSonnick(encoder_);
    encoder_ = nullptr;
    delete transmitter_;
    transmitter_ = nullptr;
    g.unlock();
    events_.set(transmitStop_);
    trace("AudioThreadFin\n");
}

int CMorvaneCamCtrl::captureCallback(const void* data, int length, void* context)
{
    auto* self = static_cast<CMorvaneCamCtrl*>(context);
    if (self->events_.isSet(self->stopEv_) || self->events_.isSet(self->transmitStop_))
        return 1;
    int out = 0;
    if (self->encoder_->Encode(data, length, self->encoded_.data(), &out) != 0 || out <= 0)
        return 0;
    const int sent = self->transmitter_->Send(self->encoded_.data(), out);
    if (sent >= 0)
        return 0;
    if (sent != -2)
        self->armTalkbackRestart();
    return 1;
}

void CMorvaneCamCtrl::stopTalkback()
{
    trace("Stop_Audio_Transmit_thread\n");
    if (!talkThread_.joinable())
        return;
    {
        std::lock_guard g(talkLock_);
        if (transmitter_)
            transmitter_->Stop();
    }
    events_.set(transmitStop_);
    talkThread_.join();
    trace("Stop_Audio_Transmit_thread 5\n");
}

void CMorvaneCamCtrl::audioSink(void* user, const void* data, int length, int timestamp)
{
    auto* self = static_cast<CMorvaneCamCtrl*>(user);
    if (self->audioTap_ && length > 0)
        self->audioTap_(static_cast<const std::uint8_t*>(data), length);
    {
        std::lock_guard g(self->audioCopyLock_);
        const auto* b = static_cast<const std::uint8_t*>(data);
        self->lastAudio_.assign(b, b + length);
        self->lastAudioTs_ = timestamp;
        self->haveAudio_ = true;
    }
    self->postMessage(kNewAudio);
    // The level filter sees decoded audio even when nothing is played.
    const bool play = self->audioPlayback_ && !self->mute_ && self->arenderer_;
    if (self->events_.waitAny(self->audioHandled_, self->stopEv_) != 0 || (!self->level_ && !play))
        return;
    if (self->audioClient_) {
        // Raw PCM from the audio-only source goes to the player as it is.
        if (self->arenderer_)
            self->arenderer_->Play(data, length);
        return;
    }
    if (!self->adecoder_ || self->adecoder_->Decode(data, length) != 0)
        return;
    {
        std::lock_guard filters(self->filterLock_);
        self->achain_->Transform(self->adecoder_->PCM(), *self->adecoder_->PCMSize());
        if (self->arenderer_)
            self->arenderer_->Play(self->achain_->GetPCM(), self->achain_->GetPCMSZ());
    }
    self->deliverMetaData(self->audioMetaQueue_);
}

long CMorvaneCamCtrl::GetCurrentAudio(QVariant* buffer)
{
    return GetCurrentAudioWithTimestamp(buffer, nullptr);
}

long CMorvaneCamCtrl::GetCurrentAudioWithTimestamp(QVariant* buffer, long* timestamp)
{
    std::lock_guard g(audioCopyLock_);
    if (!haveAudio_)
        return S_FALSE_;
    if (buffer)
        *buffer = QByteArray(reinterpret_cast<const char*>(lastAudio_.data()), static_cast<qsizetype>(lastAudio_.size()));
    if (timestamp)
        *timestamp = lastAudioTs_;
    return S_OK_;
}

short CMorvaneCamCtrl::GetAudioFormat()
{
    audio::AudioParser* aparser = nullptr;
    {
        std::lock_guard g(connectedLock_);
        aparser = aparser_;
    }
    if (!aparser)
        return AF_UNKNOWN;
    const int format = aparser->Format();
    if (format != audio::kPCM)
        return static_cast<short>(format);
    // Raw PCM: described by the audio-only source.
    if (!audioClient_)
        return AF_UNKNOWN;
    drv::_Drevantamproperties props{};
    audioClient_->GetProperties(&props);
    if (!props.aformat || props.aformatlen < 12)
        return AF_UNKNOWN;
    const auto* pcm = static_cast<const std::int32_t*>(props.aformat);
    return PcmAudioFormat(pcm[0], pcm[1], pcm[2]);
}

} // namespace mrv::camctrl
