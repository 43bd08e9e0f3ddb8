#include "MorvaneCamControl/CMorvaneCamCtrl.h"

#include "Falloway/CCamQuery.h"
#include "mrv/audio/MrvAudio.h"
#include "mrv/drevanta/Drevanta.h"
#include "mrv/fennimore/MRV_FIAbandonedObjs.h"
#include "mrv/fennimore/MRV_FIDeinterlace.h"
#include "mrv/fennimore/MRV_FIDigitalZoom.h"
#include "mrv/fennimore/MRV_FIEqualizer.h"
#include "mrv/fennimore/MRV_FIHemispheric.h"
#include "mrv/fennimore/MRV_FILevels.h"
#include "mrv/fennimore/MRV_FIMaskZone.h"
#include "mrv/fennimore/MRV_FIMirror.h"
#include "mrv/fennimore/MRV_FIMotDetection.h"
#include "mrv/fennimore/MRV_FITextOverlay.h"
#include "mrv/fennimore/MRV_FIVideoDelay.h"
#include "mrv/fennimore/MRV_FIVirtualBarrier.h"
#include "mrv/sonnickode/MRV_Sonnick.h"
#include "mrv/varnock/MRV_Varnock.h"
#include "mrv/log/mrvlog.h"
#include "mrv/pellworth/MRV_Pellworth.h"
#include "mrv/pesgrove/Pesgrove.h"
#include "mrv/platform/Redact.h"
#include "mrv/platform/Registry.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QEvent>
#include <QImageReader>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstring>

namespace mrv::camctrl {

using namespace std::chrono_literals;
namespace drv = mrv::drevanta;
namespace pel = mrv::pellworth;
namespace pes = mrv::pesgrove;
namespace orw = mrv::orwenna;

namespace {

const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::User + 310);

struct MessageEvent : QEvent {
    MessageEvent(int m, long p, unsigned s) : QEvent(kMessageEvent), message(m), param(p), session(s) {}
    int message;
    long param;
    unsigned session;
};

// The delay before the first automatic reconnection; it doubles with each
// failed attempt.
constexpr int kFirstReconnectDelay = 5000;
// A camera that was showing pictures and went away is first tried this many
// times a second apart, so that one that returns at once (a restart, a
// short network cut) shows its picture again within seconds.
constexpr int kQuickRetries = 5;
constexpr int kQuickRetryDelay = 1000;

long nowMs()
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// Extents of the saved form are in HIMETRIC (0.01 mm).
int toHimetric(int pixels, int dpi)
{
    return dpi > 0 ? static_cast<int>(std::lround(pixels * 2540.0 / dpi)) : pixels;
}

int toPixels(int himetric, int dpi)
{
    return dpi > 0 ? static_cast<int>(std::lround(himetric * dpi / 2540.0)) : himetric;
}

// The address as traced: without a user:password@ part.
std::string traceUrl(const QString& url)
{
    std::string s = url.toStdString();
    const auto sep = s.find("://");
    const auto at = s.find('@', sep == std::string::npos ? 0 : sep + 3);
    if (sep != std::string::npos && at != std::string::npos)
        s.erase(sep + 3, at - sep - 2);
    return s;
}

// The filters the renderer set-up manages, in the order they are appended:
// wanted bit, filter id of the kept props (-1: built from members), factory.
namespace fi = mrv::fennimore;
struct FilterSlot {
    std::uint32_t bit;
    short id;
    fi::IVideoFilter* (*make)();
};
template <class T> fi::IVideoFilter* makeFilter() { return new T; }
constexpr FilterSlot kSlots[] = {
    {0x10, -1, makeFilter<fi::MRV_FIEqualizer>},      {0x08, -1, makeFilter<fi::MRV_FILevels>},
    {0x01, 7, makeFilter<fi::MRV_FIMotDetection>},    {0x100, 2, makeFilter<fi::MRV_FIVideoDelay>},
    {0x02, -1, makeFilter<fi::MRV_FIMirror>},         {0x20, 9, makeFilter<fi::MRV_FIVirtualBarrier>},
    {0x80, 10, makeFilter<fi::MRV_FIAbandonedObjs>},  {0x40, 1, makeFilter<fi::MRV_FITextOverlay>},
    {0x200, 3, makeFilter<fi::MRV_FIHemispheric>},    {0x400, 4, makeFilter<fi::MRV_FIDigitalZoom>},
    {0x800, 5, makeFilter<fi::MRV_FIMaskZone>},
};
constexpr int kEqualizerSlot = 0, kLevelsSlot = 1, kMirrorSlot = 4, kDeinterlaceSlot = 11;

int slotOfId(short id)
{
    for (int i = 0; i < static_cast<int>(std::size(kSlots)); ++i)
        if (kSlots[i].id == id)
            return i;
    return -1;
}

// Capacity of the kept props per filter id (index), 0 when not kept.
constexpr std::size_t kCapacity[11] = {0, 1024, 4, 24, 20, 16, 0, 128, 0, 256, 256};
std::uint32_t wantedBit(short id)
{
    switch (id) {
    case 1: return 0x40;
    case 2: return 0x100;
    case 3: return 0x200;
    case 4: return 0x400;
    case 5: return 0x800;
    case 7: return 0x01;
    case 9: return 0x20;
    case 10: return 0x80;
    default: return 0;
    }
}

bool byteArrayOf(const QVariant& v, QByteArray& out)
{
    if (v.typeId() != QMetaType::QByteArray)
        return false;
    out = v.toByteArray();
    return true;
}

std::uint8_t clampByte(int v)
{
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// BT.601 limited range to B, G, R bytes.
void yuvToBgr(int y, int u, int v, std::uint8_t* out)
{
    const int c = y - 16, d = u - 128, e = v - 128;
    out[0] = clampByte((298 * c + 516 * d + 128) >> 8);
    out[1] = clampByte((298 * c - 100 * d - 208 * e + 128) >> 8);
    out[2] = clampByte((298 * c + 409 * e + 128) >> 8);
}

// Copies a region of a picture buffer as 24-bit B, G, R lines.
void copyRegion(const std::uint8_t* src, int colour, int pitch, int height, const Region& r, std::uint8_t* out)
{
    for (int line = 0; line < r.height; ++line) {
        const int sy = r.top + line;
        std::uint8_t* o = out + static_cast<std::size_t>(line) * r.width * 3;
        for (int col = 0; col < r.width; ++col, o += 3) {
            const int sx = r.left + col;
            switch (colour) {
            case pes::kColourRGB:
            case pes::kColourBGR:
                std::memcpy(o, src + static_cast<std::size_t>(sy) * pitch + sx * 3, 3);
                break;
            case pes::kColourRGB32:
            case pes::kColourBGR32:
                std::memcpy(o, src + static_cast<std::size_t>(sy) * pitch + sx * 4, 3);
                break;
            case pes::kColourYUY2: {
                const std::uint8_t* p = src + static_cast<std::size_t>(sy) * pitch + (sx & ~1) * 2;
                yuvToBgr(p[(sx & 1) ? 2 : 0], p[1], p[3], o);
                break;
            }
            case pes::kColourYV12: {
                const std::uint8_t* yPlane = src;
                const std::uint8_t* vPlane = yPlane + static_cast<std::size_t>(pitch) * height;
                const std::uint8_t* uPlane = vPlane + static_cast<std::size_t>(pitch / 2) * (height / 2);
                const std::size_t ci = static_cast<std::size_t>(sy / 2) * (pitch / 2) + sx / 2;
                yuvToBgr(yPlane[static_cast<std::size_t>(sy) * pitch + sx], uPlane[ci], vPlane[ci], o);
                break;
            }
            case pes::kColourGray: {
                const std::uint8_t g = src[static_cast<std::size_t>(sy) * pitch + sx];
                o[0] = o[1] = o[2] = g;
                break;
            }
            default:
                break;
            }
        }
    }
}

} // namespace

// ---------------------------------------------------------------- EventSet

void EventSet::set(Event& e)
{
    std::lock_guard g(m_);
    e.set = true;
    cv_.notify_all();
}

void EventSet::reset(Event& e)
{
    std::lock_guard g(m_);
    e.set = false;
}

bool EventSet::isSet(const Event& e)
{
    std::lock_guard g(m_);
    return e.set;
}

int EventSet::waitAny(Event& a, Event& b, int timeoutMs)
{
    std::unique_lock g(m_);
    auto ready = [&] { return a.set || b.set; };
    if (timeoutMs < 0)
        cv_.wait(g, ready);
    else if (!cv_.wait_for(g, std::chrono::milliseconds(timeoutMs), ready))
        return -1;
    if (a.set) {
        if (!a.manual)
            a.set = false;
        return 0;
    }
    if (!b.manual)
        b.set = false;
    return 1;
}

bool EventSet::wait(Event& e, int timeoutMs)
{
    std::unique_lock g(m_);
    if (!cv_.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return e.set; }))
        return false;
    if (!e.manual)
        e.set = false;
    return true;
}

// ---------------------------------------------------------------- object

CMorvaneCamCtrl::CMorvaneCamCtrl(QWidget* parent)
    : QWidget(parent), achain_(std::make_unique<varnock::MRV_Varnock>()),
      query_(std::make_unique<falloway::CCamQuery>())
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    resize(toPixels(kDefaultExtent, logicalDpiX()), toPixels(kDefaultExtent, logicalDpiY()));
    for (std::size_t i = 0; i < kept_.size(); ++i)
        kept_[i].capacity = kCapacity[i];
    reconnectTimer_.setSingleShot(true);
    connect(&reconnectTimer_, &QTimer::timeout, this, [this] { restart(); });
    talkTimer_.setSingleShot(true);
    connect(&talkTimer_, &QTimer::timeout, this, [this] { setAudioTransmitURL(transmitUrl_); });
    pendingTimer_.setSingleShot(true);
    connect(&pendingTimer_, &QTimer::timeout, this, [this] { sendPending(); });
    clientW_ = width();
    clientH_ = height();
    chain_.SetMetaDataCallback(&CMorvaneCamCtrl::metaDataSink, this);
}

CMorvaneCamCtrl::~CMorvaneCamCtrl()
{
    trace("Stop4\n");
    Stop();
    if (decoder_) {
        pes::DeleteDecoder(decoder_);
        decoder_ = nullptr;
    }
    query_->Cancel();
    for (auto& f : slots_)
        if (f)
            chain_.RemoveFilter(f.get());
    if (level_)
        achain_->RemoveFilter(level_.get());
}

void CMorvaneCamCtrl::trace(const char* text) const
{
    if (!std::getenv("MRV_CAMCTL_TRACE"))
        return;
    // Password parameters of the address ("pwd=") are masked as in every
    // log line of the suite.
    const std::string url = platform::redact(traceUrl(mediaUrl_));
    char line[512];
    std::snprintf(line, sizeof line, "%ld %lu (%s) %s", nowMs(), reinterpret_cast<unsigned long>(this), url.c_str(),
                  text);
    std::fputs(line, stderr);
}

void CMorvaneCamCtrl::setMediaURL(const QString& v)
{
    mediaUrl_ = v;
    if (autoStart_ && userMode_)
        Play();
}

void CMorvaneCamCtrl::setDispatcher(const QString& v)
{
    dispatcher_ = v;
    relay_ = !v.isEmpty();
}

void CMorvaneCamCtrl::setRenderMode(std::int32_t v)
{
    if (v != renderMode_.exchange(v))
        rendererReady_ = false;
}

void CMorvaneCamCtrl::SetDesthWnd(long)
{
    rendererReady_ = false;
}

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
    QMetaObject::invokeMethod(this, [this, session] {
        if (session == session_ && !events_.isSet(stopEv_))
            talkTimer_.start(5000);
    }, Qt::QueuedConnection);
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
    if (!aparser_)
        return AF_UNKNOWN;
    const int format = aparser_->Format();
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

// ---------------------------------------------------------------- saved form

namespace {
// The saved form's values in their order, with the width each is written in:
// 't' text, 'l' 32-bit, 's' 16-bit.
constexpr struct {
    const char* name;
    char kind;
} kSaved[] = {{"_cx", 'l'},           {"_cy", 'l'},        {"MediaUserName", 't'}, {"MediaPassword", 't'},
              {"MediaURL", 't'},      {"NetworkTimeout", 'l'}, {"PTZControlURL", 't'}, {"AutoStart", 's'},
              {"Reconnect", 's'},     {"Brand", 'l'},      {"Audio", 's'},         {"AudioReceiveURL", 't'},
              {"FlipVertical", 's'},  {"Volume", 'l'},     {"Mute", 's'},          {"Overlay", 's'},
              {"RenderMode", 'l'},    {"AudioPlayback", 's'}};
} // namespace

void CMorvaneCamCtrl::Save(QDataStream& out) const
{
    const QVariantMap bag = SaveToBag();
    for (const auto& v : kSaved) {
        const QVariant value = bag.value(QString::fromLatin1(v.name));
        if (v.kind == 't')
            out << value.toString();
        else if (v.kind == 'l')
            out << static_cast<qint32>(value.toInt());
        else
            out << static_cast<qint16>(value.toInt());
    }
}

bool CMorvaneCamCtrl::Load(QDataStream& in)
{
    QVariantMap bag;
    for (const auto& v : kSaved) {
        if (v.kind == 't') {
            QString text;
            in >> text;
            bag.insert(QString::fromLatin1(v.name), text);
        } else if (v.kind == 'l') {
            qint32 n = 0;
            in >> n;
            bag.insert(QString::fromLatin1(v.name), n);
        } else {
            qint16 n = 0;
            in >> n;
            bag.insert(QString::fromLatin1(v.name), n);
        }
    }
    if (in.status() != QDataStream::Ok)
        return false;
    LoadFromBag(bag);
    return true;
}

QVariantMap CMorvaneCamCtrl::SaveToBag() const
{
    return {{"_cx", toHimetric(width(), logicalDpiX())},
            {"_cy", toHimetric(height(), logicalDpiY())},
            {"MediaUserName", user_},
            {"MediaPassword", QString("")},
            {"MediaURL", mediaUrl_},
            {"NetworkTimeout", timeout_},
            {"PTZControlURL", ptzUrl_},
            {"AutoStart", autoStart_},
            {"Reconnect", reconnect_},
            {"Brand", brand_},
            {"Audio", audio_},
            {"AudioReceiveURL", audioReceiveUrl_},
            {"FlipVertical", flipV_},
            {"Volume", volume_},
            {"Mute", mute_},
            {"Overlay", overlay_},
            {"RenderMode", renderMode_.load()},
            {"AudioPlayback", audioPlayback_}};
}

void CMorvaneCamCtrl::LoadFromBag(const QVariantMap& bag)
{
    auto has = [&](const char* name) { return bag.contains(QString::fromLatin1(name)); };
    auto text = [&](const char* name) { return bag.value(QString::fromLatin1(name)).toString(); };
    auto number = [&](const char* name) { return bag.value(QString::fromLatin1(name)).toInt(); };
    auto flag = [&](const char* name) { return static_cast<short>(number(name)); };
    if (has("_cx") && has("_cy"))
        resize(toPixels(number("_cx"), logicalDpiX()), toPixels(number("_cy"), logicalDpiY()));
    // Each value goes through its property, with the side effects a host's
    // assignment has, in the saved order.
    if (has("MediaUserName"))
        setMediaUserName(text("MediaUserName"));
    if (has("MediaPassword"))
        setMediaPassword(text("MediaPassword"));
    if (has("MediaURL"))
        setMediaURL(text("MediaURL"));
    if (has("NetworkTimeout"))
        setNetworkTimeout(number("NetworkTimeout"));
    if (has("PTZControlURL"))
        setPTZControlURL(text("PTZControlURL"));
    if (has("AutoStart"))
        setAutoStart(flag("AutoStart"));
    if (has("Reconnect"))
        setReconnect(flag("Reconnect"));
    if (has("Brand"))
        setBrand(number("Brand"));
    if (has("Audio"))
        setAudio(flag("Audio"));
    if (has("AudioReceiveURL"))
        setAudioReceiveURL(text("AudioReceiveURL"));
    if (has("FlipVertical"))
        setFlipVertical(flag("FlipVertical"));
    if (has("Volume"))
        setVolume(number("Volume"));
    if (has("Mute"))
        setMute(flag("Mute"));
    if (has("Overlay"))
        setOverlay(flag("Overlay"));
    if (has("RenderMode"))
        setRenderMode(number("RenderMode"));
    if (has("AudioPlayback"))
        setAudioPlayback(flag("AudioPlayback"));
}

// ---------------------------------------------------------------- Play / Stop

void CMorvaneCamCtrl::Play()
{
    reconnectDelay_ = kFirstReconnectDelay;
    quickRetries_ = 0;
    restart();
}

void CMorvaneCamCtrl::restart()
{
    pushed_ = false;
    std::lock_guard play(playLock_);
    trace("Stop1\n");
    Stop();
    if (mediaUrl_.isEmpty())
        return;
    stopping_ = false;
    events_.reset(connectReady_);
    events_.reset(stopEv_);
    halfSecond_ = std::chrono::steady_clock::now() + 500ms;
    connThreadDone_ = false;
    connThread_ = std::thread(connectionThread, this);
    setAudioTransmitURL(transmitUrl_);
    trace("PlayEnd\n");
}

void CMorvaneCamCtrl::Stop()
{
    stopping_ = true;
    trace("Stopping\n");
    reconnectTimer_.stop();
    talkTimer_.stop();
    pendingTimer_.stop();
    events_.set(stopEv_);
    trace("Waiting for _Sampleproccesing\n");
    std::unique_lock sample(sampleLock_);
    trace("_Sampleproccesing done\n");
    trace("Stopping audio\n");
    stopTalkback();
    trace("Audio Stopped\n");
    if (connThread_.joinable()) {
        if (parser_) {
            trace("Stopping Parser\n");
            parser_->Stop();
            trace("Stopped Parser\n");
        }
        if (aparser_)
            aparser_->Stop();
        events_.wait(connectReady_, 60000);
        trace("connectevt\n");
        while (!connThreadDone_ && std::chrono::steady_clock::now() < halfSecond_)
            std::this_thread::sleep_for(5ms);
        if (client_) {
            client_->Disconnect();
            trace("Disconnected Drevanta\n");
        }
        if (audioClient_)
            audioClient_->Disconnect();
        connThread_.join();
        trace("connectthread\n");
        for (drv::MRV_Drevanta* c : {client_, audioClient_}) {
            if (!c)
                continue;
            c->SetVideoRecivedCallback(drv::MRV_Drevanta::DefaultDataRecivedCallback, nullptr);
            c->SetAudioRecivedCallback(drv::MRV_Drevanta::DefaultDataRecivedCallback, nullptr);
            c->SetStreamControl(nullptr, nullptr);
        }
    }
    // A new-image notification still queued is dropped unfired when it
    // arrives (its session has ended below). Nothing queued is dispatched
    // from here: Stop may run inside a handler, and a queued broken
    // connection would call Stop again.
    trace("Waiting For Message\n");
    events_.set(imageHandled_);
    trace("Message Cleaned\n");
    if (parser_) {
        pel::DeletePellworth(parser_);
        parser_ = nullptr;
    }
    if (arenderer_) {
        arenderer_->Stop();
        delete arenderer_;
        arenderer_ = nullptr;
    }
    if (aparser_) {
        audio::DeleteAudioParser(aparser_);
        aparser_ = nullptr;
    }
    if (adecoder_) {
        audio::DeleteAudioDecoder(adecoder_);
        adecoder_ = nullptr;
    }
    if (decoder_ && !pushed_) {
        pes::DeleteDecoder(decoder_);
        decoder_ = nullptr;
    }
    if (renderer_) {
        orw::DeleteRender(renderer_);
        renderer_ = nullptr;
    }
    rendererReady_ = false;
    started_ = false;
    lastVisible_ = true;
    header_ = pes::FrameHeader{};
    if (client_) {
        drv::DeleteDrevanta(client_);
        client_ = nullptr;
    }
    if (audioClient_) {
        drv::DeleteDrevanta(audioClient_);
        audioClient_ = nullptr;
    }
    mpeg4Header_.clear();
    h264Params_.clear();
    // Every pipeline thread of this run has ended: what they posted is stale.
    ++session_;
    sample.unlock();
    trace("Stopped\n");
}

// ---------------------------------------------------------------- messages

void CMorvaneCamCtrl::postMessage(int message, long param)
{
    if (message == kConnectionBroken)
        ++queuedBreaks_;
    QCoreApplication::postEvent(this, new MessageEvent(message, param, session_));
}

bool CMorvaneCamCtrl::onOwnThread() const
{
    return QThread::currentThread() == thread();
}

void CMorvaneCamCtrl::notify(int message, long param)
{
    if (!onOwnThread())
        return postMessage(message, param);
    // One picture per host call, even when a changed size made the frame
    // path run twice.
    if (message == kNewImage)
        for (const auto& d : direct_)
            if (d.message == kNewImage)
                return;
    direct_.push_back({message, param, {}});
}

void CMorvaneCamCtrl::deliverDirect()
{
    // A handler may push frames again: those are delivered by their own call.
    std::vector<Direct> pending;
    pending.swap(direct_);
    for (auto& d : pending) {
        if (d.message == kMetaData) {
            std::lock_guard copy(metaCopyLock_);
            meta_.swap(d.record);
        }
        handleMessage(d.message, d.param);
    }
}

void CMorvaneCamCtrl::customEvent(QEvent* event)
{
    if (event->type() != kMessageEvent)
        return QWidget::customEvent(event);
    auto* m = static_cast<MessageEvent*>(event);
    if (m->message == kConnectionBroken)
        --queuedBreaks_;
    // Notifications of a run that was stopped since are dropped: their
    // threads no longer wait for them, and a stale failure must not arm a
    // reconnection the host has ended.
    if (m->session != session_ && m->message != kInfo)
        return;
    handleMessage(m->message, m->param);
}

void CMorvaneCamCtrl::handleMessage(int message, long param)
{
    switch (message) {
    case kConnectionFailed:
        if (!pushed_)
            connectionFailed();
        break;
    case kConnectionBroken:
        if (!pushed_)
            connectionBroken();
        break;
    case kMetaData: {
        std::vector<std::uint8_t> record;
        {
            std::lock_guard copy(metaCopyLock_);
            record = meta_;
        }
        if (record.size() >= 8 && !events_.isSet(stopEv_)) {
            std::int32_t id = 0, len = 0;
            std::memcpy(&id, record.data(), 4);
            std::memcpy(&len, record.data() + 4, 4);
            const QByteArray data(reinterpret_cast<const char*>(record.data() + 8),
                                  static_cast<qsizetype>(record.size() - 8));
            emit OnMetaData(static_cast<short>(id & 0xFFFF), data, static_cast<short>(len & 0xFFFF));
        }
        events_.set(metaHandled_);
        break;
    }
    case kNewAudio:
        if (!events_.isSet(stopEv_))
            emit OnNewAudio();
        events_.set(audioHandled_);
        break;
    case kInfo:
        emit OnInfo(static_cast<short>(param), QVariant(lastInfo_));
        break;
    case kNewImage:
        // A picture ends the back-off: the next break is retried soon again.
        if (!pushed_) {
            reconnectDelay_ = kFirstReconnectDelay;
            quickRetries_ = kQuickRetries;
        }
        if (!events_.isSet(stopEv_))
            emit OnNewImage();
        events_.set(imageHandled_);
        if (snapshot_ && rendererReady_ && !stopping_) {
            keepSnapshot();
            trace("Stop3\n");
            Stop();
        }
        break;
    default:
        break;
    }
}

void CMorvaneCamCtrl::armReconnect()
{
    if (!reconnect_)
        return;
    if (quickRetries_ > 0) {
        --quickRetries_;
        reconnectTimer_.start(kQuickRetryDelay);
        return;
    }
    reconnectTimer_.start(reconnectDelay_);
    if (reconnectDelay_ < 80000)
        reconnectDelay_ *= 2;
}

// The events are fired with no lock held, so that their handlers may call
// any member; the reconnection is armed first, so that a Play or Stop of the
// handler has the last word.
void CMorvaneCamCtrl::connectionFailed()
{
    {
        std::lock_guard copy(frameCopyLock_);
        trace("Connection Failed\n");
        armReconnect();
    }
    emit OnConnectionFailed();
}

void CMorvaneCamCtrl::connectionBroken()
{
    trace("Connection Broken\n");
    bool wasStarted = false;
    {
        std::lock_guard copy(frameCopyLock_);
        wasStarted = started_;
        trace("Stop2\n");
        Stop();
        armReconnect();
    }
    if (wasStarted)
        emit OnConnectionBroken();
}

// ---------------------------------------------------------------- connection thread

void CMorvaneCamCtrl::connectionThread(CMorvaneCamCtrl* self)
{
    self->runConnection();
    self->connThreadDone_ = true;
}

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
        events_.set(connectReady_);
        return 1;
    }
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
    events_.set(connectReady_);
    QMetaObject::invokeMethod(this, [this] { SetImage(QVariant(), 0); }, Qt::QueuedConnection);
    if (!client_) {
        postMessage(kConnectionFailed);
        return 1;
    }
    const std::uint32_t flags = audio_ && !audioClient_ ? 3u : 2u;
    if (stopping_) {
        trace("Connection aborted. Stopping\n");
        return 1;
    }
    trace("Connecting\n");
    char audioUrl[2084] = {};
    std::string audioText = plan.audioUrl;
    if (relay_ && audio_)
        audioText = mute_ ? "mute" : "";
    std::snprintf(audioUrl, sizeof audioUrl, "%s", audioText.c_str());
    const std::string user = user_.toStdString();
    const std::string password = password_.toStdString();
    // Unset texts go to the client as null arguments. The video parser binds
    // itself to the client as soon as the stream is known.
    const int bound = pel::ConnectPellworth(client_, plan.url.c_str(), audioText.empty() ? nullptr : audioUrl,
                                            user.empty() ? nullptr : user.c_str(),
                                            password.empty() ? nullptr : password.c_str(), flags, timeout_,
                                            buffering_ ? 1 : 0, &parser_);
    if (bound == pel::kStreamNotConnected) {
        if (events_.isSet(stopEv_)) {
            trace("Stop called\n");
            return 0;
        }
        trace("Unable to Connect\n");
        postMessage(kConnectionFailed);
        return 1;
    }
    trace("Connected\n");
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
            audioClient_->SetStreamControl(nullptr, nullptr);
            drv::DeleteDrevanta(audioClient_);
            audioClient_ = nullptr;
        }
    }
    drv::_Drevantamproperties props{};
    client_->GetProperties(&props);
    vcodec_ = props.vcodec;
    if (parser_) {
        if (!noVideoDecoding_) {
            decoder_ = pes::CreatePesgrove(parser_->GetSampleFormat());
            if (decoder_)
                decoder_->SetNotificationSink(infoSink, this);
        }
        if (decoder_ || noVideoDecoding_)
            parser_->SetOnNewSampleCallBack(frameSink, this);
    }
    if (audio_ && client_->IsAudioEnabled()) {
        aparser_ = audio::CreateAudioParser(client_);
        int format = aparser_->Format();
        if (brand_ == CB_SONY || brand_ == CB_CISCO)
            format |= audio::kLittleEndianG726;
        adecoder_ = audio::CreateAudioDecoder(format);
        if (audioPlayback_)
            arenderer_ = new audio::AudioRenderer;
        achain_->SetMetaDataCallback(&CMorvaneCamCtrl::audioMetaDataSink, this);
    } else if (audio_ && audioClient_) {
        aparser_ = audio::CreateAudioParser(audioClient_);
        adecoder_ = audio::CreateAudioDecoder(aparser_->Format());
        if (audioPlayback_)
            arenderer_ = new audio::AudioRenderer;
    }
    if (aparser_) {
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
            if (arenderer_->Initialize(0, pcm) != 0) {
                delete arenderer_;
                arenderer_ = nullptr;
                audio::DeleteAudioDecoder(adecoder_);
                adecoder_ = nullptr;
            } else {
                arenderer_->SetVolume(mute_ ? 0 : volume_);
            }
        }
        aparser_->SetOnNewSampleCallBack(audioSink, this);
    }
    if (events_.wait(stopEv_, 100))
        return 0;
    client_->Start();
    if (audioClient_ && arenderer_ && aparser_)
        audioClient_->Start();
    return 0;
}

// ---------------------------------------------------------------- frame path

void CMorvaneCamCtrl::frameSink(void* user, void* data, int length, int timestamp)
{
    static_cast<CMorvaneCamCtrl*>(user)->framePath(static_cast<const std::uint8_t*>(data), length, timestamp);
}

int CMorvaneCamCtrl::infoSink(int code, const char* text, void* user)
{
    auto* self = static_cast<CMorvaneCamCtrl*>(user);
    if (code == 0)
        self->lastInfo_ = QString::fromUtf8(text ? text : "");
    self->notify(kInfo, code);
    return 0;
}

bool CMorvaneCamCtrl::lockOrStop(std::timed_mutex& m)
{
    for (;;) {
        if (m.try_lock_for(10ms))
            return true;
        if (events_.isSet(stopEv_))
            return false;
    }
}

int CMorvaneCamCtrl::streamCodec() const
{
    if (!pushed_)
        return vcodec_;
    switch (pushedCodec_) {
    case 1: return 29;
    case 2: return 30;
    case 3: return 31;
    case 4: return 35;
    default: return 28;
    }
}

bool CMorvaneCamCtrl::pictureVisible() const
{
    return pushed_ || visible_;
}

void CMorvaneCamCtrl::framePath(const std::uint8_t* data, int length, int timestamp)
{
    if (!lockOrStop(sampleLock_))
        return;
    std::unique_lock sample(sampleLock_, std::adopt_lock);
    int frameType = 0;
    if (pushed_) {
        frameType = pushedFrameType_;
    } else if (parser_) {
        void* extra = nullptr;
        parser_->GetCurrentSampleInfo(&frameType, &extra);
    }
    const int codec = streamCodec();
    if (!rendererReady_) {
        if (!firstFrame(data, length, codec, frameType))
            return;
        rendererReady_ = true;
    }
    if (!pushed_) {
        if (!lockOrStop(frameCopyLock_))
            return;
        if (lastFrame_.size() < static_cast<std::size_t>(length))
            lastFrame_.resize(static_cast<std::size_t>(length));
        std::memcpy(lastFrame_.data(), data, static_cast<std::size_t>(length));
        lastFrameLen_ = length;
        lastFrameTs_ = timestamp;
        haveFrame_ = true;
        frameCopyLock_.unlock();
    }
    const bool visible = pictureVisible();
    const bool more = frameType > 1;
    const bool motion = wanted_ & 0x01;
    const bool analytics = motion || (wanted_ & 0x20) || (wanted_ & 0x80) || keepDecoding_;
    if (visible && !lastVisible_ && more && !analytics) {
        events_.reset(imageHandled_);
        notify(kNewImage);
        return;
    }
    lastVisible_ = visible;
    events_.reset(imageHandled_);
    notify(kNewImage);

    // A pipeline thread waits for the window to have handled the picture;
    // on the control's own thread the host gets it when the call returns.
    auto finish = [&] {
        sample.unlock();
        deliverMetaData(metaQueue_);
        if (!onOwnThread())
            events_.waitAny(imageHandled_, stopEv_);
    };
    bool decode = !noVideoDecoding_ && decoder_ && renderer_;
    if (decode && !visible) {
        if (!analytics) {
            decode = false;
        } else if (motion) {
            if (more && motion_.special) {
                decode = false;
            } else if (codec == 28 || motion_.special) {
                const auto now = std::chrono::steady_clock::now();
                if (now - lastAnalysed_ < std::chrono::milliseconds(motion_.intervalMs))
                    decode = false;
                else
                    lastAnalysed_ = now;
            }
        }
    }
    if (!decode) {
        if (noVideoDecoding_)
            pictureOut_ = true;
        return finish();
    }

    const bool useIntermediate = !intermediate_.empty();
    std::uint8_t* dest = useIntermediate ? intermediate_.data() : static_cast<std::uint8_t*>(renderer_->GetPTR());
    std::unique_lock filters(filterLock_);
    // Through the filters when they took the picture, else straight out.
    if (chainReady_) {
        chain_.SetDestination(dest);
        chain_.SetPitch(renderer_->GetPitch());
        decoder_->SetOutputBuffer(chain_.GetPTR(), 0);
        decoder_->SetOutputPitch(chain_.GetPitch());
    } else {
        decoder_->SetOutputBuffer(dest, 0);
        decoder_->SetOutputPitch(renderer_->GetPitch());
    }
    const int result = decoder_->Decode(data, length);
    if (result == 0 && chainReady_) {
        chain_.Transform();
        // A filter whose output size changed with its props needs a
        // renderer of that size: set up again at the next frame.
        fi::FrameHeader out{};
        chain_.GetBitmapInfo(&out);
        if (out.biWidth != header_.biWidth || std::abs(out.biHeight) != std::abs(header_.biHeight))
            rendererReady_ = false;
    }
    filters.unlock();
    if (result != 0) {
        if (result == -2) {
            rendererReady_ = false;
            if (codec == 28 && !reinitRetry_) {
                pes::DeleteDecoder(decoder_);
                decoder_ = pes::CreatePesgrove(pushed_ ? pushedCodec_ : parser_ ? parser_->GetSampleFormat() : 0);
                if (decoder_)
                    decoder_->SetNotificationSink(infoSink, this);
                if (!useIntermediate)
                    renderer_->ReleasePTR();
                sample.unlock();
                deliverMetaData(metaQueue_);
                // One new attempt: a picture that still does not fit is
                // dropped rather than retried for ever.
                reinitRetry_ = true;
                events_.set(imageHandled_);
                framePath(data, length, 0);
                reinitRetry_ = false;
                return;
            }
        }
        if (!useIntermediate)
            renderer_->ReleasePTR();
        return finish();
    }
    pictureOut_ = true;
    if (visible || keepDecoding_) {
        if (useIntermediate) {
            auto* target = static_cast<std::uint8_t*>(renderer_->GetPTR());
            std::memcpy(target, intermediate_.data(), intermediate_.size());
        }
        renderer_->ReleasePTR();
        if (!(pushed_ && noDisplay_) && renderer_->UpdateView() != 0)
            rendererReady_ = false;
    } else if (!useIntermediate) {
        renderer_->ReleasePTR();
    }
    finish();
}

bool CMorvaneCamCtrl::firstFrame(const std::uint8_t* data, int length, int codec, int frameType)
{
    if (codec == 29) {
        if (frameType == 0) {
            static const std::uint8_t gop[] = {0, 0, 1, 0xB3};
            const auto* end = data + length;
            const auto* p = std::search(data, end, gop, gop + 4);
            const std::size_t n = p != end ? static_cast<std::size_t>(p - data)
                                           : static_cast<std::size_t>(std::max(0, length - 4));
            mpeg4Header_.assign(data, data + n);
        }
        if (mpeg4Header_.empty())
            return false;
        if (setUpRenderer(mpeg4Header_.data(), static_cast<int>(mpeg4Header_.size())) != 0)
            return false;
        mpeg4Header_.clear();
        return true;
    }
    if (codec == 31) {
        if (h264Params_.empty()) {
            if (frameType != 0)
                return false;
            static const std::uint8_t sc[] = {0, 0, 0, 1};
            const auto* end = data + length;
            const auto* first = std::search(data, end, sc, sc + 4);
            if (first == end || first + 4 >= end || (first[4] & 0x1F) != 7)
                return false;
            const auto* p = first + 4;
            for (;;) {
                p = std::search(p, end, sc, sc + 4);
                if (p == end || p + 4 >= end || (p[4] & 0x1F) != 8)
                    break;
                p += 4;
            }
            h264Params_.assign(first, p);
        }
        // The decoder learns the picture size from a whole picture, so the
        // parameter sets go with the frame that follows them.
        std::vector<std::uint8_t> config;
        const bool carriesParams = length >= 5 && data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 1 &&
                                   (data[4] & 0x1F) == 7;
        bool picture = false;
        for (int i = 0; i + 4 < length && !picture; ++i)
            if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
                const int nal = data[i + 3] & 0x1F;
                picture = nal >= 1 && nal <= 5;
            }
        if (!picture)
            return false; // parameter sets alone: wait for the picture
        if (!carriesParams)
            config = h264Params_;
        config.insert(config.end(), data, data + length);
        return setUpRenderer(config.data(), static_cast<int>(config.size())) == 0;
    }
    return setUpRenderer(data, length) == 0;
}

int CMorvaneCamCtrl::rendererType()
{
    platform::Registry registry(platform::Hive::LocalMachine);
    const char* key = "software\\morvane\\MRVCamControl";
    const std::uint32_t value = registry.keyExists(key) ? registry.readDword(key, "RenderMode", 0) : 10;
    overlay_ = 0;
    switch (renderMode_.load()) {
    case RM_DDRAW:
        if (value == 1)
            return 0;
        if (value == 3) {
            overlay_ = -1;
            return 1;
        }
        if (value == 4)
            return 3;
        if (value == 5)
            return 4;
        if (value == 6)
            return 5;
        return 1;
    case RM_GDI: return value == 4 ? 3 : 0;
    case RM_DIRECT2D: return 4;
    case RM_DIRECT3D: return 5;
    case RM_NULL: return 6;
    default: return 1;
    }
}

int CMorvaneCamCtrl::setUpRenderer(const std::uint8_t* config, int length)
{
    if (noVideoDecoding_)
        return 0;
    if (!decoder_)
        return 1;
    int type = rendererType();
    std::lock_guard filters(filterLock_);
    applyFilterUpdate();
    bool ok = false;
    int colour = 7;
    for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
        if (attempt == 1)
            type = type == 1 ? 0 : 1;
        if (renderer_)
            orw::DeleteRender(renderer_);
        renderer_ = orw::CreateRender(type, this);
        if (!renderer_)
            continue;
        const int* formats = renderer_->GetFormatList();
        for (int i = 0; formats && formats[i] != 7 && !ok; ++i) {
            if (decoder_->Initialize(config, length, formats[i], 0, 0) != 0)
                continue;
            pes::FrameHeader decoded{};
            decoder_->GetFrameHeader(&decoded);
            decoded.biCompression = static_cast<std::uint32_t>(formats[i]);
            // A 4CIF picture of an H.263 stream is interlaced.
            const int h = std::abs(decoded.biHeight);
            deinterlace_ = streamCodec() == 30 && (decoded.biWidth == 704 || decoded.biWidth == 720) &&
                           (h == 576 || h == 480);
            // The deinterlacer follows the stream's picture; it goes last.
            auto& di = slots_[kDeinterlaceSlot];
            if (deinterlace_ && !di) {
                di.reset(new fi::MRV_FIDeinterlace);
                chain_.AddFilter(di.get());
            } else if (!deinterlace_ && di) {
                chain_.RemoveFilter(di.get());
                di.reset();
            }
            // The renderer shows what the filters hand out, which may be of
            // another size than the decoded picture (zoom, dewarp views).
            header_ = decoded;
            chainReady_ = false;
            if (chain_.filterAt(0)) {
                if (chain_.Initialize(&decoded) == 0) {
                    fi::FrameHeader out{};
                    chain_.GetBitmapInfo(&out);
                    chainReady_ = out.biWidth > 0 && out.biHeight != 0 && out.biCompression == decoded.biCompression;
                    if (chainReady_)
                        header_ = out;
                }
                if (!chainReady_)
                    mrv::log::ilog_info("CTRL filters refuse the picture; shown unfiltered");
            }
            if (renderer_->Initialize(&header_, overlay_ ? 0 : 1) == 0) {
                ok = true;
                colour = formats[i];
            }
        }
    }
    if (!ok) {
        mrv::log::ilog_info("CTRL Unable to initialize");
        postMessage(kConnectionBroken);
        return 1;
    }
    mrv::log::ilog_info("CRTL initialized");
    rendererKind_ = type;
    if (type == 1) {
        const std::size_t h = static_cast<std::size_t>(std::abs(header_.biHeight));
        std::size_t len = static_cast<std::size_t>(renderer_->GetPitch()) * h;
        if (colour == pes::kColourYV12)
            len = len * 3 / 2;
        intermediate_.assign(len, 0);
        renderMode_ = 1;
    } else {
        intermediate_.clear();
        intermediate_.shrink_to_fit();
        renderMode_ = 0;
    }
    rendererReady_ = true;
    return 0;
}

bool CMorvaneCamCtrl::hasDeinterlacer() const
{
    return slots_[kDeinterlaceSlot] != nullptr;
}

void CMorvaneCamCtrl::applyFilterUpdate()
{
    for (int i = 0; i < static_cast<int>(std::size(kSlots)); ++i) {
        auto& f = slots_[static_cast<std::size_t>(i)];
        if (!(wanted_ & kSlots[i].bit)) {
            if (f) {
                chain_.RemoveFilter(f.get());
                f.reset();
            }
            continue;
        }
        if (!f) {
            f.reset(kSlots[i].make());
            chain_.AddFilter(f.get());
        }
        if (i == kEqualizerSlot) {
            f->SetFilterProps(&equalizer_, sizeof equalizer_);
        } else if (i == kLevelsSlot) {
            const auto block = levelsBlock();
            f->SetFilterProps(block.data(), static_cast<int>(block.size()));
        } else if (i == kMirrorSlot) {
            const std::int16_t mode = mirrorMode();
            f->SetFilterProps(&mode, sizeof mode);
        } else {
            const auto& k = kept_[static_cast<std::size_t>(kSlots[i].id)].bytes;
            f->SetFilterProps(k.data(), static_cast<int>(k.size()));
        }
    }
}

std::array<std::uint8_t, 16> CMorvaneCamCtrl::levelsBlock() const
{
    std::array<std::uint8_t, 16> block{};
    std::memcpy(block.data(), &black_, 2);
    std::memcpy(block.data() + 2, &white_, 2);
    std::memcpy(block.data() + 4, &gamma_, 8);
    return block;
}

std::int16_t CMorvaneCamCtrl::mirrorMode() const
{
    if (flipV_ && flipH_)
        return 2;
    return flipV_ ? 1 : 0;
}

void CMorvaneCamCtrl::propsToLive(int slot, const void* props, int size)
{
    if (slot < 0)
        return;
    std::lock_guard filters(filterLock_);
    if (auto& f = slots_[static_cast<std::size_t>(slot)])
        f->SetFilterProps(props, size);
}

int CMorvaneCamCtrl::metaDataSink(void* self, void* data, int length)
{
    // Runs inside Transform with the filter lock held: the record is only
    // queued here and handed to the host once the lock is released, so a host
    // changing props from its handler cannot deadlock the frame path.
    auto* c = static_cast<CMorvaneCamCtrl*>(self);
    if (data && length >= 8) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        c->metaQueue_.emplace_back(p, p + length);
    }
    return 0;
}

int CMorvaneCamCtrl::audioMetaDataSink(void* self, void* data, int length)
{
    // Runs inside the audio chain's Transform, with the filter lock held.
    auto* c = static_cast<CMorvaneCamCtrl*>(self);
    if (data && length >= 8) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        c->audioMetaQueue_.emplace_back(p, p + length);
    }
    return 0;
}

void CMorvaneCamCtrl::deliverMetaData(std::vector<std::vector<std::uint8_t>>& queue)
{
    if (onOwnThread()) {
        for (auto& record : queue)
            direct_.push_back({kMetaData, 0, std::move(record)});
        queue.clear();
        return;
    }
    for (auto& record : queue) {
        std::lock_guard turn(metaDeliverLock_);
        {
            std::lock_guard copy(metaCopyLock_);
            meta_.swap(record);
        }
        events_.reset(metaHandled_);
        postMessage(kMetaData);
        if (events_.waitAny(metaHandled_, stopEv_) != 0)
            break;
    }
    queue.clear();
}

// ---------------------------------------------------------------- read-out

long CMorvaneCamCtrl::GetCurrentImage(long format, QVariant* buffer, long* size)
{
    return GetCurrentImageWithTimestamp(format, buffer, size, nullptr);
}

long CMorvaneCamCtrl::GetCurrentImageWithTimestamp(long format, QVariant* buffer, long* size, long* timestamp)
{
    if (stopping_) {
        if (buffer)
            *buffer = QVariant();
        if (size)
            *size = 0;
        return S_OK_;
    }
    if (format != 0)
        return GetCurrentImageRegionWithTimestamp(format, buffer, size, -1, -1, -1, -1, timestamp);
    std::lock_guard copy(frameCopyLock_);
    if (!haveFrame_)
        return S_FALSE_;
    if (buffer)
        *buffer = QByteArray(reinterpret_cast<const char*>(lastFrame_.data()), lastFrameLen_);
    if (size)
        *size = lastFrameLen_;
    if (timestamp)
        *timestamp = lastFrameTs_;
    return S_OK_;
}

long CMorvaneCamCtrl::GetCurrentImageRegion(long format, QVariant* buffer, long* size, long left, long top,
                                            long width, long height)
{
    return GetCurrentImageRegionWithTimestamp(format, buffer, size, left, top, width, height, nullptr);
}

long CMorvaneCamCtrl::GetCurrentImageRegionWithTimestamp(long, QVariant* buffer, long* size, long left, long top,
                                                         long width, long height, long* timestamp)
{
    // A read-out that cannot have the sample lock within 5 s gives no
    // picture rather than reading buffers a frame may be replacing.
    std::unique_lock sample(sampleLock_, std::defer_lock);
    if (!sample.try_lock_for(5000ms))
        return S_FALSE_;
    if (!haveFrame_ || !renderer_ || header_.biWidth <= 0)
        return S_FALSE_;
    const int W = header_.biWidth;
    const int H = std::abs(header_.biHeight);
    const Region r = ReadOutRegion(static_cast<int>(left), static_cast<int>(top), static_cast<int>(width),
                                   static_cast<int>(height), W, H);
    if (timestamp)
        *timestamp = lastFrameTs_;
    if (renderMode_ == 0 && !intermediate_.empty()) {
        if (buffer)
            *buffer = QVariant();
        if (size)
            *size = 0;
        return S_OK_;
    }
    const std::size_t pixels = static_cast<std::size_t>(r.width) * r.height * 3;
    QByteArray out(static_cast<qsizetype>(44 + pixels), '\0');
    pes::FrameHeader h = header_;
    h.biWidth = r.width;
    h.biHeight = r.height;
    h.biBitCount = 24;
    h.biCompression = 0;
    h.biSizeImage = static_cast<std::uint32_t>(pixels);
    std::memcpy(out.data(), &h, sizeof h);
    regionPixels(reinterpret_cast<std::uint8_t*>(out.data()) + 44, r);
    if (buffer)
        *buffer = out;
    if (size)
        *size = static_cast<long>(out.size());
    return S_OK_;
}

void CMorvaneCamCtrl::regionPixels(std::uint8_t* out, const Region& r)
{
    const int colour = static_cast<int>(header_.biCompression);
    const int H = std::abs(header_.biHeight);
    if (renderMode_ == 1 && !intermediate_.empty()) {
        if (colour == pes::kColourRGB32 || colour == pes::kColourBGR32 || colour == pes::kColourGray)
            return;
        copyRegion(intermediate_.data(), colour, renderer_->GetPitch(), H, r, out);
        return;
    }
    const auto* src = static_cast<const std::uint8_t*>(renderer_->GetPTR());
    if (src)
        copyRegion(src, colour, renderer_->GetPitch(), H, r, out);
    renderer_->ReleasePTR();
}

void CMorvaneCamCtrl::SetImage(const QVariant& buffer, long size)
{
    still_ = QImage();
    QByteArray bytes;
    if (byteArrayOf(buffer, bytes) && size != 0) {
        bytes.truncate(std::min<qsizetype>(bytes.size(), size));
        QImage image;
        if (image.loadFromData(bytes))
            still_ = image;
    }
    update();
}

void CMorvaneCamCtrl::keepSnapshot()
{
    std::unique_lock sample(sampleLock_);
    if (!renderer_)
        return;
    const int W = header_.biWidth;
    const int H = std::abs(header_.biHeight);
    const Region r = ReadOutRegion(0, 0, W, H, W, H);
    QImage image(r.width, r.height, QImage::Format_BGR888);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(r.width) * r.height * 3);
    regionPixels(pixels.data(), r);
    for (int y = 0; y < r.height; ++y)
        std::memcpy(image.scanLine(y), pixels.data() + static_cast<std::size_t>(y) * r.width * 3,
                    static_cast<std::size_t>(r.width) * 3);
    sample.unlock();
    QByteArray bmp;
    QBuffer io(&bmp);
    io.open(QIODevice::WriteOnly);
    image.save(&io, "BMP");
    SetImage(bmp, static_cast<long>(bmp.size()));
}

// ---------------------------------------------------------------- window

void CMorvaneCamCtrl::ClientSize(int& width, int& height)
{
    width = clientW_;
    height = clientH_;
}

void CMorvaneCamCtrl::Present(const std::uint8_t* rgb32, int width, int height, int pitch)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), rgb32 + static_cast<std::size_t>(y) * pitch, static_cast<std::size_t>(width) * 4);
    {
        std::lock_guard g(shownLock_);
        shown_ = std::move(image);
    }
    QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
}

QImage CMorvaneCamCtrl::shownImage() const
{
    std::lock_guard g(shownLock_);
    return shown_;
}

void CMorvaneCamCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!started_ && !still_.isNull()) {
        painter.drawImage(rect(), still_);
        return;
    }
    const QImage image = shownImage();
    if (image.isNull() || !renderer_) {
        if (!started_ && still_.isNull())
            painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.drawImage(rect(), image);
}

void CMorvaneCamCtrl::resizeEvent(QResizeEvent* event)
{
    clientW_ = width();
    clientH_ = height();
    QWidget::resizeEvent(event);
}

void CMorvaneCamCtrl::showEvent(QShowEvent* event)
{
    visible_ = !isMinimized();
    QWidget::showEvent(event);
}

void CMorvaneCamCtrl::hideEvent(QHideEvent* event)
{
    visible_ = false;
    QWidget::hideEvent(event);
}

void CMorvaneCamCtrl::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange)
        visible_ = isVisible() && !window()->isMinimized();
    QWidget::changeEvent(event);
}

void CMorvaneCamCtrl::closeEvent(QCloseEvent* event)
{
    trace("Stop4\n");
    Stop();
    QWidget::closeEvent(event);
}

// ---------------------------------------------------------------- filters

QByteArray CMorvaneCamCtrl::keptProps(short id) const
{
    if (id < 0 || id >= static_cast<short>(kept_.size()))
        return {};
    const auto& k = kept_[static_cast<std::size_t>(id)];
    return QByteArray(reinterpret_cast<const char*>(k.bytes.data()), static_cast<qsizetype>(k.bytes.size()));
}

short CMorvaneCamCtrl::AddFilter(short id)
{
    if (const std::uint32_t bit = wantedBit(id)) {
        if (!(wanted_ & bit)) {
            wanted_ |= bit;
            rendererReady_ = false;
        }
        return 0;
    }
    switch (id) {
    case 0: keepDecoding_ = true; return 0;
    case 8:
        if (!deinterlace_) {
            deinterlace_ = true;
            rendererReady_ = false;
        }
        return 0;
    case 11: noVideoDecoding_ = true; return 0;
    case 20:
        if (!level_) {
            std::lock_guard filters(filterLock_);
            level_ = std::make_unique<varnock::MRV_FIAudioLevelDetection>();
            achain_->AddFilter(level_.get());
        }
        return 0;
    default: return -2;
    }
}

short CMorvaneCamCtrl::RemoveFilter(short id)
{
    if (const std::uint32_t bit = wantedBit(id)) {
        if (wanted_ & bit) {
            wanted_ &= ~bit;
            rendererReady_ = false;
        }
        return 0;
    }
    switch (id) {
    case 0: keepDecoding_ = false; break;
    case 8:
        if (deinterlace_) {
            deinterlace_ = false;
            rendererReady_ = false;
        }
        break;
    case 11:
        noVideoDecoding_ = false;
        rendererReady_ = false;
        break;
    case 20:
        if (level_) {
            std::lock_guard filters(filterLock_);
            achain_->RemoveFilter(level_.get());
            level_.reset();
        }
        break;
    default: break;
    }
    return 0;
}

short CMorvaneCamCtrl::SetFilterProps(short id, const QVariant& props)
{
    const std::uint32_t bit = wantedBit(id);
    if (!bit && id != 20)
        return -2;
    QByteArray bytes;
    switch (props.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr: break;
    case QMetaType::Short: {
        const auto v = props.value<short>();
        bytes = QByteArray(reinterpret_cast<const char*>(&v), 2);
        break;
    }
    case QMetaType::Int: {
        const auto v = props.value<std::int32_t>();
        bytes = QByteArray(reinterpret_cast<const char*>(&v), 4);
        break;
    }
    case QMetaType::Float: {
        const auto v = props.value<float>();
        bytes = QByteArray(reinterpret_cast<const char*>(&v), 4);
        break;
    }
    case QMetaType::Double: {
        const auto v = props.value<double>();
        bytes = QByteArray(reinterpret_cast<const char*>(&v), 8);
        break;
    }
    case QMetaType::QByteArray: bytes = props.toByteArray(); break;
    default: return -2;
    }
    if (id == 20) {
        std::lock_guard filters(filterLock_);
        if (level_)
            level_->SetFilterProps(bytes.constData(), static_cast<int>(bytes.size()));
        return 0;
    }
    if (!(wanted_ & bit))
        return 0;
    auto& kept = kept_[static_cast<std::size_t>(id)];
    // A block the filter's copy cannot hold is refused whole.
    if (static_cast<std::size_t>(bytes.size()) > kept.capacity)
        return -2;
    std::lock_guard filters(filterLock_);
    if (id == 7 && bytes.size() >= 4) {
        motion_ = MotionPacingOf(static_cast<std::uint8_t>(bytes[3]));
        bytes[3] = static_cast<char>(motion_.rateByte);
    }
    propsToLive(slotOfId(id), bytes.constData(), static_cast<int>(bytes.size()));
    kept.bytes.assign(bytes.begin(), bytes.end());
    return 0;
}

void CMorvaneCamCtrl::Equalize(double level)
{
    std::lock_guard filters(filterLock_);
    if (level == 0) {
        if (wanted_ & 0x10) {
            wanted_ &= ~0x10u;
            rendererReady_ = false;
        }
        return;
    }
    if (!(wanted_ & 0x10)) {
        wanted_ |= 0x10;
        rendererReady_ = false;
    } else {
        propsToLive(kEqualizerSlot, &level, sizeof level);
    }
    equalizer_ = level;
}

void CMorvaneCamCtrl::AdjustLevels(short black, short white, double gamma)
{
    std::lock_guard filters(filterLock_);
    if (black == 0 && white == 0 && gamma == 0) {
        if (wanted_ & 0x08) {
            wanted_ &= ~0x08u;
            rendererReady_ = false;
        }
    } else if (!(wanted_ & 0x08)) {
        wanted_ |= 0x08;
        rendererReady_ = false;
    }
    black_ = black;
    white_ = white;
    gamma_ = gamma;
    if (wanted_ & 0x08) {
        const auto block = levelsBlock();
        propsToLive(kLevelsSlot, block.data(), static_cast<int>(block.size()));
    }
}

void CMorvaneCamCtrl::setFlipVertical(short v)
{
    flipV_ = v;
    if (v && !(wanted_ & 0x02)) {
        wanted_ |= 0x02;
        rendererReady_ = false;
    } else if (!v && !flipH_ && (wanted_ & 0x02)) {
        wanted_ &= ~0x02u;
        rendererReady_ = false;
    } else if (wanted_ & 0x02) {
        const std::int16_t mode = mirrorMode();
        propsToLive(kMirrorSlot, &mode, sizeof mode);
    }
}

void CMorvaneCamCtrl::setFlipHorizontal(short v)
{
    flipH_ = v;
    if (v && !(wanted_ & 0x02)) {
        wanted_ |= 0x02;
        rendererReady_ = false;
    } else if (!v && !flipV_ && (wanted_ & 0x02)) {
        wanted_ &= ~0x02u;
        rendererReady_ = false;
    } else if (wanted_ & 0x02) {
        const std::int16_t mode = mirrorMode();
        propsToLive(kMirrorSlot, &mode, sizeof mode);
    }
}

// ---------------------------------------------------------------- pushed frames

long CMorvaneCamCtrl::InitializeDecoder(const QVariant& config, long codec)
{
    snapshot_ = false;
    rendererReady_ = false;
    mpeg4Header_.clear();
    h264Params_.clear();
    pushed_ = true;
    noDisplay_ = false;
    pushedCodec_ = static_cast<int>(codec);
    pushedFrameType_ = 0;
    SetImage(QVariant(), 0);
    events_.reset(stopEv_);
    // A control fed by its host counts as running: read-outs answer again.
    stopping_ = false;
    configPending_ = false;
    {
        std::lock_guard sample(sampleLock_);
        if (decoder_)
            pes::DeleteDecoder(decoder_);
        decoder_ = pes::CreatePesgrove(pushedCodec_);
        if (decoder_)
            decoder_->SetNotificationSink(infoSink, this);
    }
    QByteArray bytes;
    if (!byteArrayOf(config, bytes) || bytes.isEmpty())
        return -1;
    {
        std::lock_guard copy(frameCopyLock_);
        lastFrame_.assign(bytes.begin(), bytes.end());
        lastFrameLen_ = static_cast<int>(bytes.size());
        lastFrameTs_ = 0;
        haveFrame_ = true;
    }
    pictureOut_ = false;
    framePath(lastFrame_.data(), lastFrameLen_, 0);
    if (!rendererReady_ || !pictureOut_)
        configPending_ = true;
    deliverDirect();
    return 0;
}

long CMorvaneCamCtrl::Decode(const QVariant& frame, long frameType)
{
    QByteArray bytes;
    {
        std::lock_guard copy(frameCopyLock_);
        pushedFrameType_ = static_cast<int>(frameType & 0xFFFF);
        noDisplay_ = ((frameType >> 16) & 0xFF) != 0;
        if (!byteArrayOf(frame, bytes) || bytes.isEmpty())
            return -1;
        if (configPending_) {
            lastFrame_.resize(static_cast<std::size_t>(lastFrameLen_));
            lastFrame_.insert(lastFrame_.end(), bytes.begin(), bytes.end());
            pushedFrameType_ = 0;
            configPending_ = false;
        } else {
            lastFrame_.assign(bytes.begin(), bytes.end());
        }
        lastFrameLen_ = static_cast<int>(lastFrame_.size());
        lastFrameTs_ = 0;
        haveFrame_ = true;
    }
    pictureOut_ = false;
    framePath(lastFrame_.data(), lastFrameLen_, 0);
    const bool picture = pictureOut_;
    deliverDirect();
    // 1: the frame gave no picture (undecodable, no decoder for the codec,
    // no configuration yet).
    return picture ? 0 : 1;
}

// ---------------------------------------------------------------- mouse

namespace {
int buttonOf(Qt::MouseButton b)
{
    return b == Qt::LeftButton ? 1 : b == Qt::RightButton ? 2 : 0;
}
int shiftOf(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier) ? 4 : 0;
}
} // namespace

void CMorvaneCamCtrl::mousePressEvent(QMouseEvent* event)
{
    const int b = buttonOf(event->button());
    const QPoint p = event->position().toPoint();
    if (!b)
        return;
    emit OnMouseDown(b, shiftOf(event->modifiers()), p.x(), p.y());
    if (b != 1 || !userMode_)
        return;
    if (steerDewarp(p.x(), p.y(), 0))
        return;
    runPtz(ClickCommand(brand_, ptzUrl_.toStdString(), mediaUrl_.toStdString(), p.x(), p.y(), width(), height(),
                        header_.biWidth, std::abs(header_.biHeight), flipV_ != 0));
}

void CMorvaneCamCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (const int b = buttonOf(event->button())) {
        const QPoint p = event->position().toPoint();
        emit OnMouseUp(b, shiftOf(event->modifiers()), p.x(), p.y());
    }
}

void CMorvaneCamCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (const int b = buttonOf(event->button())) {
        const QPoint p = event->position().toPoint();
        emit OnDoubleClick(b, shiftOf(event->modifiers()), p.x(), p.y());
    }
}

void CMorvaneCamCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const auto bs = event->buttons();
    const int buttons = ((bs & Qt::LeftButton) ? 1 : 0) | ((bs & Qt::RightButton) ? 2 : 0) | ((bs & Qt::MiddleButton) ? 4 : 0);
    const auto m = event->modifiers();
    const int shift = ((m & Qt::ShiftModifier) ? 1 : 0) | ((m & Qt::ControlModifier) ? 2 : 0);
    const QPoint p = event->position().toPoint();
    emit OnMouseMove(buttons, shift, p.x(), p.y());
}

void CMorvaneCamCtrl::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    const QPoint p = event->position().toPoint();
    emit OnMouseWheel(shiftOf(event->modifiers()), delta, p.x(), p.y());
    if (!userMode_)
        return;
    if (steerDewarp(p.x(), p.y(), delta))
        return;
    runPtz(WheelCommand(brand_, ptzUrl_.toStdString(), delta));
}

bool CMorvaneCamCtrl::steerDewarp(int x, int y, int zDelta)
{
    std::lock_guard filters(filterLock_);
    auto& f = slots_[static_cast<std::size_t>(slotOfId(3))];
    if (!f)
        return false;
    auto& kept = kept_[3];
    DewarpProps props = DewarpPropsOf(kept.bytes.data(), kept.bytes.size());
    const int W = header_.biWidth, H = std::abs(header_.biHeight);
    const bool steered = zDelta == 0 ? DewarpClick(props, x, y, width(), height(), W, H)
                                     : DewarpWheel(props, zDelta, W, H);
    if (!steered)
        return true; // the views cannot be steered: no camera command either
    // The whole block goes back, so the steered fields are never cut off.
    std::uint8_t block[24];
    std::memcpy(block, &props.mode, 4);
    std::memcpy(block + 4, &props.pan, 4);
    std::memcpy(block + 8, &props.tilt, 4);
    std::memcpy(block + 12, &props.hfov, 4);
    std::memcpy(block + 16, &props.vfov, 4);
    std::memcpy(block + 20, &props.k, 4);
    kept.bytes.assign(block, block + sizeof block);
    f->SetFilterProps(block, sizeof block);
    return true;
}

void CMorvaneCamCtrl::runPtz(const PtzCommand& command)
{
    if (!command.send)
        return;
    if (command.queryBrand >= 0)
        query_->setBrand(command.queryBrand);
    query_->setHTTPProxy(proxy_);
    query_->setDispatcher(dispatcher_);
    query_->Execute(QString::fromStdString(command.text));
    if (!command.pending.empty()) {
        pending_ = command.pending;
        pendingTimer_.start(command.pendingDelayMs);
    }
}

void CMorvaneCamCtrl::sendPending()
{
    query_->setHTTPProxy(proxy_);
    query_->setDispatcher(dispatcher_);
    query_->Execute(QString::fromStdString(pending_));
}

// ---------------------------------------------------------------- drag and drop

void CMorvaneCamCtrl::setOLEDropMode(short v)
{
    dropMode_ = v ? 1 : 0;
    setAcceptDrops(dropMode_ != 0);
}

namespace {
int effectOf(Qt::DropActions actions)
{
    return ((actions & Qt::CopyAction) ? 1 : 0) | ((actions & Qt::MoveAction) ? 2 : 0) |
           ((actions & Qt::LinkAction) ? 4 : 0);
}
Qt::DropAction actionOf(int effect)
{
    return (effect & 1) ? Qt::CopyAction : (effect & 2) ? Qt::MoveAction : (effect & 4) ? Qt::LinkAction
                                                                        : Qt::IgnoreAction;
}
} // namespace

void CMorvaneCamCtrl::dragEnterEvent(QDragEnterEvent* event)
{
    dataObj_.wrap(event->mimeData());
    event->acceptProposedAction();
}

void CMorvaneCamCtrl::dragMoveEvent(QDragMoveEvent* event)
{
    dataObj_.wrap(event->mimeData());
    int effect = effectOf(event->possibleActions());
    const QPointF at = mapToGlobal(event->position());
    emit OLEDragOver(&dataObj_, &effect, 0, 0, static_cast<float>(at.x()), static_cast<float>(at.y()), 0);
    const Qt::DropAction action = actionOf(effect);
    if (action == Qt::IgnoreAction) {
        event->ignore();
    } else {
        event->setDropAction(action);
        event->accept();
    }
}

void CMorvaneCamCtrl::dragLeaveEvent(QDragLeaveEvent* event)
{
    dataObj_.wrap(nullptr);
    event->accept();
}

void CMorvaneCamCtrl::dropEvent(QDropEvent* event)
{
    dataObj_.wrap(event->mimeData());
    int effect = effectOf(event->possibleActions());
    const QPointF at = mapToGlobal(event->position());
    emit OLEDragDrop(&dataObj_, &effect, 0, 0, static_cast<float>(at.x()), static_cast<float>(at.y()));
    dataObj_.wrap(nullptr);
    const Qt::DropAction action = actionOf(effect);
    if (action == Qt::IgnoreAction) {
        event->ignore();
    } else {
        event->setDropAction(action);
        event->accept();
    }
}

} // namespace mrv::camctrl
