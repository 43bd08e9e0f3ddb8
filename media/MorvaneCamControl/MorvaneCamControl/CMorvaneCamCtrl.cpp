// The camera control object: properties, Play and Stop, the messages to the host and the window.
#include "MorvaneCamControl/CMorvaneCamCtrl.h"

#include "MorvaneCamControl/CamCtrlShared.h"
#include "mrv/audio/AudioDecoder.h"
#include "mrv/audio/AudioParser.h"
#include "mrv/audio/AudioRenderer.h"
#include "mrv/sonnickode/MRV_Sonnick.h"
#include "Falloway/CCamQuery.h"
#include "mrv/varnock/MRV_FIAudioLevelDetection.h"
#include "mrv/varnock/MRV_Varnock.h"
#include "mrv/drevanta/Drevanta.h"
#include "mrv/log/mrvlog.h"
#include "mrv/pellworth/MRV_Pellworth.h"
#include "mrv/pesgrove/Pesgrove.h"
#include "mrv/platform/Redact.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QThread>

#include <chrono>
#include <cstring>
#include <string_view>

namespace mrv::camctrl {

using namespace detail;
using namespace std::chrono_literals;

namespace {

const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::User + 310);

struct MessageEvent : QEvent {
    MessageEvent(int m, long p, unsigned s) : QEvent(kMessageEvent), message(m), param(p), session(s) {}
    int message;
    long param;
    unsigned session;
};

long nowMs()
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

} // namespace

// ---------------------------------------------------------------- object

CMorvaneCamCtrl::CMorvaneCamCtrl(QWidget* parent)
    : QWidget(parent), achain_(std::make_unique<varnock::MRV_Varnock>()),
      query_(std::make_unique<falloway::CCamQuery>())
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    resize(toPixels(kDefaultExtent, logicalDpiX()), toPixels(kDefaultExtent, logicalDpiY()));
    reconnectTimer_.setSingleShot(true);
    connect(&reconnectTimer_, &QTimer::timeout, this, [this] { restart(); });
    talkTimer_.setSingleShot(true);
    connect(&talkTimer_, &QTimer::timeout, this, [this] { setAudioTransmitURL(transmitUrl_); });
    pendingTimer_.setSingleShot(true);
    connect(&pendingTimer_, &QTimer::timeout, this, [this] { sendPending(); });
    clientW_ = width();
    clientH_ = height();
    chain_.SetMetaDataCallback(&MetaDataQueue::videoSink, &metaData_);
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
    if (!mrv::log::ilog_enabled())
        return;
    // Password parameters of the address ("pwd=") are masked as in every
    // log line of the suite.
    const std::string url = platform::redact(traceUrl(mediaUrl_));
    std::string_view what(text);
    if (!what.empty() && what.back() == '\n')
        what.remove_suffix(1); // the log ends every line itself
    // The address goes last: the log masks a password parameter up to the
    // end of its line.
    mrv::log::ilog_info("%ld %lu %.*s [%s", nowMs(), reinterpret_cast<unsigned long>(this),
                        static_cast<int>(what.size()), what.data(), url.c_str());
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

// ---------------------------------------------------------------- Play / Stop

void CMorvaneCamCtrl::Play()
{
    backoff_.restart();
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
        pel::MRV_Pellworth* parser = nullptr;
        audio::AudioParser* aparser = nullptr;
        {
            std::lock_guard g(connectedLock_);
            parser = parser_;
            aparser = aparser_;
        }
        if (parser) {
            trace("Stopping Parser\n");
            parser->Stop();
            trace("Stopped Parser\n");
        }
        if (aparser)
            aparser->Stop();
        events_.wait(connectReady_, 60000);
        trace("connectevt\n");
        while (!connThreadDone_ && std::chrono::steady_clock::now() < halfSecond_)
            std::this_thread::sleep_for(5ms);
        auto disconnect = [this] {
            if (client_) {
                client_->Disconnect();
                trace("Disconnected Drevanta\n");
            }
            if (audioClient_)
                audioClient_->Disconnect();
        };
        // A connection still under way is cut short; one that got through
        // may be starting its clients, which must end first.
        bool connected = false;
        {
            std::lock_guard g(connectedLock_);
            connected = connected_;
        }
        if (!connected)
            disconnect();
        connThread_.join();
        if (connected)
            disconnect();
        connected_ = false;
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
        hasRenderer_ = false;
        orw::DeleteRender(renderer_);
        renderer_ = nullptr;
    }
    rendererReady_ = false;
    started_ = false;
    lastVisible_ = true;
    header_ = pes::FrameHeader{};
    inputHeader_ = pes::FrameHeader{};
    if (client_) {
        drv::DeleteDrevanta(client_);
        client_ = nullptr;
    }
    if (audioClient_) {
        drv::DeleteDrevanta(audioClient_);
        audioClient_ = nullptr;
    }
    streamConfig_.clear();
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
    postAcrossThreads(this, new MessageEvent(message, param, session_));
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
        if (d.message == kMetaData)
            metaData_.setCurrent(std::move(d.record));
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
        MetaDataQueue::Seen record;
        if (metaData_.current(record) && !events_.isSet(stopEv_))
            emit OnMetaData(record.id, record.data, record.length);
        metaData_.handled();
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
    case kPictureSeen:
        backoff_.pictureSeen();
        break;
    case kNewImage:
        // A picture ends the back-off: the next break is retried soon again.
        if (!pushed_)
            backoff_.pictureSeen();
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
    reconnectTimer_.start(backoff_.next());
}

// The events are fired with no lock held, so that their handlers may call
// any member; the reconnection is armed first, so that a Play or Stop of the
// handler has the last word.
void CMorvaneCamCtrl::connectionFailed()
{
    {
        std::lock_guard copy(lastFrame_.mutex());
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
        std::lock_guard copy(lastFrame_.mutex());
        wasStarted = started_;
        trace("Stop2\n");
        Stop();
        armReconnect();
    }
    if (wasStarted)
        emit OnConnectionBroken();
}

// ---------------------------------------------------------------- window

void CMorvaneCamCtrl::ClientSize(int& width, int& height)
{
    width = clientW_;
    height = clientH_;
}

std::uint8_t* CMorvaneCamCtrl::Canvas(int width, int height, int& pitch)
{
    std::lock_guard g(shownLock_);
    if (canvas_.width() != width || canvas_.height() != height || canvas_.format() != QImage::Format_RGB32)
        canvas_ = QImage(width, height, QImage::Format_RGB32);
    if (canvas_.isNull())
        return nullptr;
    pitch = static_cast<int>(canvas_.bytesPerLine());
    // Nobody else holds this image (paints draw the shown one under the
    // lock, readers get copies), so bits() never detaches: the renderer
    // draws into it outside the lock while the shown picture is painted.
    return canvas_.bits();
}

void CMorvaneCamCtrl::Present(const std::uint8_t* rgb32, int width, int height, int pitch)
{
    {
        std::lock_guard g(shownLock_);
        if (!canvas_.isNull() && rgb32 == canvas_.constBits() && width == canvas_.width() &&
            height == canvas_.height()) {
            shown_.swap(canvas_);
        } else {
            QImage image(width, height, QImage::Format_RGB32);
            for (int y = 0; y < height; ++y)
                std::memcpy(image.scanLine(y), rgb32 + static_cast<std::size_t>(y) * pitch,
                            static_cast<std::size_t>(width) * 4);
            shown_ = std::move(image);
        }
    }
    invokeAcrossThreads(this, [this] { update(); });
}

QImage CMorvaneCamCtrl::shownImage() const
{
    // A copy of its own: QImage's shared data is not safe to hand between
    // threads (the frame thread's canvas detaches or frees an image another
    // thread may still read, with no ordering that thread can see).
    std::lock_guard g(shownLock_);
    return shown_.copy();
}

void CMorvaneCamCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!started_ && !still_.isNull()) {
        painter.drawImage(rect(), still_);
        return;
    }
    // Drawn under the lock, never shared: the frame thread swaps this image
    // out as its next canvas and draws into it.
    std::lock_guard g(shownLock_);
    if (shown_.isNull() || !hasRenderer_) {
        if (!started_ && still_.isNull())
            painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.drawImage(rect(), shown_);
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

} // namespace mrv::camctrl
