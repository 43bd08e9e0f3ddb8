// Connection thread of the camera control: connects the stream client, binds the parser and reports the end.
#include "MorvaneCamControl/CMorvaneCamCtrl.h"

#include "MorvaneCamControl/CamCtrlShared.h"
#include "mrv/audio/AudioDecoder.h"
#include "mrv/audio/AudioFormat.h"
#include "mrv/audio/AudioParser.h"
#include "mrv/audio/AudioRenderer.h"
#include "mrv/varnock/MRV_Varnock.h"
#include "mrv/drevanta/Drevanta.h"
#include "mrv/pellworth/MRV_Pellworth.h"
#include "mrv/pesgrove/Pesgrove.h"

#include <chrono>
#include <cstdio>

namespace mrv::camctrl {

using namespace detail;
using namespace std::chrono_literals;

namespace {
// How long a kept (not shown) stream's bytes may wait in the socket to be
// read in one burst: two to three frames of a 25 fps camera per wake-up of
// its reader. Frames keep their camera time stamps; only their hand-over
// is later.
constexpr std::int32_t kTapReadBatchMs = 100;
} // namespace

// ---------------------------------------------------------------- connection thread

void CMorvaneCamCtrl::connectionThread(CMorvaneCamCtrl* self)
{
    self->runConnection();
    // Set after every return of runConnection, be it success, failure or abort; the return code
    // itself is not used.
    self->connThreadDone_ = true;
}

// Registered on both the main and the audio-only client. Events for channels other than video are
// ignored, so they never report the connection as broken.
std::int32_t CMorvaneCamCtrl::streamControl(void* user, std::int32_t event, std::int32_t channel)
{
    auto* self = static_cast<CMorvaneCamCtrl*>(user);
    self->trace("StreamControl\n");
    if (channel != drv::kChannelVideo)
        return 0;
    switch (event) {
    case drv::kEventStarted:
        self->started_ = true;
        break;
    case drv::kEventStopped:
        self->started_ = false;
        break;
    case drv::kEventError:
        self->postMessage(kConnectionBroken);
        self->trace("Connection broken ERROR\n");
        break;
    case drv::kEventRemoteStopped:
        // For a snapshot the remote end closing the stream only clears started_; for a live stream
        // it is reported as a broken connection.
        if (self->snapshot_) {
            self->started_ = false;
        } else {
            self->postMessage(kConnectionBroken);
            self->trace("Connection broken REMOTE_STOP\n");
        }
        break;
    default:
        break;
    }
    return 0;
}

// Works in a fixed order: plan, create clients, connect, mark connected_, attach decoders and
// sinks, and only then Start, so that the first frames find everything in place. Failures reach
// the control through postMessage, not through the return value.
int CMorvaneCamCtrl::runConnection()
{
    trace("Connection thread start\n");
    snapshot_ = false;
    const std::string mediaUrl = mediaUrl_.toStdString();
    const ConnectionPlan plan = PlanConnection(mediaUrl, brand_, relay_, audioReceiveUrl_.toStdString(), audio_ != 0);
    snapshot_ = plan.snapshot;
    if (!plan.ok) {
        postMessage(kConnectionFailed);
        trace("Unable to connect. Setting event\n");
        // Set on failure too, otherwise setAudioTransmitURL would wait until Stop.
        events_.set(connectReady_);
        return 1;
    }
    // Each override counts only when above 0 and independently of the other: clientOverride_ 0
    // with transportOverride_ 2 takes the planned client code and transport 2.
    client_ = drv::CreateDrevanta(clientOverride_ > 0 ? clientOverride_ : plan.clientCode,
                                  transportOverride_ > 0 ? transportOverride_ : plan.transport);
    if (client_) {
        client_->SetStreamControl(streamControl, this);
        if (relay_)
            client_->SetDispatcher(dispatcher_.toStdString().c_str(), brand_);
        const std::string proxy = proxy_.toStdString();
        client_->SetHTTPProxy(proxy.empty() ? nullptr : proxy.c_str());
    }
    if (plan.audioOnlyClient) {
        audioClient_ = drv::CreateDrevanta(drv::kBrandAudioSource, 1);
        if (audioClient_)
            audioClient_->SetStreamControl(streamControl, this);
    }
    // Signalled once both client pointers have their values, and even when client_ is null, so
    // that waiting threads are released before the network connect begins.
    events_.set(connectReady_);
    invokeAcrossThreads(this, [this] { SetImage(QVariant(), 0); });
    if (!client_) {
        postMessage(kConnectionFailed);
        return 1;
    }
    // Bit 1 asks for audio and bit 2 for video: 3 when the main client carries both, 2 when audio
    // is off or has its own client, which connects with 1 below.
    const std::uint32_t flags = audio_ && !audioClient_ ? 3u : 2u;
    if (stopping_) {
        trace("Connection aborted. Stopping\n");
        return 1;
    }
    trace("Connecting\n");
    char audioUrl[2084] = {};
    std::string audioText = plan.audioUrl;
    // Through a relay this argument carries the mute state instead of the planned audio URL.
    // Unmuted gives an empty text, which is passed on as null.
    if (relay_ && audio_)
        audioText = mute_ ? "mute" : "";
    std::snprintf(audioUrl, sizeof audioUrl, "%s", audioText.c_str());
    const std::string user = user_.toStdString();
    const std::string password = password_.toStdString();
    // Unset texts go to the client as null arguments. The video parser binds
    // itself to the client as soon as the stream is known.
    pel::MRV_Pellworth* parser = nullptr;
    const int bound = pel::ConnectPellworth(client_, plan.url.c_str(), audioText.empty() ? nullptr : audioUrl,
                                            user.empty() ? nullptr : user.c_str(),
                                            password.empty() ? nullptr : password.c_str(), flags, timeout_,
                                            buffering_ ? 1 : 0, &parser);
    {
        // Other threads read the parser pointers under this lock, so they are published under it
        // as well. The pointer can still be null and is tested before use below.
        std::lock_guard g(connectedLock_);
        parser_ = parser;
    }
    if (bound == pel::kStreamNotConnected) {
        // A connect that ended because of Stop is not reported as a failure.
        if (events_.isSet(stopEv_)) {
            trace("Stop called\n");
            return 0;
        }
        trace("Unable to Connect\n");
        postMessage(kConnectionFailed);
        return 1;
    }
    trace("Connected\n");
    // Stop may have arrived while the connect call was blocking.
    if (stopping_) {
        trace("Connection aborted. Stopping\n");
        return 1;
    }
    if (audioClient_) {
        std::string receiveUrl = audioReceiveUrl_.toStdString();
        if (!audioClient_->Connect(plan.url.c_str(), receiveUrl.data(), nullptr, nullptr, 1, timeout_)) {
            if (events_.isSet(stopEv_))
                return 0;
            // Without its audio the camera's video goes on.
            trace("Audio source unavailable\n");
            // The callback is detached before the client is deleted, so no event from its teardown
            // reaches streamControl. The null pointer makes the later steps treat the audio source
            // as absent.
            audioClient_->SetStreamControl(nullptr, nullptr);
            drv::DeleteDrevanta(audioClient_);
            audioClient_ = nullptr;
        }
    }
    // The clients no longer wait on the network: from here on Stop lets this
    // thread finish before it disconnects them, so that Start never runs
    // beside Disconnect (a client starts its receiving threads in the one
    // and joins them in the other).
    {
        // Testing stopping_ and setting connected_ under one lock leaves no gap in which a Stop
        // holding the same lock could see neither.
        std::lock_guard connected(connectedLock_);
        if (stopping_) {
            trace("Connection aborted. Stopping\n");
            return 1;
        }
        connected_ = true;
    }
    drv::_Drevantamproperties props{};
    client_->GetProperties(&props);
    vcodec_ = props.vcodec;
    if (parser_) {
        if (!noVideoDecoding_) {
            decoder_ = newDecoder(parser_->GetSampleFormat());
        }
        // Without decoding the sink is still attached, so frames reach it undecoded. If decoding
        // is wanted but no decoder exists for the format, no sink is set.
        if (decoder_ || noVideoDecoding_) {
            // Frames for the tap need no hand-off to a delivery thread.
            tapPictureSeen_ = false;
            parser_->SetDirectDelivery(tapTakesFrames());
            client_->SetReadBatching(tapTakesFrames() ? kTapReadBatchMs : 0);
            parser_->SetOnNewSampleCallBack(frameSink, this);
        }
    }
    if (audio_ && client_->IsAudioEnabled()) {
        audio::AudioParser* aparser = audio::CreateAudioParser(client_);
        {
            std::lock_guard g(connectedLock_);
            aparser_ = aparser;
        }
        int format = aparser_->Format();
        // The flag is added only to the local value for the decoder, so GetAudioFormat still
        // reports the parser's own format.
        if (brand_ == CB_SONY || brand_ == CB_CISCO)
            format |= audio::kLittleEndianG726;
        adecoder_ = audio::CreateAudioDecoder(format);
        if (audioPlayback_)
            arenderer_ = new audio::AudioRenderer;
        // Set only for audio from the main client, because audioSink returns before the chain when
        // audioClient_ is in use.
        achain_->SetMetaDataCallback(&MetaDataQueue::audioSink, &metaData_);
    } else if (audio_ && audioClient_) {
        audio::AudioParser* aparser = audio::CreateAudioParser(audioClient_);
        {
            std::lock_guard g(connectedLock_);
            aparser_ = aparser;
        }
        adecoder_ = audio::CreateAudioDecoder(aparser_->Format());
        if (audioPlayback_)
            arenderer_ = new audio::AudioRenderer;
    }
    if (aparser_) {
        // Stays in force unless the audio source describes its own format in at least 12 bytes,
        // three 32-bit values; a block of 8 bytes keeps 8000, 1, 16.
        audio::AUDIOINFO pcm{8000, 1, 16};
        if (audioClient_) {
            drv::_Drevantamproperties aprops{};
            audioClient_->GetProperties(&aprops);
            if (aprops.aformat && aprops.aformatlen >= 12) {
                const auto* f = static_cast<const std::int32_t*>(aprops.aformat);
                pcm = audio::AUDIOINFO{f[0], f[1], f[2]};
            }
        }
        {
            std::lock_guard filters(filterLock_);
            achain_->Initialize(pcm);
        }
        if (arenderer_ && audioPlayback_) {
            // When the renderer cannot be initialized, it and the decoder are dropped but the
            // connection goes on. Frames from the main client still reach the tap and
            // GetCurrentAudio, and audioSink stops at its decoder test.
            if (arenderer_->Initialize(0, pcm) != 0) {
                delete arenderer_;
                arenderer_ = nullptr;
                audio::DeleteAudioDecoder(adecoder_);
                adecoder_ = nullptr;
            } else {
                arenderer_->SetVolume(mute_ ? 0 : volume_);
            }
        }
        // Attached last, since audioSink uses the decoder, the chain and the renderer prepared
        // above.
        aparser_->SetOnNewSampleCallBack(audioSink, this);
    }
    // Last chance for a pending Stop to end the thread before any client starts receiving.
    if (events_.wait(stopEv_, 100))
        return 0;
    client_->Start();
    // The audio source starts only if there is a renderer to play it; with audioPlayback_ off it
    // stays connected but is not started.
    if (audioClient_ && arenderer_ && aparser_)
        audioClient_->Start();
    return 0;
}

} // namespace mrv::camctrl
