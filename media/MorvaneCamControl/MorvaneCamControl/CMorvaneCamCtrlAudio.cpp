// Sound of the camera control: received audio, volume and mute, and talk-back from the microphone.
#include "MorvaneCamControl/CMorvaneCamCtrl.h"

#include "MorvaneCamControl/CamCtrlShared.h"
#include "mrv/varnock/MRV_Varnock.h"
#include "mrv/audio/AudioDecoder.h"
#include "mrv/audio/AudioFormat.h"
#include "mrv/audio/AudioParser.h"
#include "mrv/audio/AudioRenderer.h"
#include "mrv/audio/AudioTransmitter.h"
#include "mrv/drevanta/Drevanta.h"
#include "mrv/log/mrvlog.h"
#include "mrv/platform/Redact.h"

#include <cstring>

namespace mrv::camctrl {

using namespace detail;

// Stores the URL even while muted, so that setAudioTransmitMute can pass the same value back here
// to start talk-back. An empty URL just leaves it off.
void CMorvaneCamCtrl::setAudioTransmitURL(const QString& v)
{
    stopTalkback();
    transmitUrl_ = v;
    if (v.isEmpty() || transmitMute_)
        return;
    // Checked before start, so user_ and password_ are not handed on with an address whose scheme
    // is refused.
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
    talk_.start(transmitUrl_.toStdString(), user_.toStdString(), password_.toStdString());
}

void CMorvaneCamCtrl::setAudioTransmitMute(short v)
{
    // Must be stored first, because setAudioTransmitURL returns early while this flag is nonzero.
    transmitMute_ = v;
    if (v) {
        stopTalkback();
        return;
    }
    // Both events are only tested here. Unmuting before connectReady_ is set therefore just clears
    // the flag instead of blocking in the waitAny of setAudioTransmitURL.
    if (!events_.isSet(stopEv_) && events_.isSet(connectReady_) && talk_.ended(100))
        setAudioTransmitURL(transmitUrl_);
}

void CMorvaneCamCtrl::setTransmitVolume(std::int32_t v)
{
    transmitVolume_ = v;
    talk_.setVolume(v);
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
    // Muting leaves volume_ alone, so unmuting restores it: with volume_ at 70, mute sends 0 and
    // unmute sends 70.
    if (arenderer_)
        arenderer_->SetVolume(v ? 0 : volume_);
}

std::int64_t CMorvaneCamCtrl::audioPlayed() const
{
    return arenderer_ ? arenderer_->playedBytes() : 0;
}

void CMorvaneCamCtrl::armTalkbackRestart()
{
    // The session number is captured now and compared when the lambda runs: a request made in
    // session 4 does nothing once session_ is 5.
    trace("AudioReconnect\n");
    // A restart asked for by a talk-back that Stop has ended since is dropped.
    const unsigned session = session_;
    invokeAcrossThreads(this, [this, session] {
        if (session == session_ && !events_.isSet(stopEv_))
            talkTimer_.start(5000);
    });
}

void CMorvaneCamCtrl::stopTalkback()
{
    trace("Stop_Audio_Transmit_thread\n");
    if (!talk_.running())
        return;
    talk_.stop();
    trace("Stop_Audio_Transmit_thread 5\n");
}

// Receives each audio frame from the parser that runConnection sets up. The undecoded frame goes
// to the tap and the stored copy first; decoding and playing come after the wait below.
void CMorvaneCamCtrl::audioSink(void* user, const void* data, int length, int timestamp)
{
    auto* self = static_cast<CMorvaneCamCtrl*>(user);
    if (self->audioTap_ && length > 0)
        self->audioTap_(static_cast<const std::uint8_t*>(data), length);
    {
        // Released before the message and the wait, so that a reader calling GetCurrentAudio
        // meanwhile is not blocked by this thread.
        std::lock_guard g(self->audioCopyLock_);
        const auto* b = static_cast<const std::uint8_t*>(data);
        self->lastAudio_.assign(b, b + length);
        self->lastAudioTs_ = timestamp;
        self->haveAudio_ = true;
    }
    self->postMessage(kNewAudio);
    // The level filter sees decoded audio even when nothing is played.
    const bool play = self->audioPlayback_ && !self->mute_ && self->arenderer_;
    // Holds this frame's delivery until audioHandled_ (index 0) is signalled; stopEv_ (index 1)
    // ends the wait without decoding.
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
        // The chain's output buffer is played inside the lock, because runConnection initializes
        // the same chain under filterLock_.
        std::lock_guard filters(self->filterLock_);
        self->achain_->Transform(self->adecoder_->PCM(), *self->adecoder_->PCMSize());
        if (self->arenderer_)
            self->arenderer_->Play(self->achain_->GetPCM(), self->achain_->GetPCMSZ());
    }
    self->deliverMetaData(MetaDataQueue::kAudio);
}

long CMorvaneCamCtrl::GetCurrentAudio(QVariant* buffer)
{
    return GetCurrentAudioWithTimestamp(buffer, nullptr);
}

// Both outputs are optional and come from the same frame, since one lock covers them. Before the
// first frame S_FALSE_ is returned and neither is touched.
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
    // Three 32-bit values are read below, 3 * 4 = 12 bytes, so a shorter block counts as unknown.
    if (!props.aformat || props.aformatlen < 12)
        return AF_UNKNOWN;
    const auto* pcm = static_cast<const std::int32_t*>(props.aformat);
    return PcmAudioFormat(pcm[0], pcm[1], pcm[2]);
}

} // namespace mrv::camctrl
